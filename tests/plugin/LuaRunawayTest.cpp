/*
 * Runs scripts that loop, recurse or allocate without end under both engines, either carried as an
 * item's value or given as a script file, and checks that each is stopped with one warning, that
 * memory returns near its earlier level, and that the next run still completes. Each test sets the
 * trust answer through CarriedCode::setAccepted and the time and memory limits held in LuaInstance
 * and LuaBase statics. The fixture captures those limits before changing them and restores them on
 * destruction, and it leaves carried code accepted, so no test's settings reach the next. Two
 * further tests check that ordinary library calls keep their results under the guard, and that
 * routes through the debug, io, jit and ffi libraries end in a script error.
 */
#include "LuaHostFixture.h"

#include "effect/item/EffectItemText.h"
#include "effect/script/CarriedCode.h"

#include <gmock/gmock.h>

#include <psapi.h>

using namespace Plugin;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Scripts that would run for ever, recurse past the native stack or take all memory, carried by a
// project as an item value: refused at the trust question (a restricted state of its own) and
// accepted (the pooled state with every library). Each is stopped, reported once, and the next
// frame runs.
class LuaRunawayTest : public PluginTest::LuaHostFixture {
protected:
    // The limits are process-wide statics, so every test starts from these values and the
    // destructor puts the captured ones back.
    LuaRunawayTest()
    {
        // Thread time that each runaway form spends before it is stopped.
        LuaInstance::timeLimit = 200;
        // 256 shifted left by 20 bits is 256 × 1,048,576 bytes, 256 MB; the memory bomb and
        // garbage tests put savedMemory_ back instead, so they run under the limit in force before
        // the fixture.
        LuaBase::memoryLimit = 256ll << 20;
    }
    // Restores both limits from the values captured at construction and sets carried code to
    // accepted, whatever the test left.
    ~LuaRunawayTest() override
    {
        LuaInstance::timeLimit = savedTime_;
        LuaBase::memoryLimit = savedMemory_;
        Effect::CarriedCode::setAccepted(true);
    }

    // A script whose item carries the code as its value, as a project from elsewhere does.
    std::shared_ptr<Effect::ScriptFilter> carrying(const std::string& code)
    {
        // The filter declares one item named probe and ends by printing 'ran to the end', so that
        // line is the last output only if the carried code returned normally; wrapping the code in
        // an immediately called function lets a statement list, even one ending in return, stand
        // as one value.
        auto effect = filter("--value@probe:Probe,0\ndebug_print('ran to the end')");
        // Each char is widened on its own, so only ASCII code keeps its meaning in the wide text.
        effect->getItemMap().at("@local probe")->to<Effect::EffectItemString>().text =
            L"(function() " + std::wstring(code.begin(), code.end()) + L" end)()";
        return effect;
    }

    // Wine leaves the private byte count at 0: the resident set is what it reports.
    static size_t residentBytes()
    {
        // Zero-initialised, so a failed query leaves the count at 0.
        PROCESS_MEMORY_COUNTERS counters{};
        ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
        return counters.WorkingSetSize;
    }
    // What a run held at most shows in the peak, which only grows: a rise of it bounds the run's.
    static size_t peakResidentBytes()
    {
        // Same query as residentBytes, reading the peak field instead.
        PROCESS_MEMORY_COUNTERS counters{};
        ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
        return counters.PeakWorkingSetSize;
    }

    // Shared by the two trust tests: it sets the trust answer itself, then runs every form.
    void expectEveryFormStopped(bool accepted);

    // Member initialisers run before the constructor body, so these hold the limits as they were
    // before the fixture lowered them.
    const unsigned long long savedTime_ = LuaInstance::timeLimit;
    const long long savedMemory_ = LuaBase::memoryLimit;
};

