/*
 * Keeps a numeric track as integer steps (value times scale), one per key point, and hands them to
 * the current movement to produce values while rendering. setValue and addValue round to steps and
 * clamp to [minimum, maximum]; the anchor methods and fromString write through them. toString and
 * fromString carry the values, movement, flags, parameters and curve through the project text. The
 * movement's fixed value count, the twoPoint flag and the object's sections together decide how
 * many values exist, so movement and flags must be set before resizeValueList runs.
 */
#include "effect/item/EffectItemNumber.h"

#include "anchor/AnchorEvent.h"
#include "edit/Object.h"
#include "effect/NameHash.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/NumberText.h"
#include "effect/movement/Easing.h"
#include "effect/movement/MovementBase.h"
#include "effect/movement/MovementCatalog.h"
#include "effect/script/OldScriptTable.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include "system/Text.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace Effect {

namespace {

// The stored value n written with as many decimals as the scale has zeros: 0.05, -12.34, 7.
std::string formatStepValue(int value, int scale)
{
    // Counts the zeros of scale by dividing by 10 while it is at least 10: scale 100 gives 2
    // decimals, scale 1 gives none.
    int decimals = 0;
    for (int rest = scale; rest >= 10; rest /= 10) {
        ++decimals;
    }
    std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
    if (decimals > 0) {
        // Pads with zeros so at least one digit stays before the point: value 5 at 2 decimals
        // becomes "005", then "0.05".
        if (static_cast<int>(digits.size()) < decimals + 1) {
            digits.insert(0, decimals + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - decimals, 1, '.');
    }
    return value < 0 ? "-" + digits : digits;
}

// Writes each number through formatDecimal, separated by commas, with no trailing comma; an empty
// list gives an empty string.
std::string joinDecimals(const std::vector<double>& numbers)
{
    std::string text;
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += formatDecimal(numbers[i]);
    }
    return text;
}

// Appends to whatever numbers already holds; each comma-separated field goes through parseDouble.
void appendDecimals(std::vector<double>& numbers, const std::string& text)
{
    for (const std::string& field : splitText(text, ',')) {
        numbers.push_back(parseDouble(field));
    }
}

} // namespace

// Converts the unit bounds to steps: default 1.5, minimum 0, maximum 10 with step 0.1 become 15,
// 0, 100 and scale 10. setMovement then fills the list with the default up to the default
// movement's fixed count, if it has one.
EffectItemNumber::EffectItemNumber(ItemList& owner, std::wstring name, double defaultValue, double minimum,
                                   double maximum, double step, uint8_t type)
    : EffectItem(&owner, type, std::move(name)), defaultValue(roundToInt(defaultValue / step)),
      minimum(roundToInt(minimum / step)), maximum(roundToInt(maximum / step)), scale(roundToInt(1.0 / step))
{
    assert(scale >= 1 && "steps are decimal powers up to 1");
    setMovement(getDefaultMovement());
}

// Copies everything, including group, visibility and zero text, so the clone's group pointer still
// names the source's group.
EffectItemNumber::EffectItemNumber(const EffectItemNumber* source)
    : EffectItem(source), values(source->values), defaultValue(source->defaultValue), minimum(source->minimum),
      maximum(source->maximum), scale(source->scale), movement(source->movement), curve(source->curve),
      params(source->params), flags(source->flags), group(source->group), visible(source->visible),
      zeroText(source->zeroText)
{
}

void EffectItemNumber::copyFrom(const EffectItem& other)
{
    // Takes the values and movement settings only; this item's group, visible and zeroText stay as
    // they are.
    const auto& source = other.to<EffectItemNumber>();
    values = source.values;
    defaultValue = source.defaultValue;
    minimum = source.minimum;
    maximum = source.maximum;
    scale = source.scale;
    movement = source.movement;
    curve = source.curve;
    params = source.params;
    flags = source.flags;
}

bool EffectItemNumber::equals(const EffectItem& other) const
{
    const auto& source = other.to<EffectItemNumber>();
    // Compares exactly the fields that copyFrom copies.
    return values == source.values && curve == source.curve && params == source.params &&
           defaultValue == source.defaultValue && minimum == source.minimum && maximum == source.maximum &&
           scale == source.scale && movement == source.movement && flags == source.flags;
}

