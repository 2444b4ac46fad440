/*
 * Tests ScriptMovement, which reads its header with makeScriptParams and supplies values to a
 * number item through the installed ScriptRunner. The header tests cover the flags, parameters,
 * label, information and engine, and show that a bad line stops the reading. The value tests
 * attach the movement to an EffectItemNumber and call getValue over several frames. The default
 * runner has no engine, so it gives 0 and warns once; a stubbed runner shows how NaN and
 * infinities are handled.
 */
#include "EffectTestSupport.h"

#include "effect/ScriptRunner.h"
#include "effect/script/ScriptMovement.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Effect;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

TEST(ScriptMovementTest, HeaderDirectives)
{
    // Lines here end in CR LF, a lone CR and a lone LF, and all are read. --twopoint makes the
    // two-point flag always on. "--speed: 1, 0" offers both speed flags, with only acceleration
    // on. The --[[ block hides --timecontrol and the first --label. --script replaces the engine
    // passed to the constructor.
    ScriptMovement movement(L"揺れ@movement",
                            "--twopoint\r\n"
                            "--speed: 1, 0\r"
                            "--param:3.5\n"
                            "--param: ,2\n"
                            "\n"
                            "--[[\n--timecontrol\n--label:hidden]]\n"
                            "--label:Sub\\Menu\n"
                            "--information:揺れる動き\n"
                            "--script:luaJIT\n"
                            "local t = obj.time\n",
                            L"lua");
    std::wstring label;
    movement.makeScriptParams(&label);
    EXPECT_EQ(movement.twoPoint, FlagOption::AlwaysOn);
    EXPECT_EQ(movement.acceleration, FlagOption::OfferedOn);
    EXPECT_EQ(movement.deceleration, FlagOption::OfferedOff);
    EXPECT_EQ(movement.defaultParams, (std::vector<double>{3.5, 0}));
    EXPECT_FALSE(movement.timeControl);
    // In these tests outlineAtAnyFrame is the opposite of timeControl.
    EXPECT_TRUE(movement.outlineAtAnyFrame);
    EXPECT_EQ(label, L"Sub\\Menu");
    EXPECT_EQ(movement.getInformation(), L"揺れる動き");
    EXPECT_EQ(movement.getEngineName(), L"luaJIT");
    EXPECT_EQ(movement.valueCount, -1);
}

TEST(ScriptMovementTest, DefaultsAndTimeControl)
{
    // Without --twopoint the flag is offered but off, and without --speed neither speed flag is
    // offered. The label pointer may be null, and the last line still counts without a line end.
    ScriptMovement movement(L"m", "--timecontrol\n--label:x", L"lua");
    movement.makeScriptParams(nullptr);
    EXPECT_EQ(movement.acceleration, FlagOption::NotOffered);
    EXPECT_EQ(movement.deceleration, FlagOption::NotOffered);
    EXPECT_EQ(movement.twoPoint, FlagOption::OfferedOff);
    EXPECT_TRUE(movement.timeControl);
    EXPECT_FALSE(movement.outlineAtAnyFrame);
    EXPECT_EQ(movement.getEngineName(), L"lua");
}

// "--speed" offers 加速 and 減速, each on when its number is above 0, whatever the number; one
// past the int range stops the header as any bad value does and offers neither.
TEST(ScriptMovementTest, SpeedNumbersAtTheLimitsOfferTheFlags)
{
    // Each number is compared with 0 on its own, and a missing second number counts as off. For
    // example, "-1,1" gives off and on. 2147483648 is one past the int range, so it stops the
    // header like any bad value.
    constexpr FlagOption off = FlagOption::OfferedOff, on = FlagOption::OfferedOn;
    const struct {
        const char* header;
        FlagOption acceleration, deceleration;
    } cases[] = {
        {"--speed:-2147483648,2147483647", off, on},
        {"--speed:-1,1", off, on},
        {"--speed:0,2", off, on},
        {"--speed:2147483647", on, off},
        {"--speed:1,-2147483648", on, off},
        {"--speed:2147483648,1", FlagOption::NotOffered, FlagOption::NotOffered},
    };
    for (const auto& c : cases) {
        // Captures the out-of-range failure that is logged for the last case.
        Support::LogCapture log;
        ScriptMovement movement(L"m", std::string(c.header) + "\n", L"lua");
        movement.makeScriptParams(nullptr);
        EXPECT_EQ(movement.acceleration, c.acceleration) << c.header;
        EXPECT_EQ(movement.deceleration, c.deceleration) << c.header;
    }
}

