/*
 * Cuts the picture away in three ways. ClipFilter crops its four edges into a new, smaller image,
 * and gives the focused object drag anchors at the midpoints of those edges. The line, angle and
 * mask filters change the picture in place: each writes one shared MaskConstants layout, then
 * draws a mask stage whose blend multiplies the target by the mask's alpha, or by its inverse.
 * clampedNearest turns item values into bounded integers before any pixel arithmetic. Every mask
 * draw runs under the GPU lock.
 */
#include "effect/builtin/ClipFilters.h"

#include "anchor/AnchorItem.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/builtin/MaskPicture.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/ClipMask_lineBand_ps.h"
#include "shaders/ClipMask_lineEdge_ps.h"
#include "shaders/ClipMask_maskSample_ps.h"
#include "shaders/ClipMask_sectorNarrow_ps.h"
#include "shaders/ClipMask_sectorWide_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Degrees to radians.
constexpr float radian = 0.017453292f;
// Blend states of the shared list: target x mask alpha, and target x (1 - mask alpha).
constexpr size_t multiplyBlend = 8;
// Indices into ResourceService's blend-state list.
constexpr size_t inverseMultiplyBlend = 9;
// Linear filtering, transparent outside.
constexpr size_t clipBorderSampler = 0;

// One layout serves the three masks; the line and mask constants leave the tail unused.
struct MaskConstants {
    // Pixel offset from the top-left corner to the mask's centre, used by all three masks.
    float offset[2];
    // The line's unit normal, the angle's start edge, and the mask's inverse size.
    float direction0[2];
    // Blur+1 and half width for the line, the far edge for the angle, and sin and cos for the
    // mask.
    float direction1[2];
    float direction2[2];
    float range;
    // Used only by the angle mask, together with range.
    float limit;
    float unused[2];
};
static_assert(sizeof(MaskConstants) == 48);

// Halves away from zero; NaN gives 0 and values beyond the items' ranges stop at a million.
int clampedNearest(double value)
{
    // The negated test also catches NaN. Otherwise lround takes halves away from zero: 2.5 gives 3
    // and -2.5 gives -3, while 1e7 stops at 1000000.
    if (!(std::fabs(value) <= 1e6)) {
        return std::isnan(value) ? 0 : (value > 0 ? 1000000 : -1000000);
    }
    return static_cast<int>(std::lround(value));
}

const Gpu::BlendState* blendState(size_t index)
{
    return System::Singleton<Resource::ResourceService>::get().blendStates.get(index);
}

void drawMask(::Media::PixelShader& shader, Gpu::Buffer& constantBuffer, const MaskConstants& constants,
              ::Media::ResourceBuffer& image)
{
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    ::Media::writeConstants(constantBuffer, constants);
    // Draws over the image in place; the multiply blend keeps only what the mask lets through.
    shader.draw(image, &constantBuffer, blendState(multiplyBlend));
}

void clearImage(::Media::ResourceBuffer& image)
{
    const float transparent[4] = {0, 0, 0, 0};
    image.clear(transparent);
}

bool drawable(const EffectBase::ImagePtr& image)
{
    // A drawable image has a texture and a non-zero size.
    return image && image->hasTexture() && image->width > 0 && image->height > 0;
}

} // namespace

void ClipFilter::procAnchor(Render::RenderContext& context, float width, float height)
{
    const AnchorPass* pass = context.anchors;
    // Anchors are offered only for the focused object, and only while this effect is not locked.
    if (!pass || !pass->list || !context.object || locked || pass->focusObject != context.object) {
        return;
    }
    const Edit::Object& object = *context.object;
    if (context.scene && object.layer >= 0 && context.scene->getLayer(object.layer).layer->locked) {
        return;
    }
    // The anchor needs the shared pointer under which the object holds this effect.
    const int index = object.findEffectIndex(this);
    if (index < 0) {
        return;
    }
    const std::shared_ptr<EffectBase>& owner = object.effects[static_cast<size_t>(index)];
    // The four midpoints of the edges, in object space around the centre, are placed through the
    // output view's clip matrix. Each flag records which side its anchor drags.
    const Anchor::Matrix4 matrix = context.getOutputView().getClipMatrix();
    const float w = width / 2;
    const float h = height / 2;
    addEdgeAnchor(context, owner, left, {-w, 0, 0, 1}, matrix, Anchor::AnchorItem::Flag::sideH1);
    addEdgeAnchor(context, owner, top, {0, -h, 0, 1}, matrix, Anchor::AnchorItem::Flag::sideV1);
    addEdgeAnchor(context, owner, right, {w, 0, 0, 1}, matrix, Anchor::AnchorItem::Flag::sideH2);
    addEdgeAnchor(context, owner, bottom, {0, h, 0, 1}, matrix, Anchor::AnchorItem::Flag::sideV2);
}

