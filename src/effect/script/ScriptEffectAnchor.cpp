// The handles a script publishes with obj.setanchor, and their drags: the coordinates live in the
// key values of track0 .. track2 or in a list item of numbers.
#include "anchor/AnchorEvent.h"
#include "edit/Object.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/ScriptEffect.h"
#include "render/context/RenderContext.h"
#include "system/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Effect {

namespace {

// Index i maps to track i; findTrackItem keeps i within 0..2.
constexpr const char* trackKeys[] = {"track0", "track1", "track2"};

EffectItemString* findListItem(const ScriptEffect::ItemMap& items, const std::string& name)
{
    // The plain name is tried first, then "@local " + name; the first key that holds a table item
    // wins.
    for (const std::string& key : {name, "@local " + name}) {
        const auto found = items.find(key);
        // A same-named item of another type is passed over, and the next candidate key is tried.
        if (found != items.end() && found->second->type == EffectItem::TypeScriptText) {
            return &found->second->to<EffectItemString>();
        }
    }
    return nullptr;
}

// The key value a handle of point i stands for.
double trackPointValue(const EffectItemNumber& item, const Render::RenderContext& context, int i)
{
    const int count = item.getValueCount();
    if (count == 0) {
        return 0.0;
    }
    // Clamping keeps every read within the item's key values, whatever point index is asked for.
    const auto at = [&](int index) { return item.getKeyValue(std::clamp(index, 0, count - 1)); };
    // Point 0, a single key value, or no object all give the first key value.
    if (count < 2 || i == 0 || !context.object) {
        return at(0);
    }
    const Edit::Object& object = *context.object;
    const int boundaries = static_cast<int>(object.points.size());
    // Points past the last boundary give the last key value.
    if (i >= boundaries + 1) {
        return at(count - 1);
    }
    // When the key values are exactly one per point, point i reads key value i directly. Example:
    // two boundaries and four key values.
    if (count == boundaries + 2) {
        return at(i);
    }
    const size_t boundary = static_cast<size_t>(i - 1);
    // Otherwise the value is sampled at the boundary's frame: for start 100 and points {20, 50},
    // point 1 is read at frame 120.
    const int frame = boundary < object.points.size() ? object.start + object.points[boundary] : object.end + 1;
    return item.getValueAtFrame(context, frame);
}

} // namespace

EffectItemNumber* ScriptEffect::findTrackItem(int i) const
{
    // Any index outside 0..2 has no track item.
    if (i < 0 || i > 2) {
        return nullptr;
    }
    const auto found = itemMap_.find(trackKeys[i]);
    // dynamic_cast gives null for an item under that key that is not a number item.
    return found == itemMap_.end() ? nullptr : dynamic_cast<EffectItemNumber*>(found->second);
}

std::vector<float> ScriptEffect::getVariableValues(const std::string& name) const
{
    std::vector<float> values;
    const EffectItemString* item = findListItem(itemMap_, name);
    if (item == nullptr) {
        return values;
    }
    const std::string text = System::wideToUtf8(item->text);
    size_t begin = 0;
    // "<=" lets a trailing empty piece be tried, and it stops the loop. "1.5,2,x,3" gives {1.5,
    // 2}, and empty text gives no values.
    while (begin <= text.size()) {
        // Without another comma the piece runs to the end, and begin moves past size, which ends
        // the loop.
        const size_t end = std::min(text.find(',', begin), text.size());
        const std::string piece = text.substr(begin, end - begin);
        char* stop = nullptr;
        // strtof reads a leading number, so "2abc" still gives 2; only a piece with no leading
        // number stops the scan.
        const float value = std::strtof(piece.c_str(), &stop);
        if (stop == piece.c_str()) {
            break;
        }
        values.push_back(value);
        begin = end + 1;
    }
    return values;
}

void ScriptEffect::setVariableValues(const std::string& name, const std::vector<float>& values)
{
    EffectItemString* item = findListItem(itemMap_, name);
    if (item == nullptr) {
        return;
    }
    std::string text;
    for (const float value : values) {
        char number[64];
        std::snprintf(number, sizeof(number), "%1.2f", static_cast<double>(value));
        // Values are joined with no trailing comma: {1.5, 2} becomes "1.50,2.00", and no values
        // give empty text.
        text += text.empty() ? number : std::string(",") + number;
    }
    item->text = System::utf8ToWide(text);
}

std::vector<float> ScriptEffect::getTrackAnchorValues(const Render::RenderContext& context, int count,
                                                      int dimensions) const
{
    std::vector<float> values;
    // Negative counts reserve nothing, and the loops below then run zero times.
    values.reserve(static_cast<size_t>(std::max(count, 0)) * static_cast<size_t>(std::max(dimensions, 0)));
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < dimensions; ++j) {
            const EffectItemNumber* item = findTrackItem(j);
            // A missing track item gives 0 for its coordinate, so the result always has count *
            // dimensions entries.
            values.push_back(item ? static_cast<float>(trackPointValue(*item, context, i)) : 0.0f);
        }
    }
    return values;
}

bool ScriptEffect::anchorEvent(Anchor::AnchorEvent& event)
{
    if (event.type != Anchor::AnchorEvent::TypeDrag) {
        return false;
    }
    // The steps are the difference from the last reported point, and currentPoint is then updated,
    // so each drag event adds only its own increment.
    const Anchor::Float4 moved =
        event.getObjectDelta(event.startPoint, event.dragMatrix, event.delta[0], event.delta[1]);
    const float steps[3] = {moved.x - event.currentPoint.x, moved.y - event.currentPoint.y,
                            moved.z - event.currentPoint.z};
    event.currentPoint = moved;
    // With neither flag the dimension count is 0: the track loop does nothing, the list guard
    // fails, and the event is still reported as handled.
    const int dimensions = event.flags.test(Anchor::AnchorItem::Flag::script3)   ? 3
                           : event.flags.test(Anchor::AnchorItem::Flag::script2) ? 2
                                                                                 : 0;
    if (event.label == "track") {
        for (int j = 0; j < dimensions; ++j) {
            if (EffectItemNumber* item = findTrackItem(j)) {
                item->addAnchorValue(event, steps[j]);
            }
        }
        return true;
    }
    std::vector<float> values = getVariableValues(event.label);
    // The list is padded with zeros, or cut, to userValue entries. With userValue 6, two
    // dimensions and id 1, first is 2, and entries 2 and 3 move.
    values.resize(static_cast<size_t>(std::max(event.userValue, 0)), 0.0f);
    const size_t first = static_cast<size_t>(std::max(event.id, 0)) * static_cast<size_t>(dimensions);
    if (dimensions > 0 && event.id >= 0 && first + static_cast<size_t>(dimensions) <= values.size()) {
        for (int j = 0; j < dimensions; ++j) {
            values[first + static_cast<size_t>(j)] += steps[j];
        }
        setVariableValues(event.label, values);
    }
    return true;
}

} // namespace Effect
