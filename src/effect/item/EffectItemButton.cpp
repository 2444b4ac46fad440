/*
 * Builds a value-less button item (code 18) in its owner's list; `clone` uses the private copy, so
 * a cloned button keeps the same action and row span.
 */
#include "effect/item/EffectItemButton.h"

namespace Effect {

EffectItemButton::EffectItemButton(ItemList& owner, std::wstring name, Action action, float left, float right)
    : EffectItem(&owner, TypeButton, std::move(name)), action(std::move(action)), left(left), right(right)
{
}

EffectItemButton::EffectItemButton(const EffectItemButton* source)
    : EffectItem(source), action(source->action), left(source->left), right(source->right)
{
}

std::unique_ptr<EffectItem> EffectItemButton::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemButton(this));
}

} // namespace Effect