// For each form, a carried run must fail to finish and leave exactly one warning naming a stop
// reason, then a plain carried run must finish, the frame must still read 15, and resident memory
// must stay within 8 MB of its level before the form.
void LuaRunawayTest::expectEveryFormStopped(bool accepted)
{
    struct Case {
        const char* form;
        const char* code;
    };
    // The backtracking cases match 40 'a*' items against 40 a's with no b, so the matcher tries
    // ever more splits and runs until the time limit; the recursion cases go through metamethods,
    // callbacks, coroutines and sort; the last three grow memory, the final one asking for 2^40
    // bytes at once.
    const Case cases[] = {
        {"backtracking find", "string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')"},
        {"backtracking method gsub", "local s = string.rep('a', 40) s:gsub(string.rep('a*', 40) .. 'b', '')"},
        {"backtracking gmatch", "for x in string.gmatch(string.rep('a', 40), string.rep('a*', 40) .. 'b') do end"},
        {"backtracking match in a loop", "while true do pcall(string.match, string.rep('a', 22), "
                                         "string.rep('a*', 22) .. 'b') end"},
        {"pattern deeper than the stack", "string.find(string.rep('a', 200000), string.rep('a?', 200000))"},
        {"plain search of a long needle", "local s = string.rep('a', 2^22) "
                                          "while true do s:find(string.rep('a', 2^21) .. 'b', 1, true) end"},
        {"xpcall handler that loops", "xpcall(function() while true do end end, function() while true do end end)"},
        {"xpcall handler that fails again and again",
         "local function h(e) error(e) end while true do xpcall(function() while true do end end, h) end"},
        {"xpcall of error with a looping handler", "xpcall(error, function() while true do end end)"},
        {"pcall in a loop", "while true do pcall(function() while true do end end) end"},
        {"finaliser that loops", "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end "
                                 "p = nil collectgarbage()"},
        {"finaliser left to the end of the run",
         "for i = 1, 10 do getmetatable(newproxy(true)).__gc = function() while true do end end end "
         "for i = 1, 1e5 do local garbage = {} end"},
        {"recursive __index", "local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x"},
        {"recursive __tostring",
         "local t = setmetatable({}, {__tostring = function(s) return tostring(s) end}) return tostring(t)"},
        {"recursive __concat", "local m = {} m.__concat = function(a, b) return setmetatable({}, m) .. b end "
                               "return setmetatable({}, m) .. 'x'"},
        {"plain recursion", "local function f() return 1 + f() end return f()"},
        {"recursion through gsub", "local function f(s) return (s:gsub('.', f)) end return f('ab')"},
        {"recursion through coroutines", "local function f() coroutine.wrap(f)() end f()"},
        {"recursion through sort", "local function f(a, b) table.sort({1, 2, 3}, f) return a < b end "
                                   "table.sort({3, 2, 1}, f)"},
        {"table of distinct strings", "local t = {} while true do t[#t + 1] = string.rep('y', 4096) .. #t end"},
        {"table of one string", "local t = {} while true do t[#t + 1] = string.rep('y', 4096) end"},
        {"one huge string", "local s = string.rep('y', 2^40)"},
    };
    // Set once before the loop, so every form and each plain run after it see the same trust
    // answer.
    Effect::CarriedCode::setAccepted(accepted);
    for (const Case& c : cases) {
        // Sampled per form, so the bound measures what this stopped run left, not what earlier
        // forms or tests hold.
        const size_t before = residentBytes();
        std::vector<std::string> warnings;
        // The last line the script wrote is the report of its error.
        EXPECT_NE(runOn(*carrying(c.code), 25, 2, nullptr, &warnings), "ran to the end") << c.form;
        // ElementsAre with one matcher also demands exactly one warning, so a form reported twice,
        // or not at all, fails here.
        EXPECT_THAT(warnings, ElementsAre(HasSubstr("script exception: "))) << c.form;
        // The reason differs between forms and engines, so any of the four texts passes; with the
        // check above, the single warning must carry both.
        EXPECT_THAT(warnings, ElementsAre(AnyOf(HasSubstr("script stopped"), HasSubstr("stack overflow"),
                                                HasSubstr("pattern too complex"), HasSubstr("error in error"))))
            << c.form;
        // A plain carried run right after shows the stopped state is usable again.
        EXPECT_EQ(runOn(*carrying("return 1")), "ran to the end") << c.form;
        EXPECT_EQ(printOne("obj.frame"), "15") << c.form;
        const size_t after = residentBytes();
        // 8u << 20 is 8,388,608 bytes; a table form that kept its 4,096-byte strings would pass
        // this after about 2,048 entries.
        EXPECT_LT(after, before + (8u << 20)) << c.form << ": " << (after - before) / 1024 << " KB kept";
    }
}

