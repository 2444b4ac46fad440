/*
 * Builds a filter plug-in effect's items from the plug-in's item records and answers the effect's
 * questions about dropped and given files. The constructor turns each record into a number, check,
 * color, select or file item, and keeps the select lists and file filters those items point at in
 * maps on the effect. createInstance makes a fresh effect over the same shared plug-in, with the
 * plug-in's default values. procItemEvent and isDropFileSupported both act on the first file item
 * that findFileItem finds.
 */
#include "plugin/filter/FilterPluginEffect.h"

#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "system/Exception.h"
#include "system/FileName.h"

#include <algorithm>

namespace Plugin {

namespace {

// Number items count in decimal steps up to 1; a coarser or missing step counts in 1.
double toItemStep(double step)
{
    // Example: a step of 0.01 stays 0.01, while steps of 5, 0 or −1 become 1.
    return step > 0.0 && step <= 1.0 ? step : 1.0;
}

} // namespace

FilterPluginEffect::FilterPluginEffect(std::shared_ptr<FilterPlugin> plugin)
    : EffectBase(plugin->name.c_str(), plugin->kind, plugin->media), plugin_(std::move(plugin))
{
    target = media;
    // Each record yields one item, in record order; writeItemRecords later pairs items and records
    // by that index.
    for (const FilterPlugin::ItemRecord& record : plugin_->getItems()) {
        std::unique_ptr<Effect::EffectItem> item;
        if (record.type == L"track") {
            item = std::make_unique<Effect::EffectItemNumber>(items, record.name, record.value, record.minimum,
                                                              record.maximum, toItemStep(record.step));
        } else if (record.type == L"check") {
            item = std::make_unique<Effect::EffectItemCheck>(items, record.name, record.check);
        } else if (record.type == L"color") {
            // Splits 0xRRGGBB into bytes by shifting and truncating; example: 0x336699 gives r
            // 0x33, g 0x66 and b 0x99.
            item = std::make_unique<Effect::EffectItemColor>(
                items, record.name, static_cast<uint8_t>(record.integer >> 16),
                static_cast<uint8_t>(record.integer >> 8), static_cast<uint8_t>(record.integer));
        } else if (record.type == L"select") {
            // The first record of a name builds the list from its choices; later records of that
            // name reuse it, and their own choices are never read.
            auto& list = selectLists_[record.name];
            if (!list) {
                list = std::make_shared<Effect::EffectItemSelect::SharedList>();
                for (const auto& [choice, value] : record.choices) {
                    list->append(value, choice);
                }
            }
            item = std::make_unique<Effect::EffectItemSelect>(items, record.name, list.get(), record.integer, list);
        } else if (record.type == L"file") {
            // try_emplace keeps the first filter given for a name; the item holds a pointer into
            // the map's string, which stays valid because unordered_map never moves its elements.
            const std::wstring& filter = filters_.try_emplace(record.name, record.filter).first->second;
            item = std::make_unique<Effect::EffectItemFile>(items, record.name, filter.c_str(), record.path);
        } else {
            throw System::Exception::fromMessage("Plugin::FilterPluginEffect::FilterPluginEffect", "invalid item type");
        }
        ownedItems_.push_back(std::move(item));
    }
}

std::shared_ptr<Effect::EffectBase> FilterPluginEffect::createInstance() const
{
    // The new effect builds its items again from the plug-in's default values, not from this
    // effect's current ones.
    return std::make_shared<FilterPluginEffect>(plugin_);
}

int FilterPluginEffect::getTrackNum(int selector) const
{
    return selector == 0 && media == MediaVideoAudio ? 1 : 0;
}

Effect::EffectItem* FilterPluginEffect::findFileItem() const
{
    const auto found = std::find_if(items.begin(), items.end(), [](const Effect::EffectItem* item) {
        return item->type == Effect::EffectItem::TypeFile;
    });
    return found == items.end() ? nullptr : *found;
}

bool FilterPluginEffect::procItemEvent(const Effect::ItemEvent& event)
{
    Effect::EffectItem* file = findFileItem();
    const auto* path = std::get_if<std::wstring>(&event.argument);
    // Returns false when there is no file item, when the event is not FileGiven, or when its
    // argument is not a string.
    if (!file || event.type != Effect::ItemEvent::FileGiven || !path) {
        return false;
    }
    file->setFilePath(path->c_str());
    return true;
}

bool FilterPluginEffect::isDropFileSupported(const std::wstring& path) const
{
    const Effect::EffectItem* file = findFileItem();
    // The file counts as supported only when findFilterIndex returns an index above 0.
    return file && System::FileName::findFilterIndex(file->to<Effect::EffectItemFile>().filter, path) > 0;
}

} // namespace Plugin
