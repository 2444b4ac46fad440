#pragma once

#include "effect/item/EffectItem.h"

#include <functional>

namespace Component {
class EffectItemButtonControl;
}

namespace Effect {

// An action in the setting window (code 18); it holds no value.
class EffectItemButton : public EffectItem {
public:
    using Action = std::function<void(Component::EffectItemButtonControl&)>;

    EffectItemButton(ItemList& owner, std::wstring name, Action action, float left, float right);

    void copyFrom(const EffectItem&) override {}
    bool equals(const EffectItem&) const override { return true; }
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override { return {}; }
    void fromString(const std::string&) override {}

    Action action;
    // Fractions of the row width.
    float left;
    float right;

private:
    explicit EffectItemButton(const EffectItemButton* source);
};

} // namespace Effect
