/*
 * Holds the effects that sit in a camera control's chain or tune the objects below it. The two
 * lights build a LightRecord from their items and append it to the frame in preInputVideo. The
 * bloom works on the drawn frame in controlVideo, adding ever wider blurred copies of its bright
 * parts. MaterialSetting and CameraOption pass the image through unchanged and only write gloss,
 * culling and billboard into the context's view.
 */
#include "effect/builtin/CameraEffects.h"

#include "anchor/AnchorMath.h"
#include "edit/UpdateSection.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/builtin/FilterPasses.h"
#include "media/LightRecord.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

constexpr float lightDegreeToRadian = 0.017453292f;
// Colour source · factor + destination; alpha source · factor + destination · (1 - source alpha).
constexpr size_t blendFactorAdd = 14;

// A light without a frame is dropped.
void appendLight(Render::RenderContext& context, const ::Media::LightRecord& record)
{
    ::Media::RenderBuffer* frame = context.view.target;
    if (!frame) {
        return;
    }
    frame->lights.push_back(record);
    // A shadow buffer slot is added with each light, keeping both lists the same length index for
    // index.
    frame->shadowBuffers.emplace_back();
}

void lightColour(const EffectItemColor& item, double brightness, const Render::RenderContext& context, float (&out)[3])
{
    const ::Media::RGBF rgb = item.getColor(context);
    // Brightness is a percentage: 50 halves the colour, 200 doubles it.
    const auto scale = static_cast<float>(brightness / 100.0);
    out[0] = rgb.r * scale;
    out[1] = rgb.g * scale;
    out[2] = rgb.b * scale;
}

} // namespace

CameraLight::CameraLight() : EffectBase(effectName, KindFilter, MediaCamera)
{
    // Shadow changes raise item events, which procItemEvent answers by refreshing the item
    // windows; updateItemState shows the shadow range only while shadow is on.
    shadow.notifyChange = true;
    target = TargetCamera;
    category = L"カメラ制御";
}

void CameraLight::direction(double latitude, double longitude, double tilt, float (&out)[3])
{
    // Turns (0, 0, -1) by -latitude about x, -longitude about y and tilt about z, converted to
    // radians; all zero leaves (0, 0, -1).
    const Anchor::Matrix4 turn = Anchor::Matrix4::rotationX(static_cast<float>(-latitude) * lightDegreeToRadian) *
                                 Anchor::Matrix4::rotationY(static_cast<float>(-longitude) * lightDegreeToRadian) *
                                 Anchor::Matrix4::rotationZ(static_cast<float>(tilt) * lightDegreeToRadian);
    const Anchor::Float4 v = turn.transform({0.0f, 0.0f, -1.0f, 1.0f});
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector stays zero instead of being divided by its length.
    const float k = length > 0.0f ? 1.0f / length : 0.0f;
    out[0] = v.x * k;
    out[1] = v.y * k;
    out[2] = v.z * k;
}

::Media::LightRecord CameraLight::makeRecord(const Render::RenderContext& context) const
{
    ::Media::LightRecord record{};
    const double level = brightness.getValue(context);
    // Shadow on selects the shadowing light type.
    record.type = shadow.value ? ::Media::LightDirectionalShadow : ::Media::LightDirectional;
    direction(latitude.getValue(context), longitude.getValue(context), tilt.getValue(context), record.direction);
    lightColour(color, level, context, record.color);
    // What brightness leaves over: 60 gives 0.4, and 100 or more gives 0.
    record.residual = static_cast<float>(std::max(0.0, 1.0 - level / 100.0));
    // The same range on both components.
    record.shadowRange[0] = static_cast<float>(shadowRange.value);
    record.shadowRange[1] = static_cast<float>(shadowRange.value);
    return record;
}

void CameraLight::preInputVideo(Render::RenderContext& context)
{
    appendLight(context, makeRecord(context));
}

bool CameraLight::procItemEvent(const ItemEvent& event)
{
    // Only item changes are handled; other events are reported as unhandled.
    if (event.type != ItemEvent::ItemChanged) {
        return false;
    }
    if (event.scope) {
        event.scope->refreshItemWindows();
    }
    return true;
}

