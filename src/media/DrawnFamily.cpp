/*
 * Finds the installed family that DirectWrite really draws a named family with. A direct lookup in
 * the system collection comes first. When that fails, a two-character layout in the named family
 * is drawn through a renderer that draws nothing and only records the first font face that layout
 * or fallback picked. That face is then mapped back to its family in the same collection.
 */
#include "media/DrawnFamily.h"

namespace Media {

namespace {

// Keeps the face of the first glyph run a layout draws and draws nothing. Lives on the stack of
// one Draw call: its reference count is not used to free it.
class FirstFaceRecorder : public IDWriteTextRenderer {
public:
    // Set at most once, from the first run that carries a face; later runs keep the first.
    Microsoft::WRL::ComPtr<IDWriteFontFace> face;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        // Hands out this object for the three interfaces it implements and nothing else.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) || id == __uuidof(IDWriteTextRenderer)) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the object's life is the enclosing stack frame, and the layout must not hold
    // it past Draw.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, WINBOOL* disabled) override
    {
        *disabled = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override
    {
        *transform = {1, 0, 0, 1, 0, 0};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixels) override
    {
        *pixels = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT, FLOAT, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN* run,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown*) override
    {
        if (!face && run != nullptr && run->fontFace != nullptr) {
            face = run->fontFace;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, WINBOOL, WINBOOL,
                                               IUnknown*) override
    {
        return S_OK;
    }
};

} // namespace

Microsoft::WRL::ComPtr<IDWriteFontFamily> findDrawingFamily(IDWriteFactory& factory, const std::wstring& family)
{
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    // FALSE: the collection is not rescanned for newly installed fonts.
    if (FAILED(factory.GetSystemFontCollection(&collection, FALSE))) {
        return nullptr;
    }
    Microsoft::WRL::ComPtr<IDWriteFontFamily> found;
    UINT32 index = 0;
    BOOL exists = FALSE;
    // The installed family is returned as it is, and no layout is made.
    if (SUCCEEDED(collection->FindFamilyName(family.c_str(), &index, &exists)) && exists &&
        SUCCEEDED(collection->GetFontFamily(index, &found))) {
        return found;
    }
    Microsoft::WRL::ComPtr<IDWriteTextFormat> format;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    // The family's own name goes to CreateTextFormat, so a family that is not installed is
    // resolved by DirectWrite's fallback when the layout is drawn.
    const std::wstring sample = L"Ag";
    if (FAILED(factory.CreateTextFormat(family.c_str(), collection.Get(), DWRITE_FONT_WEIGHT_NORMAL,
                                        DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 12.0f, L"", &format)) ||
        FAILED(factory.CreateTextLayout(sample.c_str(), static_cast<UINT32>(sample.size()), format.Get(), 100.0f,
                                        100.0f, &layout))) {
        return nullptr;
    }
    FirstFaceRecorder recorder;
    Microsoft::WRL::ComPtr<IDWriteFont> font;
    // Null when nothing drew, or when the chosen face is not part of the system collection, as
    // happens with a face from outside it.
    if (FAILED(layout->Draw(nullptr, &recorder, 0, 0)) || !recorder.face ||
        FAILED(collection->GetFontFromFontFace(recorder.face.Get(), &font)) || FAILED(font->GetFontFamily(&found))) {
        return nullptr;
    }
    return found;
}

} // namespace Media
