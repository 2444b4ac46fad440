/*
 * Turns an effect's flags and items into ini key/value pairs and reads them back. getItemKeys
 * gives each item one unique key, and both saving and loading use it, so a file round-trips as
 * long as the item list is unchanged. Each item key is the item's label unless that label is
 * unusable or taken, in which case it is "item.<index>". Legacy sections are read by matching keys
 * to item names directly, with the old-script table mapping names that no longer match.
 */
#include "effect/EffectBase.h"

#include "effect/script/OldScriptTable.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace Effect {

namespace {

// These keys hold the flags and the name, so an item labelled with one of them is stored under
// "item.<index>".
constexpr const char* reservedKeys[] = {"effect.name", "effect.disable", "display.hide", "display.lock"};

// Labels starting with ';' or '[', or holding '=' or control bytes, are refused. An empty label
// passes, so only the first empty-labelled item keeps it.
bool canBeKey(const std::string& label)
{
    if (!label.empty() && (label.front() == ';' || label.front() == '[')) {
        return false;
    }
    return std::none_of(label.begin(), label.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '=' || byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

// Items "X", "X", "effect.name" give "X", "item.1", "item.2". If items 1 and 2 are "X" and
// "item.1" after an "X" at 0, item 2 keeps "item.1" and item 1 gets "item.1.1".
std::vector<std::string> EffectBase::getItemKeys() const
{
    std::unordered_set<std::string> used(std::begin(reservedKeys), std::end(reservedKeys));
    std::vector<std::string> keys(items.size());
    std::vector<bool> labelled(items.size());
    // Labels first, so that a replacement key never takes the label of a later item.
    for (size_t i = 0; i < items.size(); ++i) {
        std::string label = System::wideToUtf8(items[i]->name);
        if (canBeKey(label) && used.insert(label).second) {
            keys[i] = std::move(label);
            labelled[i] = true;
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (labelled[i]) {
            continue;
        }
        const std::string base = "item." + std::to_string(i);
        std::string key = base;
        // Appends ".1", ".2", … until the key is unused.
        for (int n = 1; !used.insert(key).second; ++n) {
            key = base + "." + std::to_string(n);
        }
        keys[i] = std::move(key);
    }
    return keys;
}

void EffectBase::reportItemKeyCollisions() const
{
    const std::vector<std::string> keys = getItemKeys();
    for (size_t i = 0; i < items.size(); ++i) {
        // Warns for each item whose stored key is not its own label.
        if (keys[i] != System::wideToUtf8(items[i]->name)) {
            System::Log::warnW("Effect::EffectBase::reportItemKeyCollisions",
                               L"effect item label collides, stored as %hs. [%s](%s)", keys[i].c_str(), name,
                               items[i]->name.c_str());
        }
    }
}

// Order: name first, then the flags only when set, then the items in list order.
EffectBase::SectionValues EffectBase::makeIniSectionValues() const
{
    SectionValues section;
    section.emplace_back("effect.name", System::wideToUtf8(name));
    if (disabled) {
        section.emplace_back("effect.disable", "1");
    }
    if (folded) {
        section.emplace_back("display.hide", "1");
    }
    if (locked) {
        section.emplace_back("display.lock", "1");
    }
    const std::vector<std::string> keys = getItemKeys();
    for (size_t i = 0; i < items.size(); ++i) {
        section.emplace_back(keys[i], items[i]->toString());
    }
    return section;
}

void EffectBase::saveIniSectionParameter(System::IniFile::Save& save) const
{
    for (const auto& [key, value] : makeIniSectionValues()) {
        save.writeUtf8Value(key, value);
    }
}

void EffectBase::loadIniSectionParameter(const System::IniFile::SectionRef& section)
{
    // Absent flags read as 0, so loading clears flags set earlier; "effect.name" is not read here.
    disabled = section.findValue("effect.disable").toInt(0) != 0;
    folded = section.findValue("display.hide").toInt(0) != 0;
    locked = section.findValue("display.lock").toInt(0) != 0;
    const std::vector<std::string> keys = getItemKeys();
    for (size_t i = 0; i < items.size(); ++i) {
        const System::IniFile::VALUE* value = section.getValues().find(keys[i]);
        // A missing key leaves the item's value as it was; a value that fails to parse is logged
        // and the remaining items still load.
        if (!value) {
            continue;
        }
        try {
            items[i]->fromString(value->text);
        } catch (const std::exception& e) {
            System::Log::error("Effect::EffectBase::loadIniSectionParameter", "ini file effect parameter invalid.(%s)",
                               e.what());
        }
    }
}

// Legacy sections key items by their label directly; "_disable" is the only flag read, and folded
// and locked stay untouched.
void EffectBase::loadLroSectionParameter(const System::IniFile::SectionRef& section)
{
    disabled = section.findValue("_disable").toInt(0) != 0;
    for (const auto& [key, value] : section.getValues()) {
        if (key == "_name") {
            continue;
        }
        const std::wstring wideKey = System::utf8ToWide(key);
        EffectItem* target = nullptr;
        for (EffectItem* item : items) {
            if (item->name == wideKey) {
                target = item;
                break;
            }
        }
        // A key that no item is named after is looked up in the old-script table; a key matching
        // neither is skipped.
        if (!target) {
            target = loadOldScriptParameter(wideKey);
        }
        if (!target) {
            continue;
        }
        try {
            target->fromLroParameter(value.text, wideKey, name, false);
        } catch (const std::exception&) {
            System::Log::errorW("Effect::EffectBase::loadLroSectionParameter",
                                L"ini file effect parameter invalid. [%s](%s)", name, wideKey.c_str());
        }
    }
}

EffectItem* EffectBase::loadOldScriptParameter(const std::wstring& key) const
{
    // An empty result means the table has no mapping for this effect and key.
    const std::wstring itemName = findOldScriptName(name, key);
    if (itemName.empty()) {
        return nullptr;
    }
    for (EffectItem* item : items) {
        if (item->name == itemName) {
            return item;
        }
    }
    return nullptr;
}

} // namespace Effect