void CameraLight::updateItemState()
{
    shadowRange.visible = shadow.value;
}

CameraLightAmbient::CameraLightAmbient() : EffectBase(effectName, KindFilter, MediaCamera)
{
    target = TargetCamera;
    category = L"カメラ制御";
}

::Media::LightRecord CameraLightAmbient::makeRecord(const Render::RenderContext& context) const
{
    ::Media::LightRecord record{};
    // Ambient light: colour only, with no direction or shadow.
    record.type = ::Media::LightAmbient;
    lightColour(color, brightness.getValue(context), context, record.color);
    return record;
}

void CameraLightAmbient::preInputVideo(Render::RenderContext& context)
{
    appendLight(context, makeRecord(context));
}

CameraLightBloom::CameraLightBloom() : EffectBase(effectName, KindFilter, MediaCamera)
{
    target = TargetCamera;
    category = L"カメラ制御";
}

void CameraLightBloom::controlVideo(Render::RenderContext& context)
{
    ::Media::RenderBuffer* frame = context.view.target;
    // Strength is a percentage; spread is rounded by FilterPasses::nearest.
    const double gain = strength.getValue(context) / 100.0;
    const int reach = FilterPasses::nearest(spread.getValue(context));
    // Nothing to do without a textured frame, a positive gain (NaN fails too) or a positive reach.
    if (!frame || !frame->hasTexture() || !(gain > 0.0) || reach <= 0) {
        return;
    }
    auto& resources = System::Singleton<Resource::ResourceService>::get();
    const BokashiFilter& box = FilterPasses::sharedBoxBlur();
    const uint32_t width = frame->width;
    const uint32_t height = frame->height;
    std::unique_ptr<::Media::ResourceBuffer> frameImage = frame->createResourceBuffer(true);
    // The bright parts of a copy of the frame become the glow; the copy is released right after.
    ImagePtr glow = FilterPasses::brightPass(*frameImage, 1.0f, 1.0f, 1.0f);
    frameImage.reset();
    // The weight of each addition: reach 64 at strength 100 gives 0.08 per channel.
    const auto x = static_cast<float>(reach * gain / 800.0);
    const float factor[4] = {x, x, x, x};
    // Each blur is a pair of box passes, one per direction, at the given range.
    const auto blur = [&](int range) {
        glow = box.boxPass(std::move(glow), BlurMode::FixedTransparent, false, width, height, range);
        glow = box.boxPass(std::move(glow), BlurMode::FixedTransparent, true, width, height, range);
    };
    // Adds the glow onto the frame with the additive blend described at the top.
    const auto add = [&] {
        resources.shaders.general(Resource::ShaderList::PlainCopy)
            .draw(*frame, *glow, resources.blendStates.get(blendFactorAdd), factor);
    };
    // The glow is blurred cumulatively: twice at reach / 16 before the first addition, then once
    // more at reach / 8, / 4 and / 2 before each further one, so four ever wider layers are added,
    // each scaled by factor.
    blur(reach / 16);
    blur(reach / 16);
    add();
    for (const int divisor : {8, 4, 2}) {
        blur(reach / divisor);
        add();
    }
}

MaterialSetting::MaterialSetting() : EffectBase(effectName, KindFilter, MediaVideo)
{
    category = L"カメラ制御";
}

EffectBase::ImagePtr MaterialSetting::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // Gloss is a percentage kept as a fraction in the view, so 80 becomes 0.8; the image is
    // untouched.
    context.view.gloss = static_cast<float>(gloss.getValue(context) / 100.0);
    return image;
}

CameraOption::CameraOption()
    : EffectBase(effectName, KindFilter, MediaVideo),
      direction(items, L"オブジェクトの向き", &BuiltinTables::cameraOptionDirectionList(), 0)
{
    category = L"カメラ制御";
}

EffectBase::ImagePtr CameraOption::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // Back-face hiding and the billboard direction go into the view; the image passes through
    // unchanged.
    context.view.culling = hideBack.value;
    context.view.billboard = direction.value;
    return image;
}

} // namespace Effect
