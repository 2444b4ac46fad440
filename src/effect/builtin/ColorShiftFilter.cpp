/*
 * Pulls two colour channels apart along an angle. The angle and distance give a pixel offset. Its
 * rounded-up size pads the output on each side, and its fraction of the image size becomes the
 * texture-space shift. Each of the six types picks a channel pair and one of two shader modes. The
 * pass samples through a border sampler into the larger buffer.
 */
#include "effect/builtin/ColorShiftFilter.h"

#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/ColorShift_ps.h"

#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Mirrors the shader's constant buffer. Ten floats plus alpha and mode make the asserted 48 bytes.
struct ShiftConstants {
    float inverseSize[2];
    float offset[2];
    float offsetR[2];
    float offsetG[2];
    float offsetB[2];
    float alpha;
    int32_t mode;
};
static_assert(sizeof(ShiftConstants) == 48);

// Linear with a transparent border.
constexpr size_t borderSampler = 0;

// Built once as a function-local static. Values 0 to 2 are the A variants and 3 to 5 the B
// variants, in the pair order the forward and backward tables use.
const EffectItemSelect::SharedList& shiftTypes()
{
    static const EffectItemSelect::SharedList list = [] {
        EffectItemSelect::SharedList names;
        int value = 0;
        for (const wchar_t* name : {L"赤緑A", L"赤青A", L"緑青A", L"赤緑B", L"赤青B", L"緑青B"}) {
            names.append(value++, name);
        }
        return names;
    }();
    return list;
}

} // namespace

ColorShiftFilter::CommonResource::CommonResource()
{
    shift.loadFromMemory(ColorShift_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(ShiftConstants));
}

ColorShiftFilter::CommonResource::~CommonResource() = default;

// type is built in the initialiser list because it needs the shared list. It starts at 0.
ColorShiftFilter::ColorShiftFilter()
    : EffectBase(effectName, KindFilter, MediaVideo), type(items, L"色ずれの種類", &shiftTypes(), 0)
{
    category = L"光効果";
}

EffectBase::ImagePtr ColorShiftFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    // A type outside 0 to 5 would index past the three-entry pair tables, so such an image is
    // returned as it is.
    if (!image || !image->hasTexture() || !resource || type.value < 0 || type.value > 5) {
        return image;
    }
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    assert(service.lockedByThisThread() && "filters draw under the GPU lock");
    const double radians = angle.getValue(context) * 3.14159265358979323846 / 180.0;
    const double length = distance.getValue(context);
    // At the default angle of 90 and distance 5, dx is −5 and dy is about 0.
    const double dx = -std::sin(radians) * length;
    const double dy = std::cos(radians) * length;
    // The 0.001 keeps float residue from adding a pixel. For the example above, padX is
    // ceil(4.999), which is 5, and padY is ceil of a value just below 0, which is 0.
    const auto padX = static_cast<uint32_t>(std::ceil(std::fabs(dx) - 0.001));
    const auto padY = static_cast<uint32_t>(std::ceil(std::fabs(dy) - 0.001));
    const auto w = static_cast<float>(image->width);
    const auto h = static_cast<float>(image->height);
    // Shift in texture units of the source: −5 over a width of 100 gives −0.05.
    const float sx = static_cast<float>(dx) / w;
    const float sy = static_cast<float>(dy) / h;
    ShiftConstants constants = {{1.0f / w, 1.0f / h},
                                {-static_cast<float>(padX), -static_cast<float>(padY)},
                                {},
                                {},
                                {},
                                static_cast<float>(strength.getValue(context) / 100.0),
                                type.value / 3};
    // The channel pushed forward, the one pulled back; the third stays.
    float* forward[3] = {constants.offsetR, constants.offsetR, constants.offsetG};
    float* backward[3] = {constants.offsetG, constants.offsetB, constants.offsetB};
    // Pair by type % 3, mode by type / 3. For type 4, R moves by (sx, sy) and B by (−sx, −sy), G
    // stays, and mode is 1.
    forward[type.value % 3][0] = sx;
    forward[type.value % 3][1] = sy;
    backward[type.value % 3][0] = -sx;
    backward[type.value % 3][1] = -sy;
    ::Media::writeConstants(*resource->constants, constants);
    // Sampler slot 0 gets the border sampler, so samples shifted outside the source read as
    // transparent.
    service.bindSampler0(System::Singleton<Resource::ResourceService>::get().samplerStates.get(borderSampler));
    // Grows by the pad on every side: 100 by 50 with padX 5 becomes 110 by 50.
    auto result = std::make_unique<::Media::ResourceBuffer>(image->width + 2 * padX, image->height + 2 * padY);
    resource->shift.draw(*result, *image, resource->constants.get(), nullptr);
    return result;
}

} // namespace Effect
