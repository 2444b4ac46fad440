#pragma once

#include "system/Config.h"
#include "system/IniFile.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Menu {

// One entry the user can pick from a menu (an effect, a movement, an alias, a preset, a colour,
// a font) with its three user settings: the label (menu path, groups separated by "\"), the
// order and hide. They live in the main settings store under "<kind>.<name>", are read once when
// the entry is built and written back once when it goes. UI thread only.
class MenuDefineBase {
public:
    MenuDefineBase(const MenuDefineBase&) = delete;
    MenuDefineBase& operator=(const MenuDefineBase&) = delete;
    virtual ~MenuDefineBase() = default;

    virtual std::wstring getName() const = 0;
    virtual std::wstring getDisplayName() const { return getName(); }

    const std::string& getSectionName() const { return sectionName_; }

    std::wstring label;
    int order = 0;
    // Non-zero: menus leave the entry out (lookups by name and the menu-definition dialogs do not).
    int hide = 0;

protected:
    // sectionKind: "Effect", "Movement", "Params", ...; name: the entry's name, untranslated.
    MenuDefineBase(System::IniFile& store, const char* sectionKind, const std::wstring& name, int defaultOrder,
                   std::wstring defaultLabel, bool shown);

private:
    std::string sectionName_;
    System::Config::Section section_;
    System::Config::String labelParameter_;
    System::Config::Int orderParameter_;
    System::Config::Int hideParameter_;
    System::Config::Binding binding_;
};

// The entries of a name-keyed table in menu order (entries of equal order keep the table's order).
template <typename Table> auto sortedByOrder(Table& table)
{
    std::vector<typename Table::mapped_type*> list;
    for (auto& entry : table) {
        list.push_back(&entry.second);
    }
    std::stable_sort(list.begin(), list.end(), [](const auto* a, const auto* b) { return a->order < b->order; });
    return list;
}

// The labels of entries in their order, each once; entries without a label are left out.
template <typename Define> std::vector<std::wstring> distinctLabels(const std::vector<Define*>& list)
{
    std::vector<std::wstring> labels;
    for (const Define* define : list) {
        if (!define->label.empty() && std::find(labels.begin(), labels.end(), define->label) == labels.end()) {
            labels.push_back(define->label);
        }
    }
    return labels;
}

} // namespace Menu