std::unique_ptr<EffectItem> EffectItemNumber::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemNumber(this));
}

std::string EffectItemNumber::toString() const
{
    // With the default movement only the first key value is written, as a bare number such as
    // "2.50"; fromString reads a single field back the same way.
    if (movement == &getDefaultMovement()) {
        return formatStepValue(values[clampValueIndex(0)], scale);
    }
    // Otherwise every value, then the movement name, the flag bits, then "|" parameters and "|"
    // curve when present: values 100 and 250 at scale 100 with flags 1 give "1.00,2.50,<movement
    // name>,1".
    std::string text;
    for (const int value : values) {
        text += formatStepValue(value, scale);
        text += ',';
    }
    text += System::wideToUtf8(movement->name);
    text += ',';
    text += std::to_string(flags.bits());
    if (!params.empty()) {
        text += '|';
        text += joinDecimals(params);
    }
    if (!curve.empty()) {
        text += '|';
        text += joinDecimals(curve);
    }
    return text;
}

void EffectItemNumber::fromString(const std::string& text)
{
    const std::vector<std::string> parts = splitText(text, '|');
    const std::vector<std::string> fields = splitText(parts[0], ',');
    const int count = static_cast<int>(fields.size());
    // One field is the default-movement form; two fields are rejected because the long form needs
    // at least one value plus the movement name plus the flags.
    if (count == 1) {
        movement = &getDefaultMovement();
        flags = {};
        curve.clear();
        // Cuts the list to one value, or adds the default when it is empty, so that setValue,
        // which ignores missing indexes, has index 0 to write.
        values.resize(1, defaultValue);
        setValue(parseDouble(fields[0]), 0);
    } else if (count == 2) {
        throw System::Exception::fromMessage("Effect::EffectItemNumber::fromString", "invalid effect parameter.");
    } else {
        // The last two fields are the movement name and the flag bits; the n fields before them
        // are the values.
        const int n = count - 2;
        movement = &findMovement(System::utf8ToWide(fields[n]));
        curve.clear();
        params.clear();
        // Movement and flags are assigned before resizeValueList because it reads the fixed count
        // and the twoPoint flag. The resulting count may differ from n: under twoPoint, 4 value
        // fields keep 2 entries, and setValue drops fields 2 and 3.
        flags = Flags::fromBits(parseInt(fields[n + 1]));
        resizeValueList(n);
        for (int i = 0; i < n; ++i) {
            setValue(parseDouble(fields[i]), i);
        }
    }
    // After the first "|" comes a parameter block only when the movement has default parameters,
    // then a curve block only when it has time control, so a curve without parameters sits in
    // parts[1].
    if (parts.size() >= 2) {
        size_t next = 1;
        if (!movement->defaultParams.empty()) {
            appendDecimals(params, parts[1]);
            next = 2;
        }
        if (movement->timeControl && parts.size() > next) {
            appendDecimals(curve, parts[next]);
        }
    }
}

void EffectItemNumber::fromLroParameter(const std::string& value, const std::wstring&, const std::wstring&,
                                        bool isNumber)
{
    // Non-number legacy values are first turned into the current text form by convertOldTrackValue
    // with the old track modes.
    fromString(isNumber ? value : convertOldTrackValue(value, getOldTrackModes()));
}

int EffectItemNumber::clampValueIndex(int index) const
{
    if (values.empty()) {
        throw System::Exception::fromMessage("Effect::EffectItemNumber::clampValueIndex",
                                             "item value index out of range.");
    }
    // With 3 values, -1 gives 0 and 7 gives 2.
    return std::clamp(index, 0, static_cast<int>(values.size()) - 1);
}

double EffectItemNumber::getKeyValue(int index) const
{
    // Converts steps back to units: 250 at scale 100 is 2.5.
    return static_cast<double>(values[clampValueIndex(index)]) / scale;
}

EffectItem::ControlPtr EffectItemNumber::createControl(Window::WindowControlContainer& parent,
                                                       std::shared_ptr<EffectBase>* effect)
{
    return visible ? EffectItem::createControl(parent, effect) : nullptr;
}

