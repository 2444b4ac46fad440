/*
 * Runs the whole program, as its entry point does, on a temporary installation with edit resume
 * switched on, and checks what each run leaves behind. The fixture prepares the installation and
 * clears recorded message boxes. run() wraps the real lifecycle's start step so a test callback
 * acts once start-up is done. Each callback then ends its run, by posting WM_CLOSE to the main
 * window or, in one case, through a worker's exception. The tests inspect the resume file,
 * exception backups, the palette file, message boxes and, with a thread hook counting WM_PAINT,
 * the main window's repaint after loads.
 */
#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"
#include "worker/WorkerThread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using ProgramTest::exeFolder;

using ProgramTest::edit;

// PostMessageW only queues WM_CLOSE, so the window closes when the message loop handles it after
// the start-up callback has returned; that is how each normal run here ends.
void closeMainWindow()
{
    ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
}

// Three runs of the program on one installation with "EditResume" on.
class ResumeStartUp : public ::testing::Test {
protected:
    // Each test gets its own TempInstall, so the runs inside one test share one data folder and
    // see each other's resume file and backups. The three configuration files are copied from
    // beside the test executable.
    ResumeStartUp()
    {
        for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
            fs::copy_file(exeFolder() / name, install_.install() / name);
        }
        // CRLF ini with EditResume=1 under [Edit], the setting these tests exercise; it is written
        // before any run reads the data folder.
        TempInstall::write(install_.data() / L"sorvel2.ini", "[Edit]\r\nEditResume=1\r\n");
        // The recorder is one process-wide instance, so boxes left by an earlier test are dropped
        // before this one counts any.
        Support::MessageBoxRecorder::instance().reset();
    }

    // The program as wWinMain runs it; `whileRunning` comes once start-up has finished.
    static void run(const std::function<void()>& whileRunning)
    {
        // A copy of the program's lifecycle whose start step is wrapped: the original start runs
        // first so the services exist, then the test callback.
        App::Lifecycle lifecycle = App::programLifecycle();
        const auto start = lifecycle.start;
        // Capturing start and whileRunning by reference holds because runApplication returns
        // before run does.
        lifecycle.start = [&](App::ServiceList& services) {
            start(services);
            whileRunning();
        };
        // Every run is expected to return 0, including the one ended by a worker's exception.
        EXPECT_EQ(App::runApplication(lifecycle), 0);
    }

    fs::path resumeFile() const { return install_.data() / L"resume.svp2"; }

    // Lists the files in data/Backup whose names begin with ExceptionBackup_; rfind with position
    // 0 is a prefix test. directory_iterator throws if the folder is missing, so this is called
    // only once a backup is expected.
    std::vector<fs::path> exceptionBackups() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(install_.data() / L"Backup")) {
            if (entry.path().filename().wstring().rfind(L"ExceptionBackup_", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    TempInstall install_;
};

TEST_F(ResumeStartUp, TheResumeProjectReopensAndAnExceptionLeavesABackupInsteadOfIt)
{
    // A normal exit writes the resume project.
    run([] {
        {
            // The rename happens inside an update section that closes at the brace, before the
            // window close is queued.
            auto section = edit().createUpdateSection();
            edit().getCurrentScene()->name = L"続きから";
        }
        closeMainWindow();
    });
    // The data folder started without this file, so the first run's normal exit wrote it.
    ASSERT_TRUE(fs::exists(resumeFile()));
    EXPECT_TRUE(Support::MessageBoxRecorder::instance().takeBoxes().empty());

    // The next start reopens it; a worker's exception ends the loop into the exception backup.
    std::wstring reopened;
    // Declared outside the callback so the worker outlives the run; it is destroyed only after
    // runApplication has returned.
    std::unique_ptr<Worker::WorkerThread> worker;
    run([&] {
        reopened = edit().getCurrentScene()->name;
        worker = std::make_unique<Worker::WorkerThread>("RenderVideoWorker");
        // Task 1 throws on the worker thread; no WM_CLOSE is posted, so that exception is what
        // ends this second run.
        worker->addTask(1, [] { throw std::runtime_error("frame 7 broke"); });
    });
    worker.reset();
    EXPECT_EQ(reopened, L"続きから");
    const auto backups = exceptionBackups();
    ASSERT_EQ(backups.size(), 1u);
    // The backup holds the reopened scene's name, so it is the project that was open when the
    // exception came.
    EXPECT_NE(TempInstall::read(backups[0]).find("name=続きから"), std::string::npos);
    // The backup replaced the resume file, and the exit after the exception wrote no new one.
    EXPECT_FALSE(fs::exists(resumeFile()));
    const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind at position 0 checks that the box text begins with the exception's message.
    EXPECT_EQ(boxes[0].text.rfind(L"frame 7 broke", 0), 0u);

    // Without a resume file the third start begins with a fresh project.
    run([&] {
        reopened = edit().getCurrentScene()->name;
        closeMainWindow();
    });
    // A fresh project's scene carries a different name from the one the first run saved.
    EXPECT_NE(reopened, L"続きから");
}

TEST_F(ResumeStartUp, TheRegistryServesTheProjectModelAndColourNamesRefreshThroughAnEditScope)
{
    bool refreshed = false;
    bool paletteFound = false;
    bool lookupInstalled = false;
    run([&] {
        // findEffect on a name no effect has must return null; getting that answer inside the
        // running program is taken as proof that start-up installed the lookup.
        lookupInstalled = Edit::EffectLookup::get().findEffect(L"未登録") == nullptr;
        // The refresh hook is replaced before the colour name changes, so a refresh caused by the
        // rename is recorded.
        Support::scriptHooks(edit()).refreshColorWindow = [&] { refreshed = true; };
        Effect::PaletteManager& palettes = System::Singleton<Effect::EffectService>::get().getPaletteManager();
        const auto palette = palettes.findPalette(L"default");
        paletteFound = palette != nullptr;
        if (palette) {
            palettes.setColorName(*palette, 0, L"墨");
        }
        closeMainWindow();
    });
    EXPECT_TRUE(lookupInstalled);
    EXPECT_TRUE(paletteFound);
    EXPECT_TRUE(refreshed);
    // After the run, the palette file in data/Default contains a '|' followed by the new colour
    // name.
    EXPECT_NE(TempInstall::read(install_.data() / L"Default" / L"default.palette").find("|墨"), std::string::npos);
}

// Counts the paints of the main window on this thread.
class PaintCounter {
public:
    // Registers itself in the static pointer, then installs a WH_CALLWNDPROC hook for the current
    // thread only, so messages sent to this thread's window procedures pass through onMessage. The
    // single static pointer allows one counter at a time.
    explicit PaintCounter(HWND window) : window_(window)
    {
        counter_ = this;
        hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, &PaintCounter::onMessage, nullptr, ::GetCurrentThreadId());
    }
    // Unhooks before clearing the pointer, so no later hook call reaches this counter.
    ~PaintCounter()
    {
        ::UnhookWindowsHookEx(hook_);
        counter_ = nullptr;
    }
    // Copies are deleted: a copy would unhook the same hook twice and clear the pointer the
    // original still relies on.
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;

    int paints = 0;

private:
    // Counts WM_PAINT for the watched window only when code is HC_ACTION and a counter is live,
    // and passes every message on through CallNextHookEx.
    static LRESULT CALLBACK onMessage(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && counter_ && message->hwnd == counter_->window_ && message->message == WM_PAINT) {
            ++counter_->paints;
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Static because the hook procedure receives no pointer to the counter.
    static inline PaintCounter* counter_ = nullptr;
    HWND window_;
    HHOOK hook_;
};

// A load, as the command line starts one, ends with the main window painted before the message
// loop runs again, whatever the load took.
TEST_F(ResumeStartUp, EveryLoadEndsWithTheMainWindowRepainted)
{
    // A project file and a legacy .lro file, both 64x48 at rate 30 and scale 1, written before the
    // run so the loads can read them.
    const fs::path project = install_.data() / L"opened.svp2";
    TempInstall::write(project, "[project]\r\n[scene.0]\r\nscene=0\r\nvideo.width=64\r\nvideo.height=48\r\n"
                                "video.rate=30\r\nvideo.scale=1\r\n");
    const fs::path legacy = install_.data() / L"legacy.lro";
    TempInstall::write(legacy, "[layrix]\r\nwidth=64\r\nheight=48\r\nrate=30\r\nscale=1\r\n");
    run([&] {
        const HWND main = System::Singleton<Window::WindowService>::get().getMainWindow();
        // Three loads: the project file, the .lro as a scene, and the .lro through loadProject.
        // Their results are ignored; only the paint afterwards is checked.
        for (const auto& load : std::vector<std::function<bool()>>{
                 [&] { return edit().getProjectCommands().loadProject(project.wstring()); },
                 [&] { return edit().getSceneCommands().loadSceneFromLroFile(legacy.wstring()); },
                 [&] { return edit().getProjectCommands().loadProject(legacy.wstring()); }}) {
            // Nothing left to paint before the load, as after an earlier paint.
            ::UpdateWindow(main);
            // Created after UpdateWindow, so paints flushed before the load are not counted.
            PaintCounter counter(main);
            load();
            EXPECT_GE(counter.paints, 1);
        }
        closeMainWindow();
    });
    // Discards any boxes the loads raised; this test does not check them.
    Support::MessageBoxRecorder::instance().takeBoxes();
}

} // namespace
