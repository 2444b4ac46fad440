/*
 * Multiplies an animated value-noise pattern into the picture in place with one of six pixel
 * shaders. The pattern samples the shared smooth-noise and permutation textures through a wrapping
 * sampler. Time since the object's start, the speeds and two hash draws of the seed place the
 * pattern. A blend state chooses whether alpha and colour, or colour alone, are scaled by the
 * noise. Settings that would cover every pixel skip the noise and clear or blacken the picture
 * instead.
 */
#include "effect/builtin/NoiseFilter.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/HashRandom.h"
#include "effect/builtin/BuiltinTables.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "shaders/Noise_type1_ps.h"
#include "shaders/Noise_type2_ps.h"
#include "shaders/Noise_type3_ps.h"
#include "shaders/Noise_type4_ps.h"
#include "shaders/Noise_type5_ps.h"
#include "shaders/Noise_type6_ps.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Effect {

namespace {

// Must match the shader's constant block, 48 bytes.
static_assert(sizeof(NoiseFilter::Constants) == 48);

// Shared blend rows: colour and alpha times the source alpha; colour alone times it; the
// colour replaced by the source's, alpha kept.
constexpr size_t multiplyBlend = 8;
constexpr size_t colourMultiplyBlend = 17;
constexpr size_t recolourBlend = 3;
constexpr size_t wrapSampler = 2;

// Frames since the object's start, converted to seconds: 60 frames at rate 30 and scale 1 give 2
// s. No scene or object, a non-positive rate or scale, or a non-finite result gives 0.
double secondsSinceStart(const Render::RenderContext& context)
{
    if (!context.scene || !context.object || context.scene->videoRate <= 0 || context.scene->videoScale <= 0) {
        return 0.0;
    }
    const double seconds =
        (context.time - context.object->start) * double(context.scene->videoScale) / double(context.scene->videoRate);
    return std::isfinite(seconds) ? seconds : 0.0;
}

} // namespace

NoiseFilter::CommonResource::CommonResource()
{
    noise[0].loadFromMemory(Noise_type1_ps);
    noise[1].loadFromMemory(Noise_type2_ps);
    noise[2].loadFromMemory(Noise_type3_ps);
    noise[3].loadFromMemory(Noise_type4_ps);
    noise[4].loadFromMemory(Noise_type5_ps);
    noise[5].loadFromMemory(Noise_type6_ps);
    ::Media::ConstantBufferCommon::create(constants, nullptr, sizeof(Constants));
}

NoiseFilter::CommonResource::~CommonResource() = default;

NoiseFilter::NoiseFilter()
    : EffectBase(effectName, KindFilter, MediaVideo), blend(items, L"合成モード", &BuiltinTables::noiseBlendList(), 0),
      type(items, L"ノイズの種類", &BuiltinTables::noiseTypeList(), 0)
{
    category = L"加工";
}

EffectBase::ImagePtr NoiseFilter::filterVideo(Render::RenderContext& context, ImagePtr image)
{
    if (!image || !image->hasTexture() || !resource) {
        return image;
    }
    // Level 0…200 becomes strength 0…2; threshold 0…100 becomes limit 0…1.
    const double strength = level.getValue(context) / 100;
    const double limit = threshold.getValue(context) / 100;
    if (!(strength > 0)) {
        return image;
    }
    assert(System::Singleton<::Media::Direct3DService>::get().lockedByThisThread() &&
           "filters draw under the GPU lock");
    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    const bool colourOnly = blend.value == 1;
    // The noise would cover every pixel.
    if (strength >= 2 || limit >= 1) {
        // When both alpha and colour are scaled, the whole picture becomes transparent.
        if (!colourOnly) {
            const float transparent[4] = {0, 0, 0, 0};
            image->clear(transparent);
            return image;
        }
        // When only colour is scaled, the colour turns black and alpha is kept.
        const float black[4] = {0, 0, 0, 1};
        resources.shaders.setSharedConstants(black);
        resources.shaders.general(Resource::ShaderList::SolidColor)
            .draw(*image, &resources.shaders.sharedConstantBuffer(), resources.blendStates.get(recolourBlend));
        return image;
    }
    const std::shared_ptr<::Media::ResourceBuffer> table = resources.smoothNoiseTexture.get();
    const std::shared_ptr<::Media::ResourceBuffer> slices = resources.permutationTexture.get();
    // Without both noise textures, the picture passes through unchanged.
    if (!table || !slices) {
        return image;
    }

    const double seconds = secondsSinceStart(context);
    const double cx = cycleX.getValue(context);
    const double cy = cycleY.getValue(context);
    // Two draws of the seed move the pattern by up to 256 units.
    HashRandom random(seed.value, 0);
    const double r1 = random.draw();
    const double r2 = random.draw();
    Constants constants = {};
    constants.step[0] = 0.02734375f;
    constants.step[1] = 0.06640625f;
    constants.step[2] = 0.12109375f;
    constants.type = type.value;
    // Example: width 1920, cycle 1 and no speed give r1 * 256 - 960.
    constants.offset[0] =
        static_cast<float>(speedX.getValue(context) * seconds * 30 + r1 * 256 - image->width * cx / 2);
    constants.offset[1] =
        static_cast<float>(speedY.getValue(context) * seconds * 30 + r2 * 256 - image->height * cy / 2);
    constants.cycle[0] = static_cast<float>(cx);
    constants.cycle[1] = static_cast<float>(cy);
    constants.accelerate = static_cast<float>(changeSpeed.getValue(context) * seconds * 3);
    constants.level = static_cast<float>(strength);
    constants.limit = static_cast<float>(limit);
    // Stretches what lies above the limit back to 0…1: a limit of 0.5 gives a ratio of 2.
    constants.limitRatio = static_cast<float>(1 / (1 - limit));

    // The pass reads its textures through slot 0, so the wrapping sampler is bound before the
    // draw.
    service.bindSampler0(resources.samplerStates.get(wrapSampler));
    ::Media::GpuPass(resource->noise[static_cast<size_t>(std::clamp(type.value, 0, 5))])
        .constants(*resource->constants, constants)
        .input(*table)
        .input(*slices)
        .target(*image)
        .blend(resources.blendStates.get(colourOnly ? colourMultiplyBlend : multiplyBlend))
        .draw();
    // The same picture is returned, drawn over in place.
    return image;
}

} // namespace Effect
