/*
 * Draws an object's image onto a frame or image target on the GPU. drawObject projects the
 * geometry with the view, blends against a copy of the frame when a blend mode is set, and writes
 * depth and transparency buffers under a camera. drawObjectToImage draws opaque and unculled.
 * drawObjectDirect copies the image at a pixel offset without projection. The projected draws
 * upload constants, bind sampler, blend and rasterizer state and the target, then drawVertexList
 * draws and unbinds. The drawing entry points assert the caller holds the GPU context lock.
 */
#include "effect/OutputShaderEffect.h"

#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/RenderContext.h"

#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Sampler entries: linear with a transparent border, linear clamped.
constexpr size_t borderSampler = 0;
constexpr size_t clampSampler = 1;

// The flat-draw blocks of the shared 16-byte constant buffer.
struct FlatBlendConstants {
    // Layouts must match the shader's 16-byte block, as the static_assert checks; unused pads
    // FlatAlphaConstants to that size.
    int32_t blend;
    float alpha;
    int32_t offset[2];
};
struct FlatAlphaConstants {
    float alpha;
    int32_t offset[2];
    float unused;
};
static_assert(sizeof(FlatBlendConstants) == 16 && sizeof(FlatAlphaConstants) == 16);

} // namespace

// Centres the image in the frame, shifts it by centre minus position, and rounds. E.g. image 200,
// frame 100, centre 0, position 10: 100 × 0.5 − 10 = 40.
int OutputShaderEffect::directOffset(float imageSize, float frameSize, float centre, float position)
{
    return static_cast<int>(std::round((imageSize - frameSize) * 0.5f + (centre - position)));
}

Media::Direct3DService& OutputShaderEffect::lockedService()
{
    Media::Direct3DService& service = Media::Direct3DService::Get();
    // Only an assertion: where assertions are compiled out the lock is not checked.
    assert(service.context->lockedByThisThread() && "object drawing runs on the object worker under the GPU lock");
    return service;
}

// The camera's or group's projection, else the screen of the target's size.
Anchor::Matrix4 OutputShaderEffect::getViewProjection(const OutputView& view, uint32_t width, uint32_t height)
{
    return view.getCameraView() || view.getGroupView()
               ? view.getViewProjectionMatrix()
               : view.getScreenMatrix(static_cast<float>(width), static_cast<float>(height));
}

// The context's geometry, else the quad of the image; none without either.
std::shared_ptr<Media::VertexList> OutputShaderEffect::objectGeometry(const Render::RenderContext& context,
                                                                      const Media::ResourceBuffer* image)
{
    if (context.geometry) {
        return context.geometry;
    }
    return image ? Media::VertexListQuadPosUvCommon::getQuad(image->width, image->height) : nullptr;
}

void OutputShaderEffect::drawObject(Render::RenderContext& context, Media::RenderBuffer& frame,
                                    Media::ResourceBuffer* image)
{
    Media::Direct3DService& service = lockedService();
    const std::shared_ptr<Media::VertexList> drawn = objectGeometry(context, image);
    if (!drawn) {
        return;
    }
    OutputView view = context.getOutputView();
    // Written as a negated comparison so a NaN alpha also skips the draw.
    if (!(view.alpha > 0.0f)) {
        return;
    }
    const bool underCamera = context.view.cameraControl != nullptr;
    const Anchor::Matrix4 viewProjection = getViewProjection(view, frame.width, frame.height);
    const int blend = objectBlend(view.blend);
    // World times view-projection; uploadDrawConstants transposes it on upload.
    uploadDrawConstants(view, view.getWorldMatrix() * viewProjection, blend);
    setDrawState(view, context.geometry != nullptr);

    std::unique_ptr<Media::ResourceBuffer> frameCopy;
    // A non-zero blend mode reads the frame as it was before this draw through a copy bound to
    // pixel slot 1. frameCopy stays alive until drawVertexList has drawn and unbound it.
    if (blend != 0) {
        frameCopy = frame.createResourceBuffer(true);
        service.context->setShaderResource(Gpu::ShaderStage::Pixel, 1, &frameCopy->createShaderResourceView());
    }
    // Under a camera, the depth, transparent and transparent-depth buffers are bound as
    // unordered-access views beside the target, and the geometry uses its depth shader.
    if (underCamera) {
        bindDepthTargets(frame);
        drawn->setShaderDepth();
    } else {
        service.setRenderTarget(frame.createRenderTargetView());
        drawn->setShader();
    }
    drawVertexList(image, *drawn);
}

