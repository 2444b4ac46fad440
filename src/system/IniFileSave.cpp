#include "system/IniFile.h"

#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace System {

namespace {

constexpr const char* savePlace = "System::IniFile::Save";

// What the reader cannot give back: an LF starts a new line (a forged key or section), a CR
// right before a line end is taken for part of it, and a Ctrl-Z ends the file. The format has no
// escapes, so these become spaces; every other byte, a CR inside the line included, reads back
// as written.
bool replaceLineBreaks(std::string& text)
{
    bool replaced = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        const bool lineEnd = i + 1 == text.size() || text[i + 1] == '\n';
        if (c == '\n' || c == '\x1A' || (c == '\r' && lineEnd)) {
            c = ' ';
            replaced = true;
        }
    }
    return replaced;
}

// A key the reader would not give back as written: "=" ends it early, a leading ";" makes a
// comment, a line end or Ctrl-Z cuts it, and "[" with a value ending in "]" reads as a header.
bool isStorableKey(std::string_view key, std::string_view text)
{
    if (key.find_first_of("=\n\x1A") != std::string_view::npos || (!key.empty() && key.front() == ';')) {
        return false;
    }
    if (!key.empty() && key.front() == '[') {
        std::string line = std::string(key) + "=" + std::string(text);
        replaceLineBreaks(line);
        return line.back() != ']';
    }
    return true;
}

const std::wstring& logSave(const std::wstring& path)
{
    Log::verboseW("System::IniFile::Save::Save", L"saveFile : %s", path.c_str());
    return path;
}

} // namespace

IniFile::Save::Save(const std::wstring& path) : file_(logSave(path)) {}

void IniFile::Save::writeLine(std::string line)
{
    if (replaceLineBreaks(line)) {
        Log::warn(savePlace, "control characters written as spaces: %s",
                  wideToAnsi(utf8ToWide(std::string_view(line).substr(0, 200))).c_str());
    }
    line += "\r\n";
    file_.write(line);
}

void IniFile::Save::writeSection(std::string_view name)
{
    writeLine("[" + std::string(name) + "]");
}

void IniFile::Save::writeValue(std::string_view key, std::wstring_view value)
{
    writeUtf8Value(key, wideToUtf8(value));
}

void IniFile::Save::writeUtf8Value(std::string_view key, std::string_view text)
{
    // Keys may come from outside (script and plug-in item labels); a save refuses one it cannot
    // store rather than writing a file that reads back as something else.
    if (!isStorableKey(key, text)) {
        throw Exception::fromMessageFormat(savePlace, "ini file key cannot be stored.", L"%s",
                                           utf8ToWide(key.substr(0, 200)).c_str());
    }
    writeLine(std::string(key) + "=" + std::string(text));
}

void IniFile::Save::commit()
{
    file_.commit();
}

} // namespace System
