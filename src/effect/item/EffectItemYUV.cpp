/*
 * Holds a movie item's YUV colour space number and range, and converts them to and from the text
 * an effect section stores. The space is an index from 1 into a list of names that the item
 * borrows by pointer, and clones share that same list. fromString resets both fields before
 * parsing, so an empty or short text leaves them at 0.
 */
#include "effect/item/EffectItemYUV.h"

#include "effect/item/NumberText.h"
#include "system/Text.h"

#include <algorithm>

namespace Effect {

EffectItemYUV::EffectItemYUV(ItemList& owner, std::wstring name, const std::vector<std::wstring>& spaceNames)
    : EffectItem(&owner, TypeYUV, std::move(name)), spaceNames_(&spaceNames)
{
}

EffectItemYUV::EffectItemYUV(const EffectItemYUV* source)
    : EffectItem(source), space(source->space), range(source->range), spaceNames_(source->spaceNames_)
{
}

void EffectItemYUV::copyFrom(const EffectItem& other)
{
    const auto& source = other.to<EffectItemYUV>();
    space = source.space;
    range = source.range;
}

bool EffectItemYUV::equals(const EffectItem& other) const
{
    const auto& source = other.to<EffectItemYUV>();
    return space == source.space && range == source.range;
}

std::unique_ptr<EffectItem> EffectItemYUV::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemYUV(this));
}

std::string EffectItemYUV::toString() const
{
    if (space == 0 && range == 0) {
        return {};
    }
    std::string text;
    // Space 3 with five names gives the third name. A space below 1 or past the list's end, other
    // than 0, falls back to 自動. Space 0 with range 1 gives ",1", with an empty name part.
    if (space >= 1 && space <= static_cast<int>(spaceNames_->size())) {
        text = System::wideToUtf8((*spaceNames_)[space - 1]);
    } else if (space != 0) {
        text = "自動";
    }
    if (range != 0) {
        text += ',';
        text += std::to_string(range);
    }
    return text;
}

void EffectItemYUV::fromString(const std::string& text)
{
    space = 0;
    range = 0;
    if (text.empty()) {
        return;
    }
    // splitText always returns at least one piece, so parts[0] exists. A name not in the list
    // reads as space 0, and a range text that is not an int reads as 0.
    const std::vector<std::string> parts = splitText(text, ',');
    const std::wstring name = System::utf8ToWide(parts[0]);
    const auto found = std::find(spaceNames_->begin(), spaceNames_->end(), name);
    space = found == spaceNames_->end() ? 0 : static_cast<int>(found - spaceNames_->begin()) + 1;
    if (parts.size() >= 2) {
        range = tryParseInt(parts[1]).value_or(0);
    }
}

} // namespace Effect
