#pragma once

#include <exception>
#include <functional>
#include <string>

// The error and confirmation boxes as the layers below the UI reach them: start-up installs the
// dialog layer's boxes; until then an error is only logged and a question counts as cancelled.
// UI thread.
namespace System::ErrorReport {

struct Reporters {
    // Shows (and logs) the text in an error box.
    std::function<void(const std::wstring& text)> error;
    // A warning box with OK and Cancel; true only for OK.
    std::function<bool(const std::wstring& text)> confirm;
    // The last box before the application saves its exception backup and ends.
    std::function<void(const std::exception& exception)> closingException;
    // Shows (and logs) the exception's text in an error box.
    std::function<void(const std::exception& exception)> exception;
};

void setReporters(Reporters reporters);

// printf formats, cut at 1023 characters; the wide one follows the Windows convention ("%s" is
// a wide string), the narrow one's text is in the ANSI code page.
void showError(const char* format, ...);
void showError(const wchar_t* format, ...);
bool showConfirm(const std::wstring& text);
void showClosingException(const std::exception& exception);
void showException(const std::exception& exception);

} // namespace System::ErrorReport
