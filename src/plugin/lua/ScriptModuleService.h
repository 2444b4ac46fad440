#pragma once

#include "plugin/PluginLibrary.h"
#include "plugin/lua/ScriptModuleTable.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plugin {

// One loaded script module: the DLL and the copy of its function list. Scripts reach the functions
// through obj.module; the entries stay where they are while the module is loaded.
class ScriptModule {
public:
    struct Entry {
        std::wstring name;
        void (*func)(SCRIPT_MODULE_CALL* call) = nullptr;
    };

    // Loads the DLL through the plug-in protocol and copies its table; throws on failure.
    explicit ScriptModule(const std::wstring& path);

    // The file name without folder and extension.
    std::wstring name;
    std::wstring information;
    std::vector<Entry> entries;

private:
    PluginLibrary library_;
};

// The trusted "%Script%\*.mod2" modules, loaded once at start-up (after the filter plug-ins) on
// the UI thread and only read afterwards, from any script thread.
class ScriptModuleService {
public:
    // Loads the script folder's modules, then those one sub-folder deep.
    ScriptModuleService();
    ScriptModuleService(const ScriptModuleService&) = delete;
    ScriptModuleService& operator=(const ScriptModuleService&) = delete;

    // Loads one module; the first of a name wins. Failures are shown in an error box.
    void registerPlugin(const std::wstring& path);
    const ScriptModule* findModule(const std::wstring& name) const;
    // In registration order.
    const std::vector<std::shared_ptr<ScriptModule>>& getModuleList() const { return modules_; }

private:
    std::vector<std::shared_ptr<ScriptModule>> modules_;
    std::unordered_map<std::wstring, std::shared_ptr<ScriptModule>> byName_;
};

} // namespace Plugin