// Carried code refused at the trust question, for every form.
TEST_P(LuaRunawayTest, EveryFormIsStoppedInAProjectRefusedAtTheTrustQuestion)
{
    expectEveryFormStopped(false);
}

// Carried code accepted, for every form.
TEST_P(LuaRunawayTest, EveryFormIsStoppedInATrustedProject)
{
    expectEveryFormStopped(true);
}

// Memory bombs under the whole memory limit: one request past the largest block, and requests
// that Lua 5.1 serves inside one library call for longer than the script's time. Each fails with
// the stop message, the state's memory goes back, and the next script runs. Stopped at once, the
// bomb never holds much more than the largest block (256 MB) it may take.
TEST_P(LuaRunawayTest, AMemoryBombStopsAndGivesItsMemoryBack)
{
    // 512 MB, twice the 256 MB largest block: the rise of the peak must stay below it for each
    // bomb.
    constexpr size_t heldAtMost = size_t(512) << 20;
    struct Case {
        const char* bomb;
        const char* code;
    };
    // Sizes asked for: 2^30 doubled is 2 GB in one piece; 2^27 tripled is 384 MB (3 × 128 MB),
    // past the 256 MB block; 2^20 pieces of 1,024 bytes join to 1 GB; 300 repeats of 1 MB make 300
    // MB.
    const Case cases[] = {
        {"a gigabyte doubled", "local s = string.rep('x', 2^30) s = s .. s"},
        {"a string grown past the largest block", "local s = string.rep('x', 2^27) s = s .. s .. s"},
        {"a table joined past the largest block",
         "local t = {} for i = 1, 2^20 do t[i] = string.rep('x', 1024) end local s = table.concat(t)"},
        {"repeats of a long string", "local s = string.rep(string.rep('x', 2^20), 300)"},
    };
    // Puts back the limit captured before the constructor lowered it to 256 MB.
    LuaBase::memoryLimit = savedMemory_;
    Effect::CarriedCode::setAccepted(true);
    for (const Case& c : cases) {
        const size_t before = residentBytes();
        // The peak only grows, so its rise across the run bounds what the run held, though
        // resident memory has fallen by the time it is read.
        const size_t peakBefore = peakResidentBytes();
        std::vector<std::string> warnings;
        // Given as a script file, not carried; the marker follows on the same chunk, so it prints
        // only if the bomb completes.
        EXPECT_NE(runOn(*filter(std::string(c.code) + " debug_print('ran to the end')"), 25, 2, nullptr, &warnings),
                  "ran to the end")
            << c.bomb;
        // Exactly one warning, and it must be the stop message.
        EXPECT_THAT(warnings, ElementsAre(HasSubstr("script stopped: it "))) << c.bomb;
        EXPECT_LT(peakResidentBytes() - peakBefore, heldAtMost)
            << c.bomb << ": " << (peakResidentBytes() - peakBefore) / 1024 << " KB held";
        const size_t after = residentBytes();
        EXPECT_LT(after, before + (8u << 20)) << c.bomb << ": " << (after - before) / 1024 << " KB kept";
        // The frame still reads 15 after the stopped run.
        EXPECT_EQ(printOne("obj.frame"), "15") << c.bomb;
    }
}

