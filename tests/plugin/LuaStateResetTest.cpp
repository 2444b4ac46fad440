#include "LuaHostFixture.h"

#include "effect/item/EffectItemText.h"
#include "effect/script/CarriedCode.h"

#include <gmock/gmock.h>

#include <map>

using namespace Plugin;
using ::testing::HasSubstr;

namespace {

// Where a script's code comes from: a script file, or a project carrying it as an item value,
// accepted (the pooled states) or refused at the trust question (a restricted state of its own).
enum class CodeSource { file, acceptedProject, refusedProject };

const char* sourceName(CodeSource source)
{
    return source == CodeSource::file              ? "file"
           : source == CodeSource::acceptedProject ? "accepted project"
                                                   : "refused project";
}

// One script changes what the host gave the state; the scripts after it, of every object, must
// see the host's globals and metatables as they were.
class LuaStateResetTest : public PluginTest::LuaHostFixture {
protected:
    ~LuaStateResetTest() override { Effect::CarriedCode::setAccepted(true); }

    std::shared_ptr<Effect::ScriptFilter> scriptOf(CodeSource source, const std::string& code)
    {
        if (source == CodeSource::file) {
            return filter(code);
        }
        Effect::CarriedCode::setAccepted(source == CodeSource::acceptedProject);
        auto effect = filter("--value@carried:Carried,0\nlocal _ = carried");
        effect->getItemMap().at("@local carried")->to<Effect::EffectItemString>().text =
            L"(function() " + std::wstring(code.begin(), code.end()) + L" end)()";
        return effect;
    }

    std::string runFrom(CodeSource source, const std::string& code) { return runOn(*scriptOf(source, code)); }

