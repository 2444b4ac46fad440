#pragma once

#include <dwrite_3.h>
#include <wrl/client.h>

#include <string>

namespace Resource {

// Named at the call: {.bold = true, .strikethrough = true}.
struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
};

// One DirectWrite face at one size with the metrics that text layout needs. Owned by one text
// drawer or one caller on one thread.
class FontFace {
public:
    // The font comes from the font register (unknown names give the default family).
    void setFont(const std::wstring& family, float size, const FontStyle& style, bool vertical);

    IDWriteFontFace1* get() const { return face.Get(); }

    Microsoft::WRL::ComPtr<IDWriteFontFace1> face;
    float size = 0;
    bool vertical = false;
    // Vertical faces: the size, and half the size, whatever the font's metrics.
    float lineHeight = 0;
    float ascent = 0;
    // 0 unless strike-through is on.
    float strikethroughThickness = 0;
    float strikethroughPosition = 0;
    // size / design units per em
    float scale = 0;
};

} // namespace Resource
