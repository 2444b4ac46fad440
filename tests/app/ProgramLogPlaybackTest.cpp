// The log window of the running program while the preview plays: a line logged during playback
// waits, whatever the window's refresh timer does meanwhile, and shows once playback stops.

#include "../window/ClientPicture.h"
#include "ProgramDriver.h"
#include "component/log/LogComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "render/PlaybackService.h"
#include "system/Log.h"
#include "system/Logger.h"
#include "system/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

using ProgramTest::UiCalls;
using ProgramTest::waitFor;

Component::LogComponent& logWindow()
{
    return System::Singleton<Component::LogComponent>::get();
}

// The number of lines the logger keeps for viewing, read while holding the logger's mutex.
int keptLines()
{
    System::Logger& logger = System::Singleton<System::Logger>::get();
    const std::lock_guard lock(logger.getMutex());
    return static_cast<int>(logger.getViewLines().size());
}

bool playing()
{
    return System::Singleton<Render::PlaybackService>::get().isPlaying();
}

// Program-side reads go through ui.get and ui.run; their results are copied into these locals and
// checked after the program has closed.
TEST(ProgramLogDuringPlayback, ALineLoggedWhilePlayingShowsOnlyOncePlaybackStops)
{
    TempInstall install;
    bool active = false;
    bool caughtUp = false;
    int shownBefore = -1;
    std::vector<int> shownWhilePlaying;
    bool playedThrough = false;
    bool shownAfter = false;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        // The log window docked on screen, and a long figure to play.
        ui.run([] {
            if (logWindow().isHidden()) {
                logWindow().toggleVisible();
            }
            Edit::EditService& edit = System::Singleton<Edit::EditService>::get();
            Edit::UpdateSection scope = edit.createUpdateSection();
            scope.layersChanged = true;
            scope.contentChanged = true;
            // The object spans frames 0 to 29999, so playback is still running while the samples
            // are taken.
            const auto object = scope.getScene().addObject(0, 0, 29999);
            auto& effects = System::Singleton<Effect::EffectService>::get();
            object->effects = {effects.createEffect(L"図形"), effects.createEffect(L"標準描画")};
        });
        // Waits first for the view to be active, then for it to show every kept line. This keeps
        // earlier lines still waiting to show from spoiling the baseline taken below.
        active = waitFor([&ui] { return ui.get<bool>([] { return logWindow().view.isActive(); }); });
        ASSERT_TRUE(active);
        caughtUp = waitFor([&ui] { return ui.get<bool>([] { return logWindow().view.total == keptLines(); }); });
        ASSERT_TRUE(caughtUp);

        ui.run([] { System::Singleton<Render::PlaybackService>::get().play(); });
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>(playing); }));
        // The baseline is read after playback has started and before the line is logged.
        shownBefore = ui.get<int>([] { return logWindow().view.total; });
        // This line is logged from the test's own thread, not from the UI thread.
        System::Log::warn("ProgramLogDuringPlayback", "logged while playing");
        // A timer of the window's own period samples what it shows: five periods give its timer
        // its turns.
        System::Timer sampler;
        // The sampler fires on the UI thread at the log view's own refresh period, and each tick
        // appends the count the view shows.
        ui.run([&] {
            sampler.set(Component::LogViewControl::refreshInterval,
                        [&shownWhilePlaying] { shownWhilePlaying.push_back(logWindow().view.total); });
        });
        waitFor([&] { return ui.get<bool>([&] { return shownWhilePlaying.size() >= 5; }); });
        ui.run([&] {
            sampler.clear();
            // Playback must still be on when sampling ends, so that every sample was taken while
            // it played.
            playedThrough = playing();
            // Trims the record to five samples, since another may have arrived before clear took
            // effect; the check compares against exactly five.
            shownWhilePlaying.resize(std::min<size_t>(shownWhilePlaying.size(), 5));
        });

        ui.run([] { System::Singleton<Render::PlaybackService>::get().stop(false); });
        // After the stop, the view must catch up to every kept line, and its text must hold the
        // line logged during playback.
        shownAfter = waitFor([&ui] {
            return ui.get<bool>([] {
                return !playing() && logWindow().view.total == keptLines() &&
                       logWindow().getLogText().find(L"logged while playing") != std::wstring::npos;
            });
        });
        ui.run([] {
            RECT client{};
            ::GetClientRect(logWindow().hwnd, &client);
            WindowTest::saveShot(WindowTest::ClientPicture(logWindow().hwnd, client.right, client.bottom),
                                 L"log-after-playback.png");
        });
    });
    EXPECT_TRUE(active);
    EXPECT_TRUE(caughtUp);
    EXPECT_TRUE(playedThrough) << "the samples were all taken while playing";
    // Each of the five samples must equal the baseline: the view showed nothing new while playing.
    EXPECT_EQ(shownWhilePlaying, std::vector<int>(5, shownBefore));
    EXPECT_TRUE(shownAfter);
}

} // namespace
