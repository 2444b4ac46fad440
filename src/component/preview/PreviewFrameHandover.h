#pragma once

#include "anchor/AnchorItem.h"
#include "media/ImageBufferCapture.h"
#include "render/LevelMeter.h"

#include <array>
#include <mutex>
#include <vector>

namespace Media {
class AudioBuffer;
class RenderBuffer;
} // namespace Media

namespace Component {

// What the render workers hand to the preview: the last frame's pixels (under the capture's own
// mutex), its anchors (under the anchor mutex) and the audio levels (under the level mutex). The
// three mutexes are never held together. Shared with every queued completion, so a completion that
// outlives a rebuilt preview writes into this and never into the window.
class PreviewFrameHandover {
public:
    // The XY grid and guides of the scene, copied on the UI thread when the frame is requested.
    struct Grid {
        bool enabled = false;
        int width = 0;
        int height = 0;
        std::vector<int> guidesX;
        std::vector<int> guidesY;
    };

    // The video completion (video render worker): grid anchors, pixels, anchors, then event command 0.
    void receiveRenderedFrame(int frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors, const Grid& grid);
    // The audio completion (audio render worker): peak and RMS per channel, then event command 1.
    void updateLevelMeter(int frame, const Media::AudioBuffer& audio);

    // Stores a channel's peak and RMS in dB as bar, RMS, marker and spare values.
    static void toDecibel(float* values, float peak, float rms);
    // The grid and guide lines of a frame of the size, in normalised coordinates.
    static void addGridAnchors(const Grid& grid, int width, int height, Anchor::AnchorList& anchors);

    // UI thread: takes the anchors of the newest frame when they were not taken yet.
    bool takeAnchors(Anchor::AnchorList& target);
    Render::LevelRecord readLevels() const;

    Media::ImageBufferCapture capture;

private:
    std::mutex anchorMutex_;
    Anchor::AnchorList anchors_;
    bool newAnchors_ = false;
    mutable std::mutex levelMutex_;
    Render::LevelRecord levels_{0, {-60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f, -60.0f}};
};

} // namespace Component
