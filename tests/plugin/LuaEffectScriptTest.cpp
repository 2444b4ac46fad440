/*
 * Runs effect scripts through the service's script runner on both Lua engines and checks what a
 * script sees and can do. It covers the obj fields read from the render context and written back
 * to it, the prelude that turns setting items into Lua values, error reporting, and recovery after
 * a broken, runaway or memory-hungry script. It also covers the absence of file loading and system
 * libraries, and the built-in helper functions. Each test builds a fresh ScriptFilter with
 * filter(), runs filterVideo on a context from contextAt, and reads what debug_print wrote through
 * a LogCapture. The constructor installs the runner and popup seams before any script runs, and
 * the destructor removes them.
 */
#include "component/setting/SettingPanelPopups.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/SettingPanel.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/CarriedCode.h"
#include "effect/script/ScriptEdit.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/context/RenderContext.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/ObjectContext.h"
#include "support/TempInstall.h"
#include "system/Seam.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/ToolTips.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

using namespace Plugin;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Effect scripts on the real Lua libraries, as start-up installs them, over a 30 fps scene with
// one object from frame 10 to 69 on layer 3.
class LuaEffectScriptTest : public ::testing::TestWithParam<const char*> {
protected:
    LuaEffectScriptTest()
    {
        Support::copyLuaLibraries(install_.install());
        // The seam installs are held in optionals so the destructor can remove them explicitly, in
        // an order it chooses.
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        popups_.emplace(Effect::SettingPanel::popupSeam(), &Component::settingPanelPopups());
        // The span from frame 10 to 69 is sixty frames at 30 fps, which is where obj.totalframe 60
        // and obj.totaltime 2 in the field test come from.
        object_->start = 10;
        object_->end = 69;
        scene_.videoRate = 30;
        scene_.videoScale = 1;
        scene_.videoWidth = 640;
        scene_.videoHeight = 480;
    }
    // Removes the two seam installs in reverse of the order they were made, popups first. Without
    // these resets the members would go in reverse declaration order, which removes the runner
    // first.
    ~LuaEffectScriptTest() override
    {
        popups_.reset();
        runnerInstalled_.reset();
    }

    // Frame 25 becomes obj.frame 15 because the object starts at 10. Layer 2 set here is what a
    // script reads as obj.layer 3.
    Render::RenderContext contextAt(int frame)
    {
        Render::RenderContext context = Support::objectContextAt(scene_, object_, frame);
        context.layer = 2;
        return context;
    }

    // An animation script registered from a file in the folder, on the fixture's engine.
    std::shared_ptr<Effect::ScriptFilter> filter(const std::string& text, const std::wstring& directory = {})
    {
        auto prototype = std::make_shared<Effect::ScriptFilter>(L"test");
        prototype->createCommonResource();
        // The first source line names the engine under test from the suite parameter, as
        // --script:lua or --script:luaJIT, and the script text follows on the next line.
        prototype->setScriptSource({L"test filter", "--script:" + std::string(GetParam()) + "\n" + text}, directory,
                                   nullptr, nullptr);
        // The test runs the instance, which shares the prototype's common resource. prototypes_
        // holds every prototype until the fixture is destroyed.
        auto instance = std::static_pointer_cast<Effect::ScriptFilter>(prototype->createInstance());
        instance->shareResource(*prototype);
        prototypes_.push_back(prototype);
        return instance;
    }

    // The lines the script printed with debug_print.
    std::vector<std::string> printed(const Support::LogCapture& log) const
    {
        std::vector<std::string> result;
        for (const std::string& line : log.of("SCRIPT")) {
            // Keeps what follows the first '|'. A line without one comes through whole, because
            // npos + 1 wraps to 0.
            result.push_back(line.substr(line.find('|') + 1));
        }
        return result;
    }

    // Runs text once at frame, by default 25 (obj.frame 15), and returns the last line printed. A
    // run that printed nothing returns "(nothing)", so a silent run shows as a clear mismatch
    // rather than an empty string.
    std::string printOne(const std::string& text, int frame = 25)
    {
        Support::LogCapture log;
        auto context = contextAt(frame);
        filter(text)->filterVideo(context, nullptr);
        const auto lines = printed(log);
        return lines.empty() ? "(nothing)" : lines.back();
    }