void EffectItemNumber::setValue(double value, int index)
{
    if (index < 0 || index >= getValueCount()) {
        return;
    }
    // Rounds to steps before clamping: 1.234 at scale 100 gives 123, which is then kept within
    // [minimum, maximum].
    values[index] = std::clamp(roundToInt(value * scale), minimum, maximum);
}

bool EffectItemNumber::addValue(double delta, int index)
{
    if (index < 0 || index >= getValueCount()) {
        return false;
    }
    // Sums in 64 bits so that a value near the int limits cannot overflow before the clamp.
    const long long sum = static_cast<long long>(values[index]) + roundToInt(delta * scale);
    const int value = static_cast<int>(std::clamp<long long>(sum, minimum, maximum));
    // A delta that the clamp cancels, such as pushing past the maximum when already there, reports
    // no change.
    if (value == values[index]) {
        return false;
    }
    values[index] = value;
    return true;
}

int EffectItemNumber::getAnchorValueIndex(int id, const Edit::Object& object) const
{
    const int count = getValueCount();
    const int boundaries = static_cast<int>(object.points.size());
    int index = 0;
    // Id 0, or a single value, edits key 0. Ids 1 to the boundary count edit that inner key, but
    // only when the list holds one value per key (boundaries + 2); larger ids edit the end key.
    // With 2 boundaries and 4 values, id 1 gives 1 and id 3 gives 3; with 2 values, id 1 gives -1.
    if (count > 1 && id > 0) {
        if (id < boundaries + 1) {
            if (count != boundaries + 2) {
                return -1;
            }
            index = id;
        } else {
            index = count - 1;
        }
    }
    // The movement can still refuse the chosen point, which gives -1.
    return movement->isPointEnabled(*this, index) ? index : -1;
}

void EffectItemNumber::setAnchorValue(const Anchor::AnchorEvent& event, double value)
{
    // The all-sections id needs no object and sets every point the movement enables.
    if (event.id == Anchor::AnchorItem::allSectionsId) {
        for (int i = 0; i < getValueCount(); ++i) {
            if (movement->isPointEnabled(*this, i)) {
                setValue(value, i);
            }
        }
        return;
    }
    if (!event.object) {
        return;
    }
    if (const int index = getAnchorValueIndex(event.id, *event.object); index >= 0) {
        setValue(value, index);
    }
}

bool EffectItemNumber::addAnchorValue(const Anchor::AnchorEvent& event, double delta)
{
    if (event.id == Anchor::AnchorItem::allSectionsId) {
        bool changed = false;
        for (int i = 0; i < getValueCount(); ++i) {
            if (movement->isPointEnabled(*this, i)) {
                // addValue is called before the || so that every enabled point moves, even after
                // one has already reported a change.
                changed = addValue(delta, i) || changed;
            }
        }
        return changed;
    }
    if (!event.object) {
        return false;
    }
    const int index = getAnchorValueIndex(event.id, *event.object);
    return index >= 0 && addValue(delta, index);
}

void EffectItemNumber::setMovement(const MovementBase& newMovement)
{
    movement = &newMovement;
    // A negative count means the movement takes any number of values, so the list is left as it
    // is; otherwise new entries get the default.
    if (movement->valueCount >= 0) {
        values.resize(movement->valueCount, defaultValue);
    }
}

int EffectItemNumber::resizeValueList(int count)
{
    // The target is the movement's fixed count, else 2 under twoPoint, else the requested count,
    // and never below 1.
    int target = count;
    if (movement->valueCount >= 0) {
        target = movement->valueCount;
    } else if (flags.test(Flag::twoPoint)) {
        target = 2;
    }
    target = std::max(target, 1);
    // Shrinking drops the second-to-last entry each time: {a, b, c, d} cut to 2 becomes {a, d}.
    while (getValueCount() > target) {
        // The end value survives.
        values.erase(values.end() - 2);
    }
    // Growing repeats the current last value, or the default when the list is empty.
    while (getValueCount() < target) {
        values.push_back(values.empty() ? defaultValue : values.back());
    }
    return target;
}