void ClipFilter::addEdgeAnchor(Render::RenderContext& context, const std::shared_ptr<EffectBase>& owner,
                               const EffectItemNumber& side, const Anchor::Float4& point, const Anchor::Matrix4& matrix,
                               Anchor::AnchorItem::Flags flags) const
{
    // A side that cannot be edited at the current point gets no anchor.
    if (!side.isCurrentPointEditable(context)) {
        return;
    }
    const Edit::Object& object = *context.object;
    Render::ObjectSection section;
    Render::ObjectSection::set(section, object, context.frame, context.frame);
    int id = Anchor::AnchorItem::allSectionsId;
    // The id picks a single section when the frame lies on a boundary: the object's end gives
    // section.count, and a zero offset gives the section's own index. Elsewhere the anchor stands
    // for all sections.
    if (context.frame == object.end) {
        id = section.count;
    } else if (section.offset == 0.0) {
        id = section.index;
    }
    if (Anchor::AnchorItem* item =
            Anchor::addSmallPoint(*context.anchors->list, context.object, owner, id, point, matrix, flags)) {
        // Stored so that anchorEvent can turn cursor movement back into object space from where
        // the drag started.
        item->dragMatrix = matrix;
        item->dragPoint = {point, point};
    }
}

EffectBase::ImagePtr ClipFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!drawable(image)) {
        return image;
    }
    // Values from a file may lie outside the items' ranges; a negative cut would read outside.
    const auto cut = [&](const EffectItemNumber& item) { return std::max(clampedNearest(item.getValue(context)), 0); };
    const int t = cut(top);
    const int b = cut(bottom);
    const int l = cut(left);
    const int r = cut(right);
    // With no cut, the same image is returned and no copy is made.
    if (t == 0 && b == 0 && l == 0 && r == 0) {
        return image;
    }
    // 64-bit, because the cuts may reach a million each. Example: width 100 with l = 30 and r = 80
    // gives -10, so nothing is left and the result is null.
    const int64_t width = static_cast<int64_t>(image->width) - l - r;
    const int64_t height = static_cast<int64_t>(image->height) - t - b;
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto result = ::Media::ResourceBuffer::create(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                  image->getFormat());
    result->copyRegion(*image, static_cast<uint32_t>(l), static_cast<uint32_t>(t), static_cast<uint32_t>(width),
                       static_cast<uint32_t>(height));
    // Without recentring, the view centre moves by half the difference of the opposite cuts.
    // Example: l = 20 and r = 0 lower cx by 10.
    if (!recentre.value) {
        context.view.cx -= static_cast<float>(l - r) * 0.5f;
        context.view.cy -= static_cast<float>(t - b) * 0.5f;
    }
    return result;
}

bool ClipFilter::anchorEvent(Anchor::AnchorEvent& event)
{
    // Only drags are handled; any other event is left to other handlers.
    if (event.type != Anchor::AnchorEvent::TypeDrag) {
        return false;
    }
    const Anchor::Float4 moved =
        event.getObjectDelta(event.startPoint, event.dragMatrix, event.delta[0], event.delta[1]);
    // The delta is measured from the last applied point, so each event adds only the movement
    // since then.
    const double dx = moved.x - event.currentPoint.x;
    const double dy = moved.y - event.currentPoint.y;
    bool changed = false;
    if (event.flags.test(Anchor::AnchorItem::Flag::sideH1)) {
        changed |= left.addAnchorValue(event, dx);
    }
    if (event.flags.test(Anchor::AnchorItem::Flag::sideH2)) {
        // The right and bottom values are cuts measured inward, so moving toward +x or +y makes
        // them smaller.
        changed |= right.addAnchorValue(event, -dx);
    }
    if (event.flags.test(Anchor::AnchorItem::Flag::sideV1)) {
        changed |= top.addAnchorValue(event, dy);
    }
    if (event.flags.test(Anchor::AnchorItem::Flag::sideV2)) {
        changed |= bottom.addAnchorValue(event, -dy);
    }
    // The point moves on only when a value took the change; a refused change is offered again, in
    // full, with the next event.
    if (changed) {
        event.currentPoint = moved;
    }
    return true;
}

