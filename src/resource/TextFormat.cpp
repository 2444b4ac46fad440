/*
 * Creates and queries DirectWrite text formats and layouts through the Direct2D service's write
 * factory. TextFormat gets its format through createResource and caches two derived values, the
 * line height and the ellipsis sign. A TextLayout stores a creator that builds the layout from a
 * format, text and length on first use. Each failing HRESULT is turned into a System::Exception
 * that names the call and the place.
 */
#include "resource/TextFormat.h"

#include "media/Direct2DService.h"
#include "system/Exception.h"

#include <cwchar>

namespace Resource {

namespace {

// Only failure codes throw; success codes, including non-zero ones, pass through.
void check(HRESULT hr, const char* call, const char* place)
{
    if (FAILED(hr)) {
        throw System::Exception::fromHResult(call, place, hr);
    }
}

} // namespace

IDWriteTextFormat* TextFormat::create(const std::wstring& family, float size)
{
    constexpr const char* place = "Resource::TextFormat::create";
    IDWriteTextFormat* format = nullptr;
    // Uses normal weight, style and stretch, a null font collection and an empty locale name, with
    // the given size.
    check(System::Singleton<Media::Direct2DService>::get().writeFactory->CreateTextFormat(
              family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
              size, L"", &format),
          "System::Singleton<Media::Direct2DService>::get().writeFactory->CreateTextFormat", place);
    // With wrapping off, text stays on one line, and its width is limited only by setTrimming.
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    return format;
}

std::wstring TextFormat::getName()
{
    IDWriteTextFormat* format = createResource();
    const UINT32 length = format->GetFontFamilyNameLength();
    // The extra character holds the terminating null written by GetFontFamilyName, and the resize
    // drops it. For a name of length 5, the buffer has 6 characters and the result keeps 5.
    std::wstring name(length + 1, L'\0');
    check(format->GetFontFamilyName(name.data(), length + 1), "get()->GetFontFamilyName",
          "Resource::TextFormat::getName");
    name.resize(length);
    return name;
}

float TextFormat::getHeight()
{
    // A height of 0 means not measured yet. A measured height of exactly 0 would be measured again
    // on every call.
    if (height == 0) {
        // A layout of the empty string gives the metrics of one line in this format.
        TextLayout layout(createResource(), L"");
        DWRITE_TEXT_METRICS metrics{};
        // Wine fails the metrics of a family it lacks where Windows falls back to another font:
        // the font size stands in for the line height.
        const bool measured = SUCCEEDED(layout.createResource()->GetMetrics(&metrics));
        height = measured ? metrics.height : createResource()->GetFontSize();
    }
    return height;
}

IDWriteInlineObject* TextFormat::getTrimmingSign()
{
    // The sign is made once from this format and kept. Later calls return the same object.
    if (!trimmingSign) {
        check(System::Singleton<Media::Direct2DService>::get().writeFactory->CreateEllipsisTrimmingSign(
                  createResource(), trimmingSign.GetAddressOf()),
              "System::Singleton<Media::Direct2DService>::get().writeFactory->CreateEllipsisTrimmingSign",
              "Resource::TextFormat::getTrimmingSign");
    }
    return trimmingSign.Get();
}

// Only the text pointer is captured, so the text must stay alive until the layout is first
// created.
TextLayout::TextLayout(IDWriteTextFormat* format, const wchar_t* text, uint32_t length)
    : ComResource([format, text, length](IDWriteTextLayout** layout) { *layout = create(format, text, length); })
{
}

IDWriteTextLayout* TextLayout::create(IDWriteTextFormat* format, const wchar_t* text, uint32_t length)
{
    // A length of 0 means the text ends with a null, so the length is counted with wcslen.
    if (length == 0) {
        length = UINT32(std::wcslen(text));
    }
    IDWriteTextLayout* layout = nullptr;
    // The layout's maximum width and height are both 65536. setTrimming later replaces the width.
    check(System::Singleton<Media::Direct2DService>::get().writeFactory->CreateTextLayout(text, length, format,
                                                                                          65536.0f, 65536.0f, &layout),
          "System::Singleton<Media::Direct2DService>::get().writeFactory->CreateTextLayout",
          "Resource::TextLayout::create");
    return layout;
}

DWRITE_TEXT_METRICS TextLayout::getMetrics()
{
    DWRITE_TEXT_METRICS metrics{};
    check(createResource()->GetMetrics(&metrics), "get()->GetMetrics", "Resource::TextLayout::getMetrics");
    return metrics;
}

void TextLayout::setTrimming(int width, IDWriteInlineObject* sign)
{
    constexpr const char* place = "Resource::TextLayout::setTrimming";
    // Trimming cuts at any character, with no delimiter, and sign is drawn where the text is cut.
    const DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    IDWriteTextLayout* layout = createResource();
    check(layout->SetTrimming(&trimming, sign), "get()->SetTrimming", place);
    // A negative width becomes 0; for example, -5 gives a maximum width of 0.
    check(layout->SetMaxWidth(width < 0 ? 0.0f : float(width)), "get()->SetMaxWidth", place);
}

} // namespace Resource
