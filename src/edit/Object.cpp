/*
 * Frame and section arithmetic of an Object, and the section edits that keep number items' key
 * values in step with the points. Points are offsets from start. Section i begins at
 * getSectionStart(i) and lasts getSectionLength(i) frames. forEachNumberItem visits every number
 * item in the effect chain, so each change to points is mirrored in the items' values. split and
 * joinChain combine these edits with recorded values taken at the cut or joint.
 */
#include "edit/Object.h"

#include "edit/Group.h"
#include "effect/EffectBase.h"
#include "effect/movement/MovementBase.h"

#include <algorithm>
#include <atomic>

namespace Edit {

namespace {

// An atomic counter, so ids stay unique when objects are created on several threads. It is
// pre-incremented, so the first id is 1 and never 0.
std::atomic<uint64_t> lastObjectId{0};

// Calls f for every number item of the chain.
template <typename F> void forEachNumberItem(const EffectManager& chain, F&& f)
{
    for (const auto& effect : chain.effects) {
        for (Effect::EffectItem* item : effect->items) {
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                f(*number);
            }
        }
    }
}

// Items whose movement fixes the count or that span the whole object keep their own values.
bool keepsValuePerBoundary(const Effect::EffectItemNumber& item)
{
    // Only these items keep one value per boundary. deleteSection removes a value from them, and
    // joinChain adds one.
    return item.movement->valueCount < 0 && !item.flags.test(Effect::EffectItemNumber::Flag::twoPoint);
}

} // namespace

Object::Object() : id(++lastObjectId) {}

Object::~Object()
{
    // Takes this object out of its group's member set, so the group holds no pointer to a
    // destroyed object.
    resetGroup();
}

// Example: start 10, end 30, points {5, 12} give section lengths 5, 7 and 8. The last is 20 - 12,
// which does not count the inclusive end frame.
int Object::getSectionLength(int index) const
{
    const int count = static_cast<int>(points.size());
    if (count == 0) {
        return end - start;
    }
    if (index <= 0) {
        return points[0];
    }
    if (index < count) {
        return points[index] - points[index - 1];
    }
    return end - start - points[count - 1];
}

int Object::getSectionStart(int index) const
{
    if (index <= 0 || points.empty()) {
        return start;
    }
    // An index past the last section is clamped to the last point.
    return start + points[std::min<size_t>(index, points.size()) - 1];
}

int Object::getSectionIndex(int frame) const
{
    // upper_bound puts a frame that lies exactly on a point into the later section. Example: start
    // 10, points {5}: frame 15 has offset 5 and gives index 1.
    return static_cast<int>(std::upper_bound(points.begin(), points.end(), frame - start) - points.begin());
}

void Object::resetGroup()
{
    if (group) {
        group->members_.erase(this);
        group.reset();
    }
}

bool Object::canCreateSection(int frame) const
{
    for (int i = getSectionIndex(frame); i < getSectionCount(); ++i) {
        if (getSectionLength(i) > 1) {
            return true;
        }
    }
    return false;
}

bool Object::isInsideSection(int frame) const
{
    const int index = getSectionIndex(frame);
    const int sectionStart = getSectionStart(index);
    // The frame must lie strictly after its section's start, and its offset must be less than the
    // section length.
    return frame >= sectionStart + 1 && frame - sectionStart < getSectionLength(index);
}

void Object::addSection(int frame, const RecordedValues* recorded)
{
    int index = getSectionIndex(frame);
    // Skips sections of one frame or less, since no new point fits strictly inside them. If no
    // such section remains, nothing changes.
    while (index < getSectionCount() && getSectionLength(index) <= 1) {
        ++index;
    }
    if (index >= getSectionCount()) {
        return;
    }
    const int sectionStart = getSectionStart(index);
    const int sectionEnd = sectionStart + getSectionLength(index);
    // Clamps the frame into the section's interior. Example: a section at 15 of length 7 with
    // frame 10 gives a point at 16.
    const int point = std::min(std::max(frame, sectionStart + 1), sectionEnd - 1);
    // Inserting at the section's slot keeps the points sorted.
    points.insert(points.begin() + index, point - start);
    forEachNumberItem(*this, [&](Effect::EffectItemNumber& item) { item.insertSectionValue(index, recorded); });
}

void Object::deleteSection(int k)
{
    // An out-of-range k is ignored. Removing point k - 1 merges sections k - 1 and k.
    if (k < 1 || k > static_cast<int>(points.size())) {
        return;
    }
    points.erase(points.begin() + (k - 1));
    forEachNumberItem(*this, [&](Effect::EffectItemNumber& item) {
        if (keepsValuePerBoundary(item)) {
            item.values.erase(item.values.begin() + item.clampValueIndex(k));
        }
    });
}

bool Object::split(int a, Object& first, Object& second, Scene* scene) const
{
    // a must lie in (start, end], so neither part can be empty.
    if (!(start < a && a <= end)) {
        return false;
    }
    for (Object* part : {&first, &second}) {
        part->clipping = clipping;
        part->camera = camera;
        part->layer = layer;
        part->start = start;
        part->end = end;
        part->points = points;
        copyEffectList(*part);
    }
    // The values are recorded at the last frame of the first part and the first frame of the
    // second, before any points are deleted.
    const RecordedValues left = first.splitSectionValues(scene, a - 1, true);
    const RecordedValues right = second.splitSectionValues(scene, a, true);
    // Walks backwards so that deleting never shifts an index still to be visited. Example: start
    // 0, points {4, 10}, a = 5. The first part drops both points; the second part drops 4 and
    // keeps 10, which later becomes offset 5.
    for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i) {
        const int frame = start + points[i];
        if (frame + 1 >= a) {
            first.deleteSection(i + 1);
        }
        if (frame <= a) {
            second.deleteSection(i + 1);
        }
    }
    first.end = a - 1;
    const int lastKey = first.getSectionCount();
    // The first part's final key takes the value recorded at frame a - 1.
    forEachNumberItem(first, [&](Effect::EffectItemNumber& item) { item.setSectionValue(lastKey, &left); });
    for (int& point : second.points) {
        // Rebases the remaining offsets onto the new start a.
        point -= a - start;
    }
    second.start = a;
    forEachNumberItem(second, [&](Effect::EffectItemNumber& item) { item.setSectionValue(0, &right); });
    return true;
}

bool Object::joinChain(Object& previous) const
{
    // Joins only when previous is on the same layer and ends exactly one frame before this
    // object's start.
    if (previous.layer != layer || previous.end + 1 != start) {
        return false;
    }
    // The merged values are computed before previous changes.
    const RecordedValues merged = mergeSectionValues(*this, getSectionCount(), &previous);
    // The joint becomes a point at this object's start offset.
    previous.points.push_back(start - previous.start);
    previous.end = end;
    const int lastKey = previous.getSectionCount();
    forEachNumberItem(previous, [&](Effect::EffectItemNumber& item) {
        if (keepsValuePerBoundary(item) && !item.values.empty()) {
            // Duplicates the last value to make room for the new final key, then overwrites that
            // key from the merged values.
            item.values.push_back(item.values.back());
            item.setSectionValue(lastKey, &merged);
        }
    });
    return true;
}

std::string Object::getFrameText() const
{
    // Example: start 10, points {5, 12}, end 30 gives "10,15,22,30".
    std::string text = std::to_string(start);
    for (const int point : points) {
        text += ',' + std::to_string(start + point);
    }
    text += ',' + std::to_string(end);
    return text;
}

std::string Object::getEffectSectionName(const std::string& objectSection, int index)
{
    return objectSection + '.' + std::to_string(index);
}

} // namespace Edit
