#pragma once

#include <string>
#include <unordered_map>

namespace System {
class IniFile;
}

namespace Effect {

// The legacy parameter names of effect.conf: per effect (its "OldScript.<name>" section) the
// legacy key and the name of the item it stands for. Handed over once at start-up by whoever
// loads effect.conf, before any worker runs; read-only afterwards.
using OldScriptTable = std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>>;

// The legacy track modes of effect.conf's "OldScript.trackmode": mode number (decimal text) to
// movement name (UTF-8), and the mode that stood for "two key values over the whole object".
struct OldTrackModes {
    std::unordered_map<std::string, std::string> names;
    int singleSection = -1;
};

void setOldScriptTable(OldScriptTable table);
void setOldTrackModes(OldTrackModes modes);
// Both tables from effect.conf; a "SingleSection" that is not a number throws with its place.
void loadOldScriptTables(const System::IniFile& effectConf);

// The item name, or empty when the effect or the key is not listed.
std::wstring findOldScriptName(const std::wstring& effectName, const std::wstring& key);
const OldTrackModes& getOldTrackModes();

// A legacy track text ("start,end,mode[@movement][,parameter]") in today's number-item form
// ("start,end,movement,flags[|parameter]"); texts of fewer than three fields stay as they are.
std::string convertOldTrackValue(const std::string& text, const OldTrackModes& modes);

} // namespace Effect
