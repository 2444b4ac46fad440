/*
 * Implements the 13 built-in transitions and the getDefines table, which pairs each one, in 種類
 * order, with its label and flags from BuiltinTables. Each transition gets Params, where frame
 * holds the new picture and before a copy of the old one. They draw through a few helpers. mixOver
 * blends an image over the frame by a factor, and drawWith and offsetDraw run one of the class's
 * pixel shaders with constants in the shared buffer. replaceFrame copies an image without
 * blending, and draw3D places an image in 3D through the effect's drawImageToFrame. Transitions
 * that need the new picture as a source copy the frame first, because they then clear or overwrite
 * it.
 */
#include "effect/builtin/BlurFilter.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/BuiltinTables.h"
#include "effect/builtin/FilterPasses.h"
#include "effect/builtin/SceneChange.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <numbers>

// The built-in transitions of "シーンチェンジ". Each draws into the frame rendered so far, which
// holds the new picture; at progress 0 the frame shows the before-frame, at 1 the new picture.
namespace Effect {

namespace {

using ImagePtr = EffectBase::ImagePtr;
using Params = SceneChange::Params;
using Define = SceneChange::Define;

// Blend states of the shared list.
constexpr size_t blendOver = 0;
// No blending: the drawn pixels replace the frame's. replaceFrame and drawWith use it.
constexpr size_t blendOff = 4;
// Source · (1 - factor) + destination · factor.
constexpr size_t blendFactorToDestination = 21;

Resource::ResourceService& resources()
{
    return System::Singleton<Resource::ResourceService>::get();
}

int roundedInt(double value)
{
    return static_cast<int>(std::lround(value));
}

ImagePtr copyOfFrame(Params& p)
{
    // Taken before any clear or overwrite of the frame, since it is then the only copy of the new
    // picture.
    return p.frame->createResourceBuffer(true);
}

void clearFrame(Params& p, const float rgba[4])
{
    p.frame->clear(rgba);
}

void replaceFrame(Params& p, ::Media::ResourceBuffer& image)
{
    // Blending is off and no factors are passed, so the image replaces the frame pixel for pixel.
    resources()
        .shaders.general(Resource::ShaderList::PlainCopy)
        .draw(*p.frame, image, resources().blendStates.get(blendOff), nullptr);
}

// image · (1 - factor) + frame · factor.
void mixOver(Params& p, ::Media::ResourceBuffer& image, float factor)
{
    // All four channels get the same factor: 0 gives the image and 1 keeps the frame. For
    // crossfade at progress 0.25, that is 75 % old picture and 25 % new.
    const float factors[4] = {factor, factor, factor, factor};
    resources()
        .shaders.general(Resource::ShaderList::PlainCopy)
        .draw(*p.frame, image, resources().blendStates.get(blendFactorToDestination), factors);
}

// One of the class's shaders from the image into the frame, the constants in the shared buffer;
// discarded pixels keep the frame.
void drawWith(Params& p, ::Media::PixelShader& shader, ::Media::ResourceBuffer& image, const void* constants)
{
    Resource::ShaderList& shaders = resources().shaders;
    // Each call overwrites the shared buffer, so the constants must be set right before the draw
    // that reads them.
    shaders.setSharedConstants(constants);
    shader.draw(*p.frame, image, &shaders.sharedConstantBuffer(), resources().blendStates.get(blendOff));
}

void offsetDraw(Params& p, ::Media::ResourceBuffer& image, int dx, int dy)
{
    // Padded to four 32-bit values. The offset is in whole pixels.
    const int32_t constants[4] = {dx, dy, 0, 0};
    drawWith(p, p.resource->offset, image, constants);
}

// The 3D draw of an image placed in front of the screen.
OutputView placement()
{
    OutputView view;
    // Only gloss is set; every other field keeps its default.
    view.gloss = 0.7f;
    return view;
}

void draw3D(Params& p, const OutputView& view, ::Media::ResourceBuffer& image, bool blend)
{
    p.effect->drawImageToFrame(view, *p.frame, image, blend);
}

void crossfade(Params& p, const Define&)
{
    mixOver(p, *p.before, p.progress);
}

// The old picture fades to the colour, then the colour to the new picture.
void fadeThrough(Params& p, const float colour[4])
{
    // u runs from 0 to 2. In the first half the colour is mixed toward the old picture; in the
    // second the old copy becomes the colour and is mixed with the new picture. At progress 0.75,
    // u is 1.5, giving half colour and half new.
    const float u = p.progress * 2;
    if (u < 1) {
        clearFrame(p, colour);
        mixOver(p, *p.before, u);
    } else {
        // This clears the copy made in controlVideo, so overwriting it with the colour is allowed.
        p.before->clear(colour);
        mixOver(p, *p.before, u - 1);
    }
}

void fadeToBlack(Params& p, const Define&)
{
    const float black[4] = {0, 0, 0, 1};
    fadeThrough(p, black);
}

void fadeToWhite(Params& p, const Define&)
{
    const float white[4] = {1, 1, 1, 1};
    fadeThrough(p, white);
}

// Strips across the axis the lines run along: at most half the pixels of the axis divided.
int stripCount(const Params& p, int across)
{
    const int half = across / 2;
    // 分割数 5 on 360 pixels gives 5 strips; 分割数 1000 on 360 pixels gives 180.
    return p.divisions <= half ? std::max(p.divisions, 1) : half;
}

void slice(Params& p, const Define&)
{
    const int width = static_cast<int>(p.frame->width);
    const int height = static_cast<int>(p.frame->height);
    // With 反転 the roles swap: the new picture is the one drawn with the shader over the old.
    const float u = p.invert ? 1 - p.progress : p.progress;
    // Vertical strips divide the width and travel the height.
    const int n = stripCount(p, p.vertical ? width : height);
    // Travel in pixels along the axis the strips run: 640 wide at u 0.5 gives 320.
    const int d = static_cast<int>((p.vertical ? height : width) * u);
    // The x and y offsets, with only one of them non-zero, followed by the strip count.
    const int32_t constants[4] = {p.vertical ? 0 : d, p.vertical ? d : 0, n, 0};
    ::Media::PixelShader& shader = p.resource->slice;
    if (!p.invert) {
        drawWith(p, shader, *p.before, constants);
        return;
    }
    // The new picture is copied before the old one replaces the frame. At progress 0, u is 1, so
    // the new picture is drawn fully displaced over the old one.
    const ImagePtr copy = copyOfFrame(p);
    replaceFrame(p, *p.before);
    drawWith(p, shader, *copy, constants);
}

void randomLine(Params& p, const Define&)
{
    // Without the permutation texture, the frame keeps the new picture.
    const std::shared_ptr<::Media::ResourceBuffer> random = resources().permutationTexture.get();
    if (!random) {
        return;
    }
    const int n = stripCount(p, p.vertical ? static_cast<int>(p.frame->width) : static_cast<int>(p.frame->height));
    struct {
        float ratio;
        uint32_t divideX;
        uint32_t divideY;
        uint32_t unused;
    } constants = {p.progress, p.vertical ? uint32_t(n) : 0u, p.vertical ? 0u : uint32_t(n), 0};
    Resource::ShaderList& shaders = resources().shaders;
    shaders.setSharedConstants(&constants);
    p.resource->randomLine.draw(*p.frame, *p.before, *random, resources().blendStates.get(blendOff));
}

void slide(Params& p, const Define&)
{
    const double width = p.frame->width;
    const double height = p.frame->height;
    const double u = p.invert ? 1 - p.progress : p.progress;
    const double a = p.angle * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    double dx = 0;
    double dy = 0;
    // Picks the frame edge the direction meets first, so the offset at u 1 moves the picture a
    // full width or height. Angle 0 gives (width, 0). At 45° on 640x360, 254.6 < 452.5, so the
    // else branch gives (360, 360).
    if (std::abs(height * c) > std::abs(width * s)) {
        dx = c <= 0 ? -width : width;
        dy = width * s / std::abs(c);
    } else {
        dx = height * c / std::abs(s);
        dy = s <= 0 ? -height : height;
    }
    if (!p.invert) {
        // The offset scales with u: at 0.5 the picture has moved half of (dx, dy).
        offsetDraw(p, *p.before, roundedInt(dx * u), roundedInt(dy * u));
        return;
    }
    const ImagePtr copy = copyOfFrame(p);
    replaceFrame(p, *p.before);
    offsetDraw(p, *copy, roundedInt(dx * u), roundedInt(dy * u));
}

void push(Params& p, const Define&)
{
    const double sign = p.invert ? -1 : 1;
    // Horizontal without 反転: the old picture moves by width · t and the new one follows at width ·
    // (t − 1), so at t 0.5 they sit at +320 and −320 on a 640-wide frame.
    const double x = p.vertical ? 0 : sign * p.frame->width;
    const double y = p.vertical ? -sign * p.frame->height : 0;
    const double t = p.progress;
    const ImagePtr copy = copyOfFrame(p);
    const float transparent[4] = {0, 0, 0, 0};
    // Cleared to transparent, so any pixels that neither offset draw covers stay empty.
    clearFrame(p, transparent);
    offsetDraw(p, *p.before, roundedInt(x * t), roundedInt(y * t));
    offsetDraw(p, *copy, roundedInt(x * (t - 1)), roundedInt(y * (t - 1)));
}

void swap(Params& p, const Define&)
{
    const double a = p.progress * std::numbers::pi;
    // sin(progress · π) is 0 at both ends and 1 at the middle, where each picture is pushed 0.33
    // of the frame size to opposite sides.
    const double q = p.invert ? std::sin(a) : -std::sin(a);
    const float px = p.vertical ? 0.0f : static_cast<float>(q * 0.33 * p.frame->width);
    const float py = p.vertical ? static_cast<float>(-q * 0.33 * p.frame->height) : 0.0f;
    const ImagePtr copy = copyOfFrame(p);
    const float transparent[4] = {0, 0, 0, 0};
    clearFrame(p, transparent);
    OutputView old = placement();
    old.x = px;
    old.y = py;
    // The old picture's z goes from 0 to 1024 while the new one's goes from 1024 to 0; they are
    // equal at progress 0.5.
    old.z = static_cast<float>((1 - std::cos(a)) * 512);
    OutputView fresh = placement();
    fresh.x = -px;
    fresh.y = -py;
    fresh.z = static_cast<float>((1 + std::cos(a)) * 512);
    // The farther first.
    if (p.progress < 0.5f) {
        draw3D(p, fresh, *copy, false);
        draw3D(p, old, *p.before, false);
    } else {
        draw3D(p, old, *p.before, false);
        draw3D(p, fresh, *copy, false);
    }
}

void shrinkRotate(Params& p, const Define&)
{
    const float u = p.invert ? 1 - p.progress : p.progress;
    OutputView view = placement();
    // At u 0.5: z is 2048, rz is 180° and alpha is 0.75. At u 1: z is 8192, one full turn, and
    // alpha is 0.
    view.z = u * u * 8192;
    view.rz = u * 360;
    view.alpha = 1 - u * u;
    if (!p.invert) {
        draw3D(p, view, *p.before, true);
        return;
    }
    // With 反転, u runs from 1 down to 0, so the new picture comes in from far away over the old
    // one.
    const ImagePtr copy = copyOfFrame(p);
    replaceFrame(p, *p.before);
    draw3D(p, view, *copy, true);
}

void setRotation(OutputView& view, bool vertical, float degrees)
{
    (vertical ? view.rx : view.ry) = degrees;
}

void rotate(Params& p, const Define&)
{
    const ImagePtr copy = copyOfFrame(p);
    const float transparent[4] = {0, 0, 0, 0};
    clearFrame(p, transparent);
    // The first half turns the old picture from 0° to 90°. The second shows the new one at degrees
    // + 180, which runs 270° to 360°, so it arrives facing forward at progress 1. At 0.75 that is
    // 135 + 180 = 315°.
    const float degrees = p.progress * (p.invert ? -180.0f : 180.0f);
    OutputView view = placement();
    if (p.progress < 0.5f) {
        setRotation(view, p.vertical, degrees);
        draw3D(p, view, *p.before, true);
    } else {
        setRotation(view, p.vertical, degrees + 180);
        draw3D(p, view, *copy, true);
    }
}

void cube(Params& p, const Define&)
{
    const ImagePtr copy = copyOfFrame(p);
    const float transparent[4] = {0, 0, 0, 0};
    clearFrame(p, transparent);
    // The face size across the turning axis. Both faces are placed at z and cz of half of it.
    const float depth = static_cast<float>(p.vertical ? p.frame->height : p.frame->width);
    const float k = p.invert ? -90.0f : 90.0f;
    OutputView oldFace = placement();
    oldFace.z = depth / 2;
    oldFace.cz = depth / 2;
    OutputView newFace = oldFace;
    setRotation(oldFace, p.vertical, p.progress * k);
    // The new face starts at −k and reaches 0 at progress 1, so it stays 90° behind the old face
    // throughout.
    setRotation(newFace, p.vertical, (p.progress - 1) * k);
    // The same nearer-last rule as swap: the face drawn last is the one drawn over the other.
    if (p.progress < 0.5f) {
        draw3D(p, newFace, *copy, true);
        draw3D(p, oldFace, *p.before, true);
    } else {
        draw3D(p, oldFace, *p.before, true);
        draw3D(p, newFace, *copy, true);
    }
}

// Strongest at the middle, where the blurred picture changes from the old to the new one.
float midStrength(float t)
{
    // t at 0 or 1 gives 0, t at 0.25 gives 0.5, and t at 0.5 gives 1.
    return 1 - std::abs(2 * t - 1);
}

void radialBlur(Params& p, const Define&)
{
    const BlurFilter& radial = FilterPasses::sharedRadialBlur();
    // Until the half the old picture is blurred; from then on a copy of the new one is. The
    // strength peaks at 80 at progress 0.5.
    const ImagePtr copy = p.progress < 0.5f ? nullptr : copyOfFrame(p);
    float centreX = 0;
    float centreY = 0;
    const ImagePtr result =
        radial.blur(copy ? *copy : *p.before, centreX, centreY, midStrength(p.progress) * 80, 0, 0, true);
    // When the blur returns nothing, the frame keeps the new picture unchanged.
    if (result) {
        replaceFrame(p, *result);
    }
}

void boxBlur(Params& p, const Define&)
{
    const BokashiFilter& box = FilterPasses::sharedBoxBlur();
    // before is cloned because blur takes its source by move. At progress 0.25 the radius is 200
    // of the 400 peak.
    ImagePtr source = p.progress < 0.5f ? p.before->clone() : copyOfFrame(p);
    const ImagePtr result =
        box.blur(std::move(source), roundedInt(midStrength(p.progress) * 400), 0, BlurMode::FixedClamp);
    if (result) {
        replaceFrame(p, *result);
    }
}

} // namespace

const std::vector<SceneChange::Define>& SceneChange::getDefines()
{
    // Built once, on the first call.
    static const std::vector<Define> defines = [] {
        using Function = void (*)(Params&, const Define&);
        // This order must match BuiltinTables::sceneChangeTypes, whose labels and flags are paired
        // with these functions by index. The static_assert checks only that the counts agree.
        constexpr Function functions[] = {&crossfade, &fadeToBlack,  &fadeToWhite, &slice, &randomLine, &slide,  &push,
                                          &swap,      &shrinkRotate, &rotate,      &cube,  &radialBlur, &boxBlur};
        static_assert(std::size(functions) == BuiltinTables::sceneChangeTypes.size());
        std::vector<Define> table;
        for (size_t i = 0; i < std::size(functions); ++i) {
            table.push_back(
                {BuiltinTables::sceneChangeTypes[i].label, functions[i], BuiltinTables::sceneChangeTypes[i].flags});
        }
        return table;
    }();
    return defines;
}

} // namespace Effect
