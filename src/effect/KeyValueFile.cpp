/*
 * Reads a small key=value file into pairs, keeping the file's order and any repeated keys.
 */
#include "effect/KeyValueFile.h"

#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

#include <exception>

namespace Effect {

std::optional<std::vector<std::pair<std::string, std::string>>> readKeyValueFile(const std::wstring& path)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string bytes;
    try {
        System::File file;
        // The path is expanded first, and any exception while opening or reading also gives
        // nothing.
        if (!file.openIfExists(System::FileName::makeExpandedPath(path), System::File::Mode::read)) {
            return std::nullopt;
        }
        bytes = file.readAll();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (std::string line : System::splitString(bytes, '\n')) {
        // Only trailing CR and LF are removed; spaces stay, so " a = b " gives the key " a " and
        // the value " b ".
        line.erase(line.find_last_not_of("\r\n") + 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        const size_t equals = line.find('=');
        // "a=b=c" is skipped, while "key=" gives an empty value.
        if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos) {
            continue;
        }
        pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return pairs;
}

} // namespace Effect
