#include "render/MoviePlayer.h"

#include "edit/Scene.h"
#include "media/AudioBuffer.h"
#include "media/XAudio2Service.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Render {

namespace {

constexpr int maximumRequestsPerTick = 4;
// A frame due this soon by the picture's clock is shown when its time comes on the wall clock: the
// sound's position moves in steps of its device period, or not at all while the voice has nothing
// to play.
constexpr double wallClockSeconds = 0.016;
// A frame due this soon is shown at once: a tick set for its time may come as early.
constexpr double earlySeconds = 0.001;
constexpr double stopAfterEndSeconds = 0.05;
// The clock waits this long at most for the first frame, in case none ever comes.
constexpr double firstFrameWaitSeconds = 5.0;

System::AlignedBuffer interleave(const Media::AudioBuffer& audio)
{
    System::AlignedBuffer buffer;
    buffer.allocMemory(audio.sampleCount * 8);
    auto* out = static_cast<float*>(buffer.data());
    const float* left = audio.channel(0);
    const float* right = audio.channel(1);
    for (uint32_t i = 0; i < audio.sampleCount; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return buffer;
}

} // namespace

MoviePlayer::MoviePlayer(PlaybackWorkers& workers, Media::XAudio2Service& sound, PlayerHost host,
                         PlayerSettings settings)
    : workers(workers), sound(sound), host(std::move(host)), settings(settings)
{
}

MoviePlayer::~MoviePlayer()
{
    try {
        stop(false);
    } catch (const std::exception&) {
        // Logged by the exception; the process is going.
    }
}

bool MoviePlayer::isPlaying() const
{
    return scene && scene->editState.playing;
}

double MoviePlayer::clockTime() const
{
    return host.clock() - clockBase;
}

uint64_t MoviePlayer::playedSamples() const
{
    return host.playedSamples ? host.playedSamples() : sound.playedSamples();
}

double MoviePlayer::pictureClock()
{
    if (!soundClock) {
        return clockTime();
    }
    const uint64_t played = playedSamples();
    const double sound =
        soundStartTime + static_cast<double>(played > soundStartSamples ? played - soundStartSamples : 0) / soundRate;
    // Never ahead of the wall clock since the last reading: a device that takes its data faster
    // than it plays it (a null device) would race the picture ahead. The wall clock follows, so
    // that the completions on the workers see the same time.
    const double time = std::min(sound, clockTime());
    setClock(time);
    return time;
}

void MoviePlayer::startSoundClock()
{
    soundClock = true;
    soundStartTime = clockTime();
    soundStartSamples = playedSamples();
    soundRate = sound.getSampleRate() > 0 ? static_cast<double>(sound.getSampleRate()) : 48000.0;
}

void MoviePlayer::countShown(int frame)
{
    countDroppedUpTo(frame - 1);
    ++counts.shown;
    lastShown = frame;
}

void MoviePlayer::countDroppedUpTo(int frame)
{
    if (frame <= lastShown) {
        return;
    }
    counts.dropped += frame - lastShown;
    // The preview's drops were counted as they were passed over; the others never came in time.
    counts.lateRenders = counts.dropped - counts.droppedByPreview;
    lastShown = frame;
}

void MoviePlayer::countPassedOver(const VideoEntry& entry)
{
    if (entry.inTime && entry.frame > lastShown) {
        ++counts.droppedByPreview;
    }
}

void MoviePlayer::setClock(double time)
{
    clockBase = host.clock() - time;
}

double MoviePlayer::timeOf(int frame) const
{
    return static_cast<double>(scene->videoScale) * frame / scene->videoRate;
}

void MoviePlayer::play(Edit::Scene& target, bool waitForFrames)
{
    if (target.editState.playing) {
        return;
    }
    scene = &target;
    fps = static_cast<double>(scene->videoRate) / std::max(scene->videoScale, 1);
    startFrame = scene->editState.cursorFrame;
    endFrame = scene->getLastFrame();
    nextVideoFrame = nextAudioFrame = startFrame;
    startTime = soundFrom = timeOf(startFrame);
    endTime = timeOf(endFrame);
    const double bufferSeconds = std::max(settings.bufferTimeMs, 0) / 1000.0;
    videoAhead = std::max(static_cast<int>(std::lround(fps * bufferSeconds)), 2);
    audioAhead = std::max(static_cast<int>(std::lround(fps * std::max(bufferSeconds, 1.0))), 2);
    levels.start(fps);
    counts = {};
    lastShown = startFrame - 1;
    waitedFrame = -1;
    soundClock = false;
    sound.createPlayer(static_cast<uint32_t>(scene->audioRate));
    sound.setVolume(settings.volume);
    setClock(startTime - (waitForFrames ? 600.0 : 0.333));
    playStartedAt = host.clock();
    clockHeld = true;
    lastArrival = -1.0;
    renderSeconds = 0.0;
    beginFloor = startFrame;
    workers.setPlaybackFloor(0, 0);
    host.setTimer(true);
    scene->editState.playbackFrame = startFrame;
    scene->editState.playing = true;
    active = true;
    host.playingChanged(true);
}

void MoviePlayer::stop(bool returnToStart)
{
    if (!isPlaying()) {
        return;
    }
    scene->editState.playing = false;
    active = false;
    soundClock = false;
    host.setTimer(false);
    sound.stop();
    workers.cancelFrames();
    workers.cancelAudio();
    {
        const std::lock_guard lock(videoMutex);
        videoQueue.clear();
    }
    {
        const std::lock_guard lock(audioMutex);
        audioQueue.clear();
    }
    levels.resetValues();
    sound.clearBuffer();
    System::Log::info("Render::MoviePlayer::stop",
                      "playback from frame %d to %d: %d frames shown, %d dropped (%d rendered too late, %d by the "
                      "preview)",
                      startFrame, lastShown, counts.shown, counts.dropped, counts.lateRenders, counts.droppedByPreview);
    host.playingChanged(false);
    Edit::Scene* stopped = scene;
    // The scene may go once playback ends (a project load, a deleted scene).
    scene = nullptr;
    host.setCursorFrame(returnToStart ? stopped->editState.cursorFrame : stopped->editState.playbackFrame);
}

void MoviePlayer::tick()
{
    if (!isPlaying()) {
        return;
    }
    holdClockForFirstFrame();
    videoStep();
    if (!isPlaying()) {
        return;
    }
    audioStep();
    if (isPlaying() && pictureClock() > endTime + stopAfterEndSeconds) {
        scene->editState.playbackFrame = endFrame;
        // Frames the clock passed at the end without showing them.
        {
            const std::lock_guard lock(videoMutex);
            for (const VideoEntry& entry : videoQueue) {
                countPassedOver(entry);
            }
        }
        countDroppedUpTo(endFrame);
        stop(false);
    }
}

// A first frame that takes long to render (the media opened, the shaders and fonts made) keeps the
// clock at the start, so that the frames it would have passed over meanwhile are not dropped.
void MoviePlayer::holdClockForFirstFrame()
{
    if (!clockHeld) {
        return;
    }
    bool frameReady = false;
    {
        const std::lock_guard lock(videoMutex);
        frameReady = !videoQueue.empty();
    }
    clockHeld = !frameReady && host.clock() - playStartedAt < firstFrameWaitSeconds;
    if (clockHeld && clockTime() > startTime) {
        setClock(startTime);
    }
}

// Playback begins as soon as the first look-ahead is rendered, or when the clock gets there.
void MoviePlayer::tryStartClock()
{
    if (pictureClock() >= startTime) {
        return;
    }
    if (workers.queuedFrames() == 0 && workers.queuedAudio() == 0) {
        setClock(startTime);
    }
}

void MoviePlayer::videoStep()
{
    {
        const std::lock_guard lock(videoMutex);
        if (nextVideoFrame > endFrame) {
            tryStartClock();
        } else {
            if (static_cast<int>(videoQueue.size()) >= videoAhead) {
                tryStartClock();
            }
            // The frames the render would not begin are not asked for.
            nextVideoFrame = std::max(nextVideoFrame, beginFloor);
            const int needed = videoAhead - static_cast<int>(videoQueue.size()) - workers.queuedFrames();
            for (int i = 0; i < std::min(needed, maximumRequestsPerTick) && nextVideoFrame <= endFrame; ++i) {
                workers.requestFrame(nextVideoFrame++, [this](int frame, auto image) { frameDone(frame, image); });
            }
        }
    }
    presentFrames();
}

// One frame a tick: the newest one due. A frame past its time is dropped once a later one is due
// as well, so that a busy UI thread shows the present frame, never a backlog.
void MoviePlayer::presentFrames()
{
    VideoEntry entry;
    {
        const std::lock_guard lock(videoMutex);
        const double now = pictureClock();
        while (videoQueue.size() > 1 && timeOf(videoQueue[1].frame) <= now) {
            countPassedOver(videoQueue.front());
            videoQueue.pop_front();
        }
        if (videoQueue.empty() || !isDue(videoQueue.front().frame, now)) {
            return;
        }
        entry = std::move(videoQueue.front());
        videoQueue.pop_front();
        scene->editState.playbackFrame = entry.frame;
    }
    countShown(entry.frame);
    const double presentedAt = clockTime();
    // Outside the queue's lock: a listener may stop playback (an edit, a message box), which
    // empties the queue. The entry keeps its image alive meanwhile.
    host.present(entry.frame, entry.image.get());
    if (!isPlaying()) {
        return;
    }
    if (counts.shown == 1 && !soundClock) {
        // The clock goes on once the first frame is on the screen: the preview's first picture
        // (its bitmap made) costs the next frames nothing.
        setClock(presentedAt);
    }
    const std::lock_guard lock(videoMutex);
    if (!videoQueue.empty() && isDue(videoQueue.front().frame, pictureClock())) {
        // Due already: the next tick comes as soon as the input queued meanwhile is served.
        tickIn(0.0);
    }
}

bool MoviePlayer::isDue(int frame, double now)
{
    const double due = timeOf(frame);
    if (due <= now + earlySeconds) {
        return true;
    }
    if (due > now + wallClockSeconds) {
        tickIn(due - now);
        return false;
    }
    if (frame != waitedFrame) {
        waitedFrame = frame;
        waitedUntil = host.clock() + (due - now);
    }
    const double left = waitedUntil - host.clock();
    if (left <= earlySeconds) {
        return true;
    }
    tickIn(left);
    return false;
}

void MoviePlayer::tickIn(double seconds)
{
    // Only ever brought forward: a frame due later (or the start ten minutes off while the
    // look-ahead renders) is reached by the ticks of the period.
    if (host.tickIn && seconds < tickMilliseconds / 1000.0) {
        host.tickIn(seconds);
    }
}

void MoviePlayer::frameDone(int frame, std::shared_ptr<Media::ImageBufferCapture> image)
{
    const std::lock_guard lock(videoMutex);
    if (!active) {
        return;
    }
    // The frame whose time it is now: it is still shown, late, so its render goes on; the frames
    // before it are dropped once a later one is due.
    // (A frame's own time must not round down into the frame before.)
    const int current = static_cast<int>(std::floor(fps * clockTime() + 1e-6));
    // While the render is slower than the clock, a frame begun now comes two renders later (the
    // walk of one frame overlaps the read-back of the one before): the frames due before then are
    // not begun, so that those rendered come in their time. Faster, the frames asked for are
    // further ahead than that.
    const double arrived = host.clock();
    if (lastArrival >= 0.0) {
        const double gap = arrived - lastArrival;
        renderSeconds = renderSeconds > 0.0 ? (renderSeconds + gap) / 2.0 : gap;
    }
    lastArrival = arrived;
    const int lead = std::min(static_cast<int>(std::ceil(2.0 * renderSeconds * fps)) + 1, videoAhead);
    beginFloor = current + lead;
    workers.setPlaybackFloor(current, beginFloor);
    // Too old for the clock: never shown.
    if (frame + 1 >= current || videoQueue.empty()) {
        videoQueue.push_back({frame, std::move(image), frame + 1 > current});
        // Due already: waiting for the next tick of the period could pass its time.
        if (frame <= current && host.frameDue) {
            host.frameDue();
        }
    }
}

void MoviePlayer::audioDone(int frame, std::shared_ptr<Media::AudioBuffer> audio)
{
    if (!active) {
        return;
    }
    if (settings.visibleLevelMeter) {
        levels.update(frame, *audio);
    }
    const std::lock_guard lock(audioMutex);
    audioQueue.push_back({frame, std::move(audio)});
}

// The voice ran dry while there is sound left to play: rather than hold the picture until the
// render catches up, the sound starts again a second ahead of the clock, time for the render to
// get there, and the picture goes on meanwhile on the wall clock.
void MoviePlayer::restartSoundAhead()
{
    const double now = pictureClock();
    soundClock = false;
    sound.stop();
    sound.clearBuffer();
    workers.cancelAudio();
    const int restartFrame = static_cast<int>(std::lround((now + 1.0) * fps));
    {
        const std::lock_guard lock(audioMutex);
        audioQueue.clear();
        nextAudioFrame = restartFrame;
    }
    soundFrom = timeOf(restartFrame);
    levels.resetValues();
    System::Log::info("Render::MoviePlayer::restartSoundAhead",
                      "the sound ran dry at frame %d: it starts again at frame %d",
                      static_cast<int>(std::lround(now * fps)), restartFrame);
}

bool MoviePlayer::isAllAudioHandedOver() const
{
    return nextAudioFrame > endFrame && audioQueue.empty() && workers.queuedAudio() == 0;
}

void MoviePlayer::audioStep()
{
    bool dry = false;
    {
        const std::lock_guard lock(audioMutex);
        dry = sound.isStarted() && sound.queuedInVoice() == 0 && !isAllAudioHandedOver();
    }
    if (dry) {
        restartSoundAhead();
    }
    {
        const std::lock_guard lock(audioMutex);
        if (nextAudioFrame <= endFrame) {
            const int needed = audioAhead - static_cast<int>(audioQueue.size()) - workers.queuedAudio();
            for (int i = 0; i < std::min(needed, maximumRequestsPerTick) && nextAudioFrame <= endFrame; ++i) {
                workers.requestAudio(nextAudioFrame++, [this](int frame, auto audio) { audioDone(frame, audio); });
            }
        }
    }
    if (!sound.isStarted() && !clockHeld && soundFrom <= endTime && pictureClock() >= soundFrom && sound.hasPlayer()) {
        sound.play();
        startSoundClock();
    }
    bool allHandedOver = false;
    {
        const std::lock_guard lock(audioMutex);
        while (!audioQueue.empty() && sound.hasPlayer()) {
            sound.releaseProcessedBuffers();
            if (!sound.canSubmit()) {
                break;
            }
            sound.submitBuffer(interleave(*audioQueue.front().audio));
            audioQueue.pop_front();
        }
        allHandedOver = isAllAudioHandedOver();
    }
    // Once everything has played, or the voice is gone, the wall clock goes on from where the
    // sound stopped.
    if (soundClock && (!sound.hasPlayer() || (allHandedOver && sound.queuedInVoice() == 0))) {
        setClock(pictureClock());
        soundClock = false;
    }
}

} // namespace Render
