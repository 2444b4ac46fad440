/*
 * Draws a two-colour gradient over the picture in place and returns the same image. One constant
 * buffer is filled from the centre, angle, width and shape. With the plain blend mode the gradient
 * is drawn straight onto the picture with the atop blend state, its colours scaled by strength.
 * Other modes draw it into a separate buffer and pass it, a copy of the picture and the strength
 * (as alpha) to the shared blend-mode shader.
 */
#include "effect/builtin/GradationFilter.h"

#include "effect/builtin/BuiltinTables.h"
#include "effect/builtin/ColorFilter.h"
#include "effect/builtin/FilterPasses.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Gradation_ps.h"

#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Constant buffer of the gradient shader: two colours, then the geometry, padded to 64 bytes.
struct GradientConstants {
    float col0[4];
    float col1[4];
    float offset[2];
    float direction[2];
    float range;
    int32_t type;
    float unused[2];
};
static_assert(sizeof(GradientConstants) == 64);

// The shared 16 constant bytes of the blend-mode shader.
struct BlendModeConstants {
    int32_t mode;
    float alpha;
    int32_t offset[2];
};
static_assert(sizeof(BlendModeConstants) == 16);

// Colour source · target alpha + target · (1 - source alpha); the target alpha stays.
constexpr size_t blendAtop = 3;

// A colour that is none is transparent black.
void setColor(float (&target)[4], const EffectItemColor& item, const Render::RenderContext& context, float scale)
{
    if (item.none) {
        return;
    }
    const ::Media::RGBF color = item.getColor(context);
    const float rgba[4] = {color.r, color.g, color.b, 1.0f};
    for (size_t i = 0; i < 4; ++i) {
        target[i] = rgba[i] * scale;
    }
}

} // namespace

GradationFilter::CommonResource::CommonResource()
{
    gradient.loadFromMemory(Gradation_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(GradientConstants));
}

GradationFilter::CommonResource::~CommonResource() = default;

GradationFilter::GradationFilter()
    : MoveXYAnchorEffect(effectName, KindFilter, MediaVideo),
      blend(items, L"合成モード", &BuiltinTables::blendModeList(), 0),
      shape(items, L"形状", &BuiltinTables::gradationShapeList(), 0)
{
    positionGroup = &center;
    category = colorCategory;
}

EffectBase::ImagePtr GradationFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const auto level = static_cast<float>(strength.getValue(context) / 100.0);
    const double radians = angle.getValue(context) * 3.14159265358979323846 / 180.0;
    // The offset moves the centre from the top-left corner: width 1920 and centre X 100 give
    // -1060. Angle 0 gives direction (0, -1). Shape 0 gets a range one larger than the width.
    GradientConstants constants = {{},
                                   {},
                                   {-static_cast<float>(image->width / 2.0 + centerX.getValue(context)),
                                    -static_cast<float>(image->height / 2.0 + centerY.getValue(context))},
                                   {static_cast<float>(std::sin(radians)), static_cast<float>(-std::cos(radians))},
                                   static_cast<float>(width.getValue(context) + (shape.value == 0 ? 1 : 0)),
                                   shape.value,
                                   {}};
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    const Gpu::BlendState* atop = resources.blendStates.get(blendAtop);
    // Plain blending draws the gradient straight on, its colours (and so the result) scaled.
    const bool plain = blend.value == 0;
    setColor(constants.col0, startColor, context, plain ? level : 1.0f);
    setColor(constants.col1, endColor, context, plain ? level : 1.0f);
    ::Media::writeConstants(*resource->constants, constants);
    // Plain mode draws in place and needs no extra buffer.
    if (plain) {
        resource->gradient.draw(*image, resource->constants.get(), atop);
        return image;
    }
    auto gradient = std::make_unique<::Media::ResourceBuffer>(image->width, image->height);
    resource->gradient.draw(*gradient, resource->constants.get(), nullptr);
    // The blend shader draws onto the picture while reading it from this copy.
    const ImagePtr copy = image->clone();
    const BlendModeConstants blendConstants = {blend.value, level, {0, 0}};
    // The shared constants are set before the draw that reads them.
    resources.shaders.setSharedConstants(&blendConstants);
    resources.shaders.general(Resource::ShaderList::BlendMode).draw(*image, *gradient, *copy, atop);
    return image;
}

} // namespace Effect