    bool isLuaJIT() const { return std::string(GetParam()) == "luaJIT"; }
};

// What an ordinary script reads of the host: its functions, the string methods, the libraries,
// undefined globals, the value types' behaviour, file handles and require.
constexpr const char* ordinaryScript =
    "local parts = {} "
    "parts[#parts + 1] = tostring(obj.getinfo('version')) "
    "parts[#parts + 1] = ('abc'):upper() .. string.format('%d', 7) .. math.floor(2.5) "
    "parts[#parts + 1] = tostring(undefinedName) "
    "parts[#parts + 1] = tostring(pcall(function() local x return x.y end)) "
    "parts[#parts + 1] = tostring(pcall(function() return #5 end)) "
    "parts[#parts + 1] = tostring(pcall(function() return 'a' + 1 end)) "
    "parts[#parts + 1] = type(coroutine and coroutine.wrap) .. type(rand) .. type(RGB) .. type(obj.getinfo) "
    "parts[#parts + 1] = io and type(io.stdout.write) or 'no io' "
    "parts[#parts + 1] = require and tostring(require('string') == string) or 'no require' "
    "parts[#parts + 1] = tostring(getmetatable(_G)) "
    "debug_print(table.concat(parts, ','))";

TEST_P(LuaStateResetTest, AScriptThatChangesTheHostsGlobalsLeavesTheNextScriptsAsBefore)
{
    struct Case {
        const char* poison;
        // Needs the debug or io library: code a refused project carries has neither.
        bool fullLibraries;
    };
    const Case cases[] = {
        {"debug_print = function() end", false},
        {"getinfo = nil obj.getinfo = nil", false},
        {"getmetatable('').__index = function() error('x') end", false},
        {"getmetatable('').__add = function() return 'poisoned' end", false},
        {"string.format = nil string.upper = function() return 'poisoned' end math.floor = tostring", false},
        {"setmetatable(_G, {__index = function(_, k) return 'poisoned ' .. k end})", false},
        {"setfenv(0, setmetatable({debug_print = function() end}, {__index = _G}))", false},
        {"coroutine.wrap = nil rand = nil RGB = nil _G.obj = {}", false},
        {"debug.setmetatable(nil, {__index = function() return 1 end})", true},
        {"debug.setmetatable(0, {__len = function() return 1 end})", true},
        {"getmetatable(io.stdout).__index = function() error('x') end", true},
        {"package.loaded.string = {}", true},
    };
    const CodeSource sources[] = {CodeSource::file, CodeSource::acceptedProject, CodeSource::refusedProject};
    std::map<CodeSource, std::string> before;
    for (const CodeSource source : sources) {
        before[source] = runFrom(source, ordinaryScript);
        ASSERT_THAT(before[source], HasSubstr("ABC7")) << sourceName(source);
    }
    for (const CodeSource source : sources) {
        for (const Case& c : cases) {
            if (c.fullLibraries && source == CodeSource::refusedProject) {
                continue;
            }
            runFrom(source, c.poison);
            // The state the poison ran in first (its pool's), then the others.
            EXPECT_EQ(runFrom(source, ordinaryScript), before[source]) << sourceName(source) << ": " << c.poison;
            for (const CodeSource next : sources) {
                EXPECT_EQ(runFrom(next, ordinaryScript), before[next])
                    << sourceName(source) << " then " << sourceName(next) << ": " << c.poison;
            }
        }
    }
}

// Within a run a script may change the host's names; its own globals, and what it adds to the
// libraries, stay for its next run.
TEST_P(LuaStateResetTest, AScriptKeepsItsOwnGlobalsAndItsChangesWithinTheRun)
{
    EXPECT_EQ(runFrom(CodeSource::file, "local print = debug_print debug_print = nil string.upper = string.lower "
                                        "print(('ABC'):upper())"),
              "abc");
    runFrom(CodeSource::file, "kept = 'mine' function string.shout(s) return s .. '!' end");
    EXPECT_EQ(runFrom(CodeSource::file, "debug_print(kept .. (' hey'):shout())"), "mine hey!");
}

// The ffi library writes any memory of the process through a pointer cast, as a native module
// would: only the code of script files gets it, never code a project carries, nor any value such
// a script leaves in its state.
TEST_P(LuaStateResetTest, OnlyScriptFilesGetTheForeignInterface)
{
    const std::string fileResult = runFrom(
        CodeSource::file, "local ok, ffi = pcall(require, 'ffi') if not ok then debug_print('none') return end "
                          "local bytes = ffi.new('uint8_t[2]', 5, 6) leakedPointer = ffi.cast('uint8_t*', bytes) "
                          "leakedType = ffi.typeof('uint8_t*') leakedBytes = bytes "
                          "debug_print(tostring(ffi.cast('uint8_t*', bytes)[1]))");
    EXPECT_EQ(fileResult, isLuaJIT() ? "6" : "none");

    const std::string probe =
        "local ok, result = pcall(require, 'ffi') "
        "debug_print(tostring(ok) .. ',' .. tostring(result) .. ',' .. tostring(leakedPointer) .. ',' "
        ".. tostring(leakedType) .. ',' .. tostring(leakedBytes) .. ',' .. tostring(package.loaded.ffi))";
    const std::string carried = runFrom(CodeSource::acceptedProject, probe);
    EXPECT_THAT(carried, ::testing::StartsWith("false,")) << carried;
    EXPECT_THAT(carried, ::testing::EndsWith(",nil,nil,nil,nil")) << carried;
    if (isLuaJIT()) {
        EXPECT_THAT(carried, HasSubstr("ffi is not available to code a project carries")) << carried;
    }
    // An interned string of the state rewritten through a cast: refused before anything is written.
    EXPECT_NE(runFrom(CodeSource::acceptedProject,
                      "local ffi = require('ffi') ffi.cast('char*', 'abc')[0] = 65 debug_print('written')"),
              "written");
    EXPECT_EQ(runFrom(CodeSource::acceptedProject, "debug_print('abc')"), "abc");
    // The script files keep theirs.
    EXPECT_EQ(runFrom(CodeSource::file, "debug_print(leakedPointer and tostring(leakedPointer[1]) or 'none')"),
              isLuaJIT() ? "6" : "none");
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaStateResetTest, ::testing::Values("lua", "luaJIT"));

} // namespace
