#include "system/ErrorReport.h"

#include "system/Log.h"
#include "system/Text.h"

#include <cstdarg>
#include <cstdio>

namespace System::ErrorReport {

namespace {

Reporters installed;

void report(const std::wstring& text)
{
    if (installed.error) {
        installed.error(text);
    } else {
        Log::errorW("System::ErrorReport::showError", L"%s", text.c_str());
    }
}

} // namespace

void setReporters(Reporters reporters)
{
    installed = std::move(reporters);
}

void showError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    report(ansiToWide(text));
}

void showError(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = formatWideStringV(format, args);
    va_end(args);
    report(text);
}

bool showConfirm(const std::wstring& text)
{
    return installed.confirm && installed.confirm(text);
}

void showClosingException(const std::exception& exception)
{
    if (installed.closingException) {
        installed.closingException(exception);
    } else {
        Log::error("System::ErrorReport::showClosingException", "%s", exception.what());
    }
}

void showException(const std::exception& exception)
{
    if (installed.exception) {
        installed.exception(exception);
    } else {
        Log::error("System::ErrorReport::showException", "%s", exception.what());
    }
}

} // namespace System::ErrorReport
