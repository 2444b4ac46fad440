/*
 * Runs effect scripts through a ScriptFilter under the engine named by the test parameter. The Lua
 * libraries are copied into a temporary install, and a ServiceScriptRunner sits in the
 * script-runner seam for the fixture's lifetime. filter() builds a prototype whose source starts
 * with a '--script:' line naming the engine, and hands back an instance that shares the
 * prototype's resource. runOn() renders that instance at a frame and layer inside a log capture
 * and returns the text of the last SCRIPT line; printOne() feeds it one expression. The scene runs
 * at 30 fps and 640 x 480, with audio at 48000 Hz.
 */
#pragma once

#include "anchor/AnchorTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/ObjectContext.h"
#include "support/TempInstall.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PluginTest {

// Effect scripts on the real Lua libraries, as start-up installs them, over a
// 30 fps scene with one object from frame 10 to 69 on layer 3.
class LuaHostFixture : public ::testing::TestWithParam<const char*> {
protected:
    LuaHostFixture()
    {
        Support::copyLuaLibraries(install_.install());
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        object_->start = 10;
        object_->end = 69;
        object_->layer = 2;
        scene_.videoRate = 30;
        scene_.videoScale = 1;
        scene_.videoWidth = 640;
        scene_.videoHeight = 480;
        scene_.audioRate = 48000;
    }
    // Resetting here, in the body, takes the runner out of the seam before service_, install_ and
    // the other members are destroyed.
    ~LuaHostFixture() override { runnerInstalled_.reset(); }

    std::shared_ptr<Effect::ScriptFilter> filter(const std::string& text)
    {
        auto prototype = std::make_shared<Effect::ScriptFilter>(L"test");
        prototype->createCommonResource();
        // The first source line names the engine from GetParam(), so one test body runs under each
        // engine the suite is instantiated with.
        prototype->setScriptSource({L"api", "--script:" + std::string(GetParam()) + "\n" + text}, {}, nullptr, nullptr);
        auto instance = std::static_pointer_cast<Effect::ScriptFilter>(prototype->createInstance());
        instance->shareResource(*prototype);
        // prototypes_ keeps each prototype alive as long as the fixture, beside the instance that
        // shares its resource.
        prototypes_.push_back(prototype);
        return instance;
    }

    // What the script printed last with debug_print, run at the frame on the layer.
    std::string runOn(Effect::ScriptFilter& effect, int frame = 25, int layer = 2, Effect::AnchorPass* pass = nullptr,
                      std::vector<std::string>* warnings = nullptr)
    {
        Support::LogCapture log;
        Render::RenderContext context = Support::objectContextAt(scene_, object_, frame);
        context.layer = layer;
        context.anchors = pass;
        context.view.groupControl = frameGroup_;
        effect.filterVideo(context, nullptr);
        if (warnings) {
            *warnings = log.of("WARN");
        }
        const auto lines = log.of("SCRIPT");
        // The text after the first '|' is returned, so a captured line 'a|42' gives '42'; with no
        // '|', find gives npos and npos + 1 wraps to 0, so the whole line comes back.
        return lines.empty() ? "(nothing)" : lines.back().substr(lines.back().find('|') + 1);
    }

    std::string printOne(const std::string& expression, int frame = 25, int layer = 2)
    {
        // tostring turns any value into text before it is printed, so printOne("1 + 1") returns
        // "2".
        return runOn(*filter("debug_print(tostring(" + expression + "))"), frame, layer);
    }

    TempInstall install_;
    System::SingletonHolder<Plugin::ScriptService> service_;
    std::shared_ptr<Edit::Object> object_ = std::make_shared<Edit::Object>();
    Edit::Scene scene_{1, 0};
    std::vector<std::shared_ptr<Effect::ScriptFilter>> prototypes_;
    // A flat group around the object projects the handles without a frame buffer.
    std::shared_ptr<Edit::Object> frameGroup_ = [] {
        auto group = std::make_shared<Edit::Object>();
        group->effects = {std::make_shared<AnchorTest::FlatGroup>()};
        return group;
    }();
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

} // namespace PluginTest
