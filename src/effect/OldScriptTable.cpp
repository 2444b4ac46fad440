/*
 * Keeps one process-wide legacy-name table; setOldScriptTable replaces it whole and
 * findOldScriptName looks it up in two steps.
 */
#include "effect/OldScriptTable.h"

namespace Effect {

namespace {

OldScriptTable& getTable()
{
    // Constructed on first use, so either call may come first.
    static OldScriptTable table;
    return table;
}

} // namespace

void setOldScriptTable(OldScriptTable table)
{
    getTable() = std::move(table);
}

std::wstring findOldScriptName(const std::wstring& effectName, const std::wstring& key)
{
    const auto& table = getTable();
    const auto effect = table.find(effectName);
    if (effect == table.end()) {
        return {};
    }
    const auto item = effect->second.find(key);
    // A missing key gives an empty name, the same as a missing effect.
    return item == effect->second.end() ? std::wstring() : item->second;
}

} // namespace Effect