LineClipFilter::CommonResource::CommonResource()
{
    // The edge stage is used for a width of 0, and the band stage for any other width.
    masks[0].loadFromMemory(ClipMask_lineEdge_ps);
    masks[1].loadFromMemory(ClipMask_lineBand_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(MaskConstants));
}

LineClipFilter::CommonResource::~CommonResource() = default;

LineClipFilter::LineClipFilter() : MoveXYAnchorEffect(effectName, KindFilter, MediaVideo)
{
    category = clipCategory;
    positionGroup = &centre;
}

void LineClipFilter::clipImage(::Media::ResourceBuffer& image, float angle, int width, float centreX, float centreY,
                               int blur) const
{
    if (!resource || !image.hasTexture()) {
        return;
    }
    const float t = angle * radian;
    MaskConstants constants{};
    // The rotation point is the image centre plus the chosen centre offset.
    constants.offset[0] = -(static_cast<float>(image.width) / 2 + centreX);
    constants.offset[1] = -(static_cast<float>(image.height) / 2 + centreY);
    // Unit normal of the line. Example: angle 0 gives (0, -1).
    constants.direction0[0] = std::sin(t);
    constants.direction0[1] = -std::cos(t);
    constants.direction1[0] = static_cast<float>(blur + 1);
    constants.direction1[1] = static_cast<float>(width) / 2;
    drawMask(resource->masks[width == 0 ? 0 : 1], *resource->constants, constants, image);
}

EffectBase::ImagePtr LineClipFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!drawable(image)) {
        return image;
    }
    clipImage(*image, static_cast<float>(angle.getValue(context)), clampedNearest(width.getValue(context)),
              static_cast<float>(centreX.getValue(context)), static_cast<float>(centreY.getValue(context)),
              std::max(clampedNearest(blur.getValue(context)), 0));
    return image;
}

AngleClipFilter::CommonResource::CommonResource()
{
    masks[0].loadFromMemory(ClipMask_sectorNarrow_ps);
    masks[1].loadFromMemory(ClipMask_sectorWide_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(MaskConstants));
}

AngleClipFilter::CommonResource::~CommonResource() = default;

AngleClipFilter::AngleClipFilter() : MoveXYAnchorEffect(effectName, KindFilter, MediaVideo)
{
    category = clipCategory;
    positionGroup = &centre;
}

// The picture is kept when the range is zero or NaN. Otherwise the range first becomes a positive
// sector that starts at base.
void AngleClipFilter::clipImage(::Media::ResourceBuffer& image, float base, float range, float centreX, float centreY,
                                int blur, bool centred) const
{
    if (!resource || !image.hasTexture()) {
        return;
    }
    // Centring puts the sector's middle on base; a negative range also turns it by 180. Example:
    // base 0 and range 90 give a sector from -45 to 45.
    if (centred) {
        if (range < 0) {
            base += 180;
        }
        base -= range / 2;
    }
    // A negative sweep is turned into a positive one. Example: base 10 and range -30 become base
    // -20 and range 30, covering -20 to 10.
    if (range < 0) {
        base += range;
        range = -range;
    }
    // Also a NaN range keeps the picture.
    if (!(range > 0)) {
        return;
    }
    // A sector of 360 or more clears the whole picture.
    if (range >= 360) {
        clearImage(image);
        return;
    }
    const auto direction = [](float degrees, float(&out)[2]) {
        out[0] = -std::sin(degrees * radian);
        out[1] = std::cos(degrees * radian);
    };
    // Half of blur+1, the softening width handed to the mask.
    const float r = static_cast<float>(blur + 1) / 2;
    MaskConstants constants{};
    constants.offset[0] = -(static_cast<float>(image.width) / 2 + centreX);
    constants.offset[1] = -(static_cast<float>(image.height) / 2 + centreY);
    direction(base, constants.direction0);
    direction(base + range + 180, constants.direction1);
    // Normal to the sector's bisector.
    direction((base + (base + range)) / 2 - 90, constants.direction2);
    constants.range = r;
    // Example with r = 1: range 180 gives 2 + 0.5 + 1 = 3.5, and range 90 gives 0 + 0.354 + 1 ≈
    // 1.354.
    constants.limit = (std::max(0.0f, 90 - std::fabs(range - 180)) / 45 + std::sin(range * radian / 2) / 2 + 1) * r;
    // The narrow stage is used below 180 degrees, and the wide stage from 180 up.
    drawMask(resource->masks[range < 180 ? 0 : 1], *resource->constants, constants, image);
}