TEST(ScriptMovementTest, ABadHeaderStopsReadingAndIsLogged)
{
    Support::LogCapture log;
    // "x" is not a number, so reading stops at --speed. The --param read before it stays, while
    // --twopoint after it never applies, leaving the flag offered but off. Exactly one ERROR is
    // logged.
    ScriptMovement movement(L"m", "--param:1\n--speed:x\n--twopoint\n", L"lua");
    movement.makeScriptParams(nullptr);
    EXPECT_EQ(movement.defaultParams, std::vector<double>{1});
    EXPECT_EQ(movement.twoPoint, FlagOption::OfferedOff);
    EXPECT_THAT(log.of("ERROR"),
                ElementsAre(HasSubstr("Effect::ScriptMovement::makeScriptParams|script params load faild [m]")));
}

TEST(ScriptMovementTest, AnUnknownEngineStopsTheHeaderAndKeepsTheFileEngine)
{
    Support::LogCapture log;
    // The unknown engine stops the header before --param:4, so no parameters are read and the
    // engine stays "lua".
    ScriptMovement movement(L"m", "--script:python\n--param:4\nreturn 1\n", L"lua");
    movement.makeScriptParams(nullptr);
    EXPECT_EQ(movement.getEngineName(), L"lua");
    EXPECT_TRUE(movement.defaultParams.empty());
    EXPECT_THAT(log.of("ERROR"), ::testing::Contains(HasSubstr("script params load faild [m]")));
}

TEST(ScriptMovementTest, WithoutAScriptEngineTheValueIsZeroAndTheFailureIsLoggedOnce)
{
    Support::LogCapture log;
    // An empty source is enough, since the default runner never reaches the script.
    ScriptMovement movement(L"m", "", L"lua");
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -100, 100, 1);
    item.movement = &movement;
    item.values = {10, 20};
    const auto object = EffectTest::makeObject(0, 10);
    // Every frame of every object asks; one line tells as much as thousands.
    for (int frame = 3; frame < 7; ++frame) {
        EXPECT_EQ(item.getValue(EffectTest::makeContext(object, frame)), 0.0);
    }
    // Four frames fail, yet the log holds one WARN line and no ERROR.
    EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("script exception: no script engine runs.")));
    EXPECT_TRUE(log.of("ERROR").empty());
}

// Answers every movement with the value given.
class FixedRunner : public ScriptRunner {
public:
    explicit FixedRunner(double value) : value(value) {}
    double runMovement(const ScriptMovement&, const EffectItemNumber&, const Render::ObjectSection&,
                       const Render::RenderContext&) const override
    {
        return value;
    }

private:
    double value;
};

// A NaN from the runner becomes 0 and is logged once. +∞ becomes the item's maximum (5000) and -∞
// its minimum (10). Finite numbers are not clamped to the range.
TEST(ScriptMovementTest, NoNumberFromAScriptIsZeroAndLoggedOnceAndInfinityTheItemsRangeEnd)
{
    const struct {
        double given, expected;
        size_t warnings;
    } cases[] = {
        {std::nan(""), 0.0, 1},
        {HUGE_VAL, 5000.0, 0},
        {-HUGE_VAL, 10.0, 0},
        // A finite number passes as it is, within the range or not.
        {-1e300, -1e300, 0},
        {123.45, 123.45, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        Support::LogCapture log;
        // The fixed runner stays installed until the end of this case, so the "0/0" text is never
        // run.
        const System::SeamInstall<std::unique_ptr<ScriptRunner>> runner(ScriptRunner::seam(),
                                                                        std::make_unique<FixedRunner>(c.given));
        ScriptMovement movement(L"m", "return 0/0", L"lua");
        EffectItem::ItemList items;
        EffectItemNumber item(items, L"拡大率", 100, 10, 5000, 0.01);
        item.movement = &movement;
        const auto object = EffectTest::makeObject(0, 10);
        for (int frame = 3; frame < 7; ++frame) {
            EXPECT_EQ(item.getValue(EffectTest::makeContext(object, frame)), c.expected);
        }
        EXPECT_EQ(log.of("WARN").size(), c.warnings);
        if (c.warnings > 0) {
            EXPECT_THAT(log.of("WARN")[0], HasSubstr("no number (nan)"));
        }
    }
}

} // namespace
