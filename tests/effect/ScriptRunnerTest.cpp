/*
 * Checks that ScriptRunner::seam swaps in a runner only for the life of a SeamInstall, and that
 * afterwards get() is the plain ScriptRunner again, which gives 0 and one warning.
 */
#include "effect/ScriptRunner.h"
#include "EffectTestSupport.h"
#include "effect/script/ScriptMovement.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace Effect;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// A runner that gives each movement the frame it is asked for, times ten.
class FrameRunner : public ScriptRunner {
public:
    double runMovement(const ScriptMovement&, const EffectItemNumber&, const Render::ObjectSection&,
                       const Render::RenderContext& context) const override
    {
        return 10.0 * context.frame;
    }
};

TEST(ScriptRunnerTest, TheInstalledRunnerRunsTheScriptsAndNullRestoresTheDefault)
{
    ScriptMovement movement(L"m", "", L"lua");
    EffectItem::ItemList items;
    EffectItemNumber item(items, L"X", 0, -100, 100, 1);
    item.movement = &movement;
    item.values = {10, 20};
    const auto object = EffectTest::makeObject(0, 10);

    {
        // Inside this block every frame's value comes from FrameRunner.
        const System::SeamInstall<std::unique_ptr<ScriptRunner>> runnerInstalled(ScriptRunner::seam(),
                                                                                 std::make_unique<FrameRunner>());
        for (int frame = 3; frame < 6; ++frame) {
            EXPECT_EQ(item.getValue(EffectTest::makeContext(object, frame)), 10.0 * frame) << frame;
        }
    }
    // The SeamInstall has left its scope, so the base runner is back.
    EXPECT_EQ(typeid(ScriptRunner::get()), typeid(ScriptRunner));
    Support::LogCapture log;
    EXPECT_EQ(item.getValue(EffectTest::makeContext(object, 4)), 0.0);
    EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("script exception: no script engine runs.")));
}

} // namespace
