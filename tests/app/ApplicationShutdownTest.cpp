/*
 * Runs the whole program through App::runApplication, with its real start-up inside a temporary
 * install, and checks how it ends. The cases cover Lua and LuaJIT movement scripts evaluated while
 * running, exiting listeners running before any service is destroyed, a throwing worker task
 * routed to the exception handler, and a failed start step releasing only what was built. The
 * fixture's lifecycle wraps the program's start so that a recorder service sits before and after
 * all real services and writes to the shared events list. The wrapped start then runs the test's
 * own body before the message loop.
 */
#include "app/Application.h"

#include "../support/TempInstall.h"
#include "ProgramTestSupport.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/script/ScriptMovement.h"
#include "event/EventCommand.h"
#include "event/EventService.h"
#include "plugin/lua/ScriptService.h"
#include "render/context/RenderContext.h"
#include "setting/SettingService.h"
#include "support/MessageBoxRecorder.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"
#include "worker/WorkerThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shared by the recorders, the exiting listener and the exception wrapper; each fixture starts it
// empty.
std::vector<std::string> events;

// A service built before the window service and one built after it, recording their lives.
template <int Id> class Recorder {
public:
    Recorder() { events.push_back("build " + std::to_string(Id)); }
    ~Recorder() { events.push_back("destroy " + std::to_string(Id)); }
};

using ProgramTest::exeFolder;

class ApplicationShutdown : public ::testing::Test {
protected:
    // The program reads these three configuration files from its install folder at start; the last
    // test shows a damaged style.conf stopping start-up.
    ApplicationShutdown()
    {
        events.clear();
        for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
            std::filesystem::copy_file(exeFolder() / name, install_.install() / name);
        }
    }

    // The program's start-up with a recorder at each end and a listener on the exiting list.
    App::Lifecycle lifecycle(std::function<void()> whileRunning)
    {
        App::Lifecycle result = App::programLifecycle();
        // Recorder<1> is held before every real service and Recorder<2> after them, so their build
        // and destroy entries bracket the real services' whole life.
        result.start = [whileRunning](App::ServiceList& services) {
            services.hold<Recorder<1>>();
            App::startServices(services);
            services.hold<Recorder<2>>();
            auto* eventService = System::Singleton<Event::EventService>::find();
            // The listener records whether the window service and Recorder<2> are still found when
            // exiting runs, which tells whether any release came first.
            eventService->addListener<Event::ListenerType::Exiting>(nullptr, [] {
                const bool alive =
                    System::Singleton<Window::WindowService>::find() && System::Singleton<Recorder<2>>::find();
                events.push_back(alive ? "exiting" : "exiting after a release");
            });
            whileRunning();
        };
        // The program's own handler is kept and still called after the "exception backup" entry,
        // so its message box is shown as before.
        const auto shown = result.applicationException;
        result.applicationException = [shown](const std::exception& error) {
            events.push_back("exception backup");
            shown(error);
        };
        return result;
    }

    static void expectEverythingReleased()
    {
        EXPECT_EQ(System::Singleton<Window::WindowService>::find(), nullptr);
        EXPECT_EQ(System::Singleton<Window::WindowMouseService>::find(), nullptr);
        EXPECT_EQ(System::Singleton<Event::EventService>::find(), nullptr);
        EXPECT_EQ(System::Singleton<System::Logger>::find(), nullptr);
        EXPECT_EQ(System::Singleton<Setting::SettingService>::find(), nullptr);
        EXPECT_EQ(Event::commandWindow().get(), nullptr);
    }

    TempInstall install_;
};

} // namespace

