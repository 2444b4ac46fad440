#pragma once

#include "effect/item/EffectItem.h"
#include "media/Color.h"

namespace Render {
struct RenderContext;
}

namespace Effect {

// A colour (code 7), or a colour that may be none (code 14: its control offers "no colour",
// and an item made with black starts as none).
class EffectItemColor : public EffectItem {
public:
    EffectItemColor(ItemList& owner, std::wstring name, uint8_t r, uint8_t g, uint8_t b, uint8_t type = TypeColor);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // "rrggbb", or empty for none.
    std::string toString() const override;
    void fromString(const std::string& text) override;
    // A script passes the colour as the number 0xRRGGBB.
    void fromNumberString(const std::string& text) override;
    void fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                          bool isNumber) override;

    // The colour as floats with alpha 1; while the context's chain holds an enabled "拡張色設定",
    // the one behind this item's effect may supply it.
    Media::RGBF getColor(const Render::RenderContext& context) const;

    uint8_t r;
    uint8_t g;
    uint8_t b;
    bool none = false;

private:
    explicit EffectItemColor(const EffectItemColor* source);
    void setNumber(int number);
    void parseColor(const std::string& text);
    // Twelve hex digits: Y, Cb and Cr as signed 16-bit numbers, low byte first.
    void setYCbCr(const std::string& text);
};

} // namespace Effect
