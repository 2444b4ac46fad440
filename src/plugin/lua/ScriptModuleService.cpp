/*
 * Loads script module DLLs from the %Script% folder and its direct sub-folders, but only those the
 * trust service accepts. Each ScriptModule opens its library through PluginLibrary using the
 * "GetScriptModuleTable" kind. It then reads the table's information text and named function
 * entries inside a guarded library call. The service keeps the modules in load order and in a map
 * by file title. When two modules share a title, the first one stays and each later one is
 * reported and dropped.
 */
#include "plugin/lua/ScriptModuleService.h"

#include "plugin/filter/TrustModuleService.h"
#include "system/ErrorReport.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <exception>

namespace Plugin {

namespace {

// Both the library kind and the table read below report failures under this place name.
constexpr const char* loadPlace = "Plugin::ScriptModule::ScriptModule";

const PluginLibrary::Kind moduleKind{"GetScriptModuleTable", "(SCRIPT_MODULE_TABLE * (*)())proc", loadPlace,
                                     "Plugin::ScriptModule::~ScriptModule"};

} // namespace

ScriptModule::ScriptModule(const std::wstring& path) : library_(path, moduleKind)
{
    std::wstring expanded = path;
    // The title comes from the path after expansion, so "%Script%\blur.mod2" gives "blur";
    // library_ was given the path unexpanded.
    System::FileName::expandVariable(expanded);
    name = System::FileName::getTitle(expanded);
    const auto* table = static_cast<const SCRIPT_MODULE_TABLE*>(library_.getTable());
    library_.call(
        [&] {
            information = copyTableText(table->information);
            // The walk stops at the first entry with a null name, and reads nothing when functions
            // is null.
            for (const SCRIPT_MODULE_ENTRY* entry = table->functions; entry && entry->name; ++entry) {
                entries.push_back({copyTableText(entry->name), entry->func});
            }
        },
        "initializeScriptModule", loadPlace, path);
}

ScriptModuleService::ScriptModuleService()
{
    auto* trust = System::Singleton<TrustModuleService>::find();
    // Without a trust service, no module is loaded at all.
    if (trust == nullptr) {
        return;
    }
    // Top-level modules register before sub-folder ones, so on a title clash the top-level module
    // is kept.
    for (const System::File::FileInfo& file : System::File::getFilePathList(L"%Script%\\*.mod2")) {
        if (trust->checkTrust(file.name)) {
            registerPlugin(file.name);
        }
    }
    for (const std::wstring& folder : System::File::getDirectoryList(L"%Script%\\*")) {
        for (const System::File::FileInfo& file : System::File::getFilePathList(L"%Script%\\" + folder + L"\\*.mod2")) {
            if (trust->checkTrustInFolder(file.name, folder)) {
                registerPlugin(file.name);
            }
        }
    }
}

void ScriptModuleService::registerPlugin(const std::wstring& path)
{
    try {
        auto module = std::make_shared<ScriptModule>(path);
        // A duplicate is released together with module on return.
        if (byName_.count(module->name) != 0) {
            System::ErrorReport::showError(L"Failed to register script module. [%s]\n\n%s", module->name.c_str(),
                                           L"Duplicate effects with the same key exist.");
            return;
        }
        System::Log::infoW("Plugin::ScriptModuleService::registerPlugin", L"register script module [%s]",
                           module->name.c_str());
        byName_.emplace(module->name, module);
        modules_.push_back(std::move(module));
    } catch (const std::exception& error) {
        // Throws from loading or reading the table land here; nothing is registered, and the
        // folder scan goes on.
        System::ErrorReport::showError("Failed to register script module.\n\n%s", error.what());
    }
}

const ScriptModule* ScriptModuleService::findModule(const std::wstring& name) const
{
    const auto found = byName_.find(name);
    // Null for an unknown name; the pointer stays valid while the service holds the module.
    return found == byName_.end() ? nullptr : found->second.get();
}

} // namespace Plugin
