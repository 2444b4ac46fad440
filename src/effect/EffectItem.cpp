/*
 * Base of effect parameters: builds an item, optionally adding it to its owner's list, and parses
 * legacy values through the item's own string form.
 */
#include "effect/EffectItem.h"

namespace Effect {

EffectItem::EffectItem(ItemList* owner, uint8_t type, std::wstring name) : type(type), name(std::move(name))
{
    // Items are appended in construction order, and that list index is what item keys like
    // "item.3" are built from.
    if (owner) {
        owner->push_back(this);
    }
}

EffectItem::EffectItem(const EffectItem* source)
    : type(source->type), name(source->name), notifyChange(source->notifyChange)
{
}

// The key, effect name and flag are ignored; the value is parsed as the item's own string form.
void EffectItem::fromLroParameter(const std::string& value, const std::wstring&, const std::wstring&, bool)
{
    fromString(value);
}

void EffectItem::setFilePath(const wchar_t*)
{
    throw System::Exception::fromMessage("Effect::EffectItem::setFilePath", "not implement.");
}

} // namespace Effect