    TempInstall install_;
    // Keeps a ScriptService singleton alive for the whole test.
    System::SingletonHolder<ScriptService> service_;
    std::shared_ptr<Edit::Object> object_ = std::make_shared<Edit::Object>();
    Edit::Scene scene_{1, 0};
    std::vector<std::shared_ptr<Effect::ScriptFilter>> prototypes_;
    std::optional<System::SeamInstall<const Effect::SettingPanel::Popups*>> popups_;
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

TEST_P(LuaEffectScriptTest, TheObjectFieldsDescribeTheRun)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    // At context frame 25 the object has run 15 of its 60 frames, so time is 15 / 30 = 0.5 and
    // totaltime is 60 / 30 = 2. zoomX 1 and zoomY 2 read as zoom 2 and aspect 0.5, and with no
    // image passed w and h read 0.
    const Case cases[] = {
        {"obj.frame", "15"},
        {"obj.time", "0.5"},
        {"obj.totalframe", "60"},
        {"obj.totaltime", "2"},
        {"obj.framerate", "30"},
        {"obj.screen_w .. 'x' .. obj.screen_h", "640x480"},
        {"obj.layer", "3"},
        {"obj.index .. '/' .. obj.num", "0/1"},
        {"obj.w .. 'x' .. obj.h", "0x0"},
        {"obj.ox .. ',' .. obj.oy .. ',' .. obj.alpha", "4,-2,0.5"},
        {"obj.zoom .. ',' .. obj.aspect", "2,0.5"},
        {"type(obj.id)", "number"},
    };
    for (const Case& c : cases) {
        Support::LogCapture log;
        auto context = contextAt(25);
        context.view.x = 4;
        context.view.y = -2;
        context.view.alpha = 0.5f;
        context.view.zoomX = 1;
        context.view.zoomY = 2;
        context.view.zoomZ = 1;
        // A fresh filter per case keeps one expression's run from affecting the next.
        filter(std::string("debug_print(tostring(") + c.expression + "))")->filterVideo(context, nullptr);
        EXPECT_THAT(printed(log), ElementsAre(c.value)) << c.expression;
    }
}

TEST_P(LuaEffectScriptTest, TheObjectFieldsWrittenByTheScriptPlaceTheObject)
{
    auto context = contextAt(25);
    // One obj.zoom write sets all three axis zooms, as the checks below show.
    filter("obj.ox = 12 obj.oy = -3.5 obj.rz = 90 obj.cx = 1 obj.alpha = 0.25 obj.zoom = 2")
        ->filterVideo(context, nullptr);
    EXPECT_EQ(context.view.x, 12.0f);
    EXPECT_EQ(context.view.y, -3.5f);
    EXPECT_EQ(context.view.rz, 90.0f);
    EXPECT_EQ(context.view.cx, 1.0f);
    EXPECT_EQ(context.view.alpha, 0.25f);
    EXPECT_EQ(context.view.zoomX, 2.0f);
    EXPECT_EQ(context.view.zoomY, 2.0f);
    EXPECT_EQ(context.view.zoomZ, 2.0f);

    // Zoom first, then the aspect against the larger of the two.
    auto aspect = contextAt(25);
    filter("obj.aspect = 0.5")->filterVideo(aspect, nullptr);
    EXPECT_EQ(aspect.view.zoomX, 0.5f);
    EXPECT_EQ(aspect.view.zoomY, 1.0f);

    // Values that are no number keep the placement as it was; x, y and z are not read back.
    auto hostile = contextAt(25);
    hostile.view.x = 7;
    // In Lua 0/0 is NaN, 1/0 is infinity, and -(0/0) is NaN with its sign flipped. None of them
    // reaches the view.
    filter("obj.ox = 0/0 obj.zoom = 1/0 obj.alpha = -(0/0) obj.x = 99")->filterVideo(hostile, nullptr);
    EXPECT_EQ(hostile.view.x, 7.0f);
    EXPECT_EQ(hostile.view.zoomX, 1.0f);
    // Alpha stays at the context's 1.0 rather than taking the NaN written to it.
    EXPECT_EQ(hostile.view.alpha, 1.0f);
}

