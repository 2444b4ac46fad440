#pragma once

#include "effect/OutputView.h"
#include "render/context/ObjectSection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Edit {
class Object;
class Scene;
} // namespace Edit
namespace Effect {
class EffectBase;
struct AnchorPass;
} // namespace Effect
namespace Media {
class ResourceBuffer;
class VertexList;
} // namespace Media

namespace Render {

class ResourceCache;
struct PreInputBuffer;
struct SceneFrameBuffer;

// The worker drawing a frame, as the record of its render holds it; the render engine's video
// worker implements it. Render threads only.
class FrameWorker {
public:
    // Walks layers 0..lastLayer on the calling thread (a frame task); the buffer is complete for
    // any object task queued after this call.
    virtual std::shared_ptr<SceneFrameBuffer> renderNestedSceneFrame(Edit::Scene& scene, int frame, int frameExtension,
                                                                     int lastLayer) = 0;

protected:
    ~FrameWorker() = default;
};

// Where the audio of one frame lies: samples from the object's start, the rate, the frame's first
// sample in the scene and the number of samples of the frame.
struct AudioSampleRange {
    int64_t offset = 0;
    int rate = 0;
    int64_t first = 0;
    int count = 0;
};

// The record every video operation of an effect receives: which scene, layer, frame and object is
// rendered, where the object stands in its sections, which objects form its effect chain, how it
// is placed and where it is drawn. Never shared between threads: each task works on its own copy.
// Chain operations switch the current object to other chain members around their calls and
// always switch back, exceptions included.
struct RenderContext {
    using ObjectPtr = std::shared_ptr<Edit::Object>;
    using ObjectChain = std::vector<ObjectPtr>;
    using ImagePtr = std::unique_ptr<Media::ResourceBuffer>;

    RenderContext() = default;
    RenderContext(const RenderContext&) = default;
    RenderContext(RenderContext&&) noexcept = default;
    RenderContext& operator=(const RenderContext&) = default;
    RenderContext& operator=(RenderContext&&) noexcept = default;
    ~RenderContext() = default;

    // Scene through section, with references to object and chain: what the audio context shares.
    static void copyObjectPart(RenderContext& destination, const RenderContext& source);
    void destroyObjectPart();

    // chain := the current object, then the filter objects of the following layers at the frame
    // up to the first object that is not a filter. Media: 1 video, 2 audio, 4 camera.
    void createObjectChain(int media);
    // Appends the group controls enclosing the current object that carry filters of their own.
    void addGroupControls();

    void preInputVideoChain();
    // Runs the enabled video filters of the chain after `after` (from the start when null) on
    // the image; stops at the first filter that returns no image.
    ImagePtr filterVideoAfter(ImagePtr image, const Effect::EffectBase* after);
    // filterVideoAfter without anchors; passes fixedFocus on to the caller's context.
    ImagePtr applyFilterVideo(ImagePtr image, const Effect::EffectBase* after, RenderContext* caller);
    // The size of an image whose part a filter made: the whole image's.
    struct ImageSize {
        float width = 0.0f;
        float height = 0.0f;
    };
    // filterVideoAfter from the start, then outputVideo, as a frame draws an object whose final
    // image nothing else reads: the chain's last filter may make only the part of its image that
    // the output shows (shownPart), which is drawn where that part of the whole would be. The
    // whole image's size, for the anchors; none when a filter left no image.
    std::optional<ImageSize> outputFilteredVideo(ImagePtr image);
    // Asked by a filter before it makes an image of this size: while it runs as the chain's last
    // in outputFilteredVideo, the part of that image the output shows, when less than all of it;
    // otherwise none. A filter given a part returns an image of exactly that part.
    std::optional<Effect::ImagePart> shownPart(const Effect::EffectBase& filter, uint32_t width, uint32_t height);
    void procAnchorFilters(float width, float height);
    void controlVideoChain();
    // The anchors of the chain's camera filters.
    void procAnchorChain(float width, float height);

    // Hands the image to the base object's output effect.
    void outputVideo(ImagePtr image);
    void procAnchor(float width, float height);
    // The placement of the current control, else of the base object through its output effect.
    Effect::OutputView getOutputView();
    AudioSampleRange getAudioSampleRange() const;

    // Object part.
    Edit::Scene* scene = nullptr;
    // 0-based layer of the current object.
    int layer = 0;
    int frame = 0;
    // Equals frame unless a time control made it fractional.
    double time = 0.0;
    // Frames by which media inputs run on past the frame (the frame before a scene change).
    int frameExtension = 0;
    // Piece number and count when an effect renders the object as several pieces.
    int index = 0;
    int num = 1;
    // Subtracted from the object's local frame.
    int frameOffset = 0;
    ObjectPtr object;
    ObjectSection section;
    // The base object first, then the filter objects and group controls acting on it.
    std::shared_ptr<ObjectChain> chain;

    Effect::OutputView view;
    // Drawn instead of, or besides, an image.
    std::shared_ptr<Media::VertexList> geometry;
    // Collects preview anchors; null when none are wanted. Borrowed.
    Effect::AnchorPass* anchors = nullptr;
    // The named temporary images of the render. Borrowed.
    ResourceCache* resourceCache = nullptr;
    // The video worker's image of the object drawn just before, which "直前オブジェクト" takes.
    // Borrowed; set by frame renders.
    std::unique_ptr<Media::ResourceBuffer>* previousImage = nullptr;
    // The worker drawing the frame, for effects that ask it for other frames. Borrowed; set by
    // frame renders.
    FrameWorker* videoWorker = nullptr;
    std::shared_ptr<PreInputBuffer> preInput;
    bool flatDraw = false;
    // The focus frame in the preview keeps a fixed size.
    bool fixedFocus = false;
    // A filter drawing the object in pieces applied the zoom (output effects skip theirs).
    bool zoomApplied = false;
    bool positionApplied = false;
    bool cameraViewPending = true;
    bool clippingViewPending = true;
    // An enabled "拡張色設定" is in the chain: colour items pass through it.
    bool extendedColor = false;
    // The object changed since it was last drawn.
    bool dirty = false;
    // The object is drawn as individual objects (pieces).
    bool individualObject = false;
    // The object is drawn off-screen (into a buffer of its own, not the frame).
    bool offscreen = false;
    // The part of its image the last filter made in the latest outputFilteredVideo, if it made one.
    std::optional<Effect::ImagePart> imagePart;

private:
    const ObjectPtr& baseObject() const;
    // The chain's last enabled video filter, when its image goes straight to a target.
    const Effect::EffectBase* lastVideoFilter();

    // The filter that may make a part: set for the next filterVideoAfter by outputFilteredVideo,
    // and only while that filter runs.
    const Effect::EffectBase* partFilter = nullptr;
};

} // namespace Render
