#pragma once

#include "effect/item/EffectItem.h"

namespace Effect {

// A check box (code 2).
class EffectItemCheck : public EffectItem {
public:
    EffectItemCheck(ItemList& owner, std::wstring name, bool value)
        : EffectItemCheck(&owner, TypeCheck, std::move(name), value)
    {
    }

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    // A clone of a check button is a plain check.
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Set when the leading integer is not zero.
    void fromString(const std::string& text) override;
    // Only while visible.
    ControlPtr createControl(Window::WindowControlContainer& parent, std::shared_ptr<EffectBase>* effect) override;

    bool value;
    bool visible = true;

protected:
    EffectItemCheck(ItemList* owner, uint8_t type, std::wstring name, bool value);
    explicit EffectItemCheck(const EffectItemCheck* source);
};

// A check shown as a button taking part of the setting window's row (code 3).
class EffectItemCheckButton : public EffectItemCheck {
public:
    EffectItemCheckButton(ItemList& owner, std::wstring name, bool value, float left, float right);

    // Always, whatever the visible flag says.
    ControlPtr createControl(Window::WindowControlContainer& parent, std::shared_ptr<EffectBase>* effect) override;

    // Fractions of the row width.
    float left;
    float right;
};

} // namespace Effect
