/*
 * Draws an object into a frame or image on the GPU: each path binds sampler, blend and rasterizer
 * state, uploads the object constants, then draws a vertex list. drawObject is the transformed
 * path. It picks the world and view-projection, chooses lit, depth or plain targets, and for blend
 * modes binds a copy of the frame at pixel slot 1 for the shader to read. drawObjectDirect skips
 * the transform and draws only the covered area with whole-pixel offsets through the shared
 * constant buffer. Each public draw here starts with lockedService, and paths that need
 * replacement rather than over rebind the blend state after setDrawState.
 */
#include "effect/builtin/OutputShaderEffect.h"

#include "effect/ViewControl.h"

#include "media/GpuPass.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/SampleBox.h"
#include "media/VertexList.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

namespace Effect {

namespace {

// Sampler entries: linear with a transparent border, linear clamped.
constexpr size_t borderSampler = 0;
// Indexes into the resource service's sampler states; setDrawState takes clampSampler for a
// geometry and borderSampler for an image quad, so texels outside the quad read as transparent.
constexpr size_t clampSampler = 1;

// The flat-draw blocks of the shared 16-byte constant buffer.
struct FlatBlendConstants {
    // Order and sizes must match the shader's block: the blend index, then alpha, then the
    // whole-pixel offset, 16 bytes in all as checked below.
    int32_t blend;
    float alpha;
    int32_t offset[2];
};
struct FlatAlphaConstants {
    float alpha;
    int32_t offset[2];
    // Padding that brings the alpha block to the same 16 bytes; it is always written as 0.
    float unused;
};
// Both blocks go through the same shared buffer, so each must keep exactly this size.
static_assert(sizeof(FlatBlendConstants) == 16 && sizeof(FlatAlphaConstants) == 16);

// "カメラの方を向く": the object turns with the camera's line of sight.
constexpr int faceCamera = 3;

Anchor::Matrix4 billboardTurn(const ViewControl& camera)
{
    // Derives a pure turn: the eye-to-target direction (w = 0, a vector) is the look direction of
    // a view at the origin with +Y up, and the inverse of that view turns the object along the
    // camera's line of sight with no translation.
    const Anchor::Float4 eye = camera.getEyePoint();
    const Anchor::Float4 target = camera.getTargetPoint();
    const Anchor::Float4 direction = {target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    return Anchor::Matrix4::lookToLH({0.0f, 0.0f, 0.0f, 1.0f}, direction, {0.0f, 1.0f, 0.0f, 0.0f}).inverse();
}

// The view-projection an object's world is drawn with into a target of the size.
Anchor::Matrix4 objectViewProjection(const OutputView& view, uint32_t width, uint32_t height)
{
    // A camera or group view brings its own view-projection; otherwise the object is placed in the
    // target's screen space by its width and height.
    if (view.getCameraView() || view.getGroupView()) {
        return view.getViewProjectionMatrix();
    }
    return view.getScreenMatrix(static_cast<float>(width), static_cast<float>(height));
}

// The plain pass for the list; an image's draw takes the pixel stage of its box of samples.
void setPlainShader(const Media::VertexList& list, const Media::ResourceBuffer* image, uint32_t targetWidth,
                    uint32_t targetHeight)
{
    // The image's draw needs both the image size and the target size to pick its pixel stage; a
    // geometry without an image takes the plain shader.
    if (image) {
        list.setShaderFor({image->width, image->height, targetWidth, targetHeight});
    } else {
        list.setShader();
    }
}

// The frame's pixels a direct copy reads the image for (frame pixel p shows image pixel p + offset);
// none when the image lies wholly outside. Elsewhere the image's texels read as transparent and
// both copies leave the frame as it is, so the rest of the frame is not drawn: an object of a
// few pixels costs a few pixels, not a frame (a thousand pieces of a divided object).
std::optional<Gpu::Viewport> directArea(const Media::ResourceBuffer& image, const Media::RenderBuffer& frame,
                                        const int32_t offset[2])
{
    // Example: a 100x50 image with offset {-910, -515} in a 1920x1080 frame gives left 910, top
    // 515, right min(1920, 1010) = 1010 and bottom min(1080, 565) = 565, a 100x50 viewport.
    const int64_t left = std::max<int64_t>(0, -static_cast<int64_t>(offset[0]));
    const int64_t top = std::max<int64_t>(0, -static_cast<int64_t>(offset[1]));
    const int64_t right = std::min<int64_t>(frame.width, static_cast<int64_t>(image.width) - offset[0]);
    const int64_t bottom = std::min<int64_t>(frame.height, static_cast<int64_t>(image.height) - offset[1]);
    // An image wholly left, right, above or below the frame gives an empty span, and nothing is
    // drawn.
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return Gpu::Viewport{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                         static_cast<float>(bottom - top)};
}

} // namespace

int OutputShaderEffect::directOffset(float imageSize, float frameSize, float centre, float position)
{
    // Example: a 100-wide image in a 1920-wide frame at centre 0 and position 10 gives round(-910
    // - 10) = -920, so image pixel 0 lands at frame pixel 920; a larger position moves the image
    // right.
    return static_cast<int>(std::round((imageSize - frameSize) * 0.5f + (centre - position)));
}

Media::Direct3DService& OutputShaderEffect::lockedService()
{
    Media::Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    // The assert only runs where NDEBUG is not defined; other builds do not check the lock here.
    assert(service.lockedByThisThread() && "object drawing runs on the object worker under the GPU lock");
    return service;
}

void OutputShaderEffect::drawObject(Render::RenderContext& context, Media::RenderBuffer& frame,
                                    Media::ResourceBuffer* image)
{
    Media::Direct3DService& service = lockedService();
    const std::shared_ptr<Media::VertexList> geometry = context.geometry;
    // With neither an image nor a geometry there is nothing to draw.
    if (!image && !geometry) {
        return;
    }
    OutputView view = context.getOutputView();
    // Written as !(alpha > 0) so that a NaN alpha is skipped as well as zero or negative ones.
    if (!(view.alpha > 0.0f)) {
        return;
    }
    const bool underCamera = context.view.cameraControl != nullptr;
    // Lighting needs both a camera and at least one light in the frame.
    const bool lit = underCamera && !frame.lights.empty();
    Anchor::Matrix4 world = view.getWorldMatrix();
    // Any non-zero billboard setting under a camera sets fixedFocus on the context; only the
    // face-camera value also turns the world, and only when a camera view is found.
    if (underCamera && context.view.billboard != 0) {
        context.fixedFocus = true;
        const ViewControl* camera = context.view.getCameraView();
        if (context.view.billboard == faceCamera && camera) {
            world = world * billboardTurn(*camera);
        }
    }
    // Blend indexes outside 0..19, such as the 20..23 that applyBlend allows, draw here as 0,
    // plain over.
    const int blend = objectBlend(view.blend);
    // world is handed over only when lit, so unlit draws leave normalWorld and shine zeroed.
    uploadDrawConstants(world * objectViewProjection(view, frame.width, frame.height), view.alpha, blend,
                        lit ? &world : nullptr, view.gloss);
    setDrawState({.sampler = view.sampler, .culling = view.culling, .hasGeometry = geometry != nullptr});

    std::unique_ptr<Media::ResourceBuffer> frameCopy;
    Media::GpuBindings copyBinding(service);
    // Blended modes read the pixels beneath from a copy of the frame at pixel slot 1, since the
    // frame itself is the render target; copyBinding lives until the function returns, so it
    // covers every draw below.
    if (blend != 0) {
        frameCopy = frame.createResourceBuffer(true);
        copyBinding.input(Gpu::ShaderStage::Pixel, 1, frameCopy->createShaderResourceView());
    }
    std::shared_ptr<Media::VertexList> drawn = geometry;
    if (!drawn) {
        // image is non-null here, because a null image without geometry returned above.
        drawn = Media::VertexListQuadPosUvCommon::getQuad(image->width, image->height);
    }
    if (lit) {
        // Only objects with a raw blend of 0 cast shadows; the lit path binds its own targets and
        // returns.
        drawLitVertexList(context, frame, image, *drawn, view.blend == 0);
        return;
    }
    if (underCamera) {
        // Under a camera, the depth and translucent buffers are bound as unordered-access views
        // beside the frame, and the vertex list takes its depth shader.
        bindDepthTargets(frame);
        drawn->setShaderDepth();
    } else {
        service.setRenderTarget(frame.createRenderTargetView());
        setPlainShader(*drawn, image, frame.width, frame.height);
    }
    drawVertexList(image, *drawn);
}

void OutputShaderEffect::drawObjectDirect(Render::RenderContext& context, Media::RenderBuffer& frame,
                                          Media::ResourceBuffer* image)
{
    // Called only for its lock check; the service itself is not used here.
    lockedService();
    if (!image) {
        return;
    }
    // Offsets come from the context's own view, not from getOutputView, so the caller's view must
    // carry the final position and centre; alpha and blend come from the output view below.
    const OutputView& own = context.view;
    const int32_t offset[2] = {
        directOffset(static_cast<float>(image->width), static_cast<float>(frame.width), own.cx, own.x),
        directOffset(static_cast<float>(image->height), static_cast<float>(frame.height), own.cy, own.y),
    };
    const OutputView view = context.getOutputView();
    const std::optional<Gpu::Viewport> area = directArea(*image, frame, offset);
    // Zero or NaN alpha, or an image wholly off the frame, draws nothing.
    if (!(view.alpha > 0.0f) || !area) {
        return;
    }
    Resource::ShaderList* shaderList = &resources().shaders;
    const Gpu::BlendState* over = resources().blendStates.get(BlendOver);
    // The raw blend index goes to the shader here, not objectBlend's mapping; the blending shader
    // reads the frame's earlier pixels from frameCopy.
    if (view.blend != 0) {
        const std::unique_ptr<Media::ResourceBuffer> frameCopy = frame.createResourceBuffer(true);
        const FlatBlendConstants constants = {view.blend, view.alpha, {offset[0], offset[1]}};
        shaderList->setSharedConstants(&constants);
        shaderList->general(Resource::ShaderList::BlendModeOffset).drawArea(frame, *image, *frameCopy, over, *area);
        return;
    }
    // Plain alpha needs no frame copy: the over blend state mixes the image, scaled by alpha, onto
    // the frame.
    const FlatAlphaConstants constants = {view.alpha, {offset[0], offset[1]}, 0.0f};
    shaderList->setSharedConstants(&constants);
    shaderList->general(Resource::ShaderList::OffsetAlphaMultiply)
        .drawArea(frame, *image, &shaderList->sharedConstantBuffer(), over, *area);
}

void OutputShaderEffect::drawImage(const OutputView& view, Media::ResourceBuffer& target, Media::ResourceBuffer* image,
                                   const Media::VertexList* geometry)
{
    Media::Direct3DService& service = lockedService();
    if (!image && !geometry) {
        return;
    }
    // A plain object matrix on the target's screen matrix, with no camera or group, and the raw
    // blend goes into the constants.
    uploadDrawConstants(view.getObjectMatrix() *
                            view.getScreenMatrix(static_cast<float>(target.width), static_cast<float>(target.height)),
                        view.alpha, view.blend);
    setDrawState({.sampler = view.sampler, .culling = view.culling, .hasGeometry = geometry != nullptr});
    std::unique_ptr<Media::ResourceBuffer> targetCopy;
    Media::GpuBindings copyBinding(service);
    if (view.blend != 0) {
        targetCopy = target.clone();
        copyBinding.input(Gpu::ShaderStage::Pixel, 1, targetCopy->createShaderResourceView());
        // Bound after setDrawState's over state, so it replaces it: modes from 20 on write their
        // result instead of blending it over.
        if (view.blend >= 20) {
            service.bindBlendState(resources().blendStates.get(BlendOff), nullptr);
        }
    }
    // quad keeps the generated quad alive while geometry points into it.
    std::shared_ptr<const Media::VertexList> quad;
    if (!geometry) {
        quad = Media::VertexListQuadPosUvCommon::getQuad(image->width, image->height);
        geometry = quad.get();
    }
    service.setRenderTarget(target.createRenderTargetView());
    setPlainShader(*geometry, image, target.width, target.height);
    drawVertexList(image, *geometry);
}

void OutputShaderEffect::drawObjectToImage(Render::RenderContext& context, Media::ResourceBuffer& target,
                                           Media::ResourceBuffer* image)
{
    Media::Direct3DService& service = lockedService();
    const std::shared_ptr<Media::VertexList> geometry = context.geometry;
    if (!image && !geometry) {
        return;
    }
    const OutputView view = context.getOutputView();
    // Drawn at alpha 1 and blend 0, with culling left at its default of off.
    uploadDrawConstants(view.getWorldMatrix() * objectViewProjection(view, target.width, target.height), 1.0f, 0);
    setDrawState({.sampler = context.view.sampler, .hasGeometry = geometry != nullptr});
    std::shared_ptr<Media::VertexList> drawn = geometry;
    if (!drawn) {
        drawn = Media::VertexListQuadPosUvCommon::getQuad(image->width, image->height);
    }
    service.setRenderTarget(target.createRenderTargetView());
    setPlainShader(*drawn, image, target.width, target.height);
    drawVertexList(image, *drawn);
}

void OutputShaderEffect::drawImageToFrame(const OutputView& view, Media::RenderBuffer& frame,
                                          Media::ResourceBuffer& image, bool blendOver)
{
    Media::Direct3DService& service = lockedService();
    uploadDrawConstants(view.getObjectMatrix() *
                            view.getScreenMatrix(static_cast<float>(frame.width), static_cast<float>(frame.height)),
                        view.alpha, 0);
    setDrawState({.sampler = view.sampler});
    // Unless blendOver is set, the over state from setDrawState is replaced, so the image
    // overwrites what it covers.
    if (!blendOver) {
        service.bindBlendState(resources().blendStates.get(BlendOff), nullptr);
    }
    const std::shared_ptr<Media::VertexList> quad =
        Media::VertexListQuadPosUvCommon::getQuad(image.width, image.height);
    service.setRenderTarget(frame.createRenderTargetView());
    setPlainShader(*quad, &image, frame.width, frame.height);
    drawVertexList(&image, *quad);
}

void OutputShaderEffect::setDrawState(const DrawState& state)
{
    Media::Direct3DService& service = System::Singleton<Media::Direct3DService>::get();
    // An explicit sampler from the view wins; otherwise a geometry gets the clamping sampler and a
    // bare image the border one.
    const Gpu::SamplerState* sampler =
        state.sampler ? state.sampler : resources().samplerStates.get(state.hasGeometry ? clampSampler : borderSampler);
    service.bindSampler0(sampler);
    // Every draw starts with the over blend; callers that need replacement rebind after this call.
    service.bindBlendState(resources().blendStates.get(BlendOver), nullptr);
    // Rasterizer entry 1 when culling, entry 0 otherwise.
    service.bindRasterizerState(resources().rasterizerStates.get(state.culling ? 1 : 0));
}

void OutputShaderEffect::uploadDrawConstants(const Anchor::Matrix4& worldViewProjection, float alpha, int blend,
                                             const Anchor::Matrix4* world, float shine)
{
    Resource::ObjectConstants constants{};
    // Transposes while copying: element m[c][r] goes to projection[r][c].
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            constants.projection[r][c] = worldViewProjection.m[c][r];
        }
    }
    constants.alpha = alpha;
    constants.blend = blend;
    // The value-initialised constants leave normalWorld and shine at zero when no world is given.
    if (world) {
        // Kept untransposed: the shaders multiply normals by its transpose.
        const Anchor::Matrix4 inverse = world->inverse();
        for (size_t r = 0; r < 4; ++r) {
            for (size_t c = 0; c < 4; ++c) {
                constants.normalWorld[r][c] = inverse.m[r][c];
            }
        }
        constants.shine = shine;
    }
    resources().shaders.setObjectConstants(constants);
}

