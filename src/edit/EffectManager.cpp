/*
 * Keeps an object's effect chain in its required shape and derives values from it. Each set method
 * turns a registered prototype into a new instance tied to the prototype's resources, then places
 * it by kind: the input at index 0, the output at index 1, a control in place of the whole chain,
 * and a filter at the end. Removal, the moves and cleanup keep filters behind the head entries.
 * The split and merge methods read the values of each number item and record them for new or
 * joined objects.
 */
#include "edit/EffectManager.h"

#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/movement/MovementBase.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"

#include <algorithm>
#include <cwchar>

namespace Edit {

namespace {

using Effect::EffectBase;

// Every chain entry is made here, so every instance shares resources with its registered
// prototype.
EffectManager::EffectPtr makeInstance(const EffectBase& define)
{
    auto effect = define.createInstance();
    effect->shareResource(define);
    return effect;
}

// Compares by name only, so two instances of one prototype count as the same effect whatever their
// values.
bool isSameEffect(const EffectBase& a, const EffectBase& b)
{
    return std::wcscmp(a.name, b.name) == 0;
}

// Only these four named controls give an object a layer range; setControlEffect stores the answer
// in hasLayerRange.
bool isLayerRangeControl(const EffectBase& define)
{
    for (const wchar_t* name : {L"グループ制御", L"カメラ制御", L"グループ制御(音声)", L"時間制御(オブジェクト)"}) {
        if (std::wcscmp(define.name, name) == 0) {
            return true;
        }
    }
    return false;
}

[[noreturn]] void fail(const char* place, const char* message)
{
    throw System::Exception::fromMessage(place, message);
}

} // namespace

// Valid only because Object derives from EffectManager; the protected constructor means no
// EffectManager exists on its own.
const Object& EffectManager::self() const
{
    return static_cast<const Object&>(*this);
}

// Any kind outside these four throws before the chain is touched.
EffectManager::EffectPtr EffectManager::setEffectByDefine(const EffectBase& define)
{
    switch (define.kind) {
    case EffectBase::KindInput:
        return setInputEffect(define);
    case EffectBase::KindOutput:
        return setOutputEffect(define);
    case EffectBase::KindFilter:
        return setFilterEffect(define);
    case EffectBase::KindControl:
        return setControlEffect(define);
    default:
        fail("Edit::EffectManager::setEffectByDefine", "invalid effect type.");
    }
}

EffectManager::EffectPtr EffectManager::setFilterEffect(const EffectBase& define)
{
    // An empty chain accepts any filter, which then heads a filter object; otherwise the filter's
    // media must fit the head's target.
    if (!effects.empty() && !EffectBase::fitsTarget(define.media, effects.front()->target)) {
        fail("Edit::EffectManager::setFilterEffect", "different effect type.");
    }
    effects.push_back(makeInstance(define));
    return effects.back();
}

EffectManager::EffectPtr EffectManager::setInputEffect(const EffectBase& define)
{
    constexpr const char* place = "Edit::EffectManager::setInputEffect";
    // A new media object: the input goes first, followed at index 1 by the output the registry
    // pairs with it, when there is one.
    if (effects.empty()) {
        effects.push_back(makeInstance(define));
        if (const EffectBase* output = EffectLookup::get().getOutputEffect(define)) {
            setOutputEffect(*output);
        }
        return effects.front();
    }
    if (effects.front()->kind != EffectBase::KindInput) {
        fail(place, "different effect type.");
    }
    // Same name: the existing instance and its values are kept, and nothing is replaced.
    if (isSameEffect(*effects.front(), define)) {
        return effects.front();
    }
    const uint8_t target = effects.front()->target;
    // Every later entry, output included, is checked against the head's target before anything
    // changes; a mismatch throws and leaves the chain as it was.
    for (size_t i = 1; i < effects.size(); ++i) {
        if (!EffectBase::fitsTarget(effects[i]->media, target)) {
            fail(place, "different filter effect type.");
        }
    }
    effects.front() = makeInstance(define);
    return effects.front();
}

EffectManager::EffectPtr EffectManager::setOutputEffect(const EffectBase& define)
{
    constexpr const char* place = "Edit::EffectManager::setOutputEffect";
    // An output cannot start a chain alone. Only a video output for which the registry names an
    // input brings that input along; any other output throws.
    if (effects.empty()) {
        const EffectBase* input =
            define.media == EffectBase::MediaVideo ? EffectLookup::get().getInputEffect(define) : nullptr;
        if (!input) {
            fail(place, "not exist input effect.");
        }
        effects.push_back(makeInstance(*input));
    }
    if (effects.front()->kind != EffectBase::KindInput ||
        !EffectBase::fitsTarget(define.media, effects.front()->target)) {
        fail(place, "different effect type.");
    }
    // Index 1 is the output slot: it is appended when only the input exists, and replaced only
    // when the entry there has a different name.
    if (effects.size() == 1) {
        effects.push_back(makeInstance(define));
    } else if (!isSameEffect(*effects[1], define)) {
        effects[1] = makeInstance(define);
    }
    return effects[1];
}

EffectManager::EffectPtr EffectManager::setControlEffect(const EffectBase& define)
{
    // A control may replace only a control head whose target is TargetNone. Clearing the chain
    // drops every filter behind the old control.
    if (!effects.empty() &&
        (effects.front()->kind != EffectBase::KindControl || effects.front()->target != EffectBase::TargetNone)) {
        fail("Edit::EffectManager::setControlEffect", "can not change control effect.");
    }
    effects.clear();
    hasLayerRange = isLayerRangeControl(define);
    effects.push_back(makeInstance(define));
    return effects.back();
}

void EffectManager::addEffectByName(std::wstring_view name, const EffectBase* after)
{
    // find throws for an unknown name before the chain changes. The new instance then takes the
    // prototype's item values, and one key value per boundary: 2 sections give 3 values.
    const EffectBase& define = EffectLookup::find(name);
    const EffectPtr effect = setEffectByDefine(define);
    effect->setItemData(define);
    resizeSectionValues(*effect, self().getSectionCount());
    if (after) {
        moveLastEffectAfter(effect.get(), after);
    }
}

// Null and an empty chain are ignored. A head is removed only if it is a filter with another
// filter right behind it, so an input, a control or a lone filter head stays.
void EffectManager::removeEffect(const EffectBase* effect)
{
    if (effects.empty() || !effect) {
        return;
    }
    if (effects.front().get() == effect) {
        if (effect->kind != EffectBase::KindFilter || !isFilterAt(1)) {
            return;
        }
        // Moving the head back one place makes the next filter the new head before the old one is
        // erased.
        moveFilterEffectDown(effect);
    }
    std::erase_if(effects, [&](const EffectPtr& entry) { return entry.get() == effect; });
}

bool EffectManager::isFilterAt(size_t index) const
{
    return index < effects.size() && effects[index]->kind == EffectBase::KindFilter;
}

// Compares pointers rather than names, so two instances of one effect are told apart.
int EffectManager::findEffectIndex(const EffectBase* effect) const
{
    for (size_t i = 0; i < effects.size(); ++i) {
        if (effects[i].get() == effect) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void EffectManager::moveFilterEffectUp(const EffectBase* effect)
{
    const int index = findEffectIndex(effect);
    // Both positions must be filters, so a filter never passes the input, output or control at the
    // front.
    if (index > 0 && isFilterAt(index) && isFilterAt(index - 1)) {
        std::swap(effects[index], effects[index - 1]);
    }
}

void EffectManager::moveFilterEffectDown(const EffectBase* effect)
{
    const int index = findEffectIndex(effect);
    // index >= 0 rules out an effect not in the chain, and isFilterAt bounds-checks index + 1 at
    // the chain's end.
    if (index >= 0 && isFilterAt(index) && isFilterAt(index + 1)) {
        std::swap(effects[index], effects[index + 1]);
    }
}

// Only a filter that is the last entry moves. It goes forward one swap at a time and stops behind
// `after` or behind the first non-filter. With [input, output, A, B, new] and after = A, the
// result is [input, output, A, new, B].
void EffectManager::moveLastEffectAfter(const EffectBase* effect, const EffectBase* after)
{
    if (effects.empty() || effects.back().get() != effect || effect->kind != EffectBase::KindFilter) {
        return;
    }
    for (size_t i = effects.size() - 1; i > 0; --i) {
        if (!isFilterAt(i - 1) || effects[i - 1].get() == after) {
            break;
        }
        std::swap(effects[i], effects[i - 1]);
    }
}

// For example, a video effect is kept against video or video-audio, a video-audio effect against
// anything but camera, and an audio effect against a video target is dropped.
bool EffectManager::isKeptEffect(int media, int against)
{
    using E = EffectBase;
    // 0 names no media: such an effect goes with any.
    return against == media || against == 0 ||
           ((media == E::MediaVideo || media == E::MediaAudio) && against == E::MediaVideoAudio) ||
           (media == E::MediaVideoAudio && against != E::MediaCamera);
}

void EffectManager::fixEffectList()
{
    if (effects.empty()) {
        return;
    }
    const EffectBase& first = *effects.front();
    const int target = first.target;
    // The media of the output at index 1, or the head's target when there is no output, so both
    // tests then check the same value.
    const int output = effects.size() >= 2 && effects[1]->kind == EffectBase::KindOutput ? effects[1]->media : target;
    // The head is matched by pointer, so the erase never removes it, whatever its media.
    const EffectPtr head = effects.front();
    std::erase_if(effects, [&](const EffectPtr& effect) {
        return effect != head && (!isKeptEffect(effect->media, target) || !isKeptEffect(effect->media, output));
    });
    // Only an input head that lacks its output gets one back; control heads, filter heads and
    // chains that already have an output stop here.
    if (head->kind != EffectBase::KindInput || (effects.size() >= 2 && effects[1]->kind == EffectBase::KindOutput)) {
        return;
    }
    // Uses the registry's pairing for the head's prototype, found by name; find throws if that
    // name is no longer registered.
    const EffectBase* define = EffectLookup::get().getOutputEffect(EffectLookup::find(head->name));
    if (!define || !EffectBase::fitsTarget(define->media, head->target)) {
        return;
    }
    // The output goes in front of the filters: replacing the second entry would lose a filter.
    effects.insert(effects.begin() + 1, makeInstance(*define));
}

void EffectManager::copyEffectList(EffectManager& destination) const
{
    // Every copy is built before the destination is assigned, so a throw from find for an
    // unregistered name leaves the destination's chain untouched.
    std::vector<EffectPtr> copies;
    copies.reserve(effects.size());
    for (const EffectPtr& effect : effects) {
        EffectPtr copy = makeInstance(EffectLookup::find(effect->name));
        copy->setItemData(*effect);
        copy->disabled = effect->disabled;
        copy->folded = effect->folded;
        copy->locked = effect->locked;
        copies.push_back(std::move(copy));
    }
    destination.effects = std::move(copies);
    destination.hasLayerRange = hasLayerRange;
}

// One value per boundary: n sections give n + 1 key values for each number item.
void EffectManager::resizeSectionValues(EffectBase& effect, int sectionCount)
{
    for (Effect::EffectItem* item : effect.items) {
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
            number->resizeValueList(sectionCount + 1);
        }
    }
}

// Records the value each number item has at the frame. Items without time control record the
// movement's value with section -1. With interpolate, time-controlled items record the straight
// line between the keys around the frame: keys 10 and 30 at offset 1 of length 4 give 15.
// Otherwise they record the movement's value and the section index it reports.
EffectManager::RecordedValues EffectManager::splitSectionValues(Scene* scene, int frame, bool interpolate) const
{
    const Object& object = self();
    Render::RenderContext context;
    context.scene = scene;
    context.layer = object.layer;
    context.frame = frame;
    context.time = frame;
    // The context only reads the object; the shared pointer does not own it when the object is
    // not (yet) owned by one, as for the pieces of a split.
    context.object = std::shared_ptr<Object>(std::shared_ptr<Object>(), const_cast<Object*>(&object));
    // Puts the object's section at the frame into the context; the interpolation below reads its
    // index, offset and length.
    Render::ObjectSection::set(context.section, object, frame, frame);

    RecordedValues recorded;
    for (const EffectPtr& effect : effects) {
        for (Effect::EffectItem* item : effect->items) {
            auto* number = dynamic_cast<Effect::EffectItemNumber*>(item);
            if (!number) {
                continue;
            }
            // Dereferenced without a check, so every number item must carry a movement.
            const Effect::MovementBase& movement = *number->movement;
            const Render::ObjectSection section = number->getSection(context, frame, frame);
            if (!movement.timeControl) {
                recorded[number] = {movement.getValue(*number, section, context), -1};
            } else if (interpolate) {
                const Render::ObjectSection& plain = context.section;
                const double from = number->getKeyValue(plain.index);
                const double to = number->getKeyValue(plain.index + 1);
                recorded[number] = {from + (to - from) * plain.offset / plain.length, -1};
            } else {
                recorded[number] = {movement.getValue(*number, section, context),
                                    movement.getSectionIndex(*number, context.section)};
            }
        }
    }
    return recorded;
}

// Picks which key value to keep at the boundary. Index 0 is used for boundary 0 or for fewer than
// 2 values, and the last index once boundaryNumber passes the boundary object's points.
// boundaryNumber itself is used only when the item has exactly points + 2 values. With 3 points
// and 5 values, boundary 2 reads index 2 and boundary 4 reads index 4.
EffectManager::RecordedValues EffectManager::mergeSectionValues(const Object& boundary, int boundaryNumber,
                                                                const EffectManager* recordFor) const
{
    RecordedValues recorded;
    const int boundaryPoints = static_cast<int>(boundary.points.size());
    for (size_t e = 0; e < effects.size(); ++e) {
        const auto& items = effects[e]->items;
        for (size_t i = 0; i < items.size(); ++i) {
            const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(items[i]);
            if (!number) {
                continue;
            }
            const int n = number->getValueCount();
            int f = 0;
            if (n >= 2 && boundaryNumber > 0) {
                if (boundaryNumber >= boundaryPoints + 1) {
                    f = n - 1;
                } else if (n == boundaryPoints + 2) {
                    f = boundaryNumber;
                }
            }
            const double value = number->getKeyValue(std::clamp(f, 0, std::max(n - 1, 0)));
            const Effect::EffectItemNumber* target = number;
            // With recordFor, the value is keyed to the item at the same effect and item index in
            // that chain, and skipped when that position is missing or is not a number item; items
            // are paired by position alone.
            if (recordFor) {
                target = nullptr;
                if (e < recordFor->effects.size() && i < recordFor->effects[e]->items.size()) {
                    target = dynamic_cast<const Effect::EffectItemNumber*>(recordFor->effects[e]->items[i]);
                }
            }
            if (target) {
                recorded[target] = {value, -1};
            }
        }
    }
    return recorded;
}

// A media object takes its type from the media of its second entry, the output, so a lone input
// gives ObjectOtherMedia. A filter object takes its type from the head's media.
EffectManager::ObjectType EffectManager::getObjectType() const
{
    constexpr const char* place = "Edit::EffectManager::getObjectType";
    if (effects.empty()) {
        fail(place, "not exist effect.");
    }
    const EffectBase& first = *effects.front();
    switch (first.kind) {
    case EffectBase::KindInput: {
        const int media = effects.size() >= 2 ? effects[1]->media : 0;
        return media == EffectBase::MediaVideo   ? ObjectVideo
               : media == EffectBase::MediaAudio ? ObjectAudio
                                                 : ObjectOtherMedia;
    }
    case EffectBase::KindFilter:
        return first.media == EffectBase::MediaVideo   ? ObjectVideoFilter
               : first.media == EffectBase::MediaAudio ? ObjectAudioFilter
                                                       : ObjectOtherFilter;
    case EffectBase::KindControl:
        return ObjectControl;
    default:
        fail(place, "illegal top effect.");
    }
}

// Returns the first item typed as a layer range, or null when there is none or when that item is
// not an integer item.
Effect::EffectItemInteger* EffectManager::findLayerRangeItem(const EffectBase& effect)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->type == Effect::EffectItem::TypeLayerRange) {
            return dynamic_cast<Effect::EffectItemInteger*>(item);
        }
    }
    return nullptr;
}

// hasLayerRange is set only by setControlEffect and copyEffectList, so every other chain returns
// null without a search.
Effect::EffectItemInteger* EffectManager::getLayerRangeItem() const
{
    if (!hasLayerRange || effects.empty()) {
        return nullptr;
    }
    return findLayerRangeItem(*effects.front());
}

} // namespace Edit