// A run that built a 100 MB text leaves its garbage to no later run of the pooled state: the
// state's bytes, as the library counts them, and the process's are back near where they were.
TEST_P(LuaRunawayTest, APooledStateGivesBackAHeavyRunsGarbage)
{
    // 8 << 20 is 8,388,608 bytes; the probe multiplies collectgarbage('count'), which is in
    // kilobytes, by 1,024 so the two compare in bytes.
    constexpr double kept = 8 << 20;
    // 100 × 2^20 bytes of 'x' plus one more: the concatenation makes a second 100 MB string and
    // leaves the first as garbage.
    const std::string heavy = "local s = string.rep('x', 100 * 2^20) .. 'y'";
    const std::string count = "collectgarbage('count') * 1024";
    // The heavy run takes seconds of processor time in Lua 5.1, more on a loaded machine: the case is
    // about memory, so no time limit may stop it.
    LuaInstance::timeLimit = 10 * 60 * 1000;
    LuaBase::memoryLimit = savedMemory_;
    Effect::CarriedCode::setAccepted(true);
    // Once for the script-file state and once for the accepted carried-code state, each measured
    // by a probe run in the same pool as the heavy run.
    for (const bool carried : {false, true}) {
        const char* pool = carried ? "accepted project code" : "script file";
        // Carried code reads the count as its item's value.
        auto probe = filter("--value@probe:Probe,0\ndebug_print(tostring(probe))");
        probe->getItemMap().at("@local probe")->to<Effect::EffectItemString>().text =
            std::wstring(count.begin(), count.end());
        if (!carried) {
            probe = filter("debug_print(tostring(" + count + "))");
        }
        // The count before, read from the pool the heavy run will use.
        const double before = std::stod(runOn(*probe));
        const size_t residentBefore = residentBytes();
        EXPECT_EQ(runOn(carried ? *carrying(heavy) : *filter(heavy + " debug_print('ran to the end')")),
                  "ran to the end")
            << pool;
        const double after = std::stod(runOn(*probe));
        // The library's own count may rise at most 8 MB after the heavy run.
        EXPECT_LT(after, before + kept) << pool << ": " << (after - before) / 1024 << " KB kept";
        const size_t residentAfter = residentBytes();
        // 32 MB (32u << 20) for the process's resident set, four times the bound on the library's
        // count.
        EXPECT_LT(residentAfter, residentBefore + (32u << 20))
            << pool << ": " << (residentAfter - residentBefore) / 1024 << " KB resident";
    }
}

