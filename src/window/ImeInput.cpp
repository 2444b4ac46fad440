/*
 * Reads and steers a window's IME input context through the Imm API: the finished composition
 * text, the window's default context, and the composition window's place and font. Each call opens
 * the context with the scoped InputContext and releases it before returning. The ImeState record
 * carries what must outlast a call: whether the context was associated and the font last set.
 */
#include "window/ImeInput.h"

#include <imm.h>

#include <cmath>
#include <cwchar>

namespace Window {

namespace {

// The input context of a window, released on leaving the scope.
class InputContext {
public:
    explicit InputContext(HWND window) : window_(window), context_(::ImmGetContext(window)) {}
    ~InputContext()
    {
        if (context_) {
            ::ImmReleaseContext(window_, context_);
        }
    }
    // Copying is deleted so that each context is released once.
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;

    HIMC get() const { return context_; }

private:
    HWND window_;
    HIMC context_;
};

} // namespace

std::wstring getImeResultString(HWND window)
{
    const InputContext context(window);
    if (!context.get()) {
        return {};
    }
    // A null buffer asks only for the size, given in bytes rather than characters.
    const LONG bytes = ::ImmGetCompositionStringW(context.get(), GCS_RESULTSTR, nullptr, 0);
    if (bytes <= 0) {
        return {};
    }
    // The result carries no terminator, so 6 bytes give 3 characters.
    std::wstring text(static_cast<size_t>(bytes) / sizeof(wchar_t), L'\0');
    const LONG copied =
        ::ImmGetCompositionStringW(context.get(), GCS_RESULTSTR, text.data(), static_cast<DWORD>(bytes));
    // The second call returns the bytes it copied; a failure leaves the string empty.
    text.resize(copied > 0 ? static_cast<size_t>(copied) / sizeof(wchar_t) : 0);
    return text;
}

void associateImeContext(HWND window, ImeState& ime)
{
    if (ime.associated) {
        return;
    }
    ime.associated = true;
    ::ImmAssociateContextEx(window, nullptr, IACE_DEFAULT);
    ime.window = window;
}

void setImeCompositionWindow(HWND window, POINT caret, const Rect& area)
{
    const InputContext context(window);
    if (!context.get()) {
        return;
    }
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT | CFS_RECT;
    form.ptCurrentPos = caret;
    // RECT takes edges, so x 10 with width 100 gives right 110.
    form.rcArea = {area.x, area.y, area.x + area.width, area.y + area.height};
    ::ImmSetCompositionWindow(context.get(), &form);
}

void setImeCompositionFont(HWND window, ImeState& ime, const std::wstring& family, float size)
{
    // A negative lfHeight asks for a character height; a size of 12.5 rounds up to -13.
    const auto height = static_cast<LONG>(-std::ceil(size));
    if (ime.font.lfHeight == height && family == ime.font.lfFaceName) {
        return;
    }
    const InputContext context(window);
    if (!context.get()) {
        return;
    }
    // The record changes only once a context exists, so a window without one is tried again on the
    // next call.
    ime.font.lfHeight = height;
    ime.font.lfCharSet = DEFAULT_CHARSET;
    std::wcsncpy(ime.font.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    ime.font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    ::ImmSetCompositionFontW(context.get(), &ime.font);
}

} // namespace Window
