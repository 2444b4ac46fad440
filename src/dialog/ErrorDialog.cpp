/*
 * Shows error, exception and confirmation boxes through showModalBox, and logs every error and
 * exception before its box appears. Narrow texts are widened from the ANSI code page. Error boxes
 * carry the product title, and exception boxes the caption built by exceptionCaption. Once
 * installReporters has run, BoxReporter routes the lower layers' reporter calls to these same
 * functions.
 */
#include "dialog/ErrorDialog.h"

#include "dialog/MessageBoxHook.h"
#include "system/ErrorReport.h"
#include "system/Log.h"
#include "system/Product.h"
#include "system/Text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace Dialog {

namespace {

// Appended to the exception's text only by the closing variant of showException.
constexpr wchar_t closingNote[] = L"\n\nプロジェクトをバックアップしてアプリケーションを終了します";

} // namespace

std::wstring exceptionCaption()
{
    return System::formatWideString(L"%s [%s] : Application Exception", System::productTitle, System::productVersion);
}

int showErrorMessageBox(const char* text, const char* caption)
{
    return showModalBox(System::ansiToWide(text), System::ansiToWide(caption), MB_ICONERROR);
}

void showError(const char* format, ...)
{
    // Fixed buffer: vsnprintf cuts longer output and still zero-terminates it.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The formatted text is passed as an argument, not as a format, so any percent sign in it
    // prints as it is.
    System::Log::error("Dialog::showError", "show error dialog.\n%s", text);
    showModalBox(System::ansiToWide(text), System::productTitle, MB_ICONERROR);
}

void showError(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = System::formatWideStringV(format, args);
    va_end(args);
    System::Log::errorW("Dialog::showError", L"show error dialog.\n%s", text.c_str());
    showModalBox(text, System::productTitle, MB_ICONERROR);
}

void showException(const std::exception& exception)
{
    const char* text = exception.what();
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", text);
    showModalBox(System::ansiToWide(text), exceptionCaption(), MB_ICONERROR);
}

void showException(const std::exception& exception, ClosingApplication)
{
    // The note is logged together with the text, so the log holds exactly what the box showed.
    const std::wstring text = System::ansiToWide(exception.what()) + closingNote;
    System::Log::errorW("Dialog::showException", L"show exception dialog.\n%s", text.c_str());
    showModalBox(text, exceptionCaption(), MB_ICONERROR);
}

bool showConfirm(const std::wstring& text)
{
    // Any answer other than OK, including closing the box, counts as Cancel.
    return showModalBox(text, System::productTitle, MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

namespace {

class BoxReporter : public System::ErrorReport::Reporter {
public:
    // The text goes through "%s", so percent signs in a reported message are not read as format
    // directives.
    void error(const std::wstring& text) override { showError(L"%s", text.c_str()); }
    bool confirm(const std::wstring& text) override { return showConfirm(text); }
    void closingException(const std::exception& exception) override { showException(exception, closingApplication); }
    void exception(const std::exception& exception) override { showException(exception); }
};

} // namespace

void installReporters()
{
    // Hands ownership of the box reporter to the error-report layer.
    System::ErrorReport::reporter().install(std::make_unique<BoxReporter>());
}

} // namespace Dialog
