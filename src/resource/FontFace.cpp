/*
 * Loads a DirectWrite face for a family and style from the shared font manager, takes its
 * IDWriteFontFace1 interface and turns the font's design-unit metrics into pixel values at the
 * requested size. The face and every metric are overwritten on each call.
 */
#include "resource/FontFace.h"

#include "media/Direct2DService.h"
#include "system/Exception.h"

namespace Resource {

void FontFace::setFont(const std::wstring& family, float size, const FontStyle& style, bool vertical)
{
    constexpr const char* place = "Resource::FontFace::setFont";
    Microsoft::WRL::ComPtr<IDWriteFont> font = System::Singleton<Media::Direct2DService>::get().fontManager.getFont(
        family, {.bold = style.bold, .italic = style.italic});
    Microsoft::WRL::ComPtr<IDWriteFontFace> fontFace;
    HRESULT hr = font->CreateFontFace(&fontFace);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("font->CreateFontFace", place, hr);
    }
    Microsoft::WRL::ComPtr<IDWriteFontFace1> fontFace1;
    hr = fontFace.As(&fontFace1);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("fontFace->QueryInterface", place, hr);
    }
    face = fontFace1;
    this->size = size;
    this->vertical = vertical;
    DWRITE_FONT_METRICS1 metrics{};
    face->GetMetrics(&metrics);
    // Every design-unit metric is multiplied by this, e.g. size 20 with 2048 units per em gives a
    // scale of about 0.00977.
    scale = size / float(metrics.designUnitsPerEm);
    // Vertical text uses fixed values so that columns keep an even pitch whatever the font
    // reports.
    if (vertical) {
        lineHeight = size;
        ascent = size * 0.5f;
    } else {
        lineHeight = float(metrics.ascent + metrics.descent + metrics.lineGap) * scale;
        ascent = float(metrics.ascent) * scale;
    }
    // Without strike-through the thickness is 0, but the position is still computed.
    strikethroughThickness = style.strikethrough ? float(metrics.strikethroughThickness) * scale : 0.0f;
    strikethroughPosition = float(metrics.strikethroughPosition) * scale;
}

} // namespace Resource