TEST_P(LuaEffectScriptTest, ThePreludeCarriesEveryItemAsData)
{
    // The header declares one item of each kind the prelude handles. Names after @ become globals,
    // while track0 and check0 appear as obj.track0 and obj.check0; the flag prints 1 and check0
    // prints false.
    const std::string header = "--track@size:Size,0,500,100,1\n"
                               "--track0:Speed,0,10,2.5\n"
                               "--check@flag:Flag,1\n"
                               "--check0:On,0\n"
                               "--color@c:Colour,0x102030\n"
                               "--color@none:Nothing,nil\n"
                               "--file@path:Path\n"
                               "--text@words:Words,plain\n"
                               "--select@mode:Mode=2,A=1,B=2\n"
                               "--value@quoted:Quoted,\"q\"\n"
                               "--value@sum:Sum,1+2\n"
                               "--value@list:List,{4,5,6}\n"
                               "--dialog:Empty,blank=;\n";
    const std::string body = "debug_print(size .. '|' .. obj.track0 .. '|' .. flag .. '|' .. tostring(obj.check0))\n"
                             "debug_print(c .. '|' .. tostring(none) .. '|' .. path .. '|' .. words)\n"
                             "debug_print(mode .. '|' .. quoted .. '|' .. sum .. '|' .. #list .. '|' .. "
                             "tostring(blank))\n";
    auto effect = filter(header + body);
    const auto& items = effect->getItemMap();
    // Values a project from elsewhere could carry: quotes, backslashes and line breaks stay text.
    items.at("@local path")->to<Effect::EffectItemFile>().path = L"C:\\a \"b\"\\";
    // The carriage return in the text item is dropped, since the expected output has only \n
    // before line2.
    items.at("@local words")->to<Effect::EffectItemText>().text = L"x\" os.exit() \"\r\nline2\\\" --";
    // \x01 and 9 are split into two literals because a hex escape would otherwise take the
    // following 9 as another digit.
    items.at("@local quoted")->to<Effect::EffectItemString>().text = L"\" .. os.getenv('PATH') .. \"\x01"
                                                                     L"9";
    Support::LogCapture log;
    auto context = contextAt(25);
    effect->filterVideo(context, nullptr);
    // No warning means none of the crafted values broke the generated prelude.
    EXPECT_THAT(log.of("WARN"), ElementsAre());
    // The colour 0x102030 is 1056816 and the unset colour is nil. The select's default is 2, sum's
    // 1+2 is evaluated to 3, the list has three entries, and the dialog's empty blank= reads nil.
    EXPECT_THAT(printed(log), ElementsAre("100|2.5|1|false", "1056816|nil|C:\\a \"b\"\\|x\" os.exit() \"\nline2\\\" --",
                                          "2|\" .. os.getenv('PATH') .. \"\x01"
                                          "9|3|3|nil"));
}

TEST_P(LuaEffectScriptTest, AnErrorEndsOnlyItsFrameAndNamesItsLines)
{
    Support::LogCapture log;
    // Context frame 10 is obj.frame 0, so only the first of the three runs raises.
    auto effect = filter("if obj.frame == 0 then\nerror('first frame only')\nend\ndebug_print('ran ' .. obj.frame)");
    for (int frame = 10; frame < 13; ++frame) {
        auto context = contextAt(frame);
        effect->filterVideo(context, nullptr);
    }
    // The printed error is the message followed by the script lines down to the one that raised,
    // each prefixed with '> ' and joined by CRLF. The failing frame prints nothing else, and the
    // next two frames run normally.
    EXPECT_THAT(printed(log),
                ElementsAre("first frame only\r\n> if obj.frame == 0 then\r\n> error('first frame only')\r\n> end",
                            "ran 1", "ran 2"));
    // Exactly one warning, for the one frame that raised.
    EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("script exception: ")));
}

