/*
 * Runs on the render workers and hands their results to the UI thread. receiveRenderedFrame
 * appends grid and guide lines to the frame's anchors, copies the pixels into capture under the
 * GPU context lock, stores the anchors under their mutex and posts FrameRendered; updateLevelMeter
 * stores decibel levels under the level mutex and posts AudioLevels. The UI thread later takes the
 * anchors once through takeAnchors and reads the levels through readLevels.
 */
#include "component/preview/PreviewFrameHandover.h"

#include "event/EventCommand.h"
#include "gpu/ContextLock.h"
#include "media/AudioBuffer.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"

namespace Component {

namespace {

constexpr Anchor::AnchorItem::Flags gridLineFlags = Anchor::AnchorItem::Flag::snapTarget;

void addLine(Anchor::AnchorList& anchors, Anchor::Float2 from, Anchor::Float2 to)
{
    Anchor::AnchorItem& line =
        anchors.emplace_back(Anchor::AnchorItem::KindGridLine, gridLineFlags, nullptr, nullptr, 0);
    line.vertices = {from, to};
    // Grid lines are snap targets whose only snap points are their two ends.
    line.snapPoints = line.vertices;
}

// Lines every step pixels from the centre outwards, mirrored; none for steps of 7 or less.
template <typename MakeLine> void addGridLines(int step, int size, MakeLine makeLine)
{
    // Example: step 100 on a 1920-pixel width gives half 960, lines at 0 and at plus and minus k *
    // 100 / 960 for k from 1 to 9 (the last at 0.9375), 19 lines in all, and stops at k 10 where
    // 1.0417 exceeds 1.
    if (step <= 7 || size <= 0) {
        return;
    }
    const double half = size / 2.0;
    for (int k = 0;; ++k) {
        const double at = k * static_cast<double>(step) / half;
        if (at > 1.0) {
            break;
        }
        makeLine(static_cast<float>(at));
        if (k > 0) {
            makeLine(static_cast<float>(-at));
        }
    }
}

// A guide g counts from the near edge: from the left (top) for g >= 0, from the right (bottom) for g < 0.
bool guidePosition(int guide, int size, float& at)
{
    if (size <= 0) {
        return false;
    }
    const double half = size / 2.0;
    // With size 1920, guide 480 maps to 480 / 960 - 1 = -0.5 and guide -480 to 0.5; guide 2000
    // gives about 1.08 and is rejected.
    const double position = guide >= 0 ? guide / half - 1.0 : guide / half + 1.0;
    at = static_cast<float>(position);
    return position >= -1.0 && position <= 1.0;
}

} // namespace

void PreviewFrameHandover::receiveRenderedFrame(int frame, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors,
                                                const Grid& grid)
{
    addGridAnchors(grid, static_cast<int>(buffer.width), static_cast<int>(buffer.height), anchors);
    {
        // The copy out of the render buffer runs under the GPU context lock, apart from the anchor
        // mutex.
        const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
        capture.capture(buffer);
    }
    {
        const std::lock_guard lock(anchorMutex_);
        // Anchors of a frame that was never shown go with it.
        anchors_.clear();
        // Swapping after the clear moves the new anchors in and leaves the caller's list empty.
        anchors_.swap(anchors);
        newAnchors_ = true;
    }
    Event::postEventCommand(Event::EventCommandType::FrameRendered, frame);
}

void PreviewFrameHandover::updateLevelMeter(int frame, const Media::AudioBuffer& audio)
{
    const std::array<Render::ChannelLevels, 2> measured = Render::measureLevels(audio);
    {
        const std::lock_guard lock(levelMutex_);
        levels_.frame = frame;
        // Channel 0 fills values 0 to 3, channel 1 values 4 to 7.
        toDecibel(&levels_.values[0], measured[0].peak, measured[0].rms);
        toDecibel(&levels_.values[4], measured[1].peak, measured[1].rms);
    }
    Event::postEventCommand(Event::EventCommandType::AudioLevels, frame);
}

void PreviewFrameHandover::toDecibel(float* values, float peak, float rms)
{
    values[0] = values[2] = Render::toDecibels(peak);
    values[1] = values[3] = Render::toDecibels(rms);
}

void PreviewFrameHandover::addGridAnchors(const Grid& grid, int width, int height, Anchor::AnchorList& anchors)
{
    if (!grid.enabled) {
        return;
    }
    addGridLines(grid.width, width, [&](float x) { addLine(anchors, {x, 1.0f}, {x, -1.0f}); });
    addGridLines(grid.height, height, [&](float y) { addLine(anchors, {1.0f, y}, {-1.0f, y}); });
    for (const int guide : grid.guidesX) {
        if (float x = 0.0f; guidePosition(guide, width, x)) {
            addLine(anchors, {x, 1.0f}, {x, -1.0f});
        }
    }
    // Pixel rows grow downwards, normalised y upwards.
    for (const int guide : grid.guidesY) {
        if (float m = 0.0f; guidePosition(guide, height, m)) {
            addLine(anchors, {1.0f, -m}, {-1.0f, -m});
        }
    }
}

bool PreviewFrameHandover::takeAnchors(Anchor::AnchorList& target)
{
    const std::lock_guard lock(anchorMutex_);
    if (!newAnchors_) {
        return false;
    }
    // The caller's old list ends up in anchors_ and is cleared there; a second call before the
    // next frame returns false and leaves target untouched.
    target.swap(anchors_);
    anchors_.clear();
    newAnchors_ = false;
    return true;
}

Render::LevelRecord PreviewFrameHandover::readLevels() const
{
    const std::lock_guard lock(levelMutex_);
    return levels_;
}

} // namespace Component
