/*
 * Builds the output view of the two built-in output effects from their items and draws an object's
 * image into the frame with it. BasicOutput adds position, centre, rotation, zoom, aspect,
 * transparency and blend onto the context's view, skipping the groups the context marks as already
 * applied. SimpleOutput does the same with rounded X and Y and uniform zoom only. Each outputVideo
 * chooses between the transformed drawObject and the whole-pixel drawObjectDirect of
 * OutputShaderEffect, and takes the copy only when the view would not resample the picture.
 */
#include "effect/builtin/OutputEffects.h"

#include "effect/builtin/BuiltinTables.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// "合成モード" leaves the context's blend at 0; other values are clamped to the blend indexes.
void applyBlend(OutputView& view, int value)
{
    // For example a value of 30 is stored as 23, and -3 as 0.
    if (value != 0) {
        view.blend = std::clamp(value, 0, 23);
    }
}

bool isWhole(float value)
{
    // NaN and infinities fail the isfinite test, so a non-finite position never counts as whole;
    // 3.0f passes, 3.5f does not.
    return std::isfinite(value) && std::floor(value) == value;
}

} // namespace

BasicOutput::BasicOutput(const wchar_t* name, uint8_t media)
    : MoveEffect(name, KindOutput, media), blend(items, L"合成モード", &BuiltinTables::blendModeList(), 0)
{
    // The media kind given is also the effect's target, and positionGroup and sizeItem point at
    // this object's own position group and zoom item.
    target = media;
    positionGroup = &position;
    sizeItem = &zoom;
}

void BasicOutput::outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* frame, ImagePtr image)
{
    // With no frame there is nothing to draw into.
    if (!frame) {
        return;
    }
    // A flat draw copies with the context's view as it stands, without adding this effect's
    // position.
    if (context.flatDraw) {
        drawObjectDirect(context, *frame, image.get());
        return;
    }
    // Geometry always goes through the transform, and a null image leaves nothing to copy, so both
    // fall through to drawObject.
    if (image && !context.geometry && isUnmoved(context, *image, *frame)) {
        // Drawn at whole pixels, unturned and unscaled: the same pixels as the transformed draw
        // at the cost of a copy (a 1080p movie's every frame).
        Render::RenderContext placed = context;
        // drawObjectDirect reads its offsets from the context's view, so the copy gets the
        // position and centre added here, while its alpha and blend still come from the output
        // view.
        placed.view = placedView(context);
        drawObjectDirect(placed, *frame, image.get());
        return;
    }
    drawObject(context, *frame, image.get());
}

std::optional<ImagePart> BasicOutput::shownPart(const Render::RenderContext& context, uint32_t width,
                                                uint32_t height) const
{
    // The direct copy of a flat draw and the geometry's own shape do not place the image by the view.
    if (context.flatDraw || context.geometry) {
        return std::nullopt;
    }
    // Otherwise the part shown follows the full output view, rotation and zoom included.
    return getOutputView(context).shownPart(width, height);
}

OutputView BasicOutput::placedView(const Render::RenderContext& context) const
{
    OutputView view = context.view;
    // Each group is added only once: when the context has already applied the positions, adding X,
    // Y and Z again would double the move.
    if (!context.positionApplied) {
        view.x += static_cast<float>(x.getValue(context));
        view.y += static_cast<float>(y.getValue(context));
        view.z += static_cast<float>(z.getValue(context));
    }
    // The centre is tied to zoomApplied, the same flag that gates rotation, zoom and aspect in
    // getOutputView.
    if (!context.zoomApplied) {
        view.cx += static_cast<float>(centreX.getValue(context));
        view.cy += static_cast<float>(centreY.getValue(context));
        view.cz += static_cast<float>(centreZ.getValue(context));
    }
    return view;
}

bool BasicOutput::isUnmoved(const Render::RenderContext& context, const ::Media::ResourceBuffer& image,
                            const ::Media::RenderBuffer& frame) const
{
    // Example: a 1280x720 picture in a 1920x1080 frame sums to 3200 and 1800, both even, so the
    // offset (1280 - 1920) / 2 = -320 is whole; a 1281-wide picture gives -319.5 and is drawn
    // transformed.
    const OutputView view = getOutputView(context);
    // An odd difference of sizes centres the picture between pixels, where the draw resamples it.
    const bool centredOnPixels = (image.width + frame.width) % 2 == 0 && (image.height + frame.height) % 2 == 0;
    // Only object blends take the copy: the draw takes the others as plain "over".
    return !view.cameraControl && !view.groupControl && view.z == 0.0f && view.cz == 0.0f && centredOnPixels &&
           objectBlend(view.blend) == view.blend && SimpleOutput::isPixelExact(view, 1.0);
}

