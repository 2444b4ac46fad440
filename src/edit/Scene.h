#pragma once

#include "edit/CameraView.h"
#include "edit/LayerObjectManager.h"
#include "edit/Selection.h"
#include "system/CheckedValue.h"
#include "system/Seam.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Effect {
class EffectBase;
}

namespace Edit {

class EditService;
class MenuBuilder;

// The steps the undo service records for a scene (its `Undo::UndoHistory`); the scene only keeps
// them, so that they live and go with it.
struct SceneHistory {
    virtual ~SceneHistory() = default;
};

// The timeline zoom: an int that the timeline's check keeps at one of its zoom levels.
using FrameZoom = System::CheckedValue;

// The editing state of a scene: cursor, focus, selection and what the timeline and preview
// show. UI thread; the cursor, focus and selection are written without the edit lock.
struct SceneEditState {
    static constexpr int defaultZoom = 10000;

    // With an empty selection, the attached focus object; else any selected object.
    bool isAnyTargetObject(const std::function<bool(Object*)>& predicate) const;
    // From the other selected objects, the effect at the same chain place with the same name.
    std::vector<std::shared_ptr<Effect::EffectBase>> getSelectedSameEffectList(const Object& object,
                                                                               const Effect::EffectBase& effect) const;
    std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
    getSelectedObjectEffectList(const Object& object, const Effect::EffectBase& effect) const;

    int cursorFrame = 0;
    bool playing = false;
    int playbackFrame = 0;
    std::shared_ptr<Object> focusObject;
    int rangeStart = -1;
    int rangeEnd = -1;
    int rangeAnchor = 0;
    float tempoBeatPerMinute = 120.0f;
    int tempoBeatTime = 4;
    float tempoOffsetTime = 0.0f;
    std::vector<int> gridX{16, -16};
    std::vector<int> gridY{16, -16};
    int gridWidth = 200;
    int gridHeight = 200;
    float gridStep = 200.0f;
    float gridRange = 10000.0f;
    CameraView cameraView;
    int displayFrame = 0;
    int displayFrameCount = 0;
    int displayLayer = 0;
    FrameZoom zoom{defaultZoom, {}};
    Selection selection;
    int displayOrder = 0;
};

// One scene: its layers and objects (the LayerObjectManager part), its video and audio format,
// its editing state and its undo history. Shared by the project, render tasks and undo records.
class Scene : public LayerObjectManager {
public:
    // Literal defaults, then the new-scene settings of the setting service when it exists.
    Scene(int id, int displayOrder);

    // "Root" for scene 0, else "Scene" and the id, translated.
    static std::wstring getDefaultName(int id);
    // The timeline installs its zoom check here; every scene applies it to its zoom.
    static System::Seam<FrameZoom::Check>& zoomCheck();

    // Takes over another scene's format, state and objects (fresh copies, groups recreated),
    // keeping its own display order; the focus and selection end up empty.
    void copyFrom(const Scene& source);
    // Name, total time, video and audio format as the scene information shows them.
    std::wstring getInfoText() const;
    // The scene commands on this scene, as the scene list and the timeline's scene button show
    // them: new, delete and duplicate (both greyed for the root scene), rename and settings.
    void appendSceneMenu(MenuBuilder& menu, EditService& edit) const;

    int getId() const { return id_; }

    std::wstring name;
    int videoRate = 30;
    int videoScale = 1;
    int videoWidth = 1920;
    int videoHeight = 1080;
    int audioRate = 48000;
    SceneEditState editState;
    // Kept by the undo service.
    std::shared_ptr<SceneHistory> undoHistory;

private:
    int id_;
};

} // namespace Edit
