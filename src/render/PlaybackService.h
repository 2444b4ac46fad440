#pragma once

#include "cache/ImageCache.h"
#include "event/EventInstance.h"
#include "render/MoviePlayer.h"
#include "render/RenderPlaybackWorkers.h"
#include "sync/Event.h"
#include "sync/Timer.h"
#include "system/Config.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <atomic>
#include <memory>

namespace Edit {
class EditService;
}
namespace Sync {
class WaitHandleRegistry;
}

namespace Render {

class RenderService;

// Section "Player" of the main settings file.
struct PlayerConfig {
    int volume = 100;
    // Look-ahead.
    int bufferTimeMs = 500;
    int visibleLevelMeter = 1;
    // The preview asks for the meter's audio outside playback only when this is 0.
    int levelMeterOnlyPlayback = 0;
    // dB where the meter's colour changes.
    int levelMeterThresholdRed = -3;
    int levelMeterThresholdYellow = -20;
};

// Plays the current scene in the preview: the movie player over the render workers, ticked by a
// 12 ms timer that the UI thread's message loop serves. Stopped by every edit scope (the edit
// service's stopPlayback hook), by scene and object changes, and at shutdown. UI thread only,
// except isActive.
//
// The player bar and the Space key call play, stop and togglePlay. The preview listens to
// FrameRendered: for type Playback, getPresentedImage is the frame to show during the call, and
// the player's level meter holds the levels up to it.
class PlaybackService : private Event::EventInstance {
public:
    // The loop comes from start-up (messageLoop); the rest from the process's services.
    PlaybackService();
    PlaybackService(RenderService& render, Edit::EditService& edit, Event::EventService& events,
                    Media::XAudio2Service& sound, Sync::WaitHandleRegistry& loop);
    ~PlaybackService();
    PlaybackService(const PlaybackService&) = delete;
    PlaybackService& operator=(const PlaybackService&) = delete;

    // The loop that serves the timer of the service the default constructor makes.
    static System::Seam<Sync::WaitHandleRegistry*>& messageLoop();

    // Plays the current scene from its cursor; nothing when it plays already. waitForFrames holds
    // the clock until the first look-ahead is rendered (else it starts 333 ms later at the latest).
    void play(bool waitForFrames = false);
    // returnToStart puts the cursor back where playback began; otherwise it stays on the last
    // frame shown. Nothing when not playing.
    void stop(bool returnToStart);
    // Space: plays when idle, stops on the frame shown when playing.
    void togglePlay();
    bool isPlaying() const;
    // Whether playback runs; any thread.
    bool isActive() const { return active; }

    // The frame being presented, during a FrameRendered call of type Playback; null otherwise.
    const Media::ImageBufferCapture* getPresentedImage() const { return presented; }
    // The box the preview shows played frames in: they are scaled down to it on the GPU before
    // their read-back. 0 x 0 (at a zoom of 100 % or more) reads them back whole.
    void setFrameFit(uint32_t width, uint32_t height) { workers.setFrameFit(width, height); }
    MoviePlayer& getPlayer() { return *player; }
    PlayerConfig& getConfig() { return config; }

private:
    static double clockSeconds();
    PlayerHost makeHost();

    Edit::EditService& edit;
    Event::EventService& events;
    PlayerConfig config;
    System::Config::Section section{"Player"};
    System::Config::Int volumeSetting{section, "Volume", &config.volume};
    System::Config::Int bufferTimeSetting{section, "BufferTime", &config.bufferTimeMs};
    System::Config::Int visibleLevelMeterSetting{section, "VisibleLevelMeter", &config.visibleLevelMeter};
    System::Config::Int onlyPlaybackSetting{section, "LevelMeterOnlyPlayback", &config.levelMeterOnlyPlayback};
    System::Config::Int thresholdRedSetting{section, "LevelMeterThresholdRed", &config.levelMeterThresholdRed};
    System::Config::Int thresholdYellowSetting{section, "LevelMeterThresholdYellow", &config.levelMeterThresholdYellow};
    std::unique_ptr<System::Config::Binding> binding;
    RenderPlaybackWorkers workers;
    Sync::WaitHandleRegistry& tickLoop;
    Sync::Timer timer;
    // Set by a frame that came in due; ticks the player at once while it plays.
    Sync::Event frameArrived;
    std::unique_ptr<MoviePlayer> player;
    std::atomic<bool> active{false};
    const Media::ImageBufferCapture* presented = nullptr;
    // While playing: the image cache reuses the memory of the frames it evicts.
    std::unique_ptr<Cache::ImageCache::GrowthHold> cacheGrowthHold;
};

} // namespace Render
