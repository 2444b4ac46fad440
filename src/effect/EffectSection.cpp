#include "effect/EffectBase.h"

#include "effect/OldScriptTable.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Effect {

namespace {

const std::string* findValue(const EffectBase::SectionValues& section, const std::string& key)
{
    for (const auto& [name, value] : section) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// An integer flag as the ini values read them: empty or missing is 0, trailing text is ignored.
int readFlag(const EffectBase::SectionValues& section, const std::string& key)
{
    const std::string* text = findValue(section, key);
    if (!text || text->empty()) {
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    if (end == text->c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        throw System::Exception::fromMessage("System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).",
                                             System::wideToAnsi(L" key=" + System::utf8ToWide(key)));
    }
    return static_cast<int>(value);
}

} // namespace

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

void EffectBase::loadIniSectionValues(const SectionValues& section)
{
    disabled = readFlag(section, "effect.disable") != 0;
    folded = readFlag(section, "display.hide") != 0;
    locked = readFlag(section, "display.lock") != 0;
    for (EffectItem* item : items) {
        const std::string* value = findValue(section, System::wideToUtf8(item->name));
        if (!value) {
            continue;
        }
        try {
            item->fromString(*value);
        } catch (const std::exception& e) {
            System::Log::error("Effect::EffectBase::loadIniSectionParameter", "ini file effect parameter invalid.(%s)",
                               e.what());
        }
    }
}

void EffectBase::loadLroSectionValues(const SectionValues& section)
{
    disabled = readFlag(section, "_disable") != 0;
    for (const auto& [key, value] : section) {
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
            target->fromLroParameter(value, wideKey, name, false);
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
