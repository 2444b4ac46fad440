#include "effect/script/ScriptFileParser.h"

#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <exception>

#include <windows.h>

namespace Effect {

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

std::wstring stripSpaces(std::wstring name)
{
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(L' ') - first + 1);
}

bool isLegacyTrailByte(unsigned char byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// Decoded in the legacy code page itself, whatever code page this process runs in. A lead byte
// whose next byte cannot end its character is decoded alone: the conversion would otherwise take
// that byte, a line end too, as the character's second half.
std::wstring decodeLegacy(std::string_view text)
{
    constexpr unsigned codePage = ScriptFileParser::legacyCodePage;
    std::wstring decoded;
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[at]))) {
            continue;
        }
        if (at + 1 < text.size() && isLegacyTrailByte(static_cast<unsigned char>(text[at + 1]))) {
            ++at;
            continue;
        }
        decoded += System::codePageToWide(codePage, text.substr(start, at + 1 - start));
        start = at + 1;
    }
    return decoded + System::codePageToWide(codePage, text.substr(start));
}

} // namespace

std::vector<ScriptEntry> ScriptFileParser::readScriptFile(const std::wstring& path, ScriptFileKind kind)
{
    std::vector<ScriptEntry> entries;
    try {
        const std::wstring title = kind.builtIn ? std::wstring() : System::FileName::getTitle(path);
        System::File file;
        file.open(path, System::File::Mode::read);
        std::string text = file.readAll();
        file.close();
        if (kind.legacy) {
            text = System::wideToUtf8(decodeLegacy(text));
        } else if (text.starts_with(utf8ByteOrderMark)) {
            // Editors add it; left in place it would hide the first marker line of a collection
            // and reach the script engine as text.
            text.erase(0, utf8ByteOrderMark.size());
        }
        if (kind.builtIn || title.starts_with(L'@')) {
            entries = splitEntries(text, title);
        } else {
            entries.push_back({title, std::move(text)});
        }
    } catch (const std::exception& error) {
        System::Log::warnW("Effect::ScriptFileParser::loadScriptFile", L"script file load faild.\n%s",
                           System::ansiToWide(error.what()).c_str());
    }
    return entries;
}

std::vector<ScriptEntry> ScriptFileParser::splitEntries(std::string_view text, const std::wstring& title)
{
    // A NUL ends a collection: nothing after it belongs to any entry.
    text = text.substr(0, text.find('\0'));

    std::vector<ScriptEntry> entries;
    ScriptEntry* current = nullptr;
    size_t entryStart = 0;
    const auto closeEntry = [&](size_t end) {
        if (current) {
            current->text.assign(text.substr(entryStart, end - entryStart));
        }
    };
    size_t at = 0;
    while (at < text.size()) {
        const size_t lineEnd = std::min(text.find_first_of("\r\n", at), text.size());
        const size_t next = System::skipLineEnd(text, lineEnd);
        if (text[at] == '@') {
            closeEntry(at);
            std::wstring name = stripSpaces(System::utf8ToWide(text.substr(at + 1, lineEnd - at - 1)));
            if (name.empty()) {
                // Its text goes with it.
                current = nullptr;
            } else {
                entries.push_back({name + title, {}});
                current = &entries.back();
            }
            entryStart = next;
        }
        at = next;
    }
    closeEntry(text.size());
    return entries;
}

} // namespace Effect
