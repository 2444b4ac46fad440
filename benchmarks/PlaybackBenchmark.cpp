/*
 * Drives the running program from a second thread while its message loop runs. The lifecycle's
 * start hook starts the services and creates `UiThreadCalls` on the UI thread. It then starts a
 * driver thread that plays each project in turn through `playProject`, and finally posts
 * `WM_CLOSE` so `runApplication` returns. `playProject` reads and changes program state only
 * inside `UiThreadCalls::run`, presses Space by posting key messages, and polls with `waitUntil`.
 * It takes CPU baselines just before playback and readings after it stops.
 */
#include "app/Application.h"
#include "component/preview/PreviewEditComponent.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/XAudio2Service.h"
#include "render/PlaybackService.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include "ProcessCpuTime.h"
#include "ThreadCpuTimes.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Plays projects in the running program's preview, as a user does with Space, for ten seconds
// each, and prints the frames shown and dropped as the playback service counts them (the drops
// split into renders that came too late and frames the preview passed over), the CPU time over the
// playback of the UI thread, of the render workers and of the whole process, and by thread.
//   tools/wine-run --prefix build/wine-bench build/bin/playback_benchmark.exe [project.svp2 ...]
// Without a project it plays export-composition.svp2 (its media are made in bench-media beside
// the program by export_benchmark's first run) and playback-text.svp2, one outlined text; both
// are copied beside the program from benchmarks/scenes.
namespace {

namespace fs = std::filesystem;

// Ten seconds: a sample is taken after 5000 ms of playback, then it waits up to another 5000 ms.
constexpr DWORD playMilliseconds = 10000;

// Runs functions of the driver thread on the UI thread, between the messages of its loop.
class UiThreadCalls {
public:
    UiThreadCalls()
    {
        // A window's procedure runs on the thread that created it, so calls sent to this window
        // run on the UI thread.
        WNDCLASSW type{};
        // The lambda captures nothing, so it converts to the plain function pointer `lpfnWndProc`
        // needs.
        type.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_APP) {
                (*reinterpret_cast<const std::function<void()>*>(wParam))();
                return 0;
            }
            return ::DefWindowProcW(window, message, wParam, lParam);
        };
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = L"SorvelPlaybackBenchmarkCalls";
        ::RegisterClassW(&type);
        // `HWND_MESSAGE` makes a message-only window: never shown, only receiving messages.
        window_ =
            ::CreateWindowW(type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    }
    ~UiThreadCalls() { ::DestroyWindow(window_); }
    UiThreadCalls(const UiThreadCalls&) = delete;
    UiThreadCalls& operator=(const UiThreadCalls&) = delete;

    void run(const std::function<void()>& call) const
    {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(window_, WM_APP, reinterpret_cast<WPARAM>(&call), 0, SMTO_NORMAL, 60000, &ignored);
    }

private:
    HWND window_ = nullptr;
};

