#pragma once

#include "effect/item/EffectItem.h"

namespace Effect {

// A file path (code 6). Stored paths may begin with a path variable; the item holds them expanded.
class EffectItemFile : public EffectItem {
public:
    // filter: the file chooser's filter text ("Name\0*.ext\0...\0"), which outlives the item.
    EffectItemFile(ItemList& owner, std::wstring name, const wchar_t* filter, const std::wstring& path);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(const std::string& text) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    void setFilePath(const wchar_t* newPath) override;

    const wchar_t* filter;
    std::wstring path;
    // Shown by the control when no file is chosen, in place of "未選択".
    const wchar_t* emptyText = nullptr;

private:
    explicit EffectItemFile(const EffectItemFile* source);
};

} // namespace Effect
