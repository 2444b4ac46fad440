/*
 * Runs movement scripts through the script service on both Lua engines in a temporary installation
 * and checks their values, their errors and their limits. The fixture copies the Lua libraries
 * into the install, puts a ServiceScriptRunner into the runner seam for its lifetime, and sets an
 * object over frames 0 to 59 in a 30 fps scene. run() builds a ScriptMovement with a number item
 * of values 10 and 20 and reads the item's value at a frame, which runs the script. Other tests
 * drive LuaInstance directly for nesting depth, the current instance and fault recovery, or check
 * require paths, native modules, engine choice and formatScriptError.
 */
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/script/ScriptMovement.h"
#include "plugin/filter/TrustModuleService.h"
#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/context/RenderContext.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/ObjectContext.h"
#include "support/TempInstall.h"
#include "system/Exception.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace Plugin;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The folder of the running test program, from which nativemod.dll is copied.
std::filesystem::path testFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// A fake installation with the real Lua libraries beside it, the script service and the
// movement runner, as start-up sets them up.
class LuaScriptTest : public ::testing::Test {
protected:
    // withLuaJit is passed on to copyLuaLibraries; the subclass below passes false.
    explicit LuaScriptTest(bool withLuaJit = true)
    {
        Support::copyLuaLibraries(install_.install(), withLuaJit);
        // The seam keeps this runner until the optional is reset.
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        // Frames 0 to 59 at 30 per second: 'time' at frame 15 reads 15/30 = 0.5, and at the end
        // 59/30.
        object_->start = 0;
        object_->end = 59;
        scene_.videoRate = 30;
        scene_.videoScale = 1;
    }
    // The destructor body runs before members are destroyed, so the runner leaves the seam while
    // the service and install still exist.
    ~LuaScriptTest() override { runnerInstalled_.reset(); }

    Render::RenderContext contextAt(int frame) { return Support::objectContextAt(scene_, object_, frame); }

    // The value of a number item moved by the script, at a frame.
    double run(const std::string& source, const wchar_t* engine, int frame = 15, std::vector<int> values = {10, 20},
               const std::wstring& directory = {})
    {
        Effect::ScriptMovement movement(L"test movement", source, engine);
        movement.setDirectory(directory);
        // Made before the item reads the movement.
        movement.makeScriptParams(nullptr);
        Effect::EffectItem::ItemList items;
        Effect::EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
        item.movement = &movement;
        item.values = std::move(values);
        // Reading the value runs the script at that frame.
        return item.getValue(contextAt(frame));
    }

    // Looks an engine up by name in the service singleton, for tests that build LuaInstance runs
    // by hand.
    LuaBase& engine(const char* name)
    {
        return static_cast<LuaBase&>(*System::Singleton<ScriptService>::get().findScriptPlugin(name));
    }

    TempInstall install_;
    System::SingletonHolder<ScriptService> service_;
    std::shared_ptr<Edit::Object> object_ = std::make_shared<Edit::Object>();
    Edit::Scene scene_{1, 0};
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

class LuaScriptEngineTest : public LuaScriptTest, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(LuaScriptEngineTest, MovementScriptsComputeTheirValueFromTheItem)
{
    struct Case {
        const char* source;
        double value;
    };
    // With values 10 and 20: getpoint(0) + getpoint(1) is 30; index 5 past the end gives 20; -3
    // gives 10; 'num' is 2; a result that is not a number reads as 0.
    const Case cases[] = {
        {"return 1.5", 1.5},
        {"return obj.getpoint(0) + obj.getpoint(1)", 30},
        {"return obj.getpoint(5)", 20}, // past the end: the last value
        {"return obj.getpoint(-3)", 10},
        {"return obj.getpoint(\"num\")", 2},
        {"return obj.getpoint(\"time\")", 0.5},
        {"return obj.getpoint(\"time\", 1)", 59.0 / 30},
        {"return obj.getpoint(\"framerate\")", 30},
        {"return obj.getpoint(\"accelerate\") and 1 or 2", 2},
        {"local a, b = obj.getpoint(\"link\") return a * 10 + b", 1},
        {"return obj.getpoint(0, 0, 2) + select('#', obj.getpoint(0, 0, 2))", 12},
        {"return 'not a number'", 0},
        {"return", 0},
        {"local t = {} for i = 1, 100 do t[i] = i end return #t + math.floor(2.5)", 102},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(run(c.source, GetParam()), c.value) << c.source;
    }
}

TEST_P(LuaScriptEngineTest, GlobalsStayInTheStateForTheNextRun)
{
    // The same state serves both runs, so the second sees counter from the first.
    EXPECT_EQ(run("counter = (counter or 0) + 1 return counter", GetParam()), 1);
    EXPECT_EQ(run("counter = (counter or 0) + 1 return counter", GetParam()), 2);
}

TEST_P(LuaScriptEngineTest, AnErrorOnLineTenLogsItsNeighbouringLinesAndTheWarningOnce)
{
    Support::LogCapture log;
    std::string source;
    for (int line = 1; line <= 12; ++line) {
        source += line == 10 ? "error('broken here')\n" : "-- line " + std::to_string(line) + "\n";
    }
    Effect::ScriptMovement movement(L"broken", source, GetParam());
    Effect::EffectItem::ItemList items;
    Effect::EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
    item.movement = &movement;
    item.values = {1, 2};
    // Three frames give three SCRIPT lines, but WARN is expected once.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(item.getValue(contextAt(frame)), 0.0);
    }
    const auto scripts = log.of("SCRIPT");
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], "broken|broken here\r\n> -- line 9\r\n> error('broken here')\r\n> -- line 11");
    EXPECT_THAT(log.of("WARN"), ElementsAre(AllOf(HasSubstr("script exception: "), HasSubstr("broken here"))));
}

