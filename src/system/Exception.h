#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

namespace System {

// Filled by the filter of a guard around foreign code.
struct StructuredExceptionInfo {
    void* address = nullptr;
    uint32_t code = 0;
    char module[256] = "unknown";
};

// The one exception type of the program. Its text is the finished message the error dialog
// shows (ANSI code page, at most 1023 bytes); each maker logs the failure at ERROR first.
// The "place" arguments name the reporting function without parentheses.
class Exception : public std::exception {
public:
    const char* what() const noexcept override { return text_.c_str(); }

    static Exception fromHResult(const char* apiName, const char* place, HRESULT result);
    static Exception fromLastError(const char* apiName, const char* place);
    static Exception fromWin32Error(const char* place, DWORD code);
    static Exception fromMessage(const char* place, const char* message);
    static Exception fromMessage(const char* place, const char* message, const std::string& note);
    // A failure whose text alone is what its reader sees, as a parse error inside a section or a
    // script line: the catcher adds the context and logs it, so nothing is logged here.
    static Exception fromText(const char* text);
    // The note is a wide format (Windows convention: "%s" is a wide string).
    static Exception fromMessageFormat(const char* place, const char* message, const wchar_t* format, ...);
    static Exception fromStructuredException(const char* apiName, const char* place,
                                             const StructuredExceptionInfo& info);
    static Exception fromPluginStructuredException(const char* apiName, const char* place,
                                                   const StructuredExceptionInfo& info, const std::wstring& pluginPath);

    static HRESULT hresultFromWin32(DWORD code);

private:
    explicit Exception(const char* text) : text_(text) {}

    std::string text_;
};

// The filter of guards around foreign code: records where the fault happened and in which
// loaded module, and returns EXCEPTION_EXECUTE_HANDLER.
LONG getStructuredExceptionInfo(const EXCEPTION_POINTERS* pointers, StructuredExceptionInfo& info);

} // namespace System
