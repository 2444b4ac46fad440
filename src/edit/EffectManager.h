#pragma once

#include "effect/item/EffectItemNumber.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Effect {
class EffectBase;
class EffectItemInteger;
} // namespace Effect

namespace Edit {

class Object;
class Scene;

// The effect chain of an object and the rules that keep its shape: a media object holds its
// input first and its output second, a filter object only filters, a control object starts with
// its control; every further effect is a filter whose media fits the chain. The first part of
// Edit::Object. UI thread inside edit scopes; render workers read the chain under the shared lock.
class EffectManager {
public:
    using EffectPtr = std::shared_ptr<Effect::EffectBase>;
    using RecordedValues = Effect::EffectItemNumber::RecordedValues;

    // Each makes a new instance of the prototype; refused changes throw before changing the chain.
    EffectPtr setEffectByDefine(const Effect::EffectBase& define);
    EffectPtr setInputEffect(const Effect::EffectBase& define);
    EffectPtr setOutputEffect(const Effect::EffectBase& define);
    EffectPtr setFilterEffect(const Effect::EffectBase& define);
    EffectPtr setControlEffect(const Effect::EffectBase& define);

    // Sets the registered effect with its default values and one key value per boundary; a
    // filter then moves right behind `after` when given.
    void addEffectByName(std::wstring_view name, const Effect::EffectBase* after = nullptr);
    // A first effect goes only when it is a filter followed by another filter.
    void removeEffect(const Effect::EffectBase* effect);
    void moveFilterEffectUp(const Effect::EffectBase* effect);
    void moveFilterEffectDown(const Effect::EffectBase* effect);
    // Moves the last filter forward until it follows `after` or the last non-filter.
    void moveLastEffectAfter(const Effect::EffectBase* effect, const Effect::EffectBase* after);
    // Drops filters whose media no longer fits and gives a media object its output effect back.
    void fixEffectList();
    // Fresh instances with equal values and flags; the destination's own chain is replaced.
    void copyEffectList(EffectManager& destination) const;

    static void resizeSectionValues(Effect::EffectBase& effect, int sectionCount);
    // The values every number item has at a frame of this object (see Object::addSection).
    RecordedValues splitSectionValues(Scene* scene, int frame, bool interpolate) const;
    // For joining objects: the key values of this chain at boundary `boundaryNumber` of
    // `boundary`, recorded for the same items of `recordFor` when given.
    RecordedValues mergeSectionValues(const Object& boundary, int boundaryNumber,
                                      const EffectManager* recordFor = nullptr) const;

    // What the first effects make of the object; the numbers are the ones the timeline's colours
    // and the tests have always used.
    enum ObjectType : int {
        ObjectVideo = 1,
        ObjectAudio = 2,
        ObjectOtherMedia = 3,
        ObjectVideoFilter = 4,
        ObjectAudioFilter = 5,
        ObjectOtherFilter = 6,
        ObjectControl = 7,
    };
    ObjectType getObjectType() const;
    // First match, -1 for none.
    int findEffectIndex(const Effect::EffectBase* effect) const;
    bool isFilterAt(size_t index) const;

    // Whether two effects of these media stay together in a chain cleanup.
    static bool isKeptEffect(int media, int against);

    // The effect's layer-range item (the number of layers it controls, 0 = all below), or null.
    static Effect::EffectItemInteger* findLayerRangeItem(const Effect::EffectBase& effect);
    // That item of the first effect when the chain has a layer range, else null.
    Effect::EffectItemInteger* getLayerRangeItem() const;

    // The first effect controls a range of layers below its own.
    bool hasLayerRange = false;
    std::vector<EffectPtr> effects;

protected:
    EffectManager() = default;
    ~EffectManager() = default;

private:
    const Object& self() const;
};

} // namespace Edit
