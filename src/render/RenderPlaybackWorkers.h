#pragma once

#include "render/MoviePlayer.h"

#include <atomic>
#include <cstdint>

namespace Render {

class RenderService;

// The render service's two workers as the player uses them: playback requests (task type 2),
// their queue lengths, cancellation and the video worker's playback floor. A frame's read-back
// (scaled down on the GPU first to the size the preview shows it at) is submitted on the frame
// worker and finished on the video worker's delivery worker, where its completion runs, so that
// the next frame is walked while this one is drawn; the audio's completion runs on the audio
// frame worker with a copy of the block.
class RenderPlaybackWorkers : public PlaybackWorkers {
public:
    explicit RenderPlaybackWorkers(RenderService& render);

    void requestFrame(int frame, FrameDone done) override;
    void requestAudio(int frame, AudioDone done) override;
    int queuedFrames() const override;
    int queuedAudio() const override;
    void cancelFrames() override;
    void cancelAudio() override;
    void setPlaybackFloor(int frame, int beginFrom) override;
    // The box the frames are shown in; 0 x 0 reads them back at their own size. Any thread.
    void setFrameFit(uint32_t width, uint32_t height);

private:
    RenderService& render;
    std::atomic<uint32_t> fitWidth{0};
    std::atomic<uint32_t> fitHeight{0};
    // Frames read back and not yet delivered: queued frames to the player.
    std::atomic<int> delivering{0};
};

} // namespace Render
