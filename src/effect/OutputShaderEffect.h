#pragma once

#include "effect/OutputView.h"
#include "media/Direct3DService.h"
#include "resource/ResourceService.h"

#include <memory>

namespace Media {
class RenderBuffer;
class ResourceBuffer;
class VertexList;
} // namespace Media
namespace Render {
struct RenderContext;
}

namespace Effect {

// The drawing part of the output effects: puts an object's image, or its geometry, into the frame
// with the placement, alpha and blend mode of the output view. Runs on the object worker with the
// GPU context locked: the shared constant blocks and the binding cache assume one GPU thread.
// The services are looked up at each draw, not held: prototypes are built at start-up, and in
// tools and tests, without a GPU.
class OutputShaderEffect {
public:
    // Blend-state entries.
    enum : size_t { BlendOver = 0 };

    // Transformed draw at the object's output view: flat, or through the depth and translucent
    // buffers under a camera control. Image may be null when the context carries geometry.
    void drawObject(Render::RenderContext& context, Media::RenderBuffer& frame, Media::ResourceBuffer* image);
    // Copies the image at whole-pixel offsets from the context's own view (no resampling); alpha
    // and blend from the output view.
    void drawObjectDirect(Render::RenderContext& context, Media::RenderBuffer& frame, Media::ResourceBuffer* image);

    // The object drawn as the output view places it, opaque and unblended, into an image of its
    // own instead of the frame (the off-screen filter).
    void drawObjectToImage(Render::RenderContext& context, Media::ResourceBuffer& target, Media::ResourceBuffer* image);

    // The blend index the object passes take: 0..19, anything else draws as "通常".
    static int objectBlend(int blend) { return blend >= 0 && blend < 20 ? blend : 0; }
    // The whole-pixel offset of the direct copy: where frame pixel 0 reads the image.
    static int directOffset(float imageSize, float frameSize, float centre, float position);

protected:
    OutputShaderEffect() = default;

private:
    // The services, after checking that the caller holds the GPU lock.
    static Media::Direct3DService& lockedService();
    static Resource::ResourceService& resources() { return Resource::ResourceService::Get(); }
    static Anchor::Matrix4 getViewProjection(const OutputView& view, uint32_t width, uint32_t height);
    static std::shared_ptr<Media::VertexList> objectGeometry(const Render::RenderContext& context,
                                                             const Media::ResourceBuffer* image);
    void setDrawState(const OutputView& view, bool hasGeometry);
    void uploadDrawConstants(const OutputView& view, const Anchor::Matrix4& worldViewProjection, int blend);
    void bindDepthTargets(Media::RenderBuffer& frame);
    void drawVertexList(Media::ResourceBuffer* image, const Media::VertexList& geometry);
};

} // namespace Effect
