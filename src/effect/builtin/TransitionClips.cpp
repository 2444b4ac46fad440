/*
 * Routes the wipe transitions' clip and blur requests to the prototypes registered in the effect
 * registry. A single static object serves each call and keeps no state of its own.
 */
#include "effect/builtin/TransitionClips.h"

#include "effect/EffectService.h"
#include "effect/builtin/BokashiFilter.h"
#include "effect/builtin/ClipFilters.h"
#include "media/ResourceBuffer.h"
#include "system/Singleton.h"

namespace Effect {

namespace {

template <class T> const T& prototype(const wchar_t* name)
{
    // The registry is looked up on each call rather than kept. A missing registry throws, with the
    // requested type's name in the message.
    const auto* registry = System::Singleton<EffectService>::find();
    if (registry == nullptr) {
        throw System::Exception::fromMessage("Effect::EffectService::getDefaultEffect", "default effect not found",
                                             std::string(System::Detail::typeName<T>()));
    }
    return registry->getDefaultEffect<T>(name);
}

class RegistryTransitionEffects final : public Resource::TransitionEffects {
public:
    void clipAngle(::Media::ResourceBuffer& image, float base, float range, float centreX, float centreY,
                   int blur) const override
    {
        prototype<AngleClipFilter>(AngleClipFilter::effectName)
            .clipImage(image, base, range, centreX, centreY, blur, false);
    }
    void clipLine(::Media::ResourceBuffer& image, float angle, float centreX, float centreY, int blur) const override
    {
        prototype<LineClipFilter>(LineClipFilter::effectName).clipImage(image, angle, 0, centreX, centreY, blur);
    }
    std::unique_ptr<::Media::ResourceBuffer> blur(std::unique_ptr<::Media::ResourceBuffer> image,
                                                  int size) const override
    {
        return prototype<BokashiFilter>(BokashiFilter::effectName)
            .blur(std::move(image), size, 0, BlurMode::FixedClamp);
    }
};

} // namespace

const Resource::TransitionEffects& registryTransitionEffects()
{
    // A function-local static: it is built once on the first call, and the language serialises
    // that construction.
    static const RegistryTransitionEffects effects;
    return effects;
}

} // namespace Effect
