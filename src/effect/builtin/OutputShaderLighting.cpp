/*
 * Runs the lit passes under a camera. drawLitVertexList draws the object into the frame together
 * with five unordered-access buffers (depth, translucent colour and depth, and two normal
 * buffers). It then renders each directional-shadow light's map through drawShadow. applyLights
 * multiplies the frame and the translucent layer by the light they receive in a full-screen strip,
 * reading normals and depths at pixel slots 0 and 1 and shadow maps from slot 2.
 * resolveTransparency draws the translucent layer over the frame. Shadow maps are matched to
 * lights by index, and at most maxLights lights are taken.
 */
#include "effect/builtin/OutputShaderEffect.h"

#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cstring>

// The passes of a lit camera scene: normals with the object, its shadows, the light pass over
// the frame and the translucent layer, and the resolve of that layer.
namespace Effect {

namespace {

// The same sampler entries as the clamping and border ones of the object draws.
constexpr size_t lightingClampSampler = 1;
constexpr size_t lightingBorderSampler = 0;
// Linear with a white border: outside a shadow map the moments are 1, fully lit.
constexpr size_t whiteBorderSampler = 7;
// The shadow map of light i sits at pixel slot 2 + i, because slots 0 and 1 carry the normals and
// depths of the light pass; eight lights fill slots 2 to 9.
constexpr uint32_t firstShadowSlot = 2;

// The same transpose as uploadDrawConstants: m[c][r] goes to out[r][c].
void storeTransposed(float (&out)[4][4], const Anchor::Matrix4& matrix)
{
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            out[r][c] = matrix.m[c][r];
        }
    }
}

// A vertex of the light strip: position, frustum ray, then the unused texture part.
struct StripVertex {
    // Ten floats, 40 bytes as checked below; applyLights copies vertices into the strip at this
    // stride, so the layout must match the strip's vertex input.
    float position[3];
    float ray[3];
    float uv[2];
    float opacity;
    float spare;
};
static_assert(sizeof(StripVertex) == 40);

} // namespace

void OutputShaderEffect::bindNormalTargets(Media::RenderBuffer& frame)
{
    // The three targets of bindDepthTargets plus the opaque and translucent normal buffers, five
    // in all.
    Gpu::Texture* views[] = {
        &frame.getDepthBuffer().createUnorderedAccessView(),
        &frame.getTransparentBuffer().createUnorderedAccessView(),
        &frame.getTransparentDepthBuffer().createUnorderedAccessView(),
        &frame.getNormalBuffer().createUnorderedAccessView(),
        &frame.getNormalTransparentBuffer().createUnorderedAccessView(),
    };
    System::Singleton<Media::Direct3DService>::get().setRenderTargetAndUnorderedAccessViews(
        frame.createRenderTargetView(), 5, views);
}

void OutputShaderEffect::drawLitVertexList(Render::RenderContext& context, Media::RenderBuffer& frame,
                                           Media::ResourceBuffer* image, const Media::VertexList& geometry,
                                           bool castsShadows)
{
    bindNormalTargets(frame);
    geometry.setShaderNormal();
    drawVertexList(image, geometry, true);
    // A blended object is drawn lit but leaves the shadow maps untouched.
    if (!castsShadows) {
        return;
    }
    // Lights past maxLights get neither a map nor a slot.
    const size_t count = std::min(frame.lights.size(), maxLights);
    // A light appended without its slot still gets a map.
    if (frame.shadowBuffers.size() < count) {
        // The list only grows, so every index below count has an entry for getShadowBuffer.
        frame.shadowBuffers.resize(count);
    }
    for (size_t i = 0; i < count; ++i) {
        // Only directional-shadow lights get a map drawn; the index i stays the same one
        // applyLights uses to bind it.
        if (frame.lights[i].type == Media::LightDirectionalShadow) {
            drawShadow(frame.lights[i], context, frame.getShadowBuffer(static_cast<int>(i)), image, geometry);
        }
    }
}

