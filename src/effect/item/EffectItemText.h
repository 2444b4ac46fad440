#pragma once

#include "effect/item/EffectItem.h"

namespace Effect {

// Multi-line text (code 4). Its text form escapes "\" and line breaks so that it stays on one
// line of an effect section.
class EffectItemText : public EffectItem {
public:
    EffectItemText(ItemList& owner, std::wstring name, std::wstring text);

    // Restores the full text from a compacted undo copy (see makeUndoDiff).
    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(const std::string& text) override;
    // A legacy "text" key holds the UTF-16 units as hex digits, low byte first, zero padded.
    void fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                          bool isNumber) override;

    // Shrinks the before and after copies of an undo record to their differing middle parts.
    static void makeUndoDiff(EffectItemText& before, EffectItemText& after);

    std::wstring text;
    // Units shared at the start and the end with the item a compacted copy belongs to.
    int commonPrefix = 0;
    int commonSuffix = 0;

private:
    explicit EffectItemText(const EffectItemText* source);
};

// One-line text (code 5), and the two string kinds of script effects (100, 101).
class EffectItemString : public EffectItem {
public:
    EffectItemString(ItemList& owner, std::wstring name, std::wstring text, uint8_t type = TypeString);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // Unchanged; the ini writer keeps control characters from breaking the line.
    std::string toString() const override;
    void fromString(const std::string& text) override;

    std::wstring text;

private:
    explicit EffectItemString(const EffectItemString* source);
};

} // namespace Effect
