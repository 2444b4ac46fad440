#pragma once

#include "media/ComResource.h"

#include <dwrite_3.h>
#include <wrl/client.h>

#include <string>

namespace Resource {

// One DirectWrite text format made on first use by its generator, with its line height and
// ellipsis sign cached. UI thread.
class TextFormat : public Media::ComResource<IDWriteTextFormat> {
public:
    TextFormat() = default;
    explicit TextFormat(Generator generator) : ComResource(std::move(generator)) {}

    // Normal weight, style and stretch, system collection, no word wrapping; a new reference.
    static IDWriteTextFormat* create(const std::wstring& family, float size);

    std::wstring getName();
    // Measured once, with a layout of an empty text.
    float getHeight();
    IDWriteInlineObject* getTrimmingSign();

private:
    float height = 0;
    Microsoft::WRL::ComPtr<IDWriteInlineObject> trimmingSign;
};

// One DirectWrite layout of a text in a format.
class TextLayout : public Media::ComResource<IDWriteTextLayout> {
public:
    // length 0: up to the terminating zero. Both maximum sizes are 65536.
    TextLayout(IDWriteTextFormat* format, const wchar_t* text, uint32_t length = 0);

    static IDWriteTextLayout* create(IDWriteTextFormat* format, const wchar_t* text, uint32_t length);
    DWRITE_TEXT_METRICS getMetrics();
    // Cut with the sign at character granularity past width (a negative width counts as 0).
    void setTrimming(int width, IDWriteInlineObject* sign);
};

} // namespace Resource