// Under the guard, common string, coroutine, error-handling, finaliser and metatable calls must
// give their usual results; the debug and ffi cases return their expected value directly when the
// library is absent, so one table serves both engines.
TEST_P(LuaRunawayTest, GuardedFunctionsKeepTheirResults)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    // Worked cases: gsub with a limit of 2 doubles only the first two letters of 'abc', giving
    // aabbc; a 2^52 count of the empty string yields '[]', so a large count alone does not fail.
    const Case cases[] = {
        {"table.concat({string.find('hello world', 'o w')}, ',')", "5,7"},
        {"table.concat({string.find('a.b', '.', 1, true)}, ',')", "2,2"},
        {"table.concat({('key = value'):find('(%w+) = (%w+)')}, ',')", "1,11,key,value"},
        {"string.find('abc', 'b', -1)", "nil"},
        {"string.match('  trim  ', '^%s*(.-)%s*$')", "trim"},
        {"select(2, ('a,b,,c'):gsub(',', ';'))", "3"},
        {"(('hello'):gsub('l+', function(s) return #s end))", "he2o"},
        {"(('abc'):gsub('%w', '%0%0', 2))", "aabbc"},
        {"(('x = 1'):gsub('^x', 'y'))", "y = 1"},
        {"(function() local n = 0 for w in ('one two three'):gmatch('%a+') do n = n + #w end return n end)()", "11"},
        {"(function() local t = {} for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do t[#t + 1] = k .. v end "
         "return table.concat(t, ' ') end)()",
         "a1 b2"},
        {"('%bxy'):len() .. tostring(('(a(b)c)'):match('%b()'))", "4(a(b)c)"},
        {"('THE (quick) fox'):find('%f[%a]%a+', 5)", "6"},
        {"string.rep('ab', 3)", "ababab"},
        {"'[' .. string.rep('', 2^52) .. ']'", "[]"},
        {"select(2, pcall(string.rep))", "bad argument #1"},
        {"select(2, pcall(string.find, 'x', '[a'))", "malformed pattern (missing ']')"},
        {"(function() local p = newproxy(true) local seen getmetatable(p).__gc = function() seen = 'finalised' end "
         "p = nil collectgarbage() collectgarbage() return seen end)()",
         "finalised"},
        {"(function() local p = newproxy(true) getmetatable(p).__index = function(_, k) return k .. '!' end "
         "return p.hey end)()",
         "hey!"},
        {"select('#', collectgarbage('count'))", "1"},
        {"(function() local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end) "
         "return co(1) .. ',' .. co(5) end)()",
         "2,10"},
        {"select(2, coroutine.resume(coroutine.create(function(x) return x * 3 end), 7))", "21"},
        {"select(2, pcall(coroutine.wrap(function() error('boom', 0) end)))", "boom"},
        {"select(2, xpcall(function() error('inner', 0) end, function(e) return 'handled ' .. e end))",
         "handled inner"},
        // What trusted scripts use of the debug and ffi libraries.
        {"(function() if not debug then return 'x' end return debug.traceback('x'):sub(1, 1) end)()", "x"},
        {"(function() if not debug then return 7 end local mine = 7 return select(2, debug.getlocal(1, 1)) end)()",
         "7"},
        {"(function() if not debug then return true end local function f() return debug.getinfo(2, 'f').func end "
         "local function g() local caller = f() return caller end return g() == g end)()",
         "true"},
        {"(function() if not debug then return 5 end local up = 5 local function f() return up end "
         "return select(2, debug.getupvalue(f, 1)) end)()",
         "5"},
        {"(function() if not debug then return 4 end debug.setmetatable(0, {__index = math}) local r = (16):sqrt() "
         "debug.setmetatable(0, nil) return r end)()",
         "4"},
        {"(function() if not debug then return 1 end "
         "return debug.getmetatable(setmetatable({}, {__metatable = 'locked', x = 1})).x end)()",
         "1"},
        {"(function() if not jit then return 14 end local ffi = require('ffi') "
         "local bytes = ffi.new('uint8_t[4]', 1, 2, 3, 4) local p = ffi.cast('uint8_t*', bytes) "
         "ffi.cdef('typedef struct { int x, y; } guard_point;') local mt = {} mt.__index = mt "
         "function mt.sum(s) return s.x + s.y end local point = ffi.metatype('guard_point', mt) "
         "return p[2] + ffi.sizeof('guard_point') + point(1, 2):sum() end)()",
         "14"},
    };
    for (const Case& c : cases) {
        // Equality or a contained value both pass, so an error message with a position prefix
        // still matches.
        EXPECT_THAT(printOne(c.expression), AnyOf(c.value, HasSubstr(c.value))) << c.expression;
    }
}

