/*
 * Holds free text for effect items. EffectItemText escapes backslashes and line breaks so its
 * project text stays on one line, and reads a hex-encoded form from legacy parameters. For undo,
 * makeUndoDiff cuts a before-and-after pair down to the changed middle and records the lengths of
 * the shared prefix and suffix; copyFrom then splices such a middle into the current text.
 * EffectItemString stores its text without any escaping.
 */
#include "effect/item/EffectItemText.h"

#include "system/Exception.h"
#include "system/Text.h"

#include <algorithm>
#include <cstdlib>

namespace Effect {

EffectItemText::EffectItemText(ItemList& owner, std::wstring name, std::wstring text)
    : EffectItem(&owner, TypeText, std::move(name)), text(std::move(text))
{
}

EffectItemText::EffectItemText(const EffectItemText* source)
    : EffectItem(source), text(source->text), commonPrefix(source->commonPrefix), commonSuffix(source->commonSuffix)
{
}

void EffectItemText::copyFrom(const EffectItem& other)
{
    const auto& source = other.to<EffectItemText>();
    // Zero counts mean source.text is a whole text. Otherwise it is only a changed middle, placed
    // between this text's first commonPrefix and last commonSuffix characters, both limited to the
    // text's length.
    if (source.commonPrefix == 0 && source.commonSuffix == 0) {
        text = source.text;
        return;
    }
    const size_t prefix = std::min<size_t>(source.commonPrefix, text.size());
    const size_t suffix = std::min<size_t>(source.commonSuffix, text.size() - prefix);
    // This text "abcXdef" with prefix 3, suffix 3 and source middle "YY" gives "abcYYdef".
    text = text.substr(0, prefix) + source.text + text.substr(text.size() - suffix);
}

bool EffectItemText::equals(const EffectItem& other) const
{
    return text == other.to<EffectItemText>().text;
}

std::unique_ptr<EffectItem> EffectItemText::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemText(this));
}

std::string EffectItemText::toString() const
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // CR LF, a lone CR and a lone LF all become \n, so reading back turns every line break
        // into LF.
        if (c == L'\\') {
            escaped += L"\\\\";
        } else if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
            escaped += L"\\n";
        } else {
            escaped += c;
        }
    }
    return System::wideToUtf8(escaped);
}

void EffectItemText::fromString(const std::string& value)
{
    const std::wstring source = System::utf8ToWide(value);
    std::wstring result;
    result.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == L'\\' && i + 1 < source.size()) {
            if (source[i + 1] == L'\\') {
                result += L'\\';
                ++i;
                continue;
            }
            if (source[i + 1] == L'n') {
                result += L'\n';
                ++i;
                continue;
            }
        }
        result += source[i];
    }
    text = std::move(result);
}

void EffectItemText::fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                                      bool isNumber)
{
    if (key != L"text") {
        EffectItem::fromLroParameter(value, key, effectName, isNumber);
        return;
    }
    // Reads the two hex digits at position at as one byte; throws when the first is not a hex
    // digit.
    const auto byteAt = [&](size_t at) {
        const std::string pair = value.substr(at, 2);
        char* end = nullptr;
        const long byte = std::strtol(pair.c_str(), &end, 16);
        if (end == pair.c_str()) {
            throw System::Exception::fromText("invalid stoi argument");
        }
        return static_cast<int>(byte & 0xff);
    };
    std::wstring result;
    // Each group of four characters is two bytes, low byte first, forming one wide character:
    // "4100" gives 0x0041. A zero character ends the text, and a trailing group shorter than four
    // is ignored.
    for (size_t at = 0; at + 4 <= value.size(); at += 4) {
        const auto unit = static_cast<wchar_t>(byteAt(at) | (byteAt(at + 2) << 8));
        if (unit == 0) {
            break;
        }
        result += unit;
    }
    text = std::move(result);
}

void EffectItemText::makeUndoDiff(EffectItemText& before, EffectItemText& after)
{
    const std::wstring& a = before.text;
    const std::wstring& b = after.text;
    // An empty or unchanged side leaves both items untouched.
    if (a.empty() || b.empty() || a == b) {
        return;
    }
    const size_t shorter = std::min(a.size(), b.size());
    size_t prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix]) {
        ++prefix;
    }
    size_t suffix = 0;
    // The suffix may only use characters the prefix left over, so the two never overlap: "aa"
    // against "aaa" gives prefix 2, suffix 0, and middles "" and "a".
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    // "abcXdef" and "abcYYdef" become "X" and "YY", with prefix 3 and suffix 3.
    before.text = a.substr(prefix, a.size() - prefix - suffix);
    after.text = b.substr(prefix, b.size() - prefix - suffix);
    before.commonPrefix = after.commonPrefix = static_cast<int>(prefix);
    before.commonSuffix = after.commonSuffix = static_cast<int>(suffix);
}

EffectItemString::EffectItemString(ItemList& owner, std::wstring name, std::wstring text, uint8_t type)
    : EffectItem(&owner, type, std::move(name)), text(std::move(text))
{
}

EffectItemString::EffectItemString(const EffectItemString* source) : EffectItem(source), text(source->text) {}

void EffectItemString::copyFrom(const EffectItem& other)
{
    text = other.to<EffectItemString>().text;
}

bool EffectItemString::equals(const EffectItem& other) const
{
    return text == other.to<EffectItemString>().text;
}

std::unique_ptr<EffectItem> EffectItemString::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemString(this));
}

std::string EffectItemString::toString() const
{
    // Unlike EffectItemText, line breaks and backslashes are written as they are.
    return System::wideToUtf8(text);
}

void EffectItemString::fromString(const std::string& value)
{
    text = System::utf8ToWide(value);
}

} // namespace Effect
