#pragma once

#include <exception>
#include <string>

// Error, exception and confirmation boxes of the UI thread. Every error and exception shown is
// also logged at ERROR. Worker threads never call these.
namespace Dialog {

// Shows a narrow (ANSI code page) text in an error box; returns the box's answer.
int showErrorMessageBox(const char* text, const char* caption);

// printf formats, cut at 1023 characters; the wide one follows the Windows convention
// ("%s" is a wide string).
void showError(const char* format, ...);
void showError(const wchar_t* format, ...);

// The exception's text in a box captioned with the product and version.
void showException(const std::exception& exception);

// The last box before the application saves its exception backup and ends.
struct ClosingApplication {};
inline constexpr ClosingApplication closingApplication{};
void showException(const std::exception& exception, ClosingApplication);

// A warning box with OK and Cancel; true only for OK.
bool showConfirm(const std::wstring& text);

// Makes these boxes the error and confirmation reporters of the layers below the UI.
void installReporters();

// "Sorvel Layrix2 [version] : Application Exception"
std::wstring exceptionCaption();

} // namespace Dialog
