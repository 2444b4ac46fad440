/*
 * Checks that script modules copied into the install's Script folder are trust-checked, loaded and
 * reached from effect scripts through obj.module, once for each Lua engine. The fixture installs
 * two built test modules and answers every trust question with yes. It then builds the module
 * service last, so the scan sees those files and that answer. Tests that need other files reset
 * that service and construct their own. Calls run a generated script on the LuaHostFixture and
 * return what debug_print received, while boxTexts drains the message boxes recorded during
 * loading.
 */
#include "menu/EtcMenu.h"
#include "plugin/LuaHostFixture.h"
#include "plugin/PluginTestFiles.h"
#include "plugin/filter/TrustModuleService.h"
#include "plugin/lua/ScriptModuleService.h"
#include "support/MessageBoxRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace {

// Copies a built test module into the script folder (or a sub-folder of it).
std::wstring installModule(const TempInstall& install, const wchar_t* library, const std::wstring& name)
{
    // The name may include a sub-folder such as "sub\\calc.mod2", so the parent directories are
    // created before the copy.
    const std::filesystem::path target = install.data() / L"Script" / name;
    std::filesystem::create_directories(target.parent_path());
    // overwrite_existing makes a second install under the same name replace the file instead of
    // throwing.
    std::filesystem::copy_file(PluginTest::exeFolder() / library, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target.wstring();
}

// Returns the text of each box that takeBoxes hands over, in recorded order.
std::vector<std::wstring> boxTexts()
{
    std::vector<std::wstring> texts;
    for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
        texts.push_back(box.text);
    }
    return texts;
}

// Trusted modules in the script folder, loaded as start-up loads them, called from effect scripts.
class ScriptModuleTest : public PluginTest::LuaHostFixture {
protected:
    ScriptModuleTest()
    {
        // Reset before any service is built, so boxes from an earlier test cannot appear in this
        // test's boxTexts.
        Support::MessageBoxRecorder::instance().reset();
        installModule(install_, L"test_script_module.dll", L"calc.mod2");
        installModule(install_, L"test_script_module_empty.dll", L"empty.mod2");
        // With yes for every key, both fixture modules pass the trust check when the service below
        // scans the folder.
        System::Singleton<Plugin::TrustModuleService>::get().setQuestion([](const std::wstring&) { return true; });
        // Emplaced last because the service scans the Script folder when it is constructed, so the
        // files and the answer must already be in place.
        modules_.emplace();
    }

    // What the script returned through debug_print; `all` joins its arguments as texts.
    std::string call(const std::string& expression, std::vector<std::string>* warnings = nullptr)
    {
        // `m` is bound to the calc module before the expression runs, and tostring lets nil and
        // booleans print; for example "all(m.sum(1, 2.5, '3'))" yields "3,6.5,0,0", and a run that
        // ends before printing yields "(nothing)".
        return runOn(*filter("local function all(...) local t = {} for i = 1, select('#', ...) do "
                             "t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end\n"
                             "local m = obj.module('calc')\n"
                             "debug_print(tostring(" +
                             expression + "))"),
                     25, 2, nullptr, warnings);
    }

    // Declared before modules_, so the module service is destroyed before the trust service it was
    // built against.
    System::SingletonHolder<Plugin::TrustModuleService> trust_;
    // Optional so that a test can destroy the fixture's service and build its own over a changed
    // set of files.
    std::optional<System::SingletonHolder<Plugin::ScriptModuleService>> modules_;
};

TEST_P(ScriptModuleTest, ModuleFunctionsReadArgumentsAndPushResults)
{
    struct Case {
        const char* expression;
        const char* value;
    };
    // `all` joins the results with commas, so a multi-result call is compared as text, e.g.
    // m.sum(1, 2, 3, 4, 5, 7) gives "6,22,7,0", and m.many(-5) gives no results and so an empty
    // string.
    const Case cases[] = {
        {"all(m.sum())", "0,0,0,0"},
        {"all(m.sum(1, 2.5, '3'))", "3,6.5,0,0"},
        {"all(m.sum(1, 2, 3, 4, 5, 7))", "6,22,7,0"},
        {"all(m.sum({}, 'x', nil))", "3,0,0,0"},
        {"(function() local a, b, c, d = m.echo(12, newproxy()) return a .. b .. type(c) .. d end)()", "122userdata1"},
        {"all(m.fields({a = 7, b = 2.5, c = 't'}, {4, 5.5, 'u'}))", "7,2.5,t,4,5.5,u,0,0"},
        {"all(m.fields(setmetatable({}, {__index = error}), 3))", "0,0,nil,0,0,nil,0,0"},
        {"all(m.fields())", "0,0,nil,0,0,nil,0,0"},
        {"(function() local a, b, c, d, e, f = m.tables() return all(a.x, a.y, a.z, b.x, b.y, c.x, c.y, #d, "
         "e[1], e[2], f[1], f[2], #f) end)()",
         "1,2,nil,0.5,1.5,p,q,0,0.5,1.5,p,q,2"},
        {"select('#', m.tables())", "6"},
        {"select(2, pcall(m.fail))", "100% broken"},
        {"select('#', m.many(10))", "10"},
        {"all(pcall(m.many, 1000000)):match('too many results') ~= nil", "true"},
        {"all(m.many(-5))", ""},
        {"select(2, pcall(obj.module, 'nothing')):match('module not found') ~= nil", "true"},
        {"next(obj.module('empty'))", "nil"},
        {"type(obj.module('calc').sum)", "function"},
    };
    for (const Case& c : cases) {
        // The expression is streamed with the failure so a mismatch names its case; the loop keeps
        // going past it.
        EXPECT_EQ(call(c.expression), c.value) << c.expression;
    }
}

