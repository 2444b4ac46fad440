/*
 * Fixture for script effect tests parameterized by engine name. The constructor prepares a
 * temporary install holding the Lua libraries, installs a service-backed script runner through a
 * seam, and clears a 4 x 4 render target to grey. scriptContext then points a fresh render context
 * at the scene, object, target and cache for each run. The runner installation sits in an optional
 * so the destructor can end it before the other members and the Direct3D base go.
 */
#pragma once

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/script/ScriptEffect.h"
#include "media/RenderBuffer.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/Direct3DFixture.h"
#include "support/LuaLibraries.h"
#include "support/TempInstall.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Effect scripts of the engine the test names, run over an object image with a 4 x 4 grey frame
// as the render target and a render cache.
class ScriptImageTest : public Direct3DTest, public ::testing::WithParamInterface<const char*> {
protected:
    ScriptImageTest()
    {
        Support::copyLuaLibraries(install_.install());
        // Stays installed for the fixture's whole life and is undone by the reset in the
        // destructor.
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        object_->start = 0;
        object_->end = 99;
        frame_.createTexture2D(4, 4);
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        service().context->clearRenderTarget(frame_.createRenderTargetView(), grey);
    }
    ~ScriptImageTest() override { runnerInstalled_.reset(); }

    // The returned context holds raw pointers to this fixture's members, so it must not be used
    // after the fixture is destroyed.
    Render::RenderContext scriptContext()
    {
        Render::RenderContext context;
        context.scene = &scene_;
        context.object = object_;
        context.view.target = &frame_;
        context.resourceCache = &cache_;
        return context;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    TempInstall install_;
    System::SingletonHolder<Plugin::ScriptService> scripts_;
    std::shared_ptr<Edit::Object> object_ = std::make_shared<Edit::Object>();
    Edit::Scene scene_{1, 0};
    Media::RenderBuffer frame_;
    Render::ResourceCache cache_{1000};
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};