TEST_P(LuaEffectScriptTest, AScriptThatSpoilsObjSparesTheNextRuns)
{
    Support::LogCapture log;
    // Each spoiler breaks obj or the globals in a different way: it removes obj, replaces it with
    // a number, makes every missing global raise, or leaves a metatable whose write loops forever
    // or whose read raises.
    const char* spoilers[] = {
        "obj = nil",
        "obj = 5",
        "setmetatable(_G, {__index = function() error('no') end}) obj = nil",
        "obj.w = nil setmetatable(obj, {__newindex = function() while true do end end})",
        "obj.ox = nil setmetatable(obj, {__index = function() error('read') end})",
    };
    for (const char* spoiler : spoilers) {
        auto context = contextAt(25);
        filter(spoiler)->filterVideo(context, nullptr);
        // A separate filter then runs at the same frame and must still read obj.frame 15.
        EXPECT_EQ(printOne("debug_print('fine ' .. obj.frame)"), "fine 15") << spoiler;
    }
}

TEST_P(LuaEffectScriptTest, RunawayScriptsAndMemoryHogsAreStopped)
{
    // The limit is process-wide. It is lowered to 64 MiB for the hogs and put back at the end, and
    // only EXPECT checks run in between, so the restore is always reached.
    const long long saved = LuaBase::memoryLimit;
    LuaBase::memoryLimit = 64ll << 20;
    // The last hog catches its own memory error with pcall and then loops, so the memory limit
    // alone cannot stop it.
    const char* hogs[] = {
        "local t = {} while true do t[#t + 1] = string.rep('x', 1000000) .. #t end",
        "local s = string.rep('x', 2^30)",
        "big = {} for i = 1, 1e9 do big[i] = i end",
        "local ok = pcall(function() local t = {} while true do t[#t + 1] = {} end end) while true do end",
    };
    for (const char* hog : hogs) {
        {
            Support::LogCapture log;
            auto context = contextAt(25);
            filter(hog)->filterVideo(context, nullptr);
            EXPECT_THAT(log.of("WARN"), ElementsAre(HasSubstr("script exception: "))) << hog;
        }
        // big is the global the third hog fills. It reads nil on the next run, so nothing the
        // stopped script set carries over.
        EXPECT_EQ(printOne("debug_print('fine ' .. tostring(big))"), "fine nil") << hog;
    }
    LuaBase::memoryLimit = saved;
}