TEST_P(ScriptModuleTest, AModuleThatCrashesEndsOnlyThatRun)
{
    std::vector<std::string> warnings;
    // The crash ends only this run: nothing is printed, one warning naming lua.pcall is raised,
    // and the next call on the same engine still returns a sum.
    EXPECT_EQ(call("m.crash()", &warnings), "(nothing)");
    EXPECT_THAT(warnings, ElementsAre(HasSubstr("lua.pcall")));
    EXPECT_EQ(call("all(m.sum(1))"), "1,1,0,0");
}

TEST_P(ScriptModuleTest, StartUpAsksAboutEveryModuleAndTheFirstOfANameWins)
{
    // Drops the fixture's service so the one built below rescans the folder with the extra files.
    modules_.reset();
    installModule(install_, L"test_script_module.dll", L"refused.mod2");
    // Shares the name calc with the top-level file; it is asked about, and the clash produces the
    // single duplicate-key box checked at the end.
    installModule(install_, L"test_script_module.dll", L"sub\\calc.mod2");
    // Two folders deep, and a file without the .mod2 extension: neither is asked about.
    installModule(install_, L"test_script_module.dll", L"sub\\deep\\lost.mod2");
    installModule(install_, L"test_script_module.dll", L"plain.dll");
    std::vector<std::wstring> asked;
    // Replaces the fixture's yes-to-all; it records each key and refuses only refused.mod2.
    System::Singleton<Plugin::TrustModuleService>::get().setQuestion([&](const std::wstring& key) {
        asked.push_back(key);
        return key != L"refused.mod2";
    });
    // Construction performs the scan, so `asked` is complete on the next line.
    Plugin::ScriptModuleService service;
    // The fixture's modules were accepted once already; one folder deep only, "*.mod2" only.
    EXPECT_THAT(asked, UnorderedElementsAre(L"refused.mod2", L"sub\\calc.mod2"));
    std::vector<std::wstring> names;
    for (const auto& module : service.getModuleList()) {
        names.push_back(module->name);
    }
    // refused.mod2 is left out after its no, and the two modules named calc yield one entry.
    EXPECT_THAT(names, UnorderedElementsAre(L"calc", L"empty"));
    const Plugin::ScriptModule* calc = service.findModule(L"calc");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->information, L"test script module");
    // Seven entries, one for each function the cases call: sum, echo, fields, tables, fail, many
    // and crash.
    EXPECT_EQ(calc->entries.size(), 7u);
    // Lookup is case sensitive.
    EXPECT_EQ(service.findModule(L"Calc"), nullptr);
    EXPECT_THAT(boxTexts(),
                ElementsAre(L"Failed to register script module. [calc]\n\nDuplicate effects with the same key exist."));
}

TEST_P(ScriptModuleTest, ThePluginListShowsTheModulesThatHaveAnInformationText)
{
    EXPECT_THAT(Menu::EtcMenu::getPluginRows(),
                ::testing::Contains(std::vector<std::wstring>{L"test script module", L"スクリプトモジュール"}));
}

TEST_P(ScriptModuleTest, AFileThatIsNoModuleIsReportedAndSkipped)
{
    modules_.reset();
    // A plugin DLL given the .mod2 extension; its box names GetProcAddress.
    installModule(install_, L"test_plugin.dll", L"notamodule.mod2");
    Plugin::ScriptModuleService service;
    EXPECT_EQ(service.findModule(L"notamodule"), nullptr);
    // The bad file is skipped and loading carries on: calc is still found.
    EXPECT_NE(service.findModule(L"calc"), nullptr);
    const auto boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr(L"Failed to register script module.\n\n"));
    EXPECT_THAT(boxes[0], HasSubstr(L"GetProcAddress"));
}

// Every test runs once with each engine name.
INSTANTIATE_TEST_SUITE_P(Engines, ScriptModuleTest, ::testing::Values("lua", "luaJIT"));

} // namespace
