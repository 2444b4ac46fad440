#pragma once

#include "edit/LayerObjectList.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace System {
class IniFile;
}

namespace Edit {

class GroupNumberMap;
class Object;
class Scene;

// The layers of a scene and the objects in them: lookups, normalisation and the editing
// primitives. The primitives change the model only; the caller's edit scope pushes undo records,
// normalises (through the layer flags) and notifies. Written on the UI thread inside edit scopes,
// read by render workers under the shared edit lock.
class LayerObjectManager {
public:
    // The reach stored for a layer range of 0 (every layer below).
    static constexpr int allLayersBelow = 1000000;
    // Layers 0..maxLayer exist at most; nothing a file or a command asks for goes beyond.
    static constexpr int maxLayer = 9999;
    // Frames stay within 0..maxFrame so that end + 1 and end - start never overflow.
    static constexpr int maxFrame = 0x3fffffff;

    LayerObjectManager();
    ~LayerObjectManager();
    LayerObjectManager(const LayerObjectManager&) = delete;
    LayerObjectManager& operator=(const LayerObjectManager&) = delete;

    // The layer, or the static empty layer for an index out of range.
    const LayerObjectList& getLayer(int index) const;
    int getLayerCount() const { return static_cast<int>(layers_.size()); }
    int getLastLayer() const { return lastLayer_; }
    int getLastFrame() const { return lastFrame_; }

    // The object a media request (anyMedia or an Effect::EffectBase::Media) sees.
    static constexpr int anyMedia = 0;
    const std::shared_ptr<Object>& findObjectAtFrame(int layer, int frame, int media) const;
    // Drops detached objects, sorts, rebuilds the layer-range tables, recomputes the last layer
    // and the last frame.
    void updateLayerObjects();
    // For every layer-range object above layer N that overlaps [a, b] and reaches N:
    // callback(start, end, whether N is its last layer).
    void forEachLayerRange(int layer, int a, int b, const std::function<void(int, int, bool)>& callback) const;

    // Layers. Indexes must be 0..maxLayer; beyond it ensureLayer throws "invalid layer number.".
    void ensureLayer(int index);
    std::shared_ptr<Layer> insertLayer(int position, std::shared_ptr<Layer> attributes);
    bool moveLayer(int from, int to);
    std::shared_ptr<Layer> clearLayer(int index);
    void clearAllLayers();

    // Objects.
    std::shared_ptr<Object> addObject(int layer, int start, int end);
    std::shared_ptr<Object> createObject(std::wstring_view effectName, int layer, int start, int end);
    void moveObjectToLayer(const std::shared_ptr<Object>& object, int layer);
    // Takes the object out of its layer at once (layer index -1).
    void detachObject(Object& object);
    void setObjectLength(Object& object, int length, bool fromEnd);
    // Never lets the object reach the next one: a change that would is refused.
    void scaleObjectLength(Object& object, int length);
    void setSectionLength(Object& object, int section, int length);

    // One object section of a project file (see ProjectFile.cpp); a failure leaves nothing.
    // Effects dropped for memory's sake are added to droppedEffects.
    std::shared_ptr<Object> loadObjectIniFile(const System::IniFile& file, const std::string& section,
                                              GroupNumberMap& groups, int& droppedEffects);
    // Detaches every object that overlaps an earlier one on its layer; returns how many. Needs
    // sorted layers (run after updateLayerObjects).
    int dropOverlappingObjects();
    // Marks the object's layer for sorting (when it may have moved along it) and, for an object
    // with a layer range, for rebuilding its range table.
    void markChanged(const Object& object, bool resorted);

protected:
    LayerObjectList& getLayerList(int index) { return *layers_[index]; }

private:
    // The first object on the object's layer that starts after its end, or null.
    const Object* findNextObject(const Object& object) const;
    const Object* findPreviousObject(const Object& object) const;
    int getEndLimit(const Object& object) const;

    int lastLayer_ = 0;
    int lastFrame_ = 0;
    std::vector<std::unique_ptr<LayerObjectList>> layers_;
};

} // namespace Edit