void OutputShaderEffect::bindDepthTargets(Media::RenderBuffer& frame)
{
    // Three unordered-access views, depth, translucent colour and translucent depth, bound
    // together with the frame's render target.
    Gpu::Texture* views[] = {
        &frame.getDepthBuffer().createUnorderedAccessView(),
        &frame.getTransparentBuffer().createUnorderedAccessView(),
        &frame.getTransparentDepthBuffer().createUnorderedAccessView(),
    };
    System::Singleton<Media::Direct3DService>::get().setRenderTargetAndUnorderedAccessViews(
        frame.createRenderTargetView(), 3, views);
}

void OutputShaderEffect::drawVertexList(Media::ResourceBuffer* image, const Media::VertexList& geometry,
                                        bool withNormal)
{
    Media::GpuBindings bindings;
    // The copy of what is drawn over and the target, bound by the caller.
    bindings.adoptTarget();
    bindings.adoptInput(Gpu::ShaderStage::Pixel, 1);
    // The image, if any, goes at pixel slot 0; a geometry without an image draws without it.
    if (image) {
        bindings.input(Gpu::ShaderStage::Pixel, 0, image->createShaderResourceView());
    }
    // Lit draws feed normals through drawWithNormal; every other draw uses the plain draw.
    if (withNormal) {
        geometry.drawWithNormal();
    } else {
        geometry.draw();
    }
}

} // namespace Effect
