/*
 * Stores one choice as an integer value and shows it by name through a SharedList that several
 * items share. SharedList keeps the names in a deque whose elements never move, with a
 * value-to-name map and a name-to-value map pointing into it. Text input is matched by name.
 * Legacy input may also give the value as a number, and select falls back to the smallest listed
 * value when that number is unknown.
 */
#include "effect/item/EffectItemSelect.h"

#include "effect/item/NumberText.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <optional>

namespace Effect {

void EffectItemSelect::SharedList::append(int value, std::wstring name)
{
    // The loop re-adds every listed name; emplace skips names already present, so a name keeps the
    // value it first got.
    storage_.push_back(std::move(name));
    names_.emplace(value, &storage_.back());
    for (const auto& [listed, text] : names_) {
        values_.emplace(*text, listed);
    }
}

int EffectItemSelect::SharedList::getValue(const std::wstring& name) const
{
    const auto found = values_.find(name);
    if (found == values_.end()) {
        throw System::Exception::fromText("invalid unordered_map<K, T> key");
    }
    return found->second;
}

const std::wstring& EffectItemSelect::SharedList::getName(int value) const
{
    const auto found = names_.find(value);
    if (found == names_.end()) {
        throw System::Exception::fromText("invalid map<K, T> key");
    }
    return *found->second;
}

EffectItemSelect::EffectItemSelect(ItemList* owner, uint8_t type, std::wstring name, const SharedList* list, int value,
                                   std::shared_ptr<const SharedList> listOwner)
    : EffectItem(owner, type, std::move(name)), list(list), value(value), listOwner(std::move(listOwner))
{
}

EffectItemSelect::EffectItemSelect(const EffectItemSelect* source)
    : EffectItem(source), list(source->list), value(source->value), listOwner(source->listOwner)
{
}

void EffectItemSelect::copyFrom(const EffectItem& other)
{
    value = other.to<EffectItemSelect>().value;
}

bool EffectItemSelect::equals(const EffectItem& other) const
{
    return value == other.to<EffectItemSelect>().value;
}

std::unique_ptr<EffectItem> EffectItemSelect::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemSelect(this));
}

std::string EffectItemSelect::toString() const
{
    return System::wideToUtf8(list->getName(value));
}

void EffectItemSelect::select(int newValue)
{
    // An unknown value, such as 7 in a list of 1 and 2, selects 1.
    value = list->hasValue(newValue) ? newValue : list->getFirstValue();
}

void EffectItemSelect::fromString(const std::string& text)
{
    const std::wstring name = System::utf8ToWide(text);
    if (list->contains(name)) {
        select(list->getValue(name));
    }
}

void EffectItemSelect::fromLroParameter(const std::string& text, const std::wstring&, const std::wstring&, bool)
{
    // Text of up to two characters is tried as a number first, so "3" selects value 3; longer text
    // is always treated as a name.
    if (text.size() <= 2) {
        if (const std::optional<int> number = tryParseInt(text)) {
            select(*number);
        } else {
            fromString(text);
        }
        return;
    }
    fromString(text);
}

EffectItemSelectButton::EffectItemSelectButton(ItemList& owner, std::wstring name, const SharedList* list, int value,
                                               float left, float right, std::shared_ptr<const SharedList> listOwner)
    : EffectItemSelect(&owner, TypeSelectButton, std::move(name), list, value, std::move(listOwner)), left(left),
      right(right)
{
}

} // namespace Effect
