/*
 * Tests `Plugin::PluginLibrary` against test libraries copied into a temporary install. It covers
 * loading, initialising, copying the table and unloading; failed loads; which folders libraries
 * may load from; crashes inside plug-in calls; and restoring floating-point control. Helpers load
 * with the filter kind and turn a thrown `System::Exception` into its text, so the tests compare
 * message prefixes and sections such as [Note], [Place] and [Plugin]. The test libraries report
 * their entry points through environment variables. Each test clears these before a load and reads
 * them afterwards to see whether initialise or uninitialise ran.
 */
#include "plugin/PluginLibrary.h"

#include "plugin/PluginTestFiles.h"
#include "support/LogCapture.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Shape of the table the test libraries hand back, filled in place by `copyTable`.
struct TestTable {
    int flag;
    const wchar_t* name;
};

// The first string names the exported table getter. The third string appears as the place in the
// load log and in load errors, as seen in the expectations below.
const Plugin::PluginLibrary::Kind filterKind{"GetFilterPluginTable", "(FILTER_PLUGIN_TABLE* (*)())proc",
                                             "Plugin::FilterPlugin::FilterPlugin",
                                             "Plugin::FilterPlugin::~FilterPlugin"};

// Reads an export straight from the module handle without going through `PluginLibrary`, so the
// tests wrap each call in `plugin.call` to get its crash handling.
template <typename Proc> Proc getProc(const Plugin::PluginLibrary& library, const char* name)
{
    return reinterpret_cast<Proc>(::GetProcAddress(library.getModule(), name));
}

// Builds a library and destroys it at once, returning the exception text, or "loaded" when
// construction succeeded.
std::string loadError(const std::wstring& path)
{
    try {
        Plugin::PluginLibrary library(path, filterKind);
    } catch (const System::Exception& error) {
        return error.what();
    }
    return "loaded";
}

std::string narrow(const std::wstring& text)
{
    // Converts by casting each wide character to char, so paths are compared as plain ASCII text.
    return std::string(text.begin(), text.end());
}

// Host callbacks given to the plug-in so that an exception is thrown through plug-in code.
int throwRuntimeError(int)
{
    throw std::runtime_error("host callback failed");
}

int throwSystemException(int)
{
    throw System::Exception::fromMessage("Host::callback", "host error.");
}

} // namespace

TEST(PluginLibrary, LoadsInitialisesCopiesItsTableAndUnloads)
{
    TempInstall install;
    Support::LogCapture log;
    // The same checks run on a library with initialise and uninitialise entry points and on one
    // without them. Both are installed under the same name.
    for (const wchar_t* library : {L"test_plugin.dll", L"test_plugin_no_entry_points.dll"}) {
        const std::wstring path = PluginTest::installPlugin(install, library, L"good.svf2");
        ::SetEnvironmentVariableW(L"TEST_PLUGIN_VERSION", nullptr);
        ::SetEnvironmentVariableW(L"TEST_PLUGIN_UNINITIALIZED", nullptr);
        const bool hasEntryPoints = std::wstring(library) == L"test_plugin.dll";
        {
            Plugin::PluginLibrary plugin(path, filterKind);
            // Only the initialise entry point sets this variable, so it is empty for the library
            // without entry points.
            EXPECT_EQ(PluginTest::getEnvironment(L"TEST_PLUGIN_VERSION"), hasEntryPoints ? L"2001600" : L"");
            TestTable table{};
            plugin.copyTable(table, "Plugin::FilterPlugin::initializeFilterPlugin", L"test plugin");
            EXPECT_EQ(table.flag, 1);
            EXPECT_STREQ(table.name, L"test plugin");
            const auto add = getProc<int (*)(int, int)>(plugin, "Add");
            // `call` returns the lambda's result, here `Add(2, 3)`.
            EXPECT_EQ(plugin.call([&] { return add(2, 3); }, "Add", "Test::call", L"test plugin"), 5);
        }
        // After the library leaves scope, uninitialise has run where it is exported, and the
        // module is no longer loaded in the process.
        EXPECT_EQ(PluginTest::getEnvironment(L"TEST_PLUGIN_UNINITIALIZED"), hasEntryPoints ? L"1" : L"");
        EXPECT_EQ(::GetModuleHandleW(path.c_str()), nullptr);
    }
    const std::string expected = "Plugin::FilterPlugin::FilterPlugin|LoadLibrary: " +
                                 narrow((install.data() / L"Plugin" / L"good.svf2").wstring());
    // Both rounds load the same path, so the first INFO line is the place string from
    // `filterKind`, then `LoadLibrary:` and that path.
    EXPECT_EQ(log.of("INFO").front(), expected);
}

