#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Effect {

// One script of a script file: the registry key and menu name it becomes, and its text.
struct ScriptEntry {
    std::wstring name;
    // UTF-8, exactly as found between the entry's boundaries (line ends kept).
    std::string text;
};

// Where a script file comes from and how it is written.
struct ScriptFileKind {
    // Read as a collection whatever the name, entries keep their "@" names alone.
    bool builtIn = false;
    // In the legacy code page (932), converted to UTF-8.
    bool legacy = false;
};

// Reads script files into entries. A file is one entry named by its title, unless it is a
// collection: a built-in collection, or a file whose title begins with "@". Any thread.
class ScriptFileParser {
public:
    // Never throws: a failure is logged and the entries found so far are returned.
    static std::vector<ScriptEntry> readScriptFile(const std::wstring& path, ScriptFileKind kind);

    // Splits a collection at its marker lines ("@name"); each name gets `title` appended.
    static std::vector<ScriptEntry> splitEntries(std::string_view text, const std::wstring& title);

    // The code page of the legacy script files.
    static constexpr unsigned legacyCodePage = 932;
};

} // namespace Effect
