/*
 * Loads a filter plug-in through PluginLibrary and copies its table, names and item descriptions
 * into host-owned values. Reads that follow pointers into plug-in memory run inside library_.call,
 * so a fault there becomes an exception and disables the plug-in. Its flags then set kind and
 * media, and readItems copies each item.
 */
#include "plugin/filter/FilterPlugin.h"

#include "system/Exception.h"

#include <cwchar>

namespace Plugin {

namespace {

constexpr const char* initializePlace = "Plugin::FilterPlugin::initializeFilterPlugin";

const PluginLibrary::Kind filterKind{"GetFilterPluginTable", "(FILTER_PLUGIN_TABLE* (*)())proc",
                                     "Plugin::FilterPlugin::FilterPlugin", "Plugin::FilterPlugin::~FilterPlugin"};

} // namespace

FilterPlugin::FilterPlugin(const std::wstring& path) : library_(path, filterKind)
{
    // The copy holds the table's fields, but its text and item pointers still point into plug-in
    // memory, so the reads below are guarded too.
    library_.copyTable(table_, initializePlace, path);
    library_.call(
        [&] {
            name = copyTableText(table_.name);
            information = copyTableText(table_.information);
            // A null label leaves label unchanged.
            if (table_.label) {
                label = copyTableText(table_.label);
            }
        },
        "table", initializePlace, path);

    // For example, with video and audio both set, media is 3; with video alone it is 1; with audio
    // alone it is 2.
    const bool video = (table_.flag & FILTER_PLUGIN_FLAG_VIDEO) != 0;
    const bool audio = (table_.flag & FILTER_PLUGIN_FLAG_AUDIO) != 0;
    if (!video && !audio) {
        throw System::Exception::fromMessage(initializePlace, "invalid filter plugin flag");
    }
    kind = (table_.flag & FILTER_PLUGIN_FLAG_INPUT) ? 1 : 3;
    media = video && audio ? 3 : video ? 1 : 2;
    readItems();
}

void FilterPlugin::readItems()
{
    library_.call(
        [&] {
            // Items form a null-terminated pointer array; a null items field means no items at
            // all.
            for (void* const* item = table_.items; item && *item; ++item) {
                ItemRecord copy;
                copy.record = *item;
                // Type and name are read through the track layout for every item, and the type
                // then decides which fields follow.
                const auto* header = static_cast<const FILTER_ITEM_TRACK*>(*item);
                copy.type = copyTableText(header->type);
                copy.name = copyTableText(header->name);
                if (copy.type == L"track") {
                    copy.value = header->value;
                    copy.minimum = header->min;
                    copy.maximum = header->max;
                    copy.step = header->step;
                } else if (copy.type == L"check") {
                    copy.check = static_cast<const FILTER_ITEM_CHECK*>(*item)->value;
                } else if (copy.type == L"color") {
                    copy.integer = static_cast<const FILTER_ITEM_COLOR*>(*item)->value;
                } else if (copy.type == L"select") {
                    const auto* select = static_cast<const FILTER_ITEM_SELECT*>(*item);
                    copy.integer = select->value;
                    // The choice list ends at the first entry with a null name.
                    for (const FILTER_ITEM_SELECT_ITEM* choice = select->list; choice && choice->name; ++choice) {
                        copy.choices.emplace_back(choice->name, choice->value);
                    }
                } else if (copy.type == L"file") {
                    const auto* file = static_cast<const FILTER_ITEM_FILE*>(*item);
                    copy.path = copyTableText(file->value);
                    copy.filter = copyTableFilter(file->filter);
                }
                // An unknown type keeps only its type, name and record pointer.
                items_.push_back(std::move(copy));
            }
        },
        "table.items", initializePlace, information);
}

} // namespace Plugin
