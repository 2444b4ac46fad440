#pragma once

#include "render/LevelMeter.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Edit {
class Scene;
}
namespace Media {
class AudioBuffer;
class ImageBufferCapture;
class XAudio2Service;
} // namespace Media

namespace Render {

// The render workers as playback uses them: playback requests, their queue lengths read under
// the workers' locks, and cancellation. Completions run on the workers' threads.
class PlaybackWorkers {
public:
    using FrameDone = std::function<void(int frame, std::shared_ptr<Media::ImageBufferCapture> image)>;
    using AudioDone = std::function<void(int frame, std::shared_ptr<Media::AudioBuffer> audio)>;

    virtual ~PlaybackWorkers() = default;
    virtual void requestFrame(int frame, FrameDone done) = 0;
    virtual void requestAudio(int frame, AudioDone done) = 0;
    virtual int queuedFrames() const = 0;
    virtual int queuedAudio() const = 0;
    // Remove the queued playback tasks and wait until the worker is idle.
    virtual void cancelFrames() = 0;
    virtual void cancelAudio() = 0;
    // Frames below the floor are not worth rendering any more; those below beginFrom are not
    // begun, as they would be ready too late.
    virtual void setPlaybackFloor(int frame, int beginFrom) = 0;
};

// What the player needs of the program around it; the start-up code fills it in.
struct PlayerHost {
    // Seconds of a monotonic clock.
    std::function<double()> clock;
    // Starts or stops the 12 ms tick.
    std::function<void(bool on)> setTimer;
    // Brings the next tick forward to this many seconds from now (the time of the next frame), the
    // 12 ms going on from there; empty: the ticks keep their period.
    std::function<void(double seconds)> tickIn;
    // Any thread: a frame came in after its time began; the next tick comes as soon as the UI
    // thread is free. Empty: the ticks of the period show it.
    std::function<void()> frameDue;
    // A frame is due: the preview copies its image, which lives until the call returns.
    std::function<void(int frame, const Media::ImageBufferCapture* image)> present;
    std::function<void(bool playing)> playingChanged;
    std::function<void(int frame)> setCursorFrame;
    // Samples the sound output has played since its voice was made; empty: the voice's own count.
    std::function<uint64_t()> playedSamples;
};

// What one playback showed: the frames presented, and the frames the clock passed over without
// presenting them. A dropped frame is either a late render (it came after its time was over, or
// never: skipped, discarded, not done by the end) or dropped by the preview (it was ready within
// its time, but the tick that would show it came after the next frame was due).
struct PlaybackCounts {
    int shown = 0;
    int dropped = 0;
    int lateRenders = 0;
    int droppedByPreview = 0;
};

struct PlayerSettings {
    int volume = 100;
    // Look-ahead.
    int bufferTimeMs = 500;
    bool visibleLevelMeter = true;
};

// Plays a scene in real time from its cursor: keeps the workers a fixed time ahead of the clock,
// which waits at the start for the first frame (5 s at most) and goes on from it once it is shown,
// presents each frame on the tick when its time has come (dropping late ones), feeds the audio to
// the sound output and records the levels of what plays. While the sound plays, the clock is the
// sound's played position, never running faster than the wall clock; without sound the clock is
// the wall clock. A voice that runs dry before the end starts again one second ahead of the clock
// while the picture goes on, and logs it.
// Counts the frames shown and dropped and logs them at stop.
// Play, stop and the tick run on the UI thread; completions on the workers' threads.
class MoviePlayer {
public:
    static constexpr int tickMilliseconds = 12;

    MoviePlayer(PlaybackWorkers& workers, Media::XAudio2Service& sound, PlayerHost host, PlayerSettings settings);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    void play(Edit::Scene& scene, bool waitForFrames);
    // Back to where playback started, or on the last frame presented.
    void stop(bool returnToStart);
    void tick();
    bool isPlaying() const;
    // Read at the next play.
    void setSettings(const PlayerSettings& changed) { settings = changed; }

    int getVideoAhead() const { return videoAhead; }
    int getAudioAhead() const { return audioAhead; }
    LevelMeter& getLevelMeter() { return levels; }
    // Of the playback running, or of the last one once it stopped.
    PlaybackCounts getCounts() const { return counts; }
    // Whether the sound's played position drives the clock now.
    bool isClockFromSound() const { return soundClock; }

private:
    struct VideoEntry {
        int frame = 0;
        std::shared_ptr<Media::ImageBufferCapture> image;
        // Came before the frame's time was over: not showing it is the preview's drop.
        bool inTime = false;
    };
    struct AudioEntry {
        int frame;
        std::shared_ptr<Media::AudioBuffer> audio;
    };

    // The wall clock as last set; any thread.
    double clockTime() const;
    // The picture's clock: the sound's position while it drives the clock (at most as far on as
    // the wall clock went since the last reading), else the wall clock. UI thread.
    double pictureClock();
    void setClock(double time);
    uint64_t playedSamples() const;
    void startSoundClock();
    void countShown(int frame);
    // Frames up to the one given were passed over; those ready in time count against the preview.
    void countDroppedUpTo(int frame);
    void countPassedOver(const VideoEntry& entry);
    double timeOf(int frame) const;
    void holdClockForFirstFrame();
    void tryStartClock();
    void videoStep();
    void presentFrames();
    // Whether the frame is to be shown now; if not, the tick comes at its time. Under the queue's
    // lock.
    bool isDue(int frame, double now);
    void tickIn(double seconds);
    void audioStep();
    void restartSoundAhead();
    // Under the audio queue's lock.
    bool isAllAudioHandedOver() const;
    void frameDone(int frame, std::shared_ptr<Media::ImageBufferCapture> image);
    void audioDone(int frame, std::shared_ptr<Media::AudioBuffer> audio);

    PlaybackWorkers& workers;
    Media::XAudio2Service& sound;
    PlayerHost host;
    PlayerSettings settings;
    Edit::Scene* scene = nullptr;
    // Mirrors the scene's playing flag for the completions on the workers' threads.
    std::atomic<bool> active{false};

    int nextVideoFrame = 0;
    int nextAudioFrame = 0;
    int startFrame = 0;
    int endFrame = 0;
    double startTime = 0.0;
    double endTime = 0.0;
    // The sound starts once the clock gets here: the start, or a second ahead of a dry voice.
    double soundFrom = 0.0;
    // Until a frame is ready the clock stays at the start; host.clock() when play was called.
    bool clockHeld = false;
    double playStartedAt = 0.0;
    int videoAhead = 2;
    int audioAhead = 2;
    double fps = 30.0;
    // Read by the video completion on the worker's thread.
    std::atomic<double> clockBase{0.0};
    bool soundClock = false;
    double soundStartTime = 0.0;
    uint64_t soundStartSamples = 0;
    double soundRate = 48000.0;
    PlaybackCounts counts;
    int lastShown = -1;
    // The frame due within a step of the sound's clock, and when its time comes on the wall clock.
    int waitedFrame = -1;
    double waitedUntil = 0.0;

    // host.clock() at the last frame's arrival (negative before the first), the time between two
    // arrivals, smoothed, and the first frame the render may begin. Under the queue's lock.
    double lastArrival = -1.0;
    double renderSeconds = 0.0;
    int beginFloor = 0;

    mutable std::mutex videoMutex;
    std::deque<VideoEntry> videoQueue;
    mutable std::mutex audioMutex;
    std::deque<AudioEntry> audioQueue;
    LevelMeter levels;
};

} // namespace Render
