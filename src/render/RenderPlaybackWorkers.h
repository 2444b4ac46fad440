#pragma once

#include "render/MoviePlayer.h"

namespace Render {

class RenderService;

// The render service's two workers as the player uses them: playback requests (task type 2),
// their queue lengths, cancellation and the video worker's playback floor. Completions run on the
// frame workers: a frame is captured into a CPU image there, the audio is copied.
class RenderPlaybackWorkers : public PlaybackWorkers {
public:
    explicit RenderPlaybackWorkers(RenderService& render);

    void requestFrame(int frame, FrameDone done) override;
    void requestAudio(int frame, AudioDone done) override;
    int queuedFrames() const override;
    int queuedAudio() const override;
    void cancelFrames() override;
    void cancelAudio() override;
    void setPlaybackFloor(int frame) override;

private:
    RenderService& render;
};

} // namespace Render
