#pragma once

#include "system/Exception.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// Calls into foreign code (plug-in entry points, codecs, script engines) so that a crash inside
// it becomes a System::Exception instead of ending the process.
//
// The guard is a frame-based handler, like __try/__except: it sees a fault only when no frame
// of the callee handled it first, and only while the call is on the stack, so nested guards and
// other threads need no shared state, and a crash outside every guard still ends the process.
// A fault abandons the frames of the call without unwinding them: what the function owned is
// neither destroyed nor released. Keep the guarded function to the foreign call itself.
// C++ exceptions of this compiler thrown inside pass through unchanged; those of another compiler
// (non-continuable structured exceptions) are faults like any other. A stack overflow is caught
// where the system still runs the handler, and the thread's guard page is put back. The
// floating-point control state is restored after every call, faulted or not.
namespace System {

// Runs entry(context). Returns false when a fault ended it; `info` then says where.
bool invokeGuarded(void (*entry)(void*), void* context, StructuredExceptionInfo& info);

namespace Detail {

// Runs the function guarded; a fault calls `raise`, which throws.
template <typename Function, typename Raise> auto callGuarded(Function& function, Raise&& raise)
{
    using Result = std::invoke_result_t<Function&>;
    static_assert(!std::is_reference_v<Result>, "guarded calls return values");
    StructuredExceptionInfo info;
    if constexpr (std::is_void_v<Result>) {
        struct Call {
            Function* function;
        } call{std::addressof(function)};
        const auto entry = [](void* context) { (*static_cast<Call*>(context)->function)(); };
        if (!invokeGuarded(entry, &call, info)) {
            raise(info);
        }
    } else {
        struct Call {
            Function* function;
            std::optional<Result> result;
        } call{std::addressof(function), std::nullopt};
        const auto entry = [](void* context) {
            auto& call = *static_cast<Call*>(context);
            call.result.emplace((*call.function)());
        };
        if (!invokeGuarded(entry, &call, info)) {
            raise(info);
        }
        return std::move(*call.result);
    }
}

} // namespace Detail

// Returns what the function returns; a fault throws Exception::fromStructuredException with the
// callee's name as apiName and the caller's qualified name as place.
template <typename Function> auto guardedCall(const char* apiName, const char* place, Function&& function)
{
    return Detail::callGuarded(function, [&](const StructuredExceptionInfo& info) {
        throw Exception::fromStructuredException(apiName, place, info);
    });
}

// The same for a call into a plug-in file: the error also names the plug-in.
template <typename Function>
auto guardedCall(const char* apiName, const char* place, const std::wstring& pluginPath, Function&& function)
{
    return Detail::callGuarded(function, [&](const StructuredExceptionInfo& info) {
        throw Exception::fromPluginStructuredException(apiName, place, info, pluginPath);
    });
}

} // namespace System