TEST_P(LuaScriptEngineTest, ASyntaxErrorOnLineOneShowsTheFirstThreeLines)
{
    Support::LogCapture log;
    EXPECT_EQ(run("return +\nlocal a = 1\nlocal b = 2\nlocal c = 3\n", GetParam()), 0);
    const auto scripts = log.of("SCRIPT");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_THAT(scripts[0], HasSubstr("\r\n> return +\r\n> local a = 1\r\n> local b = 2"));
    EXPECT_THAT(scripts[0], ::testing::Not(HasSubstr("local c")));
}

TEST_P(LuaScriptEngineTest, ARunAwayScriptIsStoppedAndTheNextRunGoesOn)
{
    Support::LogCapture log;
    // The last turns the compiler on where jit exists, so a compiled loop must be stopped too.
    const char* loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "local co = coroutine.wrap(function() while true do end end) co()",
        "local function f() return f() end return f()",
        "if jit then jit.on() end local n = 0 while true do n = n + 1 end",
    };
    for (const char* loop : loops) {
        EXPECT_EQ(run(loop, GetParam()), 0.0) << loop;
        EXPECT_EQ(run("return 7", GetParam()), 7.0) << loop;
    }
    // One warning per loop; the runs returning 7 add none.
    EXPECT_EQ(log.of("WARN").size(), std::size(loops));
}

TEST_P(LuaScriptEngineTest, OsExitDoesNotEndTheProgram)
{
    EXPECT_EQ(run("os.exit(3) return 1", GetParam()), 0.0);
    EXPECT_EQ(run("return 4", GetParam()), 4.0);
}

TEST_P(LuaScriptEngineTest, AHostErrorInAnApiCallEndsOnlyThatRun)
{
    Support::LogCapture log;
    // An item without values: the host throws, the script sees a Lua error it can catch.
    EXPECT_EQ(run("return obj.getpoint(1)", GetParam(), 15, {}), 0.0);
    EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("item value index out of range.")));
    // The length of e equals the message's length, so pcall received exactly that message, without
    // a position prefix.
    EXPECT_EQ(run("local ok, e = pcall(obj.getpoint, 'nonsense') return ok and 1 or #e", GetParam()),
              std::string("invalid get point target").size());
    EXPECT_EQ(run("return select('#', pcall(obj.getpoint, 0, 0, 1e9))", GetParam()), 2.0);
    // A negative third argument gives nil.
    EXPECT_EQ(run("return obj.getpoint(0, 0, -5) == nil and 1 or 0", GetParam()), 1.0);
    EXPECT_EQ(run("return obj.getpoint(0)", GetParam()), 10.0);
}

