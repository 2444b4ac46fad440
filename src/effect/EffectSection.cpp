#include "effect/EffectBase.h"

#include "effect/OldScriptTable.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Effect {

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
    for (const EffectItem* item : items) {
        section.emplace_back(System::wideToUtf8(item->name), item->toString());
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
    disabled = section.findValue("effect.disable").toInt(0) != 0;
    folded = section.findValue("display.hide").toInt(0) != 0;
    locked = section.findValue("display.lock").toInt(0) != 0;
    for (EffectItem* item : items) {
        const System::IniFile::VALUE* value = section.getValues().find(System::wideToUtf8(item->name));
        if (!value) {
            continue;
        }
        try {
            item->fromString(value->text);
        } catch (const std::exception& e) {
            System::Log::error("Effect::EffectBase::loadIniSectionParameter", "ini file effect parameter invalid.(%s)",
                               e.what());
        }
    }
}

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