// Ways a trusted script could reach or undo the guard through the debug, io, jit and ffi
// libraries: each ends as a script error (refused, or stopped by the guard), never a hang.
TEST_P(LuaRunawayTest, RoutesAroundTheGuardAreClosedInATrustedProject)
{
    // luaJITOnly marks routes through jit or ffi, which are skipped on the plain engine.
    struct Case {
        const char* route;
        std::string code;
        bool luaJITOnly;
    };
    // LOOP in each route is replaced below by a function that never returns.
    const Case cases[] = {
        {"the engine's xpcall from the wrapper's upvalues",
         "for i = 1, 10 do local _, v = debug.getupvalue(xpcall, i) if type(v) == 'function' then "
         "v(LOOP, LOOP) end end",
         false},
        {"the engine's gsub from a callback's caller",
         "('ab'):gsub('.', function() debug.getinfo(2, 'f').func(string.rep('a', 40), string.rep('a*', 40) .. 'b') "
         "end)",
         false},
        {"the engine's gsub from the locals of the frames below",
         "('ab'):gsub('.', function() for level = 2, 5 do for i = 1, 8 do local _, v = debug.getlocal(level, i) "
         "if type(v) == 'function' then v(string.rep('a', 40), string.rep('a*', 40) .. 'b') end end end end)",
         false},
        {"the coroutine depth reset through setupvalue",
         "for i = 1, 10 do debug.setupvalue(coroutine.resume, i, -1e9) end", false},
        {"a file handle's finaliser through the registry",
         "debug.getregistry()['FILE*'].__gc = LOOP local f = io.tmpfile() f = nil collectgarbage()", false},
        {"a file handle's finaliser through getmetatable",
         "getmetatable(io.stdout).__gc = LOOP local f = io.tmpfile() f = nil collectgarbage()", false},
        {"a proxy's finaliser through debug.getmetatable",
         "local p = newproxy(true) debug.getmetatable(p).__gc = LOOP p = nil collectgarbage()", false},
        {"a proxy's finaliser behind the stand-in",
         "local p = newproxy(true) debug.getmetatable(getmetatable(p)).__index.__gc = LOOP p = nil collectgarbage()",
         false},
        {"a finaliser set by debug.setmetatable",
         "local p = newproxy(false) debug.setmetatable(p, {__gc = LOOP}) p = nil collectgarbage()", false},
        {"the console of debug.debug", "debug.debug()", false},
        {"a handler attached to the compiler", "jit.attach(LOOP, 'bc') loadstring('return 1')", true},
        {"the profiler's handler", "require('jit.profile').start('f', LOOP) while true do end", true},
        {"a C function through ffi.C",
         "local ffi = require('ffi') ffi.cdef('void Sleep(unsigned long);') ffi.C.Sleep(0xffffffff)", true},
        {"a pointer to a C function", "local ffi = require('ffi') ffi.cast('void (*)(void)', 0)()", true},
        {"an ffi finaliser", "local ffi = require('ffi') ffi.gc(ffi.new('int[1]'), LOOP) collectgarbage()", true},
        {"a metatype's finaliser",
         "local ffi = require('ffi') ffi.cdef('typedef struct { int x; } guard_held;') "
         "ffi.metatype('guard_held', {__gc = LOOP}) local h = ffi.new('guard_held') h = nil collectgarbage()",
         true},
        {"the cdata metatable's finaliser",
         "local ffi = require('ffi') debug.getmetatable(ffi.new('int')).__gc = LOOP collectgarbage()", true},
    };
    Effect::CarriedCode::setAccepted(true);
    // GetParam gives a const char*; building a std::string compares text, not pointers.
    const bool luaJIT = std::string(GetParam()) == "luaJIT";
    for (const Case& c : cases) {
        if (c.luaJITOnly && !luaJIT) {
            continue;
        }
        std::string code = c.code;
        // Each search starts again at 0; the loop ends because the replacement holds no LOOP.
        for (size_t at = code.find("LOOP"); at != std::string::npos; at = code.find("LOOP")) {
            code.replace(at, 4, "function() while true do end end");
        }
        // A route that lets nothing through ends here.
        code += " error('closed', 0)";
        std::vector<std::string> warnings;
        // Refused, stopped or reaching the closing error, the run must not print the marker and
        // must leave exactly one exception warning.
        EXPECT_NE(runOn(*carrying(code), 25, 2, nullptr, &warnings), "ran to the end") << c.route;
        EXPECT_THAT(warnings, ElementsAre(HasSubstr("script exception: "))) << c.route;
        // The next carried run must finish, so no route leaves the state hung.
        EXPECT_EQ(runOn(*carrying("return 1")), "ran to the end") << c.route;
    }
}

// The parameter names the engine; the routes test compares it with "luaJIT".
INSTANTIATE_TEST_SUITE_P(Engines, LuaRunawayTest, ::testing::Values("lua", "luaJIT"));

} // namespace
