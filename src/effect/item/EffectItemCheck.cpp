/*
 * A boolean item stored as "1" or "0". `copyFrom` and `equals` go through `to<EffectItemCheck>`,
 * so a check and a check button can be compared and copied into each other.
 */
#include "effect/item/EffectItemCheck.h"

#include "effect/item/NumberText.h"

namespace Effect {

EffectItemCheck::EffectItemCheck(ItemList* owner, uint8_t type, std::wstring name, bool value)
    : EffectItem(owner, type, std::move(name)), value(value)
{
}

EffectItemCheck::EffectItemCheck(const EffectItemCheck* source)
    : EffectItem(source), value(source->value), visible(source->visible)
{
}

void EffectItemCheck::copyFrom(const EffectItem& other)
{
    // The dynamic cast also accepts a check button, which is derived from this class.
    value = other.to<EffectItemCheck>().value;
}

bool EffectItemCheck::equals(const EffectItem& other) const
{
    return value == other.to<EffectItemCheck>().value;
}

std::unique_ptr<EffectItem> EffectItemCheck::clone() const
{
    // The copy constructor keeps the source's type code, so a clone of a check button is a plain
    // check carrying code 3 and no row span.
    return std::unique_ptr<EffectItem>(new EffectItemCheck(this));
}

std::string EffectItemCheck::toString() const
{
    return value ? "1" : "0";
}

void EffectItemCheck::fromString(const std::string& text)
{
    // "2" sets the check and "0" clears it.
    value = parseInt(text) != 0;
}

EffectItemCheckButton::EffectItemCheckButton(ItemList& owner, std::wstring name, bool value, float left, float right)
    : EffectItemCheck(&owner, TypeCheckButton, std::move(name), value), left(left), right(right)
{
}

EffectItem::ControlPtr EffectItemCheck::createControl(Window::WindowControlContainer& parent,
                                                      std::shared_ptr<EffectBase>* effect)
{
    // A hidden check shows no control, and the maker is not called at all.
    return visible ? EffectItem::createControl(parent, effect) : nullptr;
}

EffectItem::ControlPtr EffectItemCheckButton::createControl(Window::WindowControlContainer& parent,
                                                            std::shared_ptr<EffectBase>* effect)
{
    // This bypasses the visible test in `EffectItemCheck::createControl` by calling the base maker
    // directly.
    return EffectItem::createControl(parent, effect);
}

} // namespace Effect