TEST(PluginLibrary, FailedLoadsNameTheirCauseAndFreeTheLibrary)
{
    TempInstall install;
    struct Case {
        const wchar_t* library;
        std::string begins;
        bool staysLoaded;
    };
    const Case cases[] = {
        {L"test_plugin_init_false.dll", "initialize plugin failed\n\n[Note]\nPlugin: ", false},
        {L"test_plugin_no_getter.dll", "GetProcAddress() failed.", false},
        {L"test_plugin_null_table.dll", "plugin table not found\n\n[Note]\nPlugin: ", false},
        // A crashed plug-in is not asked to detach.
        {L"test_plugin_init_crash.dll", "(bool (*)(DWORD))initializeProc() structured exception", true},
    };
    // A distinct file name per case keeps a module that stays loaded from answering
    // `GetModuleHandleW` for a later case.
    int serial = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"failing" + std::to_wstring(++serial) + L".svf2";
        const std::wstring path = PluginTest::installPlugin(install, c.library, name.c_str());
        const std::string text = loadError(path);
        // `rfind(prefix, 0) == 0` tests whether the text starts with the expected cause.
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
        EXPECT_NE(text.find("[Place]\nPlugin::FilterPlugin::FilterPlugin()"), std::string::npos) << text;
        // Only the crashed initialisation leaves its module in memory, because the library is not
        // freed after that crash.
        EXPECT_EQ(::GetModuleHandleW(path.c_str()) != nullptr, c.staysLoaded) << text;
    }
}

TEST(PluginLibrary, LibrariesLoadOnlyFromTheApplicationAndPluginFolders)
{
    TempInstall install;
    const std::wstring plugin = (install.data() / L"Plugin").wstring();
    const std::wstring script = (install.data() / L"Script").wstring();
    const struct {
        std::wstring path;
        bool allowed;
    } cases[] = {
        {plugin + L"\\a.svf2", true},
        {script + L"\\sub\\m.mod2", true},
        {install.install().wstring() + L"\\lua.dll", true},
        {install.install().wstring() + L"\\data\\Default\\a.dll", false},
        {plugin + L"\\..\\..\\..\\evil.dll", false},
        {plugin + L"Evil\\a.svf2", false},
        {L"a.svf2", false},
        {L"Plugin\\a.svf2", false},
        {L"", false},
        {L"C:\\windows\\system32\\kernel32.dll", false},
    };
    // The allowed roots are the Plugin and Script folders, including subfolders, and the install
    // folder itself. A sibling folder whose name merely starts with "Plugin", a ".." escape,
    // relative and empty paths, and a system library are all refused.
    for (const auto& c : cases) {
        EXPECT_EQ(Plugin::isLibraryPathAllowed(c.path), c.allowed) << narrow(c.path);
    }

    // Refused before anything of the file runs.
    const std::filesystem::path outside = install.install().parent_path() / L"sorvel-outside.svf2";
    std::filesystem::copy_file(PluginTest::exeFolder() / L"test_plugin.dll", outside,
                               std::filesystem::copy_options::overwrite_existing);
    ::SetEnvironmentVariableW(L"TEST_PLUGIN_VERSION", nullptr);
    const std::string text = loadError(outside.wstring());
    EXPECT_EQ(text.rfind("library outside the application and plugin folders.", 0), 0u) << text;
    // The version variable stays empty, so the library's initialise never ran: the path is refused
    // before loading.
    EXPECT_EQ(PluginTest::getEnvironment(L"TEST_PLUGIN_VERSION"), L"");
    std::filesystem::remove(outside);
}

TEST(PluginLibrary, ACrashInsideIsReportedAndThePluginIsNotCalledAgain)
{
    TempInstall install;
    // Another compiler's C++ throw is raised by the system on the plug-in's behalf.
    const struct {
        const char* function;
        const char* code;
        // Whether the message has a Module line naming the plug-in file; it does not for the throw
        // that the system raises.
        bool raisedInPlugin;
    } cases[] = {
        {"WriteNull", "0xC0000005", true},
        {"DivideByZero", "0xC0000094", true},
        {"ThrowForeignCppException", "0xE06D7363", false},
        {"OverflowStack", "0xC00000FD", true},
    };
    for (const auto& c : cases) {
        // Each crash gets its own copy named after the function, so the Module line can be matched
        // by file name.
        const std::wstring name = std::wstring(c.function, c.function + std::strlen(c.function)) + L".svf2";
        const std::wstring path = PluginTest::installPlugin(install, L"test_plugin.dll", name.c_str());
        ::SetEnvironmentVariableW(L"TEST_PLUGIN_UNINITIALIZED", nullptr);
        {
            Plugin::PluginLibrary plugin(path, filterKind);
            const auto crash = getProc<int (*)(int)>(plugin, c.function);
            std::string text;
            try {
                plugin.call([&] { return crash(7); }, c.function, "Plugin::FilterPluginEffect::filterVideo",
                            L"test plugin information");
            } catch (const System::Exception& error) {
                text = error.what();
            }
            // The message starts with the function name and "structured exception", then a [Note]
            // carrying the case's code.
            EXPECT_EQ(text.rfind(std::string(c.function) + "() structured exception\n\n[Note]\nCode: " + c.code, 0), 0u)
                << text;
            EXPECT_EQ(text.find("Module: " + narrow(name) + "\n") != std::string::npos, c.raisedInPlugin) << text;
            EXPECT_NE(text.find("[Place]\nPlugin::FilterPluginEffect::filterVideo()"), std::string::npos) << text;
            // [Plugin] is the last section and holds exactly the information string passed to
            // `call`.
            EXPECT_EQ(text.substr(text.rfind("\n\n[Plugin]")), "\n\n[Plugin]\ntest plugin information") << text;
            EXPECT_TRUE(plugin.isDisabled());

            const auto add = getProc<int (*)(int, int)>(plugin, "Add");
            try {
                // Once the library is disabled, `call` refuses without running the lambda and
                // throws instead.
                plugin.call([&] { return add(1, 1); }, "Add", "Test::call", L"test plugin information");
                ADD_FAILURE() << "a crashed plug-in was called again";
            } catch (const System::Exception& error) {
                EXPECT_EQ(std::string(error.what()).rfind("plugin disabled after a crash.", 0), 0u) << error.what();
            }
        }
        // Destroying a library disabled by a crash does not run its uninitialise entry point, so
        // the variable stays empty.
        EXPECT_EQ(PluginTest::getEnvironment(L"TEST_PLUGIN_UNINITIALIZED"), L"");
    }
}