void EffectItemNumber::updateMovement(const Edit::Object& object)
{
    // One key for each section start, plus one for the end.
    const int keyCount = object.getSectionCount() + 1;
    const std::pair<Flag, bool> wanted[] = {{Flag::accelerate, isOnWhenChosen(movement->acceleration)},
                                            {Flag::decelerate, isOnWhenChosen(movement->deceleration)},
                                            {Flag::twoPoint, isOnWhenChosen(movement->twoPoint)}};
    // Each changed flag resizes at once, so a twoPoint change immediately turns the list into 2
    // values, or back to one per key.
    for (const auto& [flag, on] : wanted) {
        if (flags.test(flag) != on) {
            flags.set(flag, on);
            resizeValueList(keyCount);
        }
    }
    // Curve and parameters are always reset to the movement's defaults, which discards custom
    // ones.
    curve = movement->defaultCurve;
    params = movement->defaultParams;
}

std::vector<double> EffectItemNumber::getMovementParams() const
{
    // Render workers call this, so a mismatch is answered with the defaults, not stored.
    if (params.size() != movement->defaultParams.size()) {
        return movement->defaultParams;
    }
    return params;
}

void EffectItemNumber::insertSectionValue(int index, const RecordedValues* recorded)
{
    // Only variable-length lists without twoPoint follow the object's sections; fixed and
    // two-point lists are left untouched.
    if (movement->valueCount >= 0 || flags.test(Flag::twoPoint)) {
        return;
    }
    int value = defaultValue;
    // The new key goes after index, or after the recorded index. clampValueIndex keeps it before
    // the end value: {a, b, c} with position 3 becomes {a, b, v, c}.
    int position = index + 1;
    if (recorded) {
        if (const auto found = recorded->find(this); found != recorded->end()) {
            // A recorded value is in units and is converted to steps without clamping.
            value = roundToInt(found->second.value * scale);
            if (found->second.index != -1) {
                position = found->second.index + 1;
            }
        }
    }
    values.insert(values.begin() + clampValueIndex(position), value);
}

void EffectItemNumber::setSectionValue(int index, const RecordedValues* recorded)
{
    if (movement->valueCount >= 0 || flags.test(Flag::twoPoint)) {
        return;
    }
    int value = defaultValue;
    if (recorded) {
        if (const auto found = recorded->find(this); found != recorded->end()) {
            value = roundToInt(found->second.value * scale);
        }
    }
    // The index is clamped, so an index past the end overwrites the end value.
    values[clampValueIndex(index)] = value;
}

Render::ObjectSection EffectItemNumber::getSection(const Render::RenderContext& context, int frame, double time) const
{
    // Under twoPoint the movement sees the whole object as one section.
    if (flags.test(Flag::twoPoint)) {
        return Render::ObjectSection::wholeObject(*context.object, time);
    }
    Render::ObjectSection section;
    Render::ObjectSection::set(section, *context.object, frame, time);
    return section;
}

double EffectItemNumber::getValue(const Render::RenderContext& context) const
{
    if (flags.test(Flag::twoPoint)) {
        return movement->getValue(*this, Render::ObjectSection::wholeObject(*context.object, context.time), context);
    }
    // Otherwise the section already held in the context is used.
    return movement->getValue(*this, context.section, context);
}

double EffectItemNumber::getValueAtFrame(const Render::RenderContext& context, int frame) const
{
    return movement->getValue(*this, getSection(context, frame, frame), context);
}

double EffectItemNumber::getValueAtTime(const Render::RenderContext& context, double time) const
{
    // The frame is the time rounded down; the exact time still goes to the section.
    return movement->getValue(*this, getSection(context, static_cast<int>(std::floor(time)), time), context);
}

double EffectItemNumber::getPointPosition(const Edit::Object& object, int frame) const
{
    if (flags.test(Flag::twoPoint)) {
        // Start 0, end 100 and frame 25 give 0.25; max(..., 1) keeps a zero-length object from
        // dividing by zero.
        return static_cast<double>(frame - object.start) / std::max(object.end - object.start, 1);
    }
    Render::ObjectSection section;
    Render::ObjectSection::set(section, object, frame, frame);
    // Section index plus the fraction through that section: index 1, offset 10 and length 40 give
    // 1.25.
    return section.index + section.offset / section.length;
}

bool EffectItemNumber::isCurrentPointEditable(const Render::RenderContext& context) const
{
    return isCurrentPointEditable(context, getValueCount());
}

