/*
 * An item that is either an entry of a shared name list (index 0 or above) or a file path (index
 * -1). `toString` writes the entry's name or the path; `fromString` and the legacy reader pick a
 * list value or a path from the text. `getValueText` gives the name or the path's file part. A
 * figure select starts at list value 1, or at the named figure when the list has it.
 */
#include "effect/item/EffectItemComboFile.h"

#include "effect/item/FigureNameList.h"
#include "effect/item/NumberText.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Effect {

EffectItemComboFile::EffectItemComboFile(ItemList* owner, uint8_t type, std::wstring name,
                                         const EffectItemSelect::SharedList* list, const wchar_t* fileKinds, int index)
    : EffectItem(owner, type, std::move(name)), list(list), fileKinds(fileKinds), index(index)
{
}

EffectItemComboFile::EffectItemComboFile(const EffectItemComboFile* source)
    : EffectItem(source), list(source->list), fileKinds(source->fileKinds), index(source->index), path(source->path)
{
}

void EffectItemComboFile::copyFrom(const EffectItem& other)
{
    const auto& source = other.to<EffectItemComboFile>();
    index = source.index;
    path = source.path;
}

bool EffectItemComboFile::equals(const EffectItem& other) const
{
    const auto& source = other.to<EffectItemComboFile>();
    return index == source.index && path == source.path;
}

std::unique_ptr<EffectItem> EffectItemComboFile::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemComboFile(this));
}

std::string EffectItemComboFile::toString() const
{
    // A path is stored whole, and a list entry is stored by name.
    return System::wideToUtf8(index < 0 ? path : list->getName(index));
}

void EffectItemComboFile::select(int value)
{
    // Choosing a list value drops any path, and a value missing from the list falls back to the
    // list's first value.
    path.clear();
    index = list->hasValue(value) ? value : list->getFirstValue();
}

void EffectItemComboFile::fromString(const std::string& text)
{
    const std::wstring name = System::utf8ToWide(text);
    if (list->contains(name)) {
        select(list->getValue(name));
    } else if (name.find(L'.') != std::wstring::npos) {
        path = System::FileName::makeExpandedPath(name);
        index = -1;
    }
}

void EffectItemComboFile::fromLroParameter(const std::string& value, const std::wstring&, const std::wstring&, bool)
{
    // Short values that parse as integers are list values, so "3" selects value 3; anything longer
    // is read as a name or path.
    if (value.size() <= 2) {
        if (const std::optional<int> number = tryParseInt(value)) {
            select(*number);
        } else {
            fromString(value);
        }
        return;
    }
    fromString(value);
}

void EffectItemComboFile::setFilePath(const wchar_t* newPath)
{
    // A null or empty path leaves the item unchanged.
    if (newPath && *newPath) {
        path = System::FileName::makeExpandedPath(newPath);
        index = -1;
    }
}

std::wstring EffectItemComboFile::getValueText() const
{
    if (index >= 0) {
        return list->getName(index);
    }
    // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path is shown;
    // "C:\x\y.png" shows as "y.png".
    return path.substr(path.rfind(L'\\') + 1);
}

EffectItemFigureSelect::EffectItemFigureSelect(ItemList& owner, std::wstring name, const wchar_t* figureName,
                                               const wchar_t* fileKinds, uint8_t type)
    : EffectItemComboFile(&owner, type, std::move(name), &getFigureNameList(), fileKinds, 1)
{
    // A figure name missing from the list keeps the default value 1.
    if (figureName && list->contains(figureName)) {
        index = list->getValue(figureName);
    }
}

EffectItemFigureSelect::EffectItemFigureSelect(const EffectItemFigureSelect* source) : EffectItemComboFile(source) {}

std::unique_ptr<EffectItem> EffectItemFigureSelect::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemFigureSelect(this));
}

} // namespace Effect
