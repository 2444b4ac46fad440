#pragma once

#include "effect/EffectBase.h"
#include "effect/item/EffectItemSelect.h"
#include "plugin/filter/FilterPlugin.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Plugin {

// A picture on the host's CPU path: premultiplied 8-bit RGBA, rows from the top, no padding.
struct FilterPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// A block of sound: planar 32-bit float channels of equal length.
struct FilterSampleBlock {
    std::vector<std::vector<float>> channels;
};

// Where a block of sound lies in its object.
struct FilterAudioPosition {
    // The block's first sample, counted from the object's start.
    int64_t sampleIndex = 0;
    // The samples a block has when the plug-in makes one.
    int sampleCount = 0;
};

// The effect of one filter plug-in: its items come from the plug-in's item table, and a call
// writes their values into the plug-in's records and runs its video or audio function. Calls
// into filter plug-ins never overlap: their records and the call state are process-wide.
class FilterPluginEffect final : public Effect::EffectBase {
public:
    // Throws "invalid item type" for an item record of an unknown kind.
    explicit FilterPluginEffect(std::shared_ptr<FilterPlugin> plugin);

    std::shared_ptr<EffectBase> createInstance() const override;
    // Selector 0: 1 when the plug-in handles both video and audio.
    int getTrackNum(int selector) const override;
    // A file given to the object becomes the first file item's path.
    bool procItemEvent(const Effect::ItemEvent& event) override;
    // Whether the first file item's filter lists the file's extension.
    bool isDropFileSupported(const std::wstring& path) const override;

    // The render operations: pictures pass as GPU images (the plug-in sees straight 8-bit RGBA),
    // sound as planar float blocks.
    ImagePtr inputVideo(Render::RenderContext& context) override;
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override;
    AudioPtr inputAudio(Render::AudioRenderContext& context) override;
    AudioPtr filterAudio(Render::AudioRenderContext& context, AudioPtr buffer) override;

    // Writes the items' values at the context into the plug-in's item records.
    void updateTableItems(const Render::RenderContext& context);

    // Runs the video function. input: the object's picture, or none for an object of its own.
    // The result is the picture the plug-in set, else the input; none when it answered false.
    std::optional<FilterPicture> callVideo(const Render::RenderContext& context, std::optional<FilterPicture> input);
    // The same over a GPU image: get_image reads it back through the straight-alpha copy, set_image
    // uploads and premultiplies. Needs the GPU lock.
    ImagePtr callVideoImage(const Render::RenderContext& context, ImagePtr input, const char* place);
    // Runs the audio function the same way over a block of sound.
    std::optional<FilterSampleBlock> callAudio(const Render::RenderContext& context,
                                               const FilterAudioPosition& position,
                                               std::optional<FilterSampleBlock> input);

    const std::shared_ptr<FilterPlugin>& getPlugin() const { return plugin_; }

private:
    void writeItemRecords(const Render::RenderContext& context);
    // Under the call lock: the item and video records, then the call; rethrows a callback's error.
    bool runVideo(const Render::RenderContext& context, int width, int height, const char* place);
    Effect::EffectItem* findFileItem() const;

    std::shared_ptr<FilterPlugin> plugin_;
    // File item name to its filter text, which the item points at.
    std::unordered_map<std::wstring, std::wstring> filters_;
    // Select item name to its choice list; select items of one name share the first list.
    std::unordered_map<std::wstring, std::shared_ptr<Effect::EffectItemSelect::SharedList>> selectLists_;
    std::vector<std::unique_ptr<Effect::EffectItem>> ownedItems_;
};

} // namespace Plugin
