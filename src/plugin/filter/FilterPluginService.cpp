/*
 * Keeps the loaded filter plug-ins and offers them to the effect registry. The constructor
 * installs a factory that turns each plug-in in plugins_ into a prototype, and the destructor
 * removes it again. loadPluginFolder and registerPlugin fill plugins_.
 */
#include "plugin/filter/FilterPluginService.h"

#include "effect/EffectService.h"
#include "plugin/filter/FilterPluginEffect.h"
#include "plugin/filter/TrustModuleService.h"
#include "system/ErrorReport.h"
#include "system/File.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <exception>

namespace Plugin {

FilterPluginService::FilterPluginService()
{
    // The factory reads plugins_ each time it is called, so plug-ins registered after construction
    // still appear in it.
    Effect::EffectService::filterPrototypeFactory().install([this] {
        std::vector<Effect::EffectService::FilterPrototype> prototypes;
        for (const std::shared_ptr<FilterPlugin>& plugin : plugins_) {
            // Each creator captures the plug-in's shared_ptr, so every effect it makes keeps that
            // plug-in loaded.
            prototypes.push_back({[plugin] { return std::make_shared<FilterPluginEffect>(plugin); },
                                  System::Detail::typeName<FilterPluginEffect>(), plugin->kind, plugin->label});
        }
        return prototypes;
    });
}

FilterPluginService::~FilterPluginService()
{
    // Installing an empty factory stops the registry from calling into this service once it is
    // destroyed.
    Effect::EffectService::filterPrototypeFactory().install({});
}

void FilterPluginService::loadPluginFolder()
{
    // Without a trust service, no plug-in is loaded.
    auto* trust = System::Singleton<TrustModuleService>::find();
    for (const System::File::FileInfo& file : System::File::getFilePathList(L"%Plugin%\\*.svf2")) {
        if (trust && trust->checkTrust(file.name)) {
            registerPlugin(file.name);
        }
    }
}

void FilterPluginService::registerPlugin(const std::wstring& path)
{
    try {
        auto plugin = std::make_shared<FilterPlugin>(path);
        System::Log::infoW("Plugin::FilterPluginService::registerPlugin", L"register filter plugin [%s]",
                           plugin->name.c_str());
        plugins_.push_back(std::move(plugin));
    } catch (const std::exception& error) {
        System::ErrorReport::showError("Failed to register filter plugin.\n\n%s", error.what());
    }
}

} // namespace Plugin