void OutputShaderEffect::drawShadow(const Media::LightRecord& light, Render::RenderContext& context,
                                    Media::ResourceBuffer& shadowMap, Media::ResourceBuffer* image,
                                    const Media::VertexList& geometry)
{
    Media::Direct3DService& service = lockedService();
    const OutputView view = context.getOutputView();
    Resource::LightViewConstants constants{};
    // Object to light space: the world matrix, then the light's shadow matrix, transposed for the
    // shader as in uploadDrawConstants.
    storeTransposed(constants.lightProjection, view.getWorldMatrix() * view.getShadowMatrix(light));
    resources().shaders.setLightViewConstants(constants);
    const Gpu::SamplerState* sampler = view.sampler;
    // As in setDrawState, a view sampler wins, else clamping for a geometry and border for an
    // image.
    if (!sampler) {
        sampler = resources().samplerStates.get(context.geometry ? lightingClampSampler : lightingBorderSampler);
    }
    service.bindSampler0(sampler);
    // Blend off, so the map stores the drawn values instead of mixing them with what was there;
    // rasterizer entry 0 draws without culling.
    service.bindBlendState(resources().blendStates.get(BlendOff), nullptr);
    service.bindRasterizerState(resources().rasterizerStates.get(0));
    geometry.setShaderShadow();
    Media::GpuBindings bindings(service);
    if (image) {
        bindings.input(Gpu::ShaderStage::Pixel, 0, image->createShaderResourceView());
    }
    // No colour target: the viewport covers the shadow map.
    Gpu::Texture* map = &shadowMap.createUnorderedAccessView();
    bindings.target(nullptr, 0, 1, &map);
    geometry.draw();
}

