/*
 * Checks how a number item maps an anchor event's key id onto its stored values. addAnchorValue
 * shifts the value for that key and reports whether any value changed, and setAnchorValue then
 * writes the same indexes.
 */
#include "anchor/AnchorEvent.h"
#include "anchor/AnchorTestSupport.h"
#include "edit/Object.h"

#include <gtest/gtest.h>

using namespace AnchorTest;
using Anchor::AnchorItem;

namespace {

TEST(AnchorValueTest, ADragChangesTheKeyValueOfTheDraggedPoint)
{
    // Two sections: key points 0, 1 (the boundary) and 2 (the end).
    auto object = std::make_shared<Edit::Object>();
    object->start = 0;
    object->end = 60;
    object->points = {30};
    struct Case {
        const char* name;
        std::vector<double> values;
        int id;
        std::vector<int> expected;
    };
    // With two values the item holds only the start and end, so id 1 matches neither and id 2
    // edits the second value; a single fixed value is edited by any id.
    const Case cases[] = {
        {"all points", {1, 2, 3}, AnchorItem::allSectionsId, {11, 12, 13}},
        {"inner point", {1, 2, 3}, 1, {1, 12, 3}},
        {"inner point of a two-value item", {1, 3}, 1, {1, 3}},
        {"end point of a two-value item", {1, 3}, 2, {1, 13}},
        {"start point", {1, 2, 3}, 0, {11, 2, 3}},
        {"a fixed value follows every point", {1}, 2, {11}},
    };
    for (const Case& c : cases) {
        Effect::EffectItem::ItemList items;
        Effect::EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
        setTrack(item, c.values.size() == 1 ? L"移動無し" : L"直線移動", c.values);
        Anchor::AnchorEvent event;
        event.object = object;
        event.id = c.id;
        const bool changed = item.addAnchorValue(event, 10.0);
        EXPECT_EQ(item.values, c.expected) << c.name;
        EXPECT_EQ(changed, item.values != std::vector<int>(c.values.begin(), c.values.end())) << c.name;

        // setAnchorValue has to touch exactly the values that addAnchorValue changed and set them
        // to -5.
        item.setAnchorValue(event, -5.0);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const bool edited = c.expected[i] != static_cast<int>(c.values[i]);
            EXPECT_EQ(item.values[i], edited ? -5 : static_cast<int>(c.values[i])) << c.name << " " << i;
        }
    }
}

} // namespace