TEST_P(LuaEffectScriptTest, NoStateLoadsFilesOrPrecompiledChunks)
{
    // A real file sits in the install folder, so a nil dofile means the function is absent, not
    // that there was nothing to load.
    TempInstall::write(install_.install() / L"evil.lua", "evil = 1");
    struct Case {
        const char* source;
        const char* printed;
    };
    // string.dump yields a precompiled chunk. load refuses it both as a string and from a reader
    // function whose first piece starts with the escape byte and L, while plain source text still
    // loads and runs.
    const Case cases[] = {
        {"debug_print(tostring(dofile) .. tostring(loadfile))", "nilnil"},
        {"debug_print(tostring(loadstring(string.dump(function() end))))", "nil"},
        {"debug_print(tostring(load(string.dump(function() end))))", "nil"},
        {"local n = 0 debug_print(tostring(load(function() n = n + 1 return n == 1 and '\\27L' or nil end)))", "nil"},
        {"debug_print(loadstring('return 6 * 7')())", "42"},
        {"debug_print(load('return 5')())", "5"},
        {"debug_print(tostring(pcall(debug.sethook)))", "false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printOne(c.source), c.printed) << c.source;
    }
}

TEST_P(LuaEffectScriptTest, TheScriptFunctionsAnswerAsDocumented)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    // Expected values worked out: OR(-1, 0) is -1's 32 bits read unsigned, 4294967295, while
    // SHIFT(1, 31) comes back signed, and a shift count of 33 acts as 1, so SHIFT(5, 33) is 10.
    // RGB limits each channel, so (300, -5, 10) is 0xff000a = 16711690, and NaN, +inf and -inf
    // give 0, 255 and 0, which is 0x00ff00 = 65280. rotation's first result is a tiny float rather
    // than 0, so only its first six characters are compared.
    const Case cases[] = {
        {"OR(-1, 0)", "4294967295"},
        {"AND(0xff0f, 0x0ff0)", "3840"},
        {"XOR(5, 3)", "6"},
        {"SHIFT(1, 31)", "-2147483648"},
        {"SHIFT(-8, -1)", "-4"},
        {"SHIFT(-8, -40)", "-1"},
        {"SHIFT(5, 33)", "10"},
        {"table.concat({RGB(0x123456)}, ',')", "18,52,86"},
        {"RGB(300, -5, 10)", "16711690"},
        {"RGB(0/0, 1/0, -1/0)", "65280"},
        {"table.concat({HSV(0xff0000)}, ',')", "0,100,100"},
        {"HSV(120, 100, 100)", "65280"},
        // Not a number: no hue; no saturation past 100.
        {"HSV(0/0, 1/0, 50)", "8421504"},
        {"table.concat({rotation(1, 0, 0, 0, 0, 0, 0, 0, 1, 90)}, ','):sub(1, 6)", "-4.371"},
        {"select('#', rotation(1, 2, 3))", "0"},
        {"obj.interpolation(0, 0, 10, 20, 30)", "10"},
        {"obj.interpolation(1, 0, 10, 20, 30)", "20"},
        {"table.concat({obj.interpolation(0.5, 0,0, 1,1, 2,2, 3,3)}, ',')", "1.5,1.5"},
        {"table.concat({obj.getinfo('image_max')}, ',')", "16384,16384"},
        {"obj.getinfo('version')", "2001600"},
        {"obj.getinfo('saving')", "false"},
        {"obj.getinfo('script_time') >= 0", "true"},
        {"obj.getinfo('clock') > 0", "true"},
        {"select(2, pcall(obj.getinfo, 'x')):match('invalid get info name') ~= nil", "true"},
        {"select(2, pcall(obj.filter)):match('unsupported') ~= nil", "true"},
        {"select(2, pcall(OR, {}, 1)):match('number expected') ~= nil", "true"},
        {"select(2, pcall(obj.getpoint, 0)):match('not movement script') ~= nil", "true"},
    };
    for (const Case& c : cases) {
        // Each expression is wrapped in tostring so booleans and nil print too.
        EXPECT_EQ(printOne(std::string("debug_print(tostring(") + c.expression + "))"), c.value) << c.expression;
    }
}

TEST_P(LuaEffectScriptTest, CodeAProjectCarriesReachesNoSystemLibraryUntilAccepted)
{
    const std::string text = "--value@probe:Probe,'script default'\n"
                             "debug_print(tostring(probe) .. ' ' .. type(os) .. ' ' .. type(io))";
    // carried differs from plain only in its probe item, which is set to Lua code text instead of
    // the script's default. That alone makes carriesCode true.
    auto carried = filter(text);
    carried->getItemMap().at("@local probe")->to<Effect::EffectItemString>().text = L"os and os.getenv('PATH')";
    auto plain = filter(text);
    EXPECT_FALSE(plain->carriesCode());
    EXPECT_TRUE(carried->carriesCode());
    const auto run = [this](Effect::ScriptFilter& effect) {
        Support::LogCapture log;
        auto context = contextAt(25);
        effect.filterVideo(context, nullptr);
        const auto lines = printed(log);
        return lines.empty() ? std::string("(nothing)") : lines.back();
    };
    // While carried code is not accepted, the carried filter sees no probe value and no os or io.
    // The plain filter, with the same script, still gets both libraries.
    Effect::CarriedCode::setAccepted(false);
    EXPECT_EQ(run(*carried), "nil nil nil");
    EXPECT_EQ(run(*plain), "script default table table");
    Effect::CarriedCode::setAccepted(true);
    // Once accepted, os and io are tables for the carried filter too. The probe's own output
    // depends on the environment, so only the ending is checked.
    EXPECT_NE(run(*carried).find(" table table"), std::string::npos);
}

