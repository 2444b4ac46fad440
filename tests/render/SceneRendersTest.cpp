/*
 * Tests the scene-render seam when no engine is installed and when the engine is installed outside
 * a walk and without a render service. Nested frame and scene audio requests give null in both
 * cases. The missing engine is reported by a single warning each time the null install is made
 * anew. The installed engine stays silent.
 */
#include "render/context/SceneRenders.h"
#include "edit/Scene.h"
#include "render/EngineSceneRenders.h"
#include "render/context/RenderContext.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The warning as the log capture records it, as component and message joined by a bar.
const std::vector<std::string> missingEngine{
    "Render::SceneRenders|no render engine installed: scene renders give nothing"};

TEST(SceneRendersTest, WithoutAnEngineEveryRequestGivesNothingAndTheFirstAfterEachRemovalSaysWhy)
{
    Edit::Scene scene{1, 0};
    Render::RenderContext context;
    context.scene = &scene;
    Support::LogCapture log;
    // Each round's install ends with the round, so the second round checks that the warning comes
    // back after a removal.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Clearing the log makes each round see only its own warnings.
        log.clear();
        const System::SeamInstall<const Render::SceneRenders*> noEngine(Render::SceneRenders::seam(), nullptr);
        EXPECT_EQ(Render::SceneRenders::get().renderNestedSceneFrame(context, 0, 1, 0), nullptr);
        EXPECT_EQ(Render::SceneRenders::get().requestSceneAudio(scene, 0), nullptr);
        EXPECT_EQ(Render::SceneRenders::get().renderNestedSceneFrame(context, 5, 1, 2), nullptr);
        // Three requests in one round yield the single warning.
        EXPECT_EQ(log.of("WARN"), missingEngine);
    }
}

TEST(SceneRendersTest, TheEngineOutsideAWalkAndWithoutItsServiceGivesNothingQuietly)
{
    Edit::Scene scene{1, 0};
    Render::RenderContext context;
    context.scene = &scene;
    const System::SeamInstall<const Render::SceneRenders*> sceneRenders(Render::SceneRenders::seam(),
                                                                        &Render::engineSceneRenders());
    Support::LogCapture log;
    // No walking worker in the context, no render service for the sound.
    EXPECT_EQ(Render::SceneRenders::get().renderNestedSceneFrame(context, 0, 1, 0), nullptr);
    EXPECT_EQ(Render::SceneRenders::get().requestSceneAudio(scene, 0), nullptr);
    // Giving nothing here is expected, so no warning is logged.
    EXPECT_TRUE(log.of("WARN").empty());
}

} // namespace
