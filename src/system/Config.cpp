/*
 * Binds settings to the fields of their owners. Each Parameter adds itself to its Section when
 * built, Section::load and Section::save walk that list against the INI store, and Binding runs
 * one load when built and one save when destroyed. Int and Float parse text and fall back to the
 * default captured when the parameter was built, and String converts between UTF-8 and wide text.
 */
#include "system/Config.h"

#include "system/Text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace System::Config {

Parameter::Parameter(Section& section, const char* key) : key_(key)
{
    section.add(*this);
}

void Int::loadValue(const IniFile::VALUE& value)
{
    const char* text = value.text.c_str();
    char* end = nullptr;
    errno = 0;
    // Leading blanks are skipped and trailing text is ignored, so "12px" gives 12. "abc" leaves
    // end at text and "99999999999" sets ERANGE, and both give the default.
    const long parsed = std::strtol(text, &end, 10);
    const bool valid = end != text && errno != ERANGE && parsed >= INT_MIN && parsed <= INT_MAX;
    *field_ = valid ? static_cast<int>(parsed) : default_;
}

void Int::saveValue(std::string& text) const
{
    text = std::to_string(*field_);
}

void Float::loadValue(const IniFile::VALUE& value)
{
    const char* text = value.text.c_str();
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(text, &end);
    // "nan" and "inf" parse, but no setting means them.
    const bool valid = end != text && errno != ERANGE && std::isfinite(parsed);
    *field_ = valid ? parsed : default_;
}

void Float::saveValue(std::string& text) const
{
    char buffer[64];
    // Six decimals are written, so 0.5 is stored as "0.500000".
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(*field_));
    text = buffer;
}

void String::loadValue(const IniFile::VALUE& value)
{
    *field_ = utf8ToWide(value.text);
}

void String::saveValue(std::string& text) const
{
    text = wideToUtf8(*field_);
}

void Section::load(IniFile& store)
{
    if (!named_) {
        return;
    }
    const IniFile::SectionRef section = store.getSection(name_);
    for (Parameter* parameter : parameters_) {
        // A missing section resets every parameter, so a field never keeps a value from an earlier
        // load.
        const IniFile::VALUE* value = section.exists() ? section.getValues().find(parameter->getKey()) : nullptr;
        if (!value) {
            parameter->resetValue();
            continue;
        }
        try {
            parameter->loadValue(*value);
        } catch (const std::exception&) {
            parameter->resetValue();
        }
    }
}

void Section::save(IniFile& store) const
{
    if (!named_) {
        return;
    }
    IniFile::KeyTable& values = store.getSectionValues(name_);
    for (const Parameter* parameter : parameters_) {
        parameter->saveValue(values.get(parameter->getKey(), &store).text);
    }
}

Binding::Binding(Section& section, IniFile& store) : section_(section), store_(store)
{
    section_.load(store_);
}

Binding::~Binding()
{
    try {
        section_.save(store_);
    } catch (const std::exception&) {
        // Only memory exhaustion gets here; shutdown must go on.
    }
}

} // namespace System::Config
