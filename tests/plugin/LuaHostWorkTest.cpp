#include "effect/EffectService.h"
#include "gpu/Context.h"
#include "plugin/lua/LuaInstance.h"
#include "support/PixelTable.h"
#include "support/ScriptFilterRun.h"
#include "support/ScriptImageFixture.h"
#include "system/IniFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace Plugin;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A filter that runs until the script is out of time, so that obj.effect's work goes on past it.
class OutlastingFilter : public Effect::EffectBase {
public:
    static constexpr const wchar_t* effectName = L"outlasting";
    OutlastingFilter() : EffectBase(effectName, KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<OutlastingFilter>(); }
    ImagePtr filterVideo(Render::RenderContext&, ImagePtr image) override
    {
        while (!LuaInstance::runExpired()) {
        }
        return image;
    }
};

// Host functions that hold the GPU lock, on a thread outside any render task, while the script's
// time limit or memory cap strikes: the run fails with the stop message and the lock is free.
class LuaHostWorkTest : public ScriptImageTest {
protected:
    LuaHostWorkTest() { registry_.registerEffect<OutlastingFilter>(); }
    ~LuaHostWorkTest() override
    {
        LuaInstance::timeLimit = savedTime_;
        LuaBase::memoryLimit = savedMemory_;
    }

    // Whether another thread takes the GPU lock; a lock this thread kept is given back.
    bool anotherThreadTakesTheGpuLock()
    {
        Gpu::Context& gpu = *service().context;
        std::unique_lock<Gpu::OwnedMutex> probe;
        bool taken = false;
        std::thread([&] {
            probe = gpu.tryLock();
            taken = probe.owns_lock();
            if (taken) {
                probe.unlock();
            }
        }).join();
        if (gpu.lockedByThisThread()) {
            probe.mutex()->unlock();
        }
        return taken;
    }

    const unsigned long long savedTime_ = LuaInstance::timeLimit;
    const long long savedMemory_ = LuaBase::memoryLimit;
    System::IniFile store_;
    System::IniFile conf_;
    Effect::EffectService registry_{store_, conf_};
    const System::Singleton<Effect::EffectService>::Scoped installed_{registry_};
};

TEST_P(LuaHostWorkTest, AStopInsideObjEffectLeavesTheGpuLockFree)
{
    struct Case {
        const char* cause;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"the time limit", "while true do obj.effect('outlasting') end", "it ran too long"},
        {"the time limit in obj.effect's own loop", "while true do obj.effect() end", "it ran too long"},
        // Filled, with the collector stopped, up to the last small block: the only requests left
        // are obj.effect's own.
        {"the memory cap",
         "obj.effect() collectgarbage('stop') "
         "pcall(function() local t = {} while true do t = {t} end end) "
         "while true do obj.effect() end",
         "it asked for too much memory"},
    };
    LuaInstance::timeLimit = 300;
    LuaBase::memoryLimit = 4 << 20;
    for (const Case& c : cases) {
        ASSERT_FALSE(service().context->lockedByThisThread());
        Render::RenderContext context = scriptContext();
        Support::ScriptRunLog log;
        Support::runScriptFilter(c.code, {}, GetParam(), context, makeHalfBuffer(2, 2, std::vector<Pixel>(4)), log);
        EXPECT_THAT(log.warnings, ElementsAre(HasSubstr(c.message))) << c.cause;
        EXPECT_TRUE(anotherThreadTakesTheGpuLock()) << c.cause;
        Support::ScriptRunLog next;
        Support::runScriptFilter("obj.effect() debug_print('next')", {}, GetParam(), context,
                                 makeHalfBuffer(2, 2, std::vector<Pixel>(4)), next);
        EXPECT_THAT(next.printed, ElementsAre("next")) << c.cause;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaHostWorkTest, ::testing::Values("lua", "luaJIT"));

} // namespace