OutputView BasicOutput::getOutputView(const Render::RenderContext& context) const
{
    OutputView view = placedView(context);
    if (!context.zoomApplied) {
        // Rotation, zoom and aspect stack on the placement, again only when the context has not
        // applied them.
        view.rx += static_cast<float>(angleX.getValue(context));
        view.ry += static_cast<float>(angleY.getValue(context));
        view.rz += static_cast<float>(angleZ.getValue(context));
        // Zoom is in percent: 150 gives 1.5 on all three axes.
        const float scale = static_cast<float>(zoom.getValue(context)) / 100.0f;
        if (scale != 1.0f) {
            view.zoomX *= scale;
            view.zoomY *= scale;
            view.zoomZ *= scale;
        }
        const float ratio = static_cast<float>(aspect.getValue(context));
        // Aspect narrows one axis: 40 scales zoomX by 0.6, -40 scales zoomY by 0.6, and 100 or
        // -100 flattens that axis to 0.
        if (ratio > 0.0f) {
            view.zoomX *= (100.0f - ratio) / 100.0f;
        } else if (ratio < 0.0f) {
            view.zoomY *= (ratio + 100.0f) / 100.0f;
        }
    }
    // Transparency is in percent and multiplies the alpha already in the view, whatever
    // zoomApplied says: 25 keeps 0.75 of it, and 100 leaves 0.
    view.alpha *= 1.0f - static_cast<float>(transparency.getValue(context)) / 100.0f;
    applyBlend(view, blend.value);
    return view;
}

SimpleOutput::SimpleOutput()
    : EffectBase(effectName, KindOutput, MediaVideo), blend(items, L"合成モード", &BuiltinTables::blendModeList(), 0)
{
    // Always a video output, so its target is fixed to MediaVideo.
    target = MediaVideo;
}

OutputView SimpleOutput::movedView(const Render::RenderContext& context) const
{
    OutputView view = context.view;
    if (!context.positionApplied) {
        // X and Y are rounded before adding, so 3.5 moves by 4 and -2.5 by -3 (std::round goes
        // away from zero), which keeps a whole position whole.
        view.x += static_cast<float>(std::round(x.getValue(context)));
        view.y += static_cast<float>(std::round(y.getValue(context)));
    }
    return view;
}

OutputView SimpleOutput::getOutputView(const Render::RenderContext& context) const
{
    OutputView view = movedView(context);
    if (!context.zoomApplied) {
        // Only uniform zoom in percent applies here; there is no rotation, centre or aspect item.
        const float scale = static_cast<float>(zoom.getValue(context) * 0.01);
        if (scale != 1.0f) {
            view.zoomX *= scale;
            view.zoomY *= scale;
            view.zoomZ *= scale;
        }
    }
    view.alpha *= 1.0f - static_cast<float>(transparency.getValue(context) * 0.01);
    applyBlend(view, blend.value);
    return view;
}

bool SimpleOutput::isPixelExact(const OutputView& view, double zoomFactor)
{
    // Every comparison is exact, so a zoom of 0.9999 or a rotation of 0.001 takes the transformed
    // draw; z == cz leaves no depth between the object and its centre.
    return zoomFactor == 1.0 && view.zoomX == 1.0f && view.zoomY == 1.0f && view.zoomZ == 1.0f && view.rx == 0.0f &&
           view.ry == 0.0f && view.rz == 0.0f && isWhole(view.x) && isWhole(view.y) && isWhole(view.cx) &&
           isWhole(view.cy) && view.z == view.cz;
}

void SimpleOutput::outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* frame, ImagePtr image)
{
    if (!frame) {
        return;
    }
    // With zoom already applied, the item is ignored and only the view's own zoom is checked;
    // otherwise zoom 100 gives 1.0 and allows the copy, while 0 or 150 take the transformed draw.
    const double zoomFactor = context.zoomApplied ? 1.0 : zoom.getValue(context) * 0.01;
    // The test runs on the context's view before this effect's move; adding the rounded X and Y
    // keeps whole values whole, so the moved view passes too.
    if (isPixelExact(context.view, zoomFactor)) {
        Render::RenderContext placed = context;
        placed.view = movedView(context);
        drawObjectDirect(placed, *frame, image.get());
        return;
    }
    // Plain screen space: neither camera nor group places it.
    Render::RenderContext placed = context;
    // With both controls reset, drawObject sees no camera, so it takes the plain render-target
    // path without depth or lights.
    placed.view.cameraControl.reset();
    placed.view.groupControl.reset();
    drawObject(placed, *frame, image.get());
}

} // namespace Effect
