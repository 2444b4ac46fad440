/*
 * Answers the project model's effect questions from the process's effect registry. Building a
 * lookup installs it in seam(), and destroying it installs nullptr there, so it is reachable
 * through seam() exactly while it lives. Each query forwards to the registry or to its static file
 * helpers. Missing entries and registry exceptions become null pointers or empty strings.
 */
#include "edit/RegistryLookup.h"

#include "effect/EffectService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <string>

namespace Edit {

namespace {

// Throws when no effect service exists, since a reference cannot be null.
Effect::EffectService& processRegistry()
{
    auto* registry = System::Singleton<Effect::EffectService>::find();
    if (!registry) {
        throw System::Exception::fromMessage("Edit::RegistryLookup::RegistryLookup", "effect service not created.");
    }
    return *registry;
}

} // namespace

RegistryLookup::RegistryLookup() : RegistryLookup(processRegistry()) {}

RegistryLookup::RegistryLookup(Effect::EffectService& registry) : registry_(registry)
{
    seam().install(this);
}

RegistryLookup::~RegistryLookup()
{
    seam().install(nullptr);
}

const Effect::EffectBase* RegistryLookup::findEffect(std::wstring_view name) const
{
    // findPrototype takes a std::wstring, so the view is turned into a string first.
    return registry_.findPrototype(std::wstring(name));
}

const Effect::EffectBase* RegistryLookup::getOutputEffect(const Effect::EffectBase& input) const
{
    using Effect::EffectBase;
    // Only video, audio or video-and-audio media can have an output effect. Other media, and names
    // with no registered prototype, give null before the throwing call is reached.
    if (input.media != EffectBase::MediaVideo && input.media != EffectBase::MediaAudio &&
        input.media != EffectBase::MediaVideoAudio) {
        return nullptr;
    }
    if (!registry_.findPrototype(input.name)) {
        return nullptr;
    }
    // Throws only while the output's own class is not registered.
    try {
        return registry_.getOutputEffect(registry_.findEffect(input.name)).getRegisteredPrototype().get();
    } catch (const System::Exception&) {
        return nullptr;
    }
}

const Effect::EffectBase* RegistryLookup::getInputEffect(const Effect::EffectBase& output) const
{
    const Effect::EffectDefine* input = output.getInputEffect();
    return input ? input->getRegisteredPrototype().get() : nullptr;
}

std::wstring RegistryLookup::getInputEffectName(const std::wstring& path) const
{
    const wchar_t* name = Effect::EffectService::getInputEffectName(path);
    // A path the registry gives no name for becomes an empty string rather than a null pointer.
    return name ? name : L"";
}

bool RegistryLookup::isInputFile(const std::wstring& path) const
{
    return Effect::EffectService::isInputFile(path);
}

} // namespace Edit
