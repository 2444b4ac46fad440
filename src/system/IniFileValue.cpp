/*
 * Turns the text of an ini value into an int, float, double, wide string or colour, and builds the
 * place text that every conversion error carries. The to* methods without a default throw on empty
 * text as well as on bad text. Those with a default return it for empty text and throw only on bad
 * text. SectionRef looks a key up in its section: findValue falls back to a shared empty value, so
 * a missing key reads as empty and the defaulting conversions apply, while getValue throws.
 */
#include "system/IniFile.h"

#include "system/Exception.h"
#include "system/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace System {

namespace {

// Lives at namespace scope, so the reference findValue returns for a missing key stays valid for
// the whole run.
const IniFile::VALUE emptyValue;

[[noreturn]] void throwConversionError(const IniFile::VALUE& value, const char* place, const char* message)
{
    throw Exception::fromMessageFormat(place, message, L"%s", value.getPlaceText().c_str());
}

// strtol with base 10: leading white space and a sign, trailing text ignored; long is 32 bits
// on Windows, so ERANGE is exactly "outside int".
bool parseInt(const std::string& text, int& result)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // Failure means no digits were read (empty or non-numeric text) or the value lies outside
    // long; text after the number is ignored, so "12px" gives 12.
    if (end == begin || errno == ERANGE) {
        return false;
    }
    result = static_cast<int>(value);
    return true;
}

template <typename Number, Number (*parse)(const char*, char**)>
bool parseFloating(const std::string& text, Number& result)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const Number value = parse(begin, &end);
    if (end == begin || errno == ERANGE) {
        return false;
    }
    result = value;
    return true;
}

} // namespace

// Spaces around the text are trimmed, and only spaces. Six hex digits give RGB with alpha 1, and
// eight give RGBA. Each pair maps 0..255 to 0..1, so "FF8000" gives 1, 128/255 (about 0.502), 0
// and alpha 1.
bool IniFile::parseRGBA(std::string_view text, RGBA& color)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    // find_last_not_of cannot return npos here, because a non-space was already found at first.
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() != 6 && text.size() != 8) {
        return false;
    }
    float components[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < text.size() / 2; ++i) {
        const int high = hexDigit(text[i * 2]);
        const int low = hexDigit(text[i * 2 + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        components[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    color = {components[0], components[1], components[2], components[3]};
    return true;
}

// The file and line are named only when the file has a path, and the section and key only when
// findPlaceOf finds the value; a value with no file gives empty text. A nonzero lineOverride
// replaces the value's own line.
std::wstring IniFile::VALUE::getPlaceText(int lineOverride) const
{
    if (file_ == nullptr) {
        return {};
    }
    std::wstring text;
    if (!file_->getPath().empty()) {
        text = L"file=" + file_->getPath();
        const int line = lineOverride != 0 ? lineOverride : line_;
        if (line != 0) {
            text += formatWideString(L"(line %d)", line);
        }
    }
    // A piece made by split is not itself stored in the file, so the search starts from the root
    // of its parent chain.
    const VALUE* stored = this;
    while (stored->parent_ != nullptr) {
        stored = stored->parent_;
    }
    std::string section;
    std::string key;
    if (file_->findPlaceOf(stored, section, key)) {
        text += L" section=" + utf8ToWide(section) + L" key=" + utf8ToWide(key);
    }
    return text;
}

// Each separator character ends a piece, so adjacent separators give empty pieces: "1,,2" split at
// "," gives "1", "" and "2", and empty text gives one empty piece. Each piece is built with this
// value's file, line and this value itself, for error places.
std::vector<IniFile::VALUE> IniFile::VALUE::split(const char* separators) const
{
    std::vector<VALUE> pieces;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find_first_of(separators, begin);
        // When end is npos, substr takes the rest of the text.
        pieces.emplace_back(text.substr(begin, end == std::string::npos ? end : end - begin), file_, line_, this);
        if (end == std::string::npos) {
            return pieces;
        }
        begin = end + 1;
    }
}

// Empty text throws here too, since strtol reads no digits from it; that is the "or undefined"
// case of the message.
int IniFile::VALUE::toInt() const
{
    int result = 0;
    if (!parseInt(text, result)) {
        throwConversionError(*this, "System::IniFile::VALUE::toInt",
                             "ini file parameter invalid format(int) or undefined.");
    }
    return result;
}

int IniFile::VALUE::toInt(int defaultValue) const
{
    if (text.empty()) {
        return defaultValue;
    }
    int result = 0;
    if (!parseInt(text, result)) {
        throwConversionError(*this, "System::IniFile::VALUE::toInt", "ini file parameter invalid format(int).");
    }
    return result;
}

float IniFile::VALUE::toFloat() const
{
    float result = 0.0f;
    if (!parseFloating<float, std::strtof>(text, result)) {
        throwConversionError(*this, "System::IniFile::VALUE::toFloat",
                             "ini file parameter invalid format(float) or undefined.");
    }
    return result;
}

float IniFile::VALUE::toFloat(float defaultValue) const
{
    if (text.empty()) {
        return defaultValue;
    }
    float result = 0.0f;
    if (!parseFloating<float, std::strtof>(text, result)) {
        throwConversionError(*this, "System::IniFile::VALUE::toFloat", "ini file parameter invalid format(float).");
    }
    return result;
}

double IniFile::VALUE::toDouble() const
{
    double result = 0.0;
    if (!parseFloating<double, std::strtod>(text, result)) {
        throwConversionError(*this, "System::IniFile::VALUE::toDouble",
                             "ini file parameter invalid format(double) or undefined.");
    }
    return result;
}

// An empty wide result counts as an error, so empty text throws as well.
std::wstring IniFile::VALUE::toString() const
{
    std::wstring result = utf8ToWide(text);
    if (result.empty()) {
        throwConversionError(*this, "System::IniFile::VALUE::toString",
                             "ini file parameter invalid format(UTF8) or undefined.");
    }
    return result;
}

std::wstring IniFile::VALUE::toString(const wchar_t* defaultValue) const
{
    if (text.empty()) {
        return defaultValue != nullptr ? defaultValue : L"";
    }
    std::wstring result = utf8ToWide(text);
    if (result.empty()) {
        throwConversionError(*this, "System::IniFile::VALUE::toString", "ini file parameter invalid format(UTF8).");
    }
    return result;
}

IniFile::RGBA IniFile::VALUE::toRGBA() const
{
    RGBA color;
    if (!parseRGBA(text, color)) {
        throwConversionError(*this, "System::IniFile::VALUE::toRGBA",
                             "ini file parameter invalid format(RGB) or undefined.");
    }
    return color;
}

const IniFile::VALUE& IniFile::SectionRef::findValue(const std::string& key) const
{
    const VALUE* value = section_->values.find(key);
    return value != nullptr ? *value : emptyValue;
}

// Unlike findValue, this throws on a missing key and names the section and key.
const IniFile::VALUE& IniFile::SectionRef::getValue(const std::string& key) const
{
    const VALUE* value = section_->values.find(key);
    if (value == nullptr) {
        throw Exception::fromMessageFormat("System::IniFile::SectionRef::getValue", "ini file parameter undefined.",
                                           L"%s", getPlaceText(key).c_str());
    }
    return *value;
}

std::wstring IniFile::SectionRef::getPlaceText(const std::string& key) const
{
    return L" section=" + utf8ToWide(section_->name) + L" key=" + utf8ToWide(key);
}

} // namespace System
