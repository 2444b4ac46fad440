/*
 * Holds an integer setting with its default and range. Nothing here clamps the value to minimum
 * and maximum, so values loaded from text or copied in may lie outside that range. The visible
 * flag decides whether a setting control is built.
 */
#include "effect/item/EffectItemInteger.h"

#include "effect/item/NumberText.h"

namespace Effect {

EffectItemInteger::EffectItemInteger(ItemList& owner, std::wstring name, int value, int minimum, int maximum,
                                     uint8_t type)
    : EffectItem(&owner, type, std::move(name)), value(value), defaultValue(value), minimum(minimum), maximum(maximum)
{
}

EffectItemInteger::EffectItemInteger(const EffectItemInteger* source)
    : EffectItem(source), value(source->value), defaultValue(source->defaultValue), minimum(source->minimum),
      maximum(source->maximum), zeroText(source->zeroText), visible(source->visible)
{
}

// Copies value, default and range, but not zeroText or visible, which stay this item's own. The
// clone constructor, by contrast, takes all of them.
void EffectItemInteger::copyFrom(const EffectItem& other)
{
    const auto& source = other.to<EffectItemInteger>();
    value = source.value;
    defaultValue = source.defaultValue;
    minimum = source.minimum;
    maximum = source.maximum;
}

// Only the current value counts: items with different ranges or defaults compare equal when their
// values match.
bool EffectItemInteger::equals(const EffectItem& other) const
{
    return value == other.to<EffectItemInteger>().value;
}

std::unique_ptr<EffectItem> EffectItemInteger::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemInteger(this));
}

std::string EffectItemInteger::toString() const
{
    return std::to_string(value);
}

void EffectItemInteger::fromString(const std::string& text)
{
    value = parseInt(text);
}

EffectItem::ControlPtr EffectItemInteger::createControl(Window::WindowControlContainer& parent,
                                                        std::shared_ptr<EffectBase>* effect)
{
    // A hidden item yields a null ControlPtr instead of a control, so callers must accept null.
    return visible ? EffectItem::createControl(parent, effect) : nullptr;
}

} // namespace Effect
