/*
 * Holds a file path setting as an expanded path. Construction, loading from text and the file
 * chooser all pass it through makeExpandedPath, while copying and comparing look only at the path.
 */
#include "effect/item/EffectItemFile.h"

#include "system/FileName.h"
#include "system/Text.h"

namespace Effect {

EffectItemFile::EffectItemFile(ItemList& owner, std::wstring name, const wchar_t* filter, const std::wstring& path)
    : EffectItem(&owner, TypeFile, std::move(name)), filter(filter), path(System::FileName::makeExpandedPath(path))
{
}

// The clone shares the source's filter and empty-text pointers, so those strings must outlive
// every copy.
EffectItemFile::EffectItemFile(const EffectItemFile* source)
    : EffectItem(source), filter(source->filter), path(source->path), emptyText(source->emptyText)
{
}

// Copies only the path; filter and emptyText stay this item's own.
void EffectItemFile::copyFrom(const EffectItem& other)
{
    path = other.to<EffectItemFile>().path;
}

bool EffectItemFile::equals(const EffectItem& other) const
{
    return path == other.to<EffectItemFile>().path;
}

std::unique_ptr<EffectItem> EffectItemFile::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemFile(this));
}

std::string EffectItemFile::toString() const
{
    // Saved in expanded form as UTF-8, not in the variable form it may have been loaded from.
    return System::wideToUtf8(path);
}

void EffectItemFile::fromString(const std::string& text)
{
    path = System::FileName::makeExpandedPath(System::utf8ToWide(text));
}

void EffectItemFile::setFilePath(const wchar_t* newPath)
{
    path = System::FileName::makeExpandedPath(newPath);
}

} // namespace Effect
