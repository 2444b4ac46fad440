/*
 * Tests EffectItemNumber, which stores each key value as an int in step units and keeps a
 * movement, flags and extra parameters. The tests cover the round trip of its comma-separated
 * text, with the movement name and flags followed by a '|' and the parameters or curve. They also
 * cover rounding, clamping and the errors thrown on bad text. Further checks cover how the value
 * list is resized or filled by section edits, which points can be edited at a frame, copying and
 * comparing, and how EffectItemNumberGroup links items.
 */
#include "EffectTestSupport.h"

#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "system/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

using namespace Effect;
using testing::HasSubstr;

namespace {

// A value of 100 with step 0.1 is stored as 1000, and 500 becomes 5000. The scale of 10 is 1/0.1.
// The item adds itself to the list it is given.
TEST(EffectItemNumberTest, ConstructorStoresStepUnits)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"拡大率", 100, 0, 500, 0.1);
    EXPECT_EQ(item.defaultValue, 1000);
    EXPECT_EQ(item.minimum, 0);
    EXPECT_EQ(item.maximum, 5000);
    EXPECT_EQ(item.scale, 10);
    EXPECT_EQ(item.values, std::vector<int>{1000});
    EXPECT_EQ(item.movement, &getDefaultMovement());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], &item);
}

// A single value is written as a bare number with as many decimals as the step needs. Several
// values are followed by the movement name and flags, then by '|' and the parameters or curve.
TEST(EffectItemNumberTest, TextRoundTrips)
{
    const struct {
        double step;
        const char* text;
        std::vector<int> values;
        const wchar_t* movement;
        int flags;
    } cases[] = {
        {0.1, "12.5", {125}, L"移動無し", 0},
        {0.1, "0.0,10.0,直線移動,1", {0, 100}, L"直線移動", 1},
        {1, "0,100,直線移動,3", {0, 100}, L"直線移動", 3},
        {0.01, "-0.05", {-5}, L"移動無し", 0},
        {0.01, "-12.34,0.00,1.00,補間移動,0", {-1234, 0, 100}, L"補間移動", 0},
        {0.001, "0.000", {0}, L"移動無し", 0},
        {1, "7", {7}, L"移動無し", 0},
        {1, "0,100,ランダム移動,4|30", {0, 100}, L"ランダム移動", 4},
        {1, "0,100,ランダム移動,4|2.5", {0, 100}, L"ランダム移動", 4},
        {1, "0,50,100,直線移動(時間制御),0|0.25,0.1,0.25,1", {0, 50, 100}, L"直線移動(時間制御)", 0},
        {1, "5,6,再生範囲,0", {5, 6}, L"再生範囲", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EffectItem::ItemList items;
        EffectItemNumber item(items, L"X", 0, -100000, 100000, c.step);
        item.fromString(c.text);
        EXPECT_EQ(item.values, c.values);
        EXPECT_EQ(item.movement->name, c.movement);
        EXPECT_EQ(item.flags.bits(), c.flags);
        EXPECT_EQ(item.toString(), c.text);
    }
}

// With step 0.01, 0.125 becomes 12.5 steps and is rounded away from zero to 13, written as 0.13.
// Out-of-range values clamp to ±1000, which is ±100000 steps.
TEST(EffectItemNumberTest, ReadingRoundsAndClamps)
{
    const struct {
        const char* text;
        int expected;
        const char* written;
    } cases[] = {
        {"0.125", 13, "0.13"},
        {"-0.125", -13, "-0.13"},
        {"2000", 100000, "1000.00"},
        {"-2000", -100000, "-1000.00"},
        // Far outside the int range: clamped, never wrapped to 0.
        {"1e300", 100000, "1000.00"},
        {"-1e300", -100000, "-1000.00"},
        {" 3.5abc", 350, "3.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EffectItem::ItemList items;
        EffectItemNumber item(items, L"X", 0, -1000, 1000, 0.01);
        item.fromString(c.text);
        EXPECT_EQ(item.values, std::vector<int>{c.expected});
        EXPECT_EQ(item.toString(), c.written);
    }

    EffectItem::ItemList items;
    // A range of ±1e12 in steps does not fit an int, so maximum is held at INT_MAX, and a read of
    // 1e11 clamps there too.
    EffectItemNumber wide(items, L"X", 0, -1e12, 1e12, 1);
    EXPECT_EQ(wide.maximum, INT_MAX);
    wide.fromString("1e11");
    EXPECT_EQ(wide.values[0], INT_MAX);
}

// Two values without a movement, an unknown movement name, a non-finite or empty number, and flags
// that are not a number or do not fit an int each throw with their own message.
TEST(EffectItemNumberTest, BadTextsThrow)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1,2", "invalid effect parameter."},
        {"1,2,直線移動", "not found movement."},
        {"nan", "invalid stod argument"},
        {"inf", "invalid stod argument"},
        {"-INF", "invalid stod argument"},
        {"", "invalid stod argument"},
        {"x", "invalid stod argument"},
        {"1,nan,直線移動,0", "invalid stod argument"},
        {"1,2,直線移動,x", "invalid stoi argument"},
        {"1,2,直線移動,99999999999", "stoi argument out of range"},
        {"0,100,ランダム移動,4|inf", "invalid stod argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EffectItem::ItemList items;
        EffectItemNumber item(items, L"X", 5, -100, 100, 1);
        try {
            item.fromString(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
        // The item keeps what it read so far and stays writable.
        EXPECT_NO_THROW(item.toString());
    }
}

// Shrinking keeps the first and last values: {1,2,3,4} to 2 gives {1,4}. Growing repeats the last
// value. With twoPoint set, a resize to 5 yields 2, and switching to 移動無し leaves only the first
// value.
TEST(EffectItemNumberTest, ResizeKeepsTheEndValue)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -100, 100, 1);
    EffectTest::setTrack(item, L"直線移動", {1, 2, 3, 4});
    EXPECT_EQ(item.resizeValueList(2), 2);
    EXPECT_EQ(item.values, (std::vector<int>{1, 4}));
    EXPECT_EQ(item.resizeValueList(4), 4);
    EXPECT_EQ(item.values, (std::vector<int>{1, 4, 4, 4}));
    item.flags = EffectItemNumber::Flag::twoPoint;
    EXPECT_EQ(item.resizeValueList(5), 2);
    item.setMovement(findMovement(L"移動無し"));
    EXPECT_EQ(item.values, std::vector<int>{1});
}

// The object runs from 0 to 30 with section breaks at 10 and 20, so there are four points. 補間移動
// sets flags to 3 and fills all four with the default 7. ランダム移動 sets flags to 4, keeps two values
// and stores the parameter 15.
TEST(EffectItemNumberTest, UpdateMovementFollowsTheMovementSettings)
{
    const auto object = EffectTest::makeObject(0, 30, {10, 20});
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 7, -100, 100, 1);

    item.setMovement(findMovement(L"補間移動"));
    item.updateMovement(*object);
    EXPECT_EQ(item.flags.bits(), 3);
    EXPECT_EQ(item.values, (std::vector<int>{7, 7, 7, 7}));

    item.setMovement(findMovement(L"ランダム移動"));
    item.updateMovement(*object);
    EXPECT_EQ(item.flags.bits(), 4);
    EXPECT_EQ(item.values.size(), 2u);
    EXPECT_EQ(item.params, std::vector<double>{15});
    EXPECT_EQ(item.toString(), "7,7,ランダム移動,4|15");
}

