/*
 * Pushes each pixel of the picture by an amount read from a map image placed on the object.
 * filterVideo checks the input and the size items, builds a MaskPlacement from position, angle and
 * size, and has readMaskPicture render the blurred map. It then packs the placement, the push
 * lengths and the map size into Constants for one GPU pass. pushLength turns the move, scale or
 * turn items into per-axis lengths, and updateItemState and procItemEvent keep only the chosen
 * way's items showing.
 */
#include "effect/builtin/DisplacementFilter.h"

#include "edit/UpdateSection.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/builtin/MaskPicture.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Displacement_moveScale_ps.h"
#include "shaders/Displacement_rotation_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace Effect {

namespace {

// Twelve four-byte fields; this layout has to match the shaders' 48-byte constant block byte for
// byte.
static_assert(sizeof(DisplacementFilter::Constants) == 48);

constexpr size_t displacementBorderSampler = 0;

enum Way : int { Move = 0, Scale = 1, Turn = 2 };

// A full push (0.5) reads the picture at 1 / (v + 1) of the distance from the centre when v
// grows it, and at (1 - v) times the distance when v shrinks it.
float scaleLength(double v)
{
    // Both branches give 0 at v = 0. Scale 100 (v = 1) gives 2/2 - 2 = -1, and scale -50 (v =
    // -0.5) gives 1.
    return static_cast<float>(v > 0 ? 2 / (v + 1) - 2 : -2 * v);
}

} // namespace

DisplacementFilter::CommonResource::CommonResource()
{
    // The slot order matters: filterVideo picks slot 1 for Turn, and slot 0 for Move and Scale,
    // which Constants::type tells apart.
    displacement[0].loadFromMemory(Displacement_moveScale_ps);
    displacement[1].loadFromMemory(Displacement_rotation_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}

DisplacementFilter::CommonResource::~CommonResource() = default;

DisplacementFilter::DisplacementFilter()
    : MoveXYAnchorEffect(effectName, KindFilter, MediaVideo),
      method(items, L"変形方法", &BuiltinTables::displacementMethodList(), Move)
{
    method.notifyChange = true;
    positionGroup = &position;
    category = L"変形";
    // Runs once here so that the visible items match the default way, Move, before any change
    // event.
    updateItemState();
}

void DisplacementFilter::updateItemState()
{
    // Each amount item shows only while its way is chosen; the position, size and blur items are
    // not touched.
    moveX.visible = moveY.visible = method.value == Move;
    scale.visible = scaleAspect.visible = method.value == Scale;
    turn.visible = method.value == Turn;
}

bool DisplacementFilter::procItemEvent(const ItemEvent& event)
{
    // Events other than item changes, and those without a scope to refresh, are left alone; false
    // is returned on every path.
    if (event.type != ItemEvent::ItemChanged || !event.scope) {
        return false;
    }
    // Only the way of pushing changes which items show; rebuilding the window for any other item
    // would replace the control the user is dragging.
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    if (!changed || *changed == &method) {
        event.scope->refreshItemWindows();
    }
    return false;
}

void DisplacementFilter::preInputVideo(Render::RenderContext& context)
{
    map.preloadMaskImage(context);
}

std::array<float, 2> DisplacementFilter::pushLength(const Render::RenderContext& context, int way) const
{
    if (way == Move) {
        return {static_cast<float>(moveX.getValue(context) * 2), static_cast<float>(moveY.getValue(context) * 2)};
    }
    if (way == Scale) {
        // Percent to fraction. A positive aspect r shrinks the horizontal amount by 1 - r, a
        // negative one the vertical by 1 + r: scale 100 with aspect 50 gives scaleLength(0.5) ≈
        // -0.667 across and scaleLength(1) = -1 down.
        const double v = scale.getValue(context) / 100;
        const double r = scaleAspect.getValue(context) / 100;
        return {scaleLength(r > 0 ? v * (1 - r) : v), scaleLength(r < 0 ? v * (1 + r) : v)};
    }
    // At 100 a full push turns a whole circle.
    return {static_cast<float>(turn.getValue(context) / 100 * -4 * std::numbers::pi), 0.0f};
}

EffectBase::ImagePtr DisplacementFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource || image->width == 0 || image->height == 0) {
        return image;
    }
    const int way = method.value;
    // An unknown way yields no image at all rather than the input.
    if (way != Move && way != Scale && way != Turn) {
        return nullptr;
    }
    // The side is rounded and capped at 4000. A NaN or non-positive side leaves the picture as it
    // is. So does an aspect of ±100 or beyond without fitSize, where 1 - f or 1 + f in
    // sizeOnObject would reach zero.
    const double side = std::min(std::round(size.getValue(context)), 4000.0);
    const double f = aspect.getValue(context) / 100;
    if (!(side > 0) || (!fitSize.value && !(f > -1 && f < 1))) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    const double radians = angle.getValue(context) * std::numbers::pi / 180;
    MaskPlacement placement;
    placement.objectWidth = image->width;
    placement.objectHeight = image->height;
    placement.offset[0] = -(image->width / 2.0) - x.getValue(context) + 0.5;
    placement.offset[1] = -(image->height / 2.0) - y.getValue(context) + 0.5;
    placement.back = 0.5;
    placement.sin = std::sin(radians);
    placement.cos = std::cos(radians);
    const auto sizeOnObject = [&](double width, double height, double k) -> std::array<double, 2> {
        if (fitSize.value) {
            return {static_cast<double>(image->width), static_cast<double>(image->height)};
        }
        // With fitSize the map covers the object exactly; otherwise aspect f narrows one side: f =
        // 0.5 halves the width, f = -0.5 the height.
        return {width * k * (f > 0 ? 1 - f : 1), height * k * (f < 0 ? 1 + f : 1)};
    };
    const int radius = static_cast<int>(std::clamp(std::round(blur.getValue(context)), 0.0, 1000.0));
    const MaskPicture picture =
        readMaskPicture(map, context, static_cast<uint32_t>(side), radius, placement, sizeOnObject);
    // Without a map picture there is nothing to push by, so the input passes through.
    if (!picture.image) {
        return image;
    }
    const std::array<float, 2> len = pushLength(context, way);
    Constants constants = {};
    constants.offset[0] = static_cast<float>(-(image->width / 2.0) - x.getValue(context));
    constants.offset[1] = static_cast<float>(-(image->height / 2.0) - y.getValue(context));
    constants.len[0] = len[0];
    constants.len[1] = len[1];
    constants.inverseMaskSize[0] = picture.inverseSize[0];
    constants.inverseMaskSize[1] = picture.inverseSize[1];
    constants.angleS = static_cast<float>(placement.sin);
    constants.angleC = static_cast<float>(placement.cos);
    // type tells the shared move/scale shader which of the two ways it runs.
    constants.type = way;
    constants.mapCentre[0] = picture.centre[0];
    constants.mapCentre[1] = picture.centre[1];

    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    auto result = ::Media::ResourceBuffer::create(image->width, image->height, image->getFormat());
    // The pass writes every texel with blending off.
    result->discard();
    // Sampler 0 is bound before the pass so that the shaders sample the map with the border
    // sampler from the resource list.
    service.bindSampler0(
        System::Singleton<Resource::ResourceService>::get().samplerStates.get(displacementBorderSampler));
    ::Media::GpuPass(resource->displacement[way == Turn ? 1 : 0])
        .constants(*resource->constants, constants)
        .input(*image)
        .input(*picture.image)
        .target(*result)
        .draw();
    return result;
}

} // namespace Effect
