/*
 * Holds two process-wide tables read from effect.conf: the legacy parameter keys of each effect,
 * and the legacy track-mode numbers with their movement names. loadOldScriptTables builds both
 * from one pass over the file and swaps them into function-local statics through the setters, so a
 * load replaces the previous tables instead of merging with them. findOldScriptName and
 * getOldTrackModes read those statics. convertOldTrackValue rewrites one legacy track text with
 * whatever modes table it is given.
 */
#include "effect/script/OldScriptTable.h"

#include "effect/item/NumberText.h"
#include "system/IniFile.h"
#include "system/Text.h"

#include <string_view>

namespace Effect {

namespace {

// Each section with this prefix holds one effect's legacy keys; the rest of the section name is
// the effect name.
constexpr std::string_view sectionPrefix = "OldScript.";
// Also carries the prefix, so the key loop must skip it explicitly; it holds track modes, not
// keys.
constexpr const char* trackModeSection = "OldScript.trackmode";

OldScriptTable& getTable()
{
    // Built on first use, so a lookup before any load sees an empty table rather than failing.
    static OldScriptTable table;
    return table;
}

OldTrackModes& getModes()
{
    static OldTrackModes modes;
    return modes;
}

// The mode word: leading spaces skipped, cut at the first control character or "@".
std::string_view modeText(std::string_view field)
{
    size_t begin = 0;
    while (begin < field.size() && field[begin] == ' ') {
        ++begin;
    }
    size_t end = begin;
    // Reading stops at the first byte below 0x20 or at '@', so " 34@move" gives "34".
    while (end < field.size() && static_cast<unsigned char>(field[end]) >= 0x20 && field[end] != '@') {
        ++end;
    }
    // Trailing spaces are trimmed so that "12  " still parses as a plain number.
    while (end > begin && field[end - 1] == ' ') {
        --end;
    }
    return field.substr(begin, end - begin);
}

} // namespace

void setOldScriptTable(OldScriptTable table)
{
    getTable() = std::move(table);
}

void setOldTrackModes(OldTrackModes modes)
{
    getModes() = std::move(modes);
}

void loadOldScriptTables(const System::IniFile& effectConf)
{
    OldScriptTable table;
    for (const auto& section : effectConf.getSections()) {
        if (!section.name.starts_with(sectionPrefix) || section.name == trackModeSection) {
            continue;
        }
        // operator[] creates the effect entry, so two sections that name the same effect merge
        // into one map.
        auto& keys = table[System::utf8ToWide(section.name.substr(sectionPrefix.size()))];
        for (const auto& entry : section.values) {
            // emplace keeps the first value when a key repeats within an effect.
            keys.emplace(System::utf8ToWide(entry.key), entry.value.toString());
        }
    }
    OldTrackModes modes;
    for (const auto& entry : effectConf.getSection(trackModeSection).getValues()) {
        // "SingleSection" is the only non-numeric key; every other key is taken as a mode number
        // mapped to its movement text.
        if (entry.key == "SingleSection") {
            modes.singleSection = entry.value.toInt();
        } else {
            modes.names.emplace(entry.key, entry.value.text);
        }
    }
    // Both tables are installed only after the whole file has been read, so a throwing toInt
    // leaves the previous tables in place.
    setOldScriptTable(std::move(table));
    setOldTrackModes(std::move(modes));
}

std::wstring findOldScriptName(const std::wstring& effectName, const std::wstring& key)
{
    const auto& table = getTable();
    const auto effect = table.find(effectName);
    if (effect == table.end()) {
        return {};
    }
    const auto item = effect->second.find(key);
    return item == effect->second.end() ? std::wstring() : item->second;
}

const OldTrackModes& getOldTrackModes()
{
    return getModes();
}

std::string convertOldTrackValue(const std::string& text, const OldTrackModes& modes)
{
    const std::vector<std::string> parts = splitText(text, ',');
    if (parts.size() < 3) {
        return text;
    }
    const std::string& modeField = parts[2];
    const int mode = parseInt(modeText(modeField));
    std::string movement;
    // Worked case: "1,100,34@x,5" gives mode 34 (0x22), so mode & 15 is 2 and bit 0x20 sets flag
    // 2. If names has no "2", the movement comes from after '@', giving "1,100,x,2|5".
    if (const auto found = modes.names.find(std::to_string(mode & 15)); found != modes.names.end()) {
        movement = found->second;
    } else if (const size_t at = modeField.find('@'); at != std::string::npos) {
        movement = modeField.substr(at + 1);
    }
    int flags = 0;
    if (mode & 0x40) {
        flags |= 1;
    }
    if (mode & 0x20) {
        flags |= 2;
    }
    // singleSection defaults to -1, and mode & 15 is always 0..15, so flag 4 is set only once a
    // SingleSection value has been loaded.
    if ((mode & 15) == modes.singleSection) {
        flags |= 4;
    }
    std::string result = parts[0] + "," + parts[1] + "," + movement + "," + std::to_string(flags);
    if (parts.size() >= 4) {
        result += "|" + parts[3];
    }
    return result;
}

} // namespace Effect
