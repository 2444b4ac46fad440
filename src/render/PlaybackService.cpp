/*
 * Connects the MoviePlayer to the application. It finds the render, edit, event and sound services
 * and the UI message loop, builds the PlayerHost whose callbacks serve the player, and stops
 * playback on a scene or object change and before every edit scope. Ticks come from a timer on the
 * message loop and from an event the render completions set; both call player->tick. While the
 * FrameRendered listeners run, presented points at the frame's image, and during playback a growth
 * hold is kept on the image cache.
 */
#include "render/PlaybackService.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "event/EventService.h"
#include "media/RenderTarget.h"
#include "media/XAudio2Service.h"
#include "render/RenderService.h"
#include "setting/SettingService.h"
#include "sync/WaitHandleRegistry.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <windows.h>

namespace Render {

namespace {

constexpr const char* place = "Render::PlaybackService::PlaybackService";

// A missing service throws with the message naming it.
template <typename T> T& service(const char* what)
{
    auto* instance = System::Singleton<T>::find();
    if (instance == nullptr) {
        throw System::Exception::fromMessage(place, what);
    }
    return *instance;
}

Sync::WaitHandleRegistry& loop()
{
    Sync::WaitHandleRegistry* installed = PlaybackService::messageLoop().get();
    if (installed == nullptr) {
        throw System::Exception::fromMessage(place, "no message loop.");
    }
    return *installed;
}

// An edit scope stops playback before it takes the edit lock.
class StopForEdit : public Edit::PlaybackControl {
public:
    explicit StopForEdit(PlaybackService& playback) : playback_(playback) {}
    void stopPlayback() override { playback_.stop(false); }

private:
    PlaybackService& playback_;
};

} // namespace

// The render service is taken with get; the others must already exist or construction throws.
PlaybackService::PlaybackService()
    : PlaybackService(System::Singleton<Render::RenderService>::get(), service<Edit::EditService>("no edit service."),
                      service<Event::EventService>("no event service."),
                      service<Media::XAudio2Service>("no sound service."), loop())
{
}

PlaybackService::PlaybackService(RenderService& render, Edit::EditService& edit, Event::EventService& events,
                                 Media::XAudio2Service& sound, Sync::WaitHandleRegistry& loop)
    : EventInstance(events), edit(edit), events(events), workers(render), tickLoop(loop),
      timer(loop, [this] { player->tick(); })
{
    // Without a setting service no binding is made.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding = std::make_unique<System::Config::Binding>(section, setting->getMainStore());
    }
    // The timer's callback uses player, but the timer only runs once setTimer(true) is called at
    // play.
    player = std::make_unique<MoviePlayer>(workers, sound, makeHost(), PlayerSettings{});
    addListener<Event::ListenerType::SceneChanged>([this](int) { stop(false); });
    addListener<Event::ListenerType::ObjectChanged>([this](Event::EventService::ObjectRef) { stop(false); });
    // Every edit scope stops playback before it takes the edit lock, which playback renders hold.
    edit.getHooks().setPlayback(std::make_unique<StopForEdit>(*this));
}

PlaybackService::~PlaybackService()
{
    // Unhooked first, so that edit scopes no longer call into this object while it goes.
    edit.getHooks().setPlayback(nullptr);
    try {
        stop(false);
    } catch (const std::exception&) {
        // Logged by the exception; the process is going.
    }
    // Reset here, while the timer, loop and events that the host's callbacks use are still alive.
    player.reset();
}

System::Seam<Sync::WaitHandleRegistry*>& PlaybackService::messageLoop()
{
    // Without a loop the default constructor throws "no message loop.".
    static System::Seam<Sync::WaitHandleRegistry*> seam(System::SeamThread::Ui, nullptr);
    return seam;
}

double PlaybackService::clockSeconds()
{
    LARGE_INTEGER frequency{};
    LARGE_INTEGER now{};
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    // Counts over counts per second: 30,000,000 counts at 10,000,000 a second is 3.0 s.
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

PlayerHost PlaybackService::makeHost()
{
    PlayerHost host;
    host.clock = &PlaybackService::clockSeconds;
    host.setTimer = [this](bool on) {
        if (on) {
            timer.setInterval(MoviePlayer::tickMilliseconds);
            // Cleared first, so that a signal left from an earlier playback does not fire a tick
            // at once.
            frameArrived.reset();
            tickLoop.addWaitHandle(frameArrived.handle(), [this] {
                // Cleared before the tick, so that a frame that comes in during the tick sets it
                // again and is not lost.
                frameArrived.reset();
                player->tick();
            });
        } else {
            timer.clear();
            tickLoop.removeWaitHandle(frameArrived.handle());
        }
    };
    host.frameDue = [this] { frameArrived.set(); };
    host.tickIn = [this](double seconds) {
        // Truncated to whole microseconds: 0.0123 s becomes 12300.
        timer.expireIn(std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6)));
    };
    host.present = [this](int frame, const Media::ImageBufferCapture* image) {
        presented = image;
        // The picture, the seek bar, the meter and the timeline's cursor end in one draw a window.
        const Media::RenderTarget::DrawBatch batch;
        // On a throw presented is cleared before the exception goes on, so it never outlives the
        // call during which the image is alive.
        try {
            events.callListeners<Event::ListenerType::FrameRendered>(RenderTaskType::Playback, frame);
        } catch (...) {
            presented = nullptr;
            throw;
        }
        presented = nullptr;
    };
    host.playingChanged = [this](bool playing) {
        active = playing;
        // Any hold from before is released first; a new one is taken only while playing and only
        // if the cache service exists.
        cacheGrowthHold.reset();
        auto* caches = System::Singleton<Cache::CacheService>::find();
        if (playing && caches != nullptr) {
            cacheGrowthHold = std::make_unique<Cache::ImageCache::GrowthHold>(
                caches->getImageCache(), Cache::CacheSizeSetting::toBytes(Cache::ImageCache::playbackMegabytes));
        }
        events.callListeners<Event::ListenerType::PlaybackState>(playing);
    };
    host.setCursorFrame = [this](int frame) { edit.getFocus().setCursorFrame(frame); };
    return host;
}

void PlaybackService::play(bool waitForFrames)
{
    Edit::Scene* scene = edit.getCurrentScene().get();
    if (scene == nullptr || scene->editState.playing) {
        return;
    }
    // The settings are read from the config at each play, the level meter flag turned from an int
    // into a bool.
    player->setSettings({config.volume, config.bufferTimeMs, config.visibleLevelMeter != 0});
    player->play(*scene, waitForFrames);
}

void PlaybackService::stop(bool returnToStart)
{
    player->stop(returnToStart);
}

void PlaybackService::togglePlay()
{
    if (isPlaying()) {
        stop(false);
    } else {
        play(false);
    }
}

bool PlaybackService::isPlaying() const
{
    return player->isPlaying();
}

} // namespace Render