TEST(PluginLibrary, AStackOverflowCanBeCaughtAgainOnTheSameThread)
{
    TempInstall install;
    const std::wstring path = PluginTest::installPlugin(install, L"test_plugin.dll", L"overflow.svf2");
    // Each round loads a fresh library, so the second round tests the thread's recovery and not
    // the library's disabled state.
    const auto overflow = [&] {
        Plugin::PluginLibrary plugin(path, filterKind);
        const auto recurse = getProc<int (*)(int)>(plugin, "OverflowStack");
        try {
            plugin.call([&] { return recurse(1); }, "OverflowStack", "Test::call", L"p");
        } catch (const System::Exception& error) {
            return std::string(error.what());
        }
        return std::string("returned");
    };
    // Without its guard page back, the second overflow of the thread would end the process.
    for (int round = 0; round < 2; ++round) {
        const std::string text = overflow();
        EXPECT_NE(text.find("Code: 0xC00000FD"), std::string::npos) << text;
    }
}

TEST(PluginLibrary, FloatingPointControlIsRestoredAfterANormalReturn)
{
    TempInstall install;
    const std::wstring path = PluginTest::installPlugin(install, L"test_plugin.dll", L"unmask.svf2");
    Plugin::PluginLibrary plugin(path, filterKind);
    const auto unmask = getProc<int (*)(int)>(plugin, "UnmaskFloatingPoint");
    // Saves the SSE control/status register and the x87 control word before a call that unmasks
    // floating-point exceptions.
    const unsigned int mxcsr = _mm_getcsr();
    unsigned short controlWord = 0;
    asm volatile("fnstcw %0" : "=m"(controlWord));

    // The export returns its argument, here 5.
    EXPECT_EQ(plugin.call([&] { return unmask(5); }, "UnmaskFloatingPoint", "Test::call", L"p"), 5);
    EXPECT_EQ(_mm_getcsr(), mxcsr);
    unsigned short after = 0;
    asm volatile("fnstcw %0" : "=m"(after));
    EXPECT_EQ(after, controlWord);
    // Masked again, the host's own division by zero gives infinity instead of a fault.
    volatile double one = 1.0;
    volatile double none = 0.0;
    EXPECT_TRUE(std::isinf(one / none));
    EXPECT_FALSE(plugin.isDisabled());
}

TEST(PluginLibrary, HostExceptionsPassThroughThePluginUnchanged)
{
    TempInstall install;
    const std::wstring path = PluginTest::installPlugin(install, L"test_plugin.dll", L"callback.svf2");
    Plugin::PluginLibrary plugin(path, filterKind);
    const auto callHost = getProc<int (*)(int (*)(int), int)>(plugin, "CallHost");

    try {
        // A `std::runtime_error` thrown by the host callback arrives with the same type and text,
        // not as a structured exception.
        plugin.call([&] { return callHost(&throwRuntimeError, 1); }, "CallHost", "Test::call", L"p");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "host callback failed");
    }
    try {
        plugin.call([&] { return callHost(&throwSystemException, 1); }, "CallHost", "Test::call", L"p");
        ADD_FAILURE() << "no exception";
    } catch (const System::Exception& error) {
        // The text is the message, then a [Place] section with "()" added to the place name.
        EXPECT_STREQ(error.what(), "host error.\n\n[Place]\nHost::callback()");
    }
    // The host's own errors are no crash of the plug-in.
    EXPECT_FALSE(plugin.isDisabled());
    // The callback gives 40 for 20 and the call returns 41, so `CallHost` adds one to the
    // callback's result.
    EXPECT_EQ(plugin.call([&] { return callHost([](int v) { return v * 2; }, 20); }, "CallHost", "Test::call", L"p"),
              41);
}
