#pragma once

#include "system/StructuredExceptionGuard.h"

#include <atomic>
#include <string>
#include <utility>

// The one way into foreign code: plug-in entry points, codecs, script modules and the Lua engine.
// A fault inside the callee becomes a System::Exception naming the callee, the calling operation,
// the code, the faulting address and its module; the host's own C++ exceptions (thrown by a
// callback the plug-in called, or by an empty std::function) pass through unchanged, so they
// keep their own text. Any thread; no state is kept between calls.
namespace Plugin {

// The function's result, unchanged. `callee` names the foreign function as the error shows it
// ("table.func_proc_video"), `place` the calling operation ("Plugin::FilterPlugin::filterVideo").
template <typename Function> auto callPluginProc(Function&& function, const char* callee, const char* place)
{
    return System::guardedCall(callee, place, std::forward<Function>(function));
}

// The same for a call into a plug-in file: the error gains a "[Plugin]" block with the name.
template <typename Function>
auto callPluginProc(Function&& function, const char* callee, const char* place, const std::wstring& pluginName)
{
    return System::guardedCall(callee, place, pluginName, std::forward<Function>(function));
}

// The same, and a fault also sets `faulted`, so that the caller can stop using the plug-in.
template <typename Function>
auto callPluginProc(Function&& function, const char* callee, const char* place, const std::wstring& pluginName,
                    std::atomic<bool>& faulted)
{
    return System::Detail::callGuarded(function, [&](const System::StructuredExceptionInfo& info) {
        faulted.store(true);
        throw System::Exception::fromPluginStructuredException(callee, place, info, pluginName);
    });
}

} // namespace Plugin
