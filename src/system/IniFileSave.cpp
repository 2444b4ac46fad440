#include "system/IniFile.h"

#include "system/Log.h"
#include "system/Text.h"

#include <cassert>

namespace System {

namespace {

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// A CR or LF would start a line of its own (a forged key or section) and a Ctrl-Z would end the
// file on the next load; the format has no escapes, so they become spaces.
bool replaceControls(std::string& text)
{
    bool replaced = false;
    for (char& c : text) {
        if (isControl(c)) {
            c = ' ';
            replaced = true;
        }
    }
    return replaced;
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
    if (replaceControls(line)) {
        Log::warn("System::IniFile::Save", "control characters written as spaces: %s",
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
    // Keys are ours; one with "=" or a leading ";" would read back as something else.
    assert(key.find('=') == std::string_view::npos && (key.empty() || key[0] != ';'));
    writeLine(std::string(key) + "=" + std::string(text));
}

void IniFile::Save::commit()
{
    file_.commit();
}

} // namespace System