// Each LuaInstance made while earlier ones live is one level deeper; the fifth throws from its
// constructor and leaves the depth at 4 and the fourth run current.
TEST_P(LuaScriptEngineTest, FourRunsNestAndTheFifthFails)
{
    const std::string key = System::wideToUtf8(GetParam());
    LuaBase& lua = engine(key.c_str());
    const Render::RenderContext context = contextAt(0);
    const std::wstring name = L"nested";
    std::vector<std::unique_ptr<LuaInstance>> runs;
    // Each new instance becomes the current one.
    for (int depth = 1; depth <= 4; ++depth) {
        runs.push_back(std::make_unique<LuaInstance>(lua, context, name));
        EXPECT_EQ(ScriptPluginInstance::getCurrent(), runs.back().get());
        runs.back()->executeMovement("depth = " + std::to_string(depth));
    }
    try {
        LuaInstance fifth(lua, context, name);
        FAIL() << "a fifth nested run was made";
    } catch (const System::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("lua recursive call limit exceeded."));
    }
    EXPECT_EQ(lua.getDepth(), 4);
    EXPECT_EQ(ScriptPluginInstance::getCurrent(), runs.back().get());
    // Each level keeps its own globals.
    EXPECT_EQ(runs[1]->executeMovement("return depth"), 2.0);
    // Destroying from the innermost makes the one before current again; after the last, none is.
    while (!runs.empty()) {
        runs.pop_back();
        EXPECT_EQ(ScriptPluginInstance::getCurrent(), runs.empty() ? nullptr : runs.back().get());
    }
    EXPECT_EQ(lua.getDepth(), 0);
}

// Raises a noncontinuable access violation, a structured exception rather than a Lua error, inside
// a C function the library calls; the return is never reached.
int faultingFunction(lua_State*)
{
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 0;
}

TEST_P(LuaScriptEngineTest, AFaultInsideTheLibraryDiscardsTheState)
{
    const std::string key = System::wideToUtf8(GetParam());
    LuaBase& lua = engine(key.c_str());
    const Render::RenderContext context = contextAt(0);
    const std::wstring name = L"fault";
    lua_State* faulted = nullptr;
    {
        LuaInstance run(lua, context, name);
        faulted = run.getState();
        const LuaFunctions& api = lua.functions();
        api.lua_pushcclosure(faulted, &faultingFunction, 0);
        // Registered as the global fault in this run's state before the script calls it.
        api.lua_setfield(faulted, luaGlobalsIndex, "fault");
        try {
            run.executeMovement("marker = 1 fault()");
            FAIL() << "the fault was not reported";
        } catch (const System::Exception& e) {
            // The fault comes back as a System::Exception whose text names lua.pcall.
            EXPECT_THAT(e.what(), HasSubstr("lua.pcall"));
        }
    }
    // Leaving the block ended the run, so the depth is back to 0.
    EXPECT_EQ(lua.getDepth(), 0);
    LuaInstance next(lua, context, name);
    // A fresh state: marker, set before the fault, is gone, so the script returns 5.
    EXPECT_NE(next.getState(), faulted);
    EXPECT_EQ(next.executeMovement("return marker or 5"), 5.0);
}

