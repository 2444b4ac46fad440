#pragma once

#include <string>
#include <unordered_map>

namespace Effect {

// The legacy parameter names of effect.conf: per effect (its "OldScript.<name>" section) the
// legacy key and the name of the item it stands for. Handed over once at start-up by whoever
// loads effect.conf, before any worker runs; read-only afterwards.
using OldScriptTable = std::unordered_map<std::wstring, std::unordered_map<std::wstring, std::wstring>>;

void setOldScriptTable(OldScriptTable table);
// The item name, or empty when the effect or the key is not listed.
std::wstring findOldScriptName(const std::wstring& effectName, const std::wstring& key);

} // namespace Effect
