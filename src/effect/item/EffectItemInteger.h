#pragma once

#include "effect/item/EffectItem.h"

namespace Effect {

// A whole number: a plain value (code 0), a scene number (11), a layer count (12) or a value an
// effect keeps for itself (200).
class EffectItemInteger : public EffectItem {
public:
    EffectItemInteger(ItemList& owner, std::wstring name, int value, int minimum, int maximum,
                      uint8_t type = TypeInteger);

    // Only while visible.
    ControlPtr createControl(Window::WindowControlContainer& parent, std::shared_ptr<EffectBase>* effect) override;
    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Stored without clamping.
    void fromString(const std::string& text) override;

    int value;
    int defaultValue;
    int minimum;
    int maximum;
    // Shown by the setting control in place of the number 0.
    const wchar_t* zeroText = nullptr;
    bool visible = true;

private:
    explicit EffectItemInteger(const EffectItemInteger* source);
};

} // namespace Effect