// The setting window's side as the script sees it: one control per item, taking hooks.
struct HookCountingControl : Effect::ItemControl {
    bool setItemEventHook() override
    {
        // Counts each hook request and accepts it, while the two other features below are refused.
        ++hooks;
        return true;
    }
    bool setValueConversion(Conversion, Conversion, double) override { return false; }
    bool addExtraButton(const std::wstring&, std::function<void()>) override { return false; }
    int hooks = 0;
};

struct ItemPanel : Effect::SettingPanel {
    // operator[] creates a control the first time an item is looked up, so controls ends up with
    // one entry per item the effect asked for.
    Effect::ItemControl* findItemControl(const Effect::EffectItem& item) override { return &controls[&item]; }
    bool showsPlayPositionAsFrame() const override { return false; }
    std::shared_ptr<Edit::Object> getObject() const override { return nullptr; }
    std::map<const Effect::EffectItem*, HookCountingControl> controls;
};

TEST_P(LuaEffectScriptTest, TheFirstFileRowOfAScriptShowsItsPathWhenTheMouseRests)
{
    auto effect = filter("--check0:On,0\n--file@first:First\n--file@second:Second\nreturn");
    const auto& items = effect->getItemMap();
    auto& first = items.at("@local first")->to<Effect::EffectItemFile>();
    first.path = L"C:\\media\\voice.wav";
    ItemPanel panel;
    // Only the first file row gets a control, and that control receives exactly one hook; the
    // second file row and the check row get none.
    EXPECT_TRUE(effect->openFileItemControl(panel));
    ASSERT_EQ(panel.controls.size(), 1u);
    EXPECT_EQ(panel.controls.begin()->first, &first);
    EXPECT_EQ(panel.controls.begin()->second.hooks, 1);
    const Effect::ItemEvent request{Effect::ItemEvent::ShowFileInformation, nullptr, nullptr, nullptr, {}};
    EXPECT_TRUE(effect->procItemEvent(request));
    EXPECT_TRUE(Window::ToolTips::isShown());
    // Hides the tooltip so it does not stay shown for later tests.
    Window::ToolTips::hide();
    // Without a file row there is nothing to hook or show.
    auto plain = filter("--check0:On,0\nreturn");
    ItemPanel empty;
    EXPECT_FALSE(plain->openFileItemControl(empty));
    EXPECT_FALSE(plain->procItemEvent(request));
}

// Every TEST_P runs once per engine name, which reaches the script through the --script: header
// that filter() writes.
INSTANTIATE_TEST_SUITE_P(Engines, LuaEffectScriptTest, ::testing::Values("lua", "luaJIT"));

class ScriptEditTest : public LuaEffectScriptTest {
protected:
    // Builds a ScriptEdit directly instead of going through filter(), so it never reads the engine
    // parameter, which TEST_F tests do not have.
    std::string runEdit(const std::wstring& text)
    {
        Support::LogCapture log;
        Effect::ScriptEdit edit;
        edit.script.text = text;
        auto context = contextAt(25);
        edit.filterVideo(context, nullptr);
        const auto lines = printed(log);
        return lines.empty() ? "(nothing)" : lines.back();
    }
};

TEST_F(ScriptEditTest, ScriptControlReachesNoSystemLibrary)
{
    EXPECT_EQ(runEdit(L"debug_print(tostring(io) .. tostring(os) .. tostring(require) .. tostring(package) .. "
                      L"tostring(debug) .. tostring(jit) .. tostring(ffi))"),
              "nilnilnilnilnilnilnil");
    // 2A1215 is floor(2.5) = 2, 'A', "12" and obj.frame 15 joined together.
    EXPECT_EQ(runEdit(L"debug_print(math.floor(2.5) .. string.upper('a') .. table.concat({1, 2}) .. obj.frame)"),
              "2A1215");
    // The endless loop is stopped, and its message is the last line printed.
    EXPECT_EQ(runEdit(L"while true do end"), "script stopped: it ran too long");
    EXPECT_EQ(runEdit(L"debug_print(tostring(leftover))"), "nil");
}

} // namespace
