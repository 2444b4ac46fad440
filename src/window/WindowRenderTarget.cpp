/*
 * Draws the framework's own pixels into a window's Direct2D target: filled and outlined rectangles
 * in whole window pixels, and single lines of text. DrawScope pairs beginDraw with endDraw around
 * a drawing pass and decides whether a failing endDraw may throw. Text goes through one text
 * format that is built lazily from the family and size given to setTextFont; each measure or draw
 * builds a fresh layout of the string through layoutText. The drawing methods return without
 * drawing while target is null.
 */
#include "window/WindowRenderTarget.h"

#include "media/Direct2DService.h"
#include "system/Exception.h"

#include <exception>
#include <utility>

namespace Window {

// Records how many exceptions are in flight now, so the destructor can tell unwinding that began
// inside this scope from unwinding that was already under way when it opened.
WindowRenderTarget::DrawScope::DrawScope(WindowRenderTarget& target)
    : target_(target), uncaught_(std::uncaught_exceptions())
{
    // Begin and end test the same condition, so they stay paired as long as target does not change
    // during the scope.
    if (target_.target != nullptr) {
        target_.beginDraw();
    }
}

WindowRenderTarget::DrawScope::~DrawScope() noexcept(false)
{
    if (target_.target == nullptr) {
        return;
    }
    // A count above the constructor's means this scope is being left by a new exception; a scope
    // opened during an earlier unwinding still reports its own endDraw failure.
    if (std::uncaught_exceptions() > uncaught_) {
        // Already unwinding: the first failure is the one to report.
        try {
            target_.endDraw();
        } catch (...) {
        }
        return;
    }
    target_.endDraw();
}

WindowRenderTarget::WindowRenderTarget() = default;

WindowRenderTarget::WindowRenderTarget(Media::StyleBrushList::ColorReader reader)
    : Media::RenderTargetWindow(std::move(reader))
{
}

void WindowRenderTarget::fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color)
{
    if (target != nullptr) {
        target->FillRectangle(D2D1::RectF(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                                          static_cast<float>(bottom)),
                              getStyleBrushes().get(color));
    }
}

void WindowRenderTarget::drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, StyleColor color)
{
    if (target != nullptr) {
        // The half-pixel inset centres the one-pixel stroke on pixel centres: for left 10 and
        // right 20 the lines run at 10.5 and 19.5 and fill columns 10 and 19 exactly, instead of
        // half-covering two columns each.
        target->DrawRectangle(D2D1::RectF(left + 0.5f, top + 0.5f, right - 0.5f, bottom - 0.5f),
                              getStyleBrushes().get(color), 1.0f);
    }
}

void WindowRenderTarget::setTextFont(const std::wstring& family, float size)
{
    fontFamily_ = family;
    fontSize_ = size;
    // Dropping the format makes the next layoutText rebuild it with the new family and size.
    textFormat_.Reset();
}

Microsoft::WRL::ComPtr<IDWriteTextLayout> WindowRenderTarget::layoutText(const std::wstring& text)
{
    constexpr const char* place = "Resource::TextLayout::TextLayout";
    HRESULT result = S_OK;
    // Built once per font setting, with wrapping off so that a text always stays on one line.
    if (!textFormat_) {
        result = System::Singleton<Media::Direct2DService>::get().writeFactory->CreateTextFormat(
            fontFamily_.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
            DWRITE_FONT_STRETCH_NORMAL, fontSize_, L"", textFormat_.GetAddressOf());
        if (FAILED(result)) {
            throw System::Exception::fromHResult("CreateTextFormat", place, result);
        }
        textFormat_->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    }
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    // The layout box is far larger than any window, so the text is never cut here; drawText does
    // the clipping.
    result = System::Singleton<Media::Direct2DService>::get().writeFactory->CreateTextLayout(
        text.c_str(), static_cast<UINT32>(text.size()), textFormat_.Get(), 65536.0f, 65536.0f, layout.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("CreateTextLayout", place, result);
    }
    return layout;
}

D2D1_SIZE_F WindowRenderTarget::measureText(const std::wstring& text)
{
    // Wine fails the metrics of an empty layout.
    if (text.empty()) {
        return {0.0f, 0.0f};
    }
    DWRITE_TEXT_METRICS metrics{};
    const HRESULT result = layoutText(text)->GetMetrics(&metrics);
    // Wine fails the metrics of fonts it lacks; the text is then placed as if it were empty.
    if (FAILED(result)) {
        return {0.0f, 0.0f};
    }
    // Trailing spaces count, so "ab " measures wider than "ab" and text placed after it does not
    // overlap.
    return {metrics.widthIncludingTrailingWhitespace, metrics.height};
}

void WindowRenderTarget::drawText(const std::wstring& text, float x, float y, float clipLeft, float clipRight,
                                  StyleColor color)
{
    // An empty text, or a clip range that is empty or inverted, draws nothing and builds no
    // layout.
    if (target == nullptr || text.empty() || clipRight <= clipLeft) {
        return;
    }
    const Microsoft::WRL::ComPtr<IDWriteTextLayout> layout = layoutText(text);
    // The clip limits only the horizontal range and spans the full target height; the aliased mode
    // cuts glyphs hard at the edge.
    target->PushAxisAlignedClip(D2D1::RectF(clipLeft, 0.0f, clipRight, static_cast<float>(getHeight())),
                                D2D1_ANTIALIAS_MODE_ALIASED);
    target->DrawTextLayout(D2D1::Point2F(x, y), layout.Get(), getStyleBrushes().get(color));
    target->PopAxisAlignedClip();
}

} // namespace Window