void OutputShaderEffect::applyLights(Render::RenderContext& context, Media::RenderBuffer& frame,
                                     const std::array<Anchor::Float4, 4>& rays)
{
    Media::Direct3DService& service = lockedService();
    // Without lights there is nothing to multiply, and the frame stays as drawn.
    if (frame.lights.empty()) {
        return;
    }
    Resource::ShaderList& shaders = resources().shaders;
    // Corners top-left, top-right, bottom-left, bottom-right of the strip take rays 0, 1, 3, 2.
    Media::VertexBufferCommon& strip = shaders.dynamicNormalQuad();
    const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    const size_t rayOfCorner[4] = {0, 1, 3, 2};
    // Each corner is written at a 40-byte stride, corner i at byte i * 40, and the strip is
    // uploaded once all four are in.
    for (size_t i = 0; i < 4; ++i) {
        const Anchor::Float4& ray = rays[rayOfCorner[i]];
        const StripVertex vertex = {{corners[i][0], corners[i][1], 0}, {ray.x, ray.y, ray.z}, {0, 0}, 1, 0};
        std::memcpy(strip.vertices() + i * sizeof(StripVertex), &vertex, sizeof(StripVertex));
    }
    strip.update(service);

    // Frame pixel to world.
    Anchor::Matrix4 pixelToClip;
    // pixelToClip maps pixel (0, 0) to clip (-1, 1) and (width, height) to (1, -1), flipping Y;
    // for a 1920-wide frame, x = 960 gives 960 * 2 / 1920 - 1 = 0.
    pixelToClip.m[0] = {2.0f / static_cast<float>(frame.width), 0, 0, 0};
    pixelToClip.m[1] = {0, -2.0f / static_cast<float>(frame.height), 0, 0};
    pixelToClip.m[2] = {0, 0, 1, 0};
    pixelToClip.m[3] = {-1, 1, 0, 1};
    // Following the pixel-to-clip step with the inverse of the camera's view-projection takes a
    // frame pixel back to world space.
    const Anchor::Matrix4 pixelToWorld = pixelToClip * context.view.getViewProjectionMatrix().inverse();
    const Anchor::Matrix4 flipY = Anchor::Matrix4::scaling(1, -1, 1);

    Resource::LightConstants constants{};
    const size_t count = std::min(frame.lights.size(), maxLights);
    constants.lightNum = static_cast<int32_t>(count);
    // residual is the product over every light taken and is added to each ambient channel
    // afterwards: residuals 0.5 and 0.4 add 0.2.
    float residual = 1.0f;
    for (size_t i = 0; i < count; ++i) {
        const Media::LightRecord& light = frame.lights[i];
        constants.source[i] = light;
        residual *= light.residual;
        // Ambient lights add their colour per channel, so two ambient lights sum.
        if (light.type == Media::LightAmbient) {
            for (size_t k = 0; k < 3; ++k) {
                constants.ambient[k] += light.color[k];
            }
        } else if (light.type == Media::LightDirectionalShadow) {
            // Only shadowing lights get a projection from frame pixel to shadow map; for other
            // lights it stays zeroed.
            storeTransposed(constants.projection[i], pixelToWorld * context.view.getShadowMatrix(light) * flipY);
        }
    }
    for (float& channel : constants.ambient) {
        channel += residual;
    }
    std::unique_ptr<Gpu::Buffer> buffer;
    // A new constant buffer is created on each call.
    Media::ConstantBufferCommon::create(buffer, &constants, sizeof(constants));

    Media::GpuBindings bindings(service);
    bindings.constants(Gpu::ShaderStage::Pixel, 0, *buffer);
    // Bounded by both counts, and null maps are skipped, so a light without a map leaves its slot
    // unbound.
    for (size_t i = 0; i < count && i < frame.shadowBuffers.size(); ++i) {
        if (frame.shadowBuffers[i]) {
            bindings.input(Gpu::ShaderStage::Pixel, firstShadowSlot + static_cast<uint32_t>(i),
                           frame.shadowBuffers[i]->createShaderResourceView());
        }
    }
    service.bindSampler0(resources().samplerStates.get(whiteBorderSampler));
    service.bindRasterizerState(resources().rasterizerStates.get(0));
    // The multiply blend state makes the pass scale what is already in each target by the computed
    // light.
    service.bindBlendState(resources().blendStates.get(BlendMultiplyColour), nullptr);
    shaders.objectVertex(Resource::ShaderList::LightVertex).bind();
    service.bindPixelShader(shaders.object(Resource::ShaderList::LightPass).get());

    // Each pass binds its own normals at slot 0, depths at slot 1 and one target, and those
    // bindings end with the call; the constants, shadow maps and states above serve both passes.
    const auto lightPass = [&](Gpu::Texture& target, Media::ResourceBuffer& normals, Media::ResourceBuffer& depths) {
        Media::GpuBindings pass(service);
        pass.input(Gpu::ShaderStage::Pixel, 0, normals.createShaderResourceView());
        pass.input(Gpu::ShaderStage::Pixel, 1, depths.createShaderResourceView());
        pass.target(&target);
        strip.draw(service);
    };
    // First the opaque frame with its normals and depths, then the translucent layer with its own
    // pair.
    lightPass(frame.createRenderTargetView(), frame.getNormalBuffer(), frame.getDepthBuffer());
    lightPass(frame.getTransparentBuffer().createRenderTargetView(), frame.getNormalTransparentBuffer(),
              frame.getTransparentDepthBuffer());
}

void OutputShaderEffect::resolveTransparency(Media::RenderBuffer& frame)
{
    Media::Direct3DService& service = lockedService();
    Media::GpuBindings bindings(service);
    // The depth targets are bound first and then adopted by bindings, so they share the binding
    // scope of the resolve draw.
    bindDepthTargets(frame);
    bindings.adoptTarget();
    // A full quad with the over blend puts the translucent layer onto the frame.
    service.drawQuad(*resources().shaders.object(Resource::ShaderList::TransparencyResolve).get(),
                     resources().rasterizerStates.get(0), resources().blendStates.get(BlendOver), nullptr);
}

} // namespace Effect