EffectBase::ImagePtr AngleClipFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!drawable(image)) {
        return image;
    }
    clipImage(*image, static_cast<float>(base.getValue(context)), static_cast<float>(range.getValue(context)),
              static_cast<float>(centreX.getValue(context)), static_cast<float>(centreY.getValue(context)),
              std::max(clampedNearest(blur.getValue(context)), 0), centred.value);
    return image;
}

MaskFilter::CommonResource::CommonResource()
{
    sample.loadFromMemory(ClipMask_maskSample_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(MaskConstants));
}

MaskFilter::CommonResource::~CommonResource() = default;

MaskFilter::MaskFilter() : MoveXYAnchorEffect(effectName, KindFilter, MediaVideo)
{
    category = clipCategory;
    positionGroup = &position;
}

void MaskFilter::preInputVideo(Render::RenderContext& context)
{
    // Loads the mask picture before the frame is drawn, so that filterVideo can read it.
    source.preloadMaskImage(context);
}

EffectBase::ImagePtr MaskFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!drawable(image) || !resource) {
        return image;
    }
    const float a = static_cast<float>(rotation.getValue(context)) * radian;
    const int s = clampedNearest(size.getValue(context));
    const float f = static_cast<float>(aspect.getValue(context) / 100);
    // A mask with no area cuts everything away, unless inverted, in which case it keeps
    // everything. Example: aspect 100 gives f = 1 and a width factor of 0.
    if (s < 1 || (!fitImage.value && (f <= -1 || f >= 1))) {
        if (!invert.value) {
            clearImage(*image);
        }
        return image;
    }
    MaskPlacement placement;
    placement.objectWidth = image->width;
    placement.objectHeight = image->height;
    placement.offset[0] = -(static_cast<float>(image->width) / 2) - static_cast<float>(x.getValue(context));
    placement.offset[1] = -(static_cast<float>(image->height) / 2) - static_cast<float>(y.getValue(context));
    placement.sin = std::sin(a);
    placement.cos = std::cos(a);
    // A fitted mask takes the object's size. Otherwise a positive f narrows the width by (1 - f)
    // and a negative f narrows the height by (1 + f). Example: f = 0.5 halves the width.
    const auto sizeOnObject = [&](double width, double height, double k) -> std::array<double, 2> {
        if (fitImage.value) {
            return {static_cast<double>(image->width), static_cast<double>(image->height)};
        }
        return {width * k * (f > 0 ? 1 - f : 1), height * k * (f < 0 ? 1 + f : 1)};
    };
    const MaskPicture mask =
        readMaskPicture(source, context, static_cast<uint32_t>(s), std::max(clampedNearest(blur.getValue(context)), 0),
                        placement, sizeOnObject);
    // When no mask picture could be read, the image is left unchanged.
    if (!mask.image) {
        return image;
    }
    MaskConstants constants{};
    constants.offset[0] = static_cast<float>(placement.offset[0]);
    constants.offset[1] = static_cast<float>(placement.offset[1]);
    constants.direction0[0] = mask.inverseSize[0];
    constants.direction0[1] = mask.inverseSize[1];
    constants.direction1[0] = static_cast<float>(placement.sin);
    constants.direction1[1] = static_cast<float>(placement.cos);
    constants.direction2[0] = mask.centre[0];
    constants.direction2[1] = mask.centre[1];
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    ::Media::writeConstants(*resource->constants, constants);
    // Outside the mask the sampler gives zero alpha, so the plain blend removes that area and the
    // inverted blend keeps it.
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(clipBorderSampler));
    resource->sample.draw(*image, *mask.image, resource->constants.get(),
                          blendState(invert.value ? inverseMultiplyBlend : multiplyBlend));
    return image;
}

} // namespace Effect
