#pragma once

#include "plugin/PluginLibrary.h"
#include "plugin/filter/FilterPluginTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Plugin {

// One loaded filter plug-in: its library, a copy of its table and of its item records' defaults.
// Loaded and released on the UI thread; read by render workers afterwards.
class FilterPlugin {
public:
    // One item record as the plug-in declared it. `record` stays in the plug-in's memory and
    // takes the current value at offset 16 before every call.
    struct ItemRecord {
        void* record = nullptr;
        std::wstring type;
        std::wstring name;
        double value = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        double step = 0.0;
        // check, color (0xRRGGBB) and select values.
        bool check = false;
        int32_t integer = 0;
        std::vector<std::pair<std::wstring, int32_t>> choices;
        std::wstring path;
        // With its NUL separators; the string's own terminator ends the double NUL.
        std::wstring filter;
    };

    // Loads the library, copies the table and checks its flag; throws "invalid filter plugin
    // flag" for a table with neither video nor audio.
    explicit FilterPlugin(const std::wstring& path);

    // A guarded call into the plug-in; the plug-in is named by its information text.
    template <typename Function> auto call(Function&& function, const char* callee, const char* place)
    {
        return library_.call(std::forward<Function>(function), callee, place, information);
    }

    const FILTER_PLUGIN_TABLE& getTable() const { return table_; }
    const std::vector<ItemRecord>& getItems() const { return items_; }

    std::wstring name;
    std::wstring information;
    // The menu group, when the plug-in gives one.
    std::optional<std::wstring> label;
    // 1 input (an object of its own), 3 filter.
    uint8_t kind = 3;
    // 1 video, 2 audio, 3 both.
    uint8_t media = 1;

private:
    void readItems();

    PluginLibrary library_;
    FILTER_PLUGIN_TABLE table_{};
    std::vector<ItemRecord> items_;
};

} // namespace Plugin
