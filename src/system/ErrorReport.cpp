/*
 * Forwards each show call to the reporter held in a UI-thread seam, whose default writes the text
 * to the log. The narrow showError converts its ANSI text to wide first.
 */
#include "system/ErrorReport.h"

#include "system/Log.h"
#include "system/Text.h"

#include <cstdarg>
#include <cstdio>

namespace System::ErrorReport {

void Reporter::error(const std::wstring& text)
{
    Log::errorW("System::ErrorReport::showError", L"%s", text.c_str());
}

bool Reporter::confirm(const std::wstring& text)
{
    Log::warnW("System::ErrorReport::showConfirm", L"no box to ask in, answered as cancelled: %s", text.c_str());
    // Answering as cancelled keeps a caller that asks before a step from going ahead without an
    // answer.
    return false;
}

void Reporter::closingException(const std::exception& exception)
{
    Log::error("System::ErrorReport::showClosingException", "%s", exception.what());
}

void Reporter::exception(const std::exception& exception)
{
    Log::error("System::ErrorReport::showException", "%s", exception.what());
}

Seam<std::unique_ptr<Reporter>>& reporter()
{
    // Built on the first call, so the logging reporter exists before start-up installs another.
    static Seam<std::unique_ptr<Reporter>> seam(SeamThread::Ui, std::make_unique<Reporter>());
    return seam;
}

void showError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Output longer than the buffer is cut at 1023 characters and stays terminated.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    reporter().get()->error(ansiToWide(text));
}

void showError(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = formatWideStringV(format, args);
    va_end(args);
    reporter().get()->error(text);
}

bool showConfirm(const std::wstring& text)
{
    return reporter().get()->confirm(text);
}

void showClosingException(const std::exception& exception)
{
    reporter().get()->closingException(exception);
}

void showException(const std::exception& exception)
{
    reporter().get()->exception(exception);
}

} // namespace System::ErrorReport