TEST_F(ApplicationShutdown, TheRunningProgramRunsMovementScriptsOnTheLuaEngines)
{
    std::filesystem::copy_file(exeFolder() / L"lua.dll", install_.install() / L"lua.dll");
    std::filesystem::copy_file(exeFolder() / L"luaJIT.dll", install_.install() / L"luaJIT.dll");
    std::vector<double> values;
    const int result = App::runApplication(lifecycle([&values] {
        Edit::Scene scene(1, 0);
        auto object = std::make_shared<Edit::Object>();
        object->end = 29;
        Render::RenderContext context;
        context.scene = &scene;
        context.object = object;
        context.frame = 10;
        context.time = 10;
        Render::ObjectSection::set(context.section, *object, 10, 10);
        for (const wchar_t* engine : {L"lua", L"luaJIT"}) {
            // The expected 14 and 15 follow from getpoint(1) giving 7 here: plain Lua gives 7 * 2
            // + 0 = 14, and LuaJIT, where jit is set, gives 15.
            Effect::ScriptMovement movement(L"m", "return obj.getpoint(1) * 2 + (jit and 1 or 0)", engine);
            Effect::EffectItem::ItemList items;
            Effect::EffectItemNumber item(items, L"X", 0, -100, 100, 1);
            item.movement = &movement;
            item.values = {5, 7};
            values.push_back(item.getValue(context));
        }
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(values, (std::vector<double>{14, 15}));
    // The script service is gone once runApplication returns.
    EXPECT_EQ(System::Singleton<Plugin::ScriptService>::find(), nullptr);
}

TEST_F(ApplicationShutdown, ClosingTheMainWindowRunsTheExitingListenersBeforeAnyRelease)
{
    // Posting WM_CLOSE from start makes the message loop end as soon as it begins.
    const int result = App::runApplication(lifecycle(
        [] { ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0); }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"build 1", "build 2", "exiting", "destroy 2", "destroy 1"}));
    EXPECT_TRUE(Support::MessageBoxRecorder::instance().takeBoxes().empty());
    expectEverythingReleased();
    // The main settings file is written last, with the window's section in it.
    const std::string settings = TempInstall::read(install_.data() / L"sorvel2.ini");
    EXPECT_NE(settings.find("[Window]\r\nx=0\r\ny=0\r\nw=1280\r\nh=720\r\nzoom=0\r\n"), std::string::npos);
    // The preview's section holds its zoom and its placement.
    EXPECT_NE(settings.find("[Window.preview]\r\nDisplayZoom=0\r\nleft=0.2"), std::string::npos);
}

TEST_F(ApplicationShutdown, AFailingWorkerTaskEndsTheLoopIntoTheExceptionBackupAndAnOrderlyShutdown)
{
    // The test owns the worker and only resets it after runApplication returns.
    std::unique_ptr<Worker::WorkerThread> worker;
    const int result = App::runApplication(lifecycle([&] {
        worker = std::make_unique<Worker::WorkerThread>("RenderVideoWorker");
        // The throwing task is expected to end the message loop through the exception handler,
        // with no WM_CLOSE posted.
        worker->addTask(1, [] { throw std::runtime_error("frame 12 broke"); });
    }));
    worker.reset();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"build 1", "build 2", "exception backup", "exiting", "destroy 2",
                                                "destroy 1"}));
    // Logged once where it happened, in the log file of the run.
    std::string logText;
    for (const auto& entry : std::filesystem::directory_iterator(install_.data() / L"Log")) {
        logText += TempInstall::read(entry.path());
    }
    const std::string line = "[ERROR] [Worker::WorkerThread::processTask] [RenderVideoWorker] exception.";
    const size_t first = logText.find(line);
    EXPECT_NE(first, std::string::npos) << logText;
    // A second search from just past the first hit must fail, so the error is logged exactly once.
    EXPECT_EQ(logText.find(line, first + 1), std::string::npos) << logText;
    const std::vector<Support::RecordedBox> boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind at position 0 returning 0 means the box text begins with the exception's message.
    EXPECT_EQ(boxes[0].text.rfind(L"frame 12 broke", 0), 0u);
    EXPECT_NE(boxes[0].owner, nullptr); // the main window still exists
    expectEverythingReleased();
}

TEST_F(ApplicationShutdown, AFailedStepReleasesExactlyTheServicesBuiltBeforeIt)
{
    // Without the control font size the drawing resources cannot be built (a missing colour
    // only takes its default).
    std::string style = TempInstall::read(install_.install() / L"style.conf");
    // Finds the start of the Control= line and erases it through its newline; for
    // "...\nControl=9\n..." the erase removes "Control=9\n".
    const size_t control = style.find("\nControl=") + 1;
    style.erase(control, style.find('\n', control) + 1 - control);
    TempInstall::write(install_.install() / L"style.conf", style);

    const int result = App::runApplication(lifecycle([] { events.push_back("running"); }));
    EXPECT_EQ(result, 0);
    // Start-up fails inside startServices, so Recorder<2> is never built and the running body
    // never adds its entry.
    EXPECT_EQ(events, (std::vector<std::string>{"build 1", "destroy 1"}));
    const std::vector<Support::RecordedBox> boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(L"format(float)"), std::wstring::npos)
        << std::string(boxes[0].text.begin(), boxes[0].text.end());
    // No main window exists yet, so the box has no owner.
    EXPECT_EQ(boxes[0].owner, nullptr);
    expectEverythingReleased();
    EXPECT_EQ(System::Singleton<Window::WindowService>::count, 0);
}