// With step 0.1 the range is -100 to 100 steps, so adding 2.5 to 5 gives 75 steps. Adding 100
// clamps to 100. Adding more at the maximum, or at index 2, returns false. setValue ignores
// indices -1 and 2.
TEST(EffectItemNumberTest, ValueEditsStayInRange)
{
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -10, 10, 0.1);
    EffectTest::setTrack(item, L"直線移動", {0, 5});
    EXPECT_TRUE(item.addValue(2.5, 1));
    EXPECT_EQ(item.values[1], 75);
    EXPECT_TRUE(item.addValue(100, 1));
    EXPECT_EQ(item.values[1], 100);
    EXPECT_FALSE(item.addValue(1, 1));
    EXPECT_FALSE(item.addValue(1, 2));
    item.setValue(3, -1);
    item.setValue(3, 2);
    EXPECT_EQ(item.values, (std::vector<int>{0, 100}));

    item.values.clear();
    EXPECT_THROW(item.getKeyValue(0), System::Exception);
}

// Inserting after section 0 gives an item not in the recorded map its default (9 for x), while y
// takes its recorded 40. A recorded pair whose second number is not -1 places its value by that
// number instead, so {50,2} puts 50 after point 2.
TEST(EffectItemNumberTest, SectionValues)
{
    EffectItem::ItemList items;
    EffectItemNumber x(items, L"X", 9, -100, 100, 1);
    EffectItemNumber y(items, L"Y", 0, -100, 100, 1);
    EffectTest::setTrack(x, L"直線移動", {1, 2, 3});
    EffectTest::setTrack(y, L"直線移動", {1, 2, 3});
    EffectItemNumber::RecordedValues recorded{{&y, {40, -1}}};
    x.insertSectionValue(0, &recorded);
    y.insertSectionValue(0, &recorded);
    EXPECT_EQ(x.values, (std::vector<int>{1, 9, 2, 3}));
    EXPECT_EQ(y.values, (std::vector<int>{1, 40, 2, 3}));
    recorded = {{&y, {50, 2}}};
    y.insertSectionValue(0, &recorded);
    EXPECT_EQ(y.values, (std::vector<int>{1, 40, 2, 50, 3}));
    y.setSectionValue(9, &recorded);
    EXPECT_EQ(y.values.back(), 50);
    // A null map sets the section's value back to the item's default, 9.
    x.setSectionValue(1, nullptr);
    EXPECT_EQ(x.values[1], 9);

    // Fixed counts and two-point items keep their values.
    EffectTest::setTrack(x, L"ランダム移動", {1, 2}, 4);
    x.insertSectionValue(0, nullptr);
    EXPECT_EQ(x.values.size(), 2u);
}

