/*
 * Builds the program's exceptions. Each maker turns an API name, a place and an error code or
 * message into dialog text with [Note] and [Place] blocks, and every maker except fromText logs
 * the failure at ERROR first. The structured-exception filter fills StructuredExceptionInfo, which
 * the two structured makers then format; the plugin one adds the plugin path.
 */
#include "system/Exception.h"

#include "system/Log.h"
#include "system/Text.h"

#include <tlhelp32.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace System {

namespace {

// Every message is formatted into this many bytes, so dialog text longer than 1023 bytes is cut.
constexpr size_t textBufferSize = 1024;

std::string systemMessage(HRESULT result)
{
    std::string message = std::system_category().message(static_cast<int>(result));
    // System messages end in CR LF, which would otherwise leave a line break inside the bracketed
    // log text and the dialog.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

// The CRT's "%p" differs between runtimes; addresses always print as 16 upper-case digits.
std::string addressText(const void* address)
{
    // Sixteen hex digits plus the terminator.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return text;
}

template <typename... Args> std::string format(const char* pattern, Args... args)
{
    char buffer[textBufferSize];
    std::snprintf(buffer, sizeof(buffer), pattern, args...);
    return buffer;
}

} // namespace

HRESULT Exception::hresultFromWin32(DWORD code)
{
    const auto value = static_cast<HRESULT>(code);
    // Zero, and codes that are already negative as an HRESULT, pass unchanged. Others get the
    // Win32 facility, so 5 becomes 0x80070005 and 0x1234 becomes 0x80071234.
    return value <= 0 ? value : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

Exception Exception::fromHResult(const char* apiName, const char* place, HRESULT result)
{
    const std::string message = systemMessage(result);
    const auto code = static_cast<unsigned int>(result);
    Log::error("Exception", "%s() failed in %s() [%s] (HRESULT: 0x%08X)", apiName, place, message.c_str(), code);
    return Exception(
        format("%s() failed.\n\n[Note]\nHRESULT: 0x%08X\n%s\n\n[Place]\n%s()", apiName, code, message.c_str(), place)
            .c_str());
}

Exception Exception::fromLastError(const char* apiName, const char* place)
{
    // The Win32 code is mapped to an HRESULT, so both makers share one message lookup and one text
    // layout.
    return fromHResult(apiName, place, hresultFromWin32(::GetLastError()));
}

Exception Exception::fromWin32Error(const char* place, DWORD code)
{
    const std::string message = systemMessage(hresultFromWin32(code));
    Log::error("Exception", "%s in %s()", message.c_str(), place);
    return Exception(format("%s\n\n[Place]\n%s()", message.c_str(), place).c_str());
}

Exception Exception::fromMessage(const char* place, const char* message)
{
    Log::error("Exception", "%s in %s()", message, place);
    return Exception(format("%s\n\n[Place]\n%s()", message, place).c_str());
}

Exception Exception::fromMessage(const char* place, const char* message, const std::string& note)
{
    Log::error("Exception", "%s in %s() [%s]", message, place, note.c_str());
    return Exception(format("%s\n\n[Note]\n%s\n\n[Place]\n%s()", message, note.c_str(), place).c_str());
}

Exception Exception::fromText(const char* text)
{
    return Exception(text);
}

Exception Exception::fromMessageFormat(const char* place, const char* message, const wchar_t* noteFormat, ...)
{
    va_list args;
    va_start(args, noteFormat);
    // The note is formatted wide and converted to the ANSI code page, since the exception text is
    // ANSI.
    const std::wstring note = formatWideStringV(noteFormat, args);
    va_end(args);
    return fromMessage(place, message, wideToAnsi(note));
}

Exception Exception::fromStructuredException(const char* apiName, const char* place,
                                             const StructuredExceptionInfo& info)
{
    const std::string address = addressText(info.address);
    Log::error("Exception", "%s() structured exception in %s() [Code: 0x%08X Address: 0x%s Module: %s]", apiName, place,
               info.code, address.c_str(), info.module);
    return Exception(format("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%s\nModule: %s\n\n"
                            "[Place]\n%s()",
                            apiName, info.code, address.c_str(), info.module, place)
                         .c_str());
}

Exception Exception::fromPluginStructuredException(const char* apiName, const char* place,
                                                   const StructuredExceptionInfo& info, const std::wstring& pluginPath)
{
    const std::string address = addressText(info.address);
    // The plugin path is converted to ANSI for both the log line and the dialog text.
    const std::string plugin = wideToAnsi(pluginPath);
    Log::error("Exception", "%s() structured exception in %s() [Code: 0x%08X Address: 0x%s Module: %s Plugin: %s]",
               apiName, place, info.code, address.c_str(), info.module, plugin.c_str());
    return Exception(format("%s() structured exception\n\n[Note]\nCode: 0x%08X\nAddress 0x%s\nModule: %s\n\n"
                            "[Place]\n%s()\n\n[Plugin]\n%s",
                            apiName, info.code, address.c_str(), info.module, place, plugin.c_str())
                         .c_str());
}

LONG getStructuredExceptionInfo(const EXCEPTION_POINTERS* pointers, StructuredExceptionInfo& info)
{
    info.address = pointers->ExceptionRecord->ExceptionAddress;
    info.code = pointers->ExceptionRecord->ExceptionCode;
    // Set before the module search, so a failed snapshot or an address outside every module leaves
    // "unknown".
    std::strcpy(info.module, "unknown");

    // Takes a snapshot of the calling process's modules; a process id of 0 means the caller.
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return EXCEPTION_EXECUTE_HANDLER;
    }
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    const auto address = reinterpret_cast<uintptr_t>(info.address);
    for (BOOL found = ::Module32First(snapshot, &entry); found; found = ::Module32Next(snapshot, &entry)) {
        const auto base = reinterpret_cast<uintptr_t>(entry.modBaseAddr);
        // Finds the module whose range from base up to base plus size holds the fault address. For
        // example, base 0x10000 with size 0x5000 covers 0x10000 through 0x14FFF.
        if (base <= address && address < base + entry.modBaseSize) {
            const std::string name = wideToAnsi(entry.szModule);
            // A long name is cut to 255 bytes and keeps its terminator.
            std::snprintf(info.module, sizeof(info.module), "%s", name.c_str());
            break;
        }
    }
    ::CloseHandle(snapshot);
    // Always returned, so the guard's handler block runs.
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace System