TEST_P(LuaScriptEngineTest, RequireFindsLuaModulesInTheScriptFolderOnly)
{
    Support::LogCapture log;
    // The folder name holds non-ASCII characters and a space, which require must handle.
    const std::filesystem::path folder = install_.install() / L"script" / L"\u52d5\u304d \u00e9";
    TempInstall::write(folder / L"helper.lua", "return { twice = function(x) return 2 * x end }");
    TempInstall::write(folder / L"sub" / L"inner.lua", "return 21");
    TempInstall::write(install_.install() / L"outside.lua", "return 99");
    // The file begins with the escape byte and 'Lua', like a precompiled chunk, and require must
    // refuse it.
    TempInstall::write(folder / L"compiled.lua", "\x1bLua not really a chunk");
    struct Case {
        const char* source;
        double value;
    };
    // '..outside' and 'sub/../../../outside' try to leave the folder; 'con' is a Windows device
    // name; loadlib and lfs must fail.
    const Case cases[] = {
        {"return require('helper').twice(4)", 8},
        {"return require('sub.inner')", 21},
        {"return select('#', pcall(require, '..outside'))", 2},
        {"return pcall(require, '..outside') and 1 or 0", 0},
        {"return pcall(require, 'sub/../../../outside') and 1 or 0", 0},
        {"return pcall(require, 'compiled') and 1 or 0", 0},
        {"return pcall(require, 'con') and 1 or 0", 0},
        {"return pcall(require, 'missing') and 1 or 0", 0},
        {"return pcall(package.loadlib, 'kernel32.dll', 'GetTickCount') and 1 or 0", 0},
        {"return pcall(require, 'lfs') and 1 or 0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.source, GetParam(), 15, {10, 20}, folder.wstring()), c.value) << c.source;
    }
    // Without a script folder nothing is found, not even beside the program.
    EXPECT_EQ(run("return pcall(require, 'outside') and 1 or 0", GetParam()), 0.0);
}

TEST_P(LuaScriptEngineTest, NativeModulesLoadOnlyWhenTheTrustStoreAcceptedThem)
{
    // Native modules sit under the data folder's Script directory; the trust key is the path below
    // it, mods\nativemod.dll.
    const std::filesystem::path folder = install_.data() / L"Script" / L"mods";
    std::filesystem::create_directories(folder);
    const std::filesystem::path module = folder / L"nativemod.dll";
    std::filesystem::copy_file(testFolder() / L"nativemod.dll", module);
    const System::SingletonHolder<TrustModuleService> holder;
    TrustModuleService* trust = System::Singleton<TrustModuleService>::find();
    // 1 when require succeeds, 2 when its error names the trust store, 3 for any other error.
    const auto required = [&](const std::wstring& directory) {
        return run("local ok, e = pcall(require, 'nativemod') return ok and 1 or (e:match('trust store') and 2 or 3)",
                   GetParam(), 15, {10, 20}, directory);
    };
    // Scripts elsewhere, and package.loadlib, load no native code.
    EXPECT_EQ(required(install_.install().wstring()), 3.0);
    EXPECT_EQ(run("return pcall(package.loadlib, 'nativemod.dll', 'luaopen_nativemod') and 1 or 0", GetParam(), 15,
                  {10, 20}, folder.wstring()),
              0.0);
    // Found in its folder but refused until trusted.
    EXPECT_EQ(required(folder.wstring()), 2.0);
    // Answers yes only for this key, so confirmTrust records the module and the same require then
    // loads it.
    trust->setQuestion([](const std::wstring& key) { return key == L"mods\\nativemod.dll"; });
    ASSERT_TRUE(trust->confirmTrust(module.wstring(), L"mods"));
    EXPECT_EQ(required(folder.wstring()), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaScriptEngineTest, ::testing::Values(L"lua", L"luaJIT"));

TEST_F(LuaScriptTest, TheScriptHeaderChoosesTheEngine)
{
    EXPECT_EQ(run("return jit and 1 or 2", L"luaJIT"), 1.0);
    EXPECT_EQ(run("return jit and 1 or 2", L"lua"), 2.0);
    // The header line overrides the engine passed in.
    EXPECT_EQ(run("--script:lua\nreturn jit and 1 or 2", L"luaJIT"), 2.0);
    // Empty: the default engine.
    EXPECT_EQ(run("return jit and 1 or 2", L""), 1.0);
}

TEST_F(LuaScriptTest, AnUnknownEngineIsNotFound)
{
    Support::LogCapture log;
    // An engine name with no plugin gives 0 and one warning.
    EXPECT_EQ(run("return 1", L"python"), 0.0);
    EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("not found script plugin.")));
}

class LuaScriptWithoutLuaJitTest : public LuaScriptTest {
protected:
    LuaScriptWithoutLuaJitTest() : LuaScriptTest(false) {}
};

// Without the LuaJIT library the luaJIT run fails with a LoadLibrary warning, yet lua still runs
// and luaJIT stays unloaded.
TEST_F(LuaScriptWithoutLuaJitTest, TheDefaultEngineFailsToLoadWhileLuaRuns)
{
    Support::LogCapture log;
    EXPECT_EQ(run("return 1", L"luaJIT"), 0.0);
    EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("LoadLibrary")));
    EXPECT_EQ(run("return 3", L"lua"), 3.0);
    EXPECT_FALSE(engine("luaJIT").isLoaded());
}

TEST(ScriptErrorReportTest, MessagesWithoutALineAreShownWhole)
{
    struct Case {
        const char* message;
        const char* chunk;
        const wchar_t* report;
    };
    const Case cases[] = {
        {"plain failure", "a\nb", L"plain failure"},
        {"[string \"x\"]:2: bad", "l1\nl2\nl3\nl4", L"bad\r\n> l1\r\n> l2\r\n> l3"},
        {"[string \"[[x]]\"]:3: nested", "l1\r\nl2\r\nl3\r\nl4", L"nested\r\n> l2\r\n> l3\r\n> l4"},
        {"[string \"x\"]:99: past the end", "l1\nl2", L"past the end"},
        {"[string \"x\"]:abc: not a line", "l1", L"[string \"x\"]:abc: not a line"},
        {"[string \"x\"]:99999999999999999999: huge", "l1", L"[string \"x\"]:99999999999999999999: huge"},
        {"[string \"x\"", "l1", L"[string \"x\""},
        {"", "", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatScriptError(c.message, c.chunk), c.report) << c.message;
    }
}

} // namespace