double threadCpuSeconds(HANDLE thread)
{
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    ::GetThreadTimes(thread, &created, &ended, &kernel, &user);
    const auto seconds = [](const FILETIME& time) {
        // FILETIME counts 100-nanosecond units, so dividing by 1e7 gives seconds: 25,000,000
        // becomes 2.5 s.
        return double((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// Waits on the driver thread; whether the condition came true in the time.
bool waitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    // The condition is tested before any sleep, so one already true returns at once. Otherwise it
    // is polled every 20 ms, which bounds the timing resolution.
    while (!condition()) {
        if (::GetTickCount64() >= deadline) {
            return false;
        }
        ::Sleep(20);
    }
    return true;
}

// Space as the main window receives it from the keyboard.
void pressSpace(HWND main)
{
    ::PostMessageW(main, WM_KEYDOWN, VK_SPACE, 0x00390001);
    ::PostMessageW(main, WM_KEYUP, VK_SPACE, 0xC0390001);
}

bool renderIdle(const UiThreadCalls& ui)
{
    bool idle = false;
    ui.run([&idle] {
        Render::RenderVideoWorker& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
        // Idle here means both the frame worker's and the object worker's queues are empty, read
        // on the UI thread.
        idle = video.getFrameWorker().getQueuedCount() == 0 && video.getObjectWorker().getQueuedCount() == 0;
    });
    return idle;
}

void playProject(const UiThreadCalls& ui, HWND main, HANDLE uiThread, const fs::path& project)
{
    bool loaded = false;
    std::string scene;
    int previewWidth = 0;
    int previewHeight = 0;
    ui.run([&] {
        auto& edit = System::Singleton<Edit::EditService>::get();
        loaded = edit.getProjectCommands().loadProject(project.wstring());
        if (loaded) {
            const Edit::Scene& current = *edit.getCurrentScene();
            char text[128];
            std::snprintf(text, sizeof(text), "%dx%d at %d/%d, %d frames", current.videoWidth, current.videoHeight,
                          current.videoRate, current.videoScale, current.getLastFrame() + 1);
            scene = text;
        }
        if (auto* preview = System::Singleton<Component::PreviewEditComponent>::find()) {
            previewWidth = preview->picture.getViewWidth();
            previewHeight = preview->picture.getViewHeight();
        }
    });
    std::printf("%ls: ", project.filename().c_str());
    if (!loaded) {
        std::printf("could not load the project\n");
        return;
    }
    std::printf("scene %s, preview %dx%d\n", scene.c_str(), previewWidth, previewHeight);
    // The result is ignored: playback starts once the queues drain or after 60 seconds, whichever
    // comes first.
    waitUntil([&ui] { return renderIdle(ui); }, 60000);

    const auto playing = [] { return System::Singleton<Render::PlaybackService>::get().isActive(); };
    // Every baseline is taken before Space, so the CPU and wall figures include the time playback
    // takes to start.
    ThreadCpuTimes threadsBefore;
    threadsBefore.take();
    const double processBefore = processCpuSeconds();
    const double cpuBefore = threadCpuSeconds(uiThread);
    const ULONGLONG started = ::GetTickCount64();
    // The messages are posted and return at once, so the start of playback is detected by polling
    // `isActive`.
    pressSpace(main);
    if (!waitUntil(playing, 10000)) {
        std::printf("  Space did not start playback\n");
        return;
    }
    bool soundClock = false;
    double soundPlayed = 0.0;
    int shownHalfway = 0;
    ::Sleep(playMilliseconds / 2);
    ui.run([&] {
        soundClock = System::Singleton<Render::PlaybackService>::get().getPlayer().isClockFromSound();
        shownHalfway = System::Singleton<Render::PlaybackService>::get().getPlayer().getCounts().shown;
        const auto& sound = System::Singleton<Media::XAudio2Service>::get();
        // Played samples over the sample rate, for example 240000 at 48000 gives 5.0 s. A zero
        // rate reports 0 instead of dividing.
        soundPlayed = sound.getSampleRate() > 0 ? double(sound.playedSamples()) / sound.getSampleRate() : 0.0;
    });
    std::printf("  halfway (%.1f s): %d frames shown, the sound played %.2f s\n", playMilliseconds / 2000.0,
                shownHalfway, soundPlayed);
    // Until the ten seconds are over or the scene's end stopped it.
    waitUntil([&playing] { return !playing(); }, playMilliseconds - playMilliseconds / 2);
    // The scene may have ended on its own. Otherwise Space is pressed again to stop it, with up to
    // 10 seconds for that.
    if (playing()) {
        pressSpace(main);
        waitUntil([&playing] { return !playing(); }, 10000);
    }
    const double seconds = double(::GetTickCount64() - started) / 1000.0;
    const double cpu = threadCpuSeconds(uiThread) - cpuBefore;
    const double process = processCpuSeconds() - processBefore;
    ThreadCpuTimes threadsAfter;
    threadsAfter.take();
    const double workers = threadsAfter.secondsSince(threadsBefore, "Render");
    Render::PlaybackCounts counts;
    ui.run([&counts] { counts = System::Singleton<Render::PlaybackService>::get().getPlayer().getCounts(); });
    // Every percentage, including late renders and preview drops, is of the frames that passed:
    // for example 290 shown and 10 dropped give 3.3 % dropped.
    const int passed = counts.shown + counts.dropped;
    const auto percent = [passed](int frames) { return passed > 0 ? 100.0 * frames / passed : 0.0; };
    std::printf("  %.1f s played, clock from %s: %d frames shown (%.1f/s), %d dropped (%.1f %%)\n", seconds,
                soundClock ? "the sound" : "the wall clock", counts.shown, counts.shown / seconds, counts.dropped,
                percent(counts.dropped));
    std::printf("  of them %d rendered too late (%.1f %%), %d dropped by the preview (%.1f %%)\n", counts.lateRenders,
                percent(counts.lateRenders), counts.droppedByPreview, percent(counts.droppedByPreview));
    std::printf("  UI thread CPU %.2f s (%.0f %% of the time), %.2f ms a shown frame\n", cpu, 100.0 * cpu / seconds,
                counts.shown ? cpu * 1e3 / counts.shown : 0.0);
    std::printf("  render workers CPU %.2f s, %.2f ms a shown frame; process CPU %.1f s\n", workers,
                counts.shown ? workers * 1e3 / counts.shown : 0.0, process);
    // At least 1 shown frame is passed, so no zero divisor reaches the per-frame figures.
    threadsAfter.printSince(threadsBefore, std::max(counts.shown, 1), seconds, process);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path folder = fs::path(self).parent_path();
    std::vector<fs::path> projects;
    for (int i = 1; i < argc; ++i) {
        // Arguments are narrow strings, converted to paths in the narrow encoding.
        projects.emplace_back(argv[i]);
    }
    if (projects.empty()) {
        // Without the media, only the composition project is skipped; the text project is still
        // played.
        if (!fs::exists(folder / L"bench-media" / L"composition.avi")) {
            std::printf("no bench-media beside the program: run export_benchmark once first\n");
        } else {
            projects.push_back(folder / L"export-composition.svp2");
        }
        projects.push_back(folder / L"playback-text.svp2");
    }

    // `GetCurrentThread` returns a pseudo-handle meaning whichever thread uses it. A real handle
    // is duplicated so the driver thread can read this thread's times, for which
    // `THREAD_QUERY_INFORMATION` suffices.
    HANDLE uiThread = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(), &uiThread,
                      THREAD_QUERY_INFORMATION, FALSE, 0);
    std::thread driver;
    std::unique_ptr<UiThreadCalls> ui;
    // The program's own lifecycle with only `start` replaced, so it runs with its windows.
    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        ui = std::make_unique<UiThreadCalls>();
        const HWND main = Window::WindowService::findMainWindow();
        ::SetForegroundWindow(main);
        // `ui` and `projects` are captured by reference and live in `main` until the join below.
        driver = std::thread([&ui, &projects, main, uiThread] {
            for (const fs::path& project : projects) {
                playProject(*ui, main, uiThread, project);
            }
            ::PostMessageW(main, WM_CLOSE, 0, 0);
        });
    };
    const int result = App::runApplication(lifecycle);
    // If the start hook never ran, no driver thread exists to join.
    if (driver.joinable()) {
        driver.join();
    }
    ::CloseHandle(uiThread);
    return result;
}
