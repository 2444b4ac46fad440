#pragma once

#include "system/Seam.h"

#include <exception>
#include <memory>
#include <string>

// The error and confirmation boxes as the layers below the UI reach them: start-up installs the
// dialog layer's boxes (`Dialog::installReporters`); the default only logs an error and counts a
// question as cancelled. UI thread.
namespace System::ErrorReport {

class Reporter {
public:
    virtual ~Reporter() = default;
    // Shows (and logs) the text in an error box.
    virtual void error(const std::wstring& text);
    // A warning box with OK and Cancel; true only for OK.
    virtual bool confirm(const std::wstring& text);
    // The last box before the application saves its exception backup and ends.
    virtual void closingException(const std::exception& exception);
    // Shows (and logs) the exception's text in an error box.
    virtual void exception(const std::exception& exception);
};

Seam<std::unique_ptr<Reporter>>& reporter();

// printf formats, cut at 1023 characters; the wide one follows the Windows convention ("%s" is
// a wide string), the narrow one's text is in the ANSI code page.
void showError(const char* format, ...);
void showError(const wchar_t* format, ...);
bool showConfirm(const std::wstring& text);
void showClosingException(const std::exception& exception);
void showException(const std::exception& exception);

} // namespace System::ErrorReport
