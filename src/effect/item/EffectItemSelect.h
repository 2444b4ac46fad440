#pragma once

#include "effect/NameHash.h"
#include "effect/item/EffectItem.h"

#include <deque>
#include <map>
#include <unordered_map>

namespace Effect {

// A choice from a list of named values (code 8).
class EffectItemSelect : public EffectItem {
public:
    // The choice list: value to name in value order and name to value. Built once by its owner
    // and read from any thread afterwards.
    class SharedList {
    public:
        SharedList() = default;
        // The maps point into the name storage: a copy would point into its source, while a
        // move keeps the storage's elements where they are.
        SharedList(const SharedList&) = delete;
        SharedList& operator=(const SharedList&) = delete;
        SharedList(SharedList&&) = default;
        SharedList& operator=(SharedList&&) = default;

        // A value keeps its first name; every name of the value map is findable.
        void append(int value, std::wstring name);
        bool contains(const std::wstring& name) const { return values_.contains(name); }
        // Throws std::out_of_range when the name is absent.
        int getValue(const std::wstring& name) const;
        // Throws std::out_of_range when the value is absent.
        const std::wstring& getName(int value) const;
        bool hasValue(int value) const { return names_.contains(value); }
        // The smallest value; 0 for an empty list.
        int getFirstValue() const { return names_.empty() ? 0 : names_.begin()->first; }
        const std::map<int, const std::wstring*>& getNames() const { return names_; }

    private:
        std::map<int, const std::wstring*> names_;
        std::unordered_map<std::wstring, int, NameHash> values_;
        // Stable storage for the names the maps point at.
        std::deque<std::wstring> storage_;
    };

    // owner keeps a list alive that is not a process-wide one (lists of scripts and plug-ins).
    EffectItemSelect(ItemList& owner, std::wstring name, const SharedList* list, int value,
                     std::shared_ptr<const SharedList> listOwner = nullptr)
        : EffectItemSelect(&owner, TypeSelect, std::move(name), list, value, std::move(listOwner))
    {
    }

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    // A clone of a select button is a plain select.
    std::unique_ptr<EffectItem> clone() const override;
    // The name of the value; throws std::out_of_range when the list lost it.
    std::string toString() const override;
    // An unknown name changes nothing.
    void fromString(const std::string& text) override;
    // One or two bytes that begin with a number are a legacy list value.
    void fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                          bool isNumber) override;

    const SharedList* list;
    int value;
    std::shared_ptr<const SharedList> listOwner;

protected:
    EffectItemSelect(ItemList* owner, uint8_t type, std::wstring name, const SharedList* list, int value,
                     std::shared_ptr<const SharedList> listOwner);
    explicit EffectItemSelect(const EffectItemSelect* source);

private:
    void select(int newValue);
};

// A choice shown as a row of buttons (code 9).
class EffectItemSelectButton : public EffectItemSelect {
public:
    EffectItemSelectButton(ItemList& owner, std::wstring name, const SharedList* list, int value, float left,
                           float right, std::shared_ptr<const SharedList> listOwner = nullptr);

    // Fractions of the row width.
    float left;
    float right;
};

} // namespace Effect
