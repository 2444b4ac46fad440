#pragma once

#include "effect/item/EffectItemSelect.h"

namespace Effect {

// An entry of a choice list or a file path instead (index -1).
class EffectItemComboFile : public EffectItem {
public:
    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // The path when index < 0, else the list name; throws std::out_of_range when the list lost it.
    std::string toString() const override;
    // A list name, else a text with a "." as a file path; anything else changes nothing.
    void fromString(const std::string& text) override;
    // One or two bytes that begin with a number are a legacy list value.
    void fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                          bool isNumber) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    // An empty path changes nothing.
    void setFilePath(const wchar_t* newPath) override;

    // The list name, or the path's file name.
    std::wstring getValueText() const;

    const EffectItemSelect::SharedList* list;
    // The file chooser's filter text ("Name\0*.ext\0...\0"); read only by the setting control.
    const wchar_t* fileKinds;
    int index;
    std::wstring path;

protected:
    EffectItemComboFile(ItemList* owner, uint8_t type, std::wstring name, const EffectItemSelect::SharedList* list,
                        const wchar_t* fileKinds, int index);
    explicit EffectItemComboFile(const EffectItemComboFile* source);

private:
    void select(int value);
};

// A figure of the figure list or an image file (code 13; code 17 for script effects).
class EffectItemFigureSelect : public EffectItemComboFile {
public:
    // Without a figure name (or with one the list lacks) the item starts at 円.
    EffectItemFigureSelect(ItemList& owner, std::wstring name, const wchar_t* figureName, const wchar_t* fileKinds,
                           uint8_t type = TypeFigureSelect);

    std::unique_ptr<EffectItem> clone() const override;

private:
    explicit EffectItemFigureSelect(const EffectItemFigureSelect* source);
};

} // namespace Effect