bool EffectItemNumber::isCurrentPointEditable(const Render::RenderContext& context, int valueCount) const
{
    const Edit::Object& object = *context.object;
    const int boundaries = static_cast<int>(object.points.size());
    Render::ObjectSection section;
    Render::ObjectSection::set(section, object, context.frame, context.frame);
    int point = -1;
    // The object's end frame is the end key, and a frame at a section's start is that section's
    // key; any other frame lies between keys.
    if (context.frame == object.end) {
        point = section.count;
    } else if (section.offset == 0.0) {
        point = section.index;
    }
    // Between keys, editing is allowed only when fewer than two values exist.
    if (point < 0) {
        return valueCount < 2;
    }
    // Start and end keys are always editable; inner keys are editable only when one value covers
    // everything or each key has its own value.
    if (point == 0 || point >= boundaries + 1) {
        return true;
    }
    return valueCount <= 1 || valueCount == boundaries + 2;
}

const EffectItemNumber& EffectItemNumber::getLinkedItem(int k) const
{
    // Falls back to this item when there is no group, the group is not linked, or this item is not
    // among the members.
    if (!group || !group->linked || group->members.empty()) {
        return *this;
    }
    const auto& members = group->members;
    const auto self = std::find(members.begin(), members.end(), this);
    if (self == members.end()) {
        return *this;
    }
    const size_t count = members.size();
    // Wraps around: with 3 members and this one at place 2, k = 2 gives place 1.
    const size_t place = (static_cast<size_t>(self - members.begin()) + static_cast<size_t>(k)) % count;
    const EffectItemNumber* member = members[place];
    // A member with a different movement or different flags is not used.
    if (member->movement == movement && member->flags == flags) {
        return *member;
    }
    return *this;
}

double EffectItemNumber::applyEasing(double ratio) const
{
    // Without time control, or with a curve that is not 4, 8, 12, ... numbers long, the ratio
    // passes through unchanged.
    if (!movement->timeControl) {
        return ratio;
    }
    const size_t count = curve.size();
    if (count <= 3 || count % 4 != 0) {
        return ratio;
    }
    // Four numbers form one cubic Bezier from (0, 0) to (1, 1) with control points (a, b) and (1 -
    // c, 1 - d). t comes from calcBezierEasing on the x values, and the return is the Bezier's y
    // at t.
    if (count == 4) {
        const double a = curve[0];
        const double b = curve[1];
        const double c = curve[2];
        const double d = curve[3];
        const double t = calcBezierEasing(0.0, a, 1.0 - c, 1.0, ratio, 1e-6);
        return 3.0 * t * (1.0 - t) * (1.0 - t) * b + 3.0 * t * t * (1.0 - t) * (1.0 - d) + t * t * t;
    }
    // Points (x, y, dx, dy): the handle leaves point k at (x + dx, y + dy) and arrives at it
    // from (x - dx, y - dy).
    const size_t points = count / 4;
    // Finds the segment whose next point's x is not below ratio: with points at x 0, 0.5 and 1,
    // ratio 0.7 gives k = 1 and ratio 0.5 gives k = 0.
    size_t k = 0;
    while (k + 1 < points && ratio > curve[4 * (k + 1)]) {
        ++k;
    }
    const double* p = &curve[4 * k];
    // A ratio past the last point's x returns that point's y.
    if (k + 1 >= points) {
        return p[1];
    }
    const double* q = &curve[4 * (k + 1)];
    const double t = calcBezierEasing(p[0], p[0] + p[2], q[0] - q[2], q[0], ratio, 1e-6);
    return cubicBezier(p[1], p[1] + p[3], q[1] - q[3], q[1], t);
}

int EffectItemNumber::getRandomSeed() const
{
    // Depends only on name, scale, minimum and maximum, so items alike in these get the same seed
    // whatever their values or movement.
    const uint64_t hash = hashName(name);
    uint32_t seed = ((static_cast<uint32_t>(scale) << 8) ^ static_cast<uint32_t>(maximum)) << 8;
    seed ^= static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(minimum) ^ static_cast<uint32_t>(hash);
    return static_cast<int>(seed);
}

} // namespace Effect