// With four points each break is editable, while the middle of a section (frame 5) is not. A
// single value is always editable. With two values only the ends are points, so frame 10 is not
// editable. Frame 15 lies halfway through section 1, giving 1.5, or 0.5 of the whole span when
// twoPoint is set.
TEST(EffectItemNumberTest, EditablePoints)
{
    // Sections [0,10) [10,20) [20,30].
    const auto object = EffectTest::makeObject(0, 30, {10, 20});
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -100, 100, 1);
    const struct {
        int frame;
        std::vector<double> values;
        bool editable;
    } cases[] = {
        {0, {1, 2, 3, 4}, true}, {10, {1, 2, 3, 4}, true}, {30, {1, 2, 3, 4}, true}, {5, {1, 2, 3, 4}, false},
        {5, {1}, true},          {10, {1, 2}, false},      {10, {1}, true},          {30, {1, 2}, true},
    };
    for (const auto& c : cases) {
        EffectTest::setTrack(item, L"直線移動", c.values);
        EXPECT_EQ(item.isCurrentPointEditable(EffectTest::makeContext(object, c.frame)), c.editable)
            << c.frame << " " << c.values.size();
    }
    EXPECT_DOUBLE_EQ(item.getPointPosition(*object, 15), 1.5);
    item.flags = EffectItemNumber::Flag::twoPoint;
    EXPECT_DOUBLE_EQ(item.getPointPosition(*object, 15), 0.5);
}

TEST(EffectItemNumberTest, CopiesAndComparisons)
{
    EffectItem::ItemList items;
    EffectItemNumber a(items, L"X", 0, -100, 100, 1);
    EffectItemNumber b(items, L"X", 0, -100, 100, 1);
    a.fromString("0,100,直線移動(時間制御),1|0.1,0.2,0.3,0.4");
    EXPECT_FALSE(a.equals(b));
    b.copyFrom(a);
    EXPECT_TRUE(a.equals(b));
    // A NaN curve entry never equals itself, so the items compare unequal.
    b.curve[2] = std::nan("");
    EXPECT_FALSE(a.equals(b));

    auto copy = a.clone();
    EXPECT_TRUE(copy->equals(a));
    EXPECT_EQ(copy->toString(), a.toString());
    // The clone does not add itself to the item list: it still holds a and b only.
    EXPECT_EQ(items.size(), 2u);

    EffectItemNumberGroup group(items, L"Group", {&a, &b}, true);
    EXPECT_THROW(a.copyFrom(group), System::Exception);
}

TEST(EffectItemNumberTest, GroupLabelAndLink)
{
    EffectItem::ItemList items;
    EffectItemNumber x(items, L"X", 0, -100, 100, 1);
    EffectItemNumber y(items, L"Y", 0, -100, 100, 1);
    EffectItemNumber z(items, L"Z", 0, -100, 100, 1);
    // The group sets itself as each member's group, and its label joins the member names.
    EffectItemNumberGroup group(items, L"Group", {&x, &y, &z}, false);
    EXPECT_EQ(group.getLabelText(), L"[X,Y,Z]");
    EXPECT_EQ(x.group, &group);
    EXPECT_EQ(group.toString(), "0");
    // Any nonzero number links the group and is written back as 1, while text that is not a number
    // throws.
    group.fromString("2");
    EXPECT_TRUE(group.linked);
    EXPECT_EQ(group.toString(), "1");
    EXPECT_THROW(group.fromString("on"), System::Exception);
}

} // namespace