void OutputShaderEffect::drawObjectToImage(Render::RenderContext& context, Media::ResourceBuffer& target,
                                           Media::ResourceBuffer* image)
{
    Media::Direct3DService& service = lockedService();
    const std::shared_ptr<Media::VertexList> drawn = objectGeometry(context, image);
    if (!drawn) {
        return;
    }
    OutputView view = context.getOutputView();
    const Anchor::Matrix4 viewProjection = getViewProjection(view, target.width, target.height);
    // Forces full alpha and no culling, and blend 0 below, so no frame copy or alpha check is
    // needed.
    view.alpha = 1.0f;
    view.culling = false;
    uploadDrawConstants(view, view.getWorldMatrix() * viewProjection, 0);
    setDrawState(view, context.geometry != nullptr);
    service.setRenderTarget(target.createRenderTargetView());
    drawn->setShader();
    drawVertexList(image, *drawn);
}

void OutputShaderEffect::drawObjectDirect(Render::RenderContext& context, Media::RenderBuffer& frame,
                                          Media::ResourceBuffer* image)
{
    // Called only for its lock assertion.
    lockedService();
    if (!image) {
        return;
    }
    const OutputView& own = context.view;
    // Offsets come from the context's own view, while alpha and blend come from getOutputView.
    const int32_t offset[2] = {
        directOffset(static_cast<float>(image->width), static_cast<float>(frame.width), own.cx, own.x),
        directOffset(static_cast<float>(image->height), static_cast<float>(frame.height), own.cy, own.y),
    };
    const OutputView view = context.getOutputView();
    if (!(view.alpha > 0.0f)) {
        return;
    }
    Resource::ShaderList* shaderList = &resources().shaders;
    const Gpu::BlendState* over = resources().blendStates.get(BlendOver);
    // With a blend mode, the blend shader reads a copy of the frame; otherwise an alpha multiply
    // draws using the shared constant buffer.
    if (view.blend != 0) {
        const std::unique_ptr<Media::ResourceBuffer> frameCopy = frame.createResourceBuffer(true);
        const FlatBlendConstants constants = {view.blend, view.alpha, {offset[0], offset[1]}};
        shaderList->setSharedConstants(&constants);
        shaderList->general(Resource::ShaderList::BlendModeOffset).draw(frame, *image, *frameCopy, over);
        return;
    }
    const FlatAlphaConstants constants = {view.alpha, {offset[0], offset[1]}, 0.0f};
    shaderList->setSharedConstants(&constants);
    shaderList->general(Resource::ShaderList::OffsetAlphaMultiply)
        .draw(frame, *image, &shaderList->sharedConstantBuffer(), over);
}

void OutputShaderEffect::setDrawState(const OutputView& view, bool hasGeometry)
{
    Media::Direct3DService& service = Media::Direct3DService::Get();
    // A sampler set on the view wins. Otherwise supplied geometry samples clamped and the image
    // quad samples with a transparent border.
    const Gpu::SamplerState* sampler = view.sampler;
    if (!sampler) {
        sampler = resources().samplerStates.get(hasGeometry ? clampSampler : borderSampler);
    }
    service.bindSampler0(sampler);
    service.bindBlendState(resources().blendStates.get(BlendOver), nullptr);
    // Rasterizer entry 1 when culling, 0 otherwise.
    service.bindRasterizerState(resources().rasterizerStates.get(view.culling ? 1 : 0));
}

void OutputShaderEffect::uploadDrawConstants(const OutputView& view, const Anchor::Matrix4& worldViewProjection,
                                             int blend)
{
    Resource::ObjectConstants constants{};
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            // Transposes: row r of the uploaded matrix is column r of worldViewProjection.
            constants.projection[r][c] = worldViewProjection.m[c][r];
        }
    }
    constants.alpha = view.alpha;
    constants.blend = blend;
    resources().shaders.setObjectConstants(constants);
}

void OutputShaderEffect::bindDepthTargets(Media::RenderBuffer& frame)
{
    Gpu::Texture* views[] = {
        &frame.getDepthBuffer().createUnorderedAccessView(),
        &frame.getTransparentBuffer().createUnorderedAccessView(),
        &frame.getTransparentDepthBuffer().createUnorderedAccessView(),
    };
    Media::Direct3DService::Get().setRenderTargetAndUnorderedAccessViews(frame.createRenderTargetView(), 3, views);
}

void OutputShaderEffect::drawVertexList(Media::ResourceBuffer* image, const Media::VertexList& geometry)
{
    Gpu::Context& gpu = *Media::Direct3DService::Get().context;
    if (image) {
        gpu.setShaderResource(Gpu::ShaderStage::Pixel, 0, &image->createShaderResourceView());
    }
    geometry.draw();
    // Clears both pixel slots and the target after each draw so neither the image nor the frame
    // copy stays bound.
    gpu.setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    gpu.setShaderResource(Gpu::ShaderStage::Pixel, 1, nullptr);
    gpu.setRenderTarget(nullptr);
}

} // namespace Effect
