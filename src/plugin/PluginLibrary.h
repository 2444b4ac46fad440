#pragma once

#include "plugin/PluginCall.h"
#include "system/UniqueHandle.h"

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

namespace Plugin {

// Handed to every plug-in's "InitializePlugin".
inline constexpr DWORD hostVersion = 2001600;

using ModuleHandle = System::UniqueHandle<HMODULE, &::FreeLibrary>;

// Whether a library may be loaded from the path: an absolute path directly in the application
// folder, or anywhere inside "%Plugin%" or "%Script%" (after "." and ".." are resolved).
bool isLibraryPathAllowed(const std::wstring& path);

// Loads a library by its full path from an allowed folder. The libraries it imports are looked
// for in its own folder, the application folder and the system folder only: never in the current
// folder or along PATH, where a planted DLL could wait. Logs "LoadLibrary: <path>" at INFO.
ModuleHandle loadLibrary(const std::wstring& path, const char* place);
// A library shipped beside the executable ("lua.dll").
ModuleHandle loadApplicationLibrary(const std::wstring& fileName, const char* place);

// A text of a plug-in's table, empty for a null pointer. Read inside a guarded call.
std::wstring copyTableText(const wchar_t* text);
// A file-dialog filter up to its double NUL; bounded so that a filter without one ends.
std::wstring copyTableFilter(const wchar_t* filter);

// One plug-in DLL loaded through the protocol all plug-in kinds share: load, "InitializePlugin"
// with the host version, the kind's table getter; on destruction "UninitializePlugin" and free.
// Every call into it goes through call(); after a fault inside the plug-in it is never called
// again in this run, not even "UninitializePlugin", and its code stays mapped. Loaded and
// destroyed on the UI thread; call() from any thread.
class PluginLibrary {
public:
    struct Kind {
        const char* getterName;   // "GetFilterPluginTable"
        const char* getterCallee; // "(FILTER_PLUGIN_TABLE* (*)())proc"
        const char* loadPlace;    // "Plugin::FilterPlugin::FilterPlugin"
        const char* unloadPlace;  // "Plugin::FilterPlugin::~FilterPlugin"
    };

    // Throws when a step fails; the library is then freed without "UninitializePlugin".
    PluginLibrary(std::wstring path, const Kind& kind);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const std::wstring& getPath() const { return path_; }
    HMODULE getModule() const { return module_.get(); }
    // What the table getter returned; never null. Points into the plug-in's memory.
    const void* getTable() const { return table_; }
    bool isDisabled() const { return faulted_.load(); }

    // Copies the plug-in's table (the host uses only its copy afterwards). `name` is the table's
    // own name string, shown when the copy faults.
    template <typename Table> void copyTable(Table& copy, const char* place, const std::wstring& name)
    {
        call([&] { std::memcpy(&copy, table_, sizeof(Table)); }, "memcpy", place, name);
    }

    // A guarded call into the plug-in; refused once a call has faulted.
    template <typename Function>
    auto call(Function&& function, const char* callee, const char* place, const std::wstring& pluginName)
    {
        if (faulted_.load()) {
            throwDisabled(place, pluginName);
        }
        return callPluginProc(std::forward<Function>(function), callee, place, pluginName, faulted_);
    }

private:
    [[noreturn]] static void throwDisabled(const char* place, const std::wstring& pluginName);

    std::wstring path_;
    const char* unloadPlace_;
    ModuleHandle module_;
    const void* table_ = nullptr;
    std::atomic<bool> faulted_{false};
};

} // namespace Plugin
