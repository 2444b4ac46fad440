#pragma once

#include "anchor/AnchorMath.h"
#include "effect/OutputView.h"
#include "media/Direct3DService.h"
#include "media/LightRecord.h"
#include "resource/ResourceService.h"

#include <array>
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
// with the placement, alpha and blend mode of the output view, and runs the frame-wide passes of a
// camera (shadows, lights, the translucent layer). Runs on the object worker with the GPU context
// locked: the shared constant blocks and the binding cache assume one GPU thread.
// The services are looked up at each draw, not held: prototypes are built at start-up, and in
// tools and tests, without a GPU.
class OutputShaderEffect {
public:
    // Blend-state entries.
    enum : size_t { BlendOver = 0, BlendOff = 4, BlendMultiplyColour = 11 };
    // Lights a lighting pass takes at most.
    static constexpr size_t maxLights = 8;

    // Transformed draw at the object's output view: flat, or through the depth and translucent
    // buffers under a camera control, lit (and casting shadows) when the frame carries lights.
    // Image may be null when the context carries geometry.
    void drawObject(Render::RenderContext& context, Media::RenderBuffer& frame, Media::ResourceBuffer* image);
    // Copies the image at whole-pixel offsets from the context's own view (no resampling); alpha
    // and blend from the output view.
    void drawObjectDirect(Render::RenderContext& context, Media::RenderBuffer& frame, Media::ResourceBuffer* image);
    // An image placed by an explicit view into another image; blend modes from 20 on replace
    // what they cover.
    void drawImage(const OutputView& view, Media::ResourceBuffer& target, Media::ResourceBuffer* image,
                   const Media::VertexList* geometry);
    // The object with its placement, at full alpha, into an image of the frame's size.
    void drawObjectToImage(Render::RenderContext& context, Media::ResourceBuffer& target, Media::ResourceBuffer* image);
    // An image placed by an explicit view into the frame; without blendOver it replaces what it
    // covers.
    void drawImageToFrame(const OutputView& view, Media::RenderBuffer& frame, Media::ResourceBuffer& image,
                          bool blendOver);
    // The object into one light's shadow map (nearest depth and its square).
    void drawShadow(const Media::LightRecord& light, Render::RenderContext& context, Media::ResourceBuffer& shadowMap,
                    Media::ResourceBuffer* image, const Media::VertexList& geometry);
    // The lighting pass of a camera: multiplies the frame and the translucent layer by the light
    // their surfaces receive. rays: the camera's frustum rays at the top-left, top-right,
    // bottom-right and bottom-left corners.
    void applyLights(Render::RenderContext& context, Media::RenderBuffer& frame,
                     const std::array<Anchor::Float4, 4>& rays);
    // The last pass of a camera: the translucent layer over the frame where it lies in front.
    void resolveTransparency(Media::RenderBuffer& frame);

    // The blend index the object passes take: 0..19, anything else draws as "通常".
    static int objectBlend(int blend) { return blend >= 0 && blend < 20 ? blend : 0; }
    // The whole-pixel offset of the direct copy: where frame pixel 0 reads the image.
    static int directOffset(float imageSize, float frameSize, float centre, float position);

protected:
    OutputShaderEffect() = default;

private:
    // The services, after checking that the caller holds the GPU lock.
    static Media::Direct3DService& lockedService();
    static Resource::ResourceService& resources() { return System::Singleton<Resource::ResourceService>::get(); }
    struct DrawState {
        // Null: the clamping sampler for a geometry, else the border one.
        const Gpu::SamplerState* sampler = nullptr;
        bool culling = false;
        bool hasGeometry = false;
    };
    void setDrawState(const DrawState& state);
    // world is given for lit draws, whose normals it turns.
    void uploadDrawConstants(const Anchor::Matrix4& worldViewProjection, float alpha, int blend,
                             const Anchor::Matrix4* world = nullptr, float shine = 0.0f);
    void bindDepthTargets(Media::RenderBuffer& frame);
    void bindNormalTargets(Media::RenderBuffer& frame);
    void drawVertexList(Media::ResourceBuffer* image, const Media::VertexList& geometry, bool withNormal = false);
    void drawLitVertexList(Render::RenderContext& context, Media::RenderBuffer& frame, Media::ResourceBuffer* image,
                           const Media::VertexList& geometry, bool castsShadows);
};

} // namespace Effect
