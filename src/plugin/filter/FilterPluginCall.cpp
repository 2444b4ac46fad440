// The calls of a filter plug-in effect into its plug-in and the callbacks the plug-in pulls and
// pushes its picture or sound through.
#include "plugin/filter/FilterPluginEffect.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"
#include "system/ScopeExit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

namespace Plugin {

namespace {

// One call into a filter plug-in at a time: the records and this state are shared by all.
struct CallState {
    // Held by updateTableItems, callVideo, callVideoImage and callAudio for the whole call, so the
    // shared records, picture and block below serve one call at a time.
    std::mutex mutex;
    // The records the video proc points the plug-in at; fillRecords and runVideo refill them
    // before each call, and setImage changes the object's width and height when the picture size
    // changes.
    FILTER_SCENE_INFO videoScene{};
    FILTER_OBJECT_INFO videoObject{};
    FILTER_SCENE_INFO audioScene{};
    FILTER_OBJECT_INFO audioObject{};
    // The CPU-path picture of callVideo; empty outside a call.
    std::optional<FilterPicture> picture;
    // The current picture of a render call, which the callbacks read and write on the GPU.
    bool onGpu = false;
    // The GPU image of callVideoImage; it is held here during the call and moved out as the
    // result.
    std::unique_ptr<Media::ResourceBuffer> image;
    // The sound block of callAudio; selectChannel fills it with silent channels if the plug-in
    // reaches it while it is empty.
    std::optional<FilterSampleBlock> block;
    // The length of the silent channels selectChannel makes, taken from the block's position.
    int audioSampleCount = 0;
    // A host failure inside a callback; it must not unwind through the plug-in's frames.
    std::exception_ptr callbackError;
};

// A function-local static, built once on first use, so every address taken from it, such as those
// in the static procs of runVideo and callAudio, stays valid for the whole process.
CallState& getState()
{
    static CallState state;
    return state;
}

// Runs a callback body on the shared state and swallows any exception; only the first is kept, so
// a later failure in the same call never replaces it. runVideo and callAudio rethrow it once the
// plug-in has returned.
template <typename Function> void guardCallback(Function&& function)
{
    CallState& state = getState();
    try {
        function(state);
    } catch (...) {
        if (!state.callbackError) {
            state.callbackError = std::current_exception();
        }
    }
}

// Undoes premultiplication with rounding and a clamp at 255; alpha must be nonzero. Example: color
// 64 with alpha 128 gives (16320 + 64) / 128 = 128.
uint8_t toStraight(uint8_t color, uint8_t alpha)
{
    return static_cast<uint8_t>(std::min(255, (color * 255 + alpha / 2) / alpha));
}

// Rounded premultiplication. Example: color 128 with alpha 128 gives (16384 + 127) / 255 = 64,
// which toStraight turns back into 128.
uint8_t toPremultiplied(uint8_t color, uint8_t alpha)
{
    return static_cast<uint8_t>((color * alpha + 127) / 255);
}

// The format code used for both the straight readback target and the upload buffer.
constexpr int formatRgba8 = 28;

// The picture as straight 8-bit RGBA, rows from the top; transparent pixels come out as zeros.
void readStraight(Media::ResourceBuffer& image, void* buffer)
{
    // A new target texture sized to the image is made on each call; the Unpremultiply shader draws
    // into it and copyToRGBA then reads it into the plug-in's buffer.
    Media::RenderBuffer straight(formatRgba8, {1, 0});
    straight.createTexture2D(image.width, image.height);
    System::Singleton<Resource::ResourceService>::get()
        .shaders.general(Resource::ShaderList::Unpremultiply)
        .draw(straight, image.createShaderResourceView(), nullptr);
    straight.copyToRGBA(buffer);
}

void writePremultiplied(CallState& state, const void* buffer, int32_t width, int32_t height)
{
    const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    // Each side is checked on its own against the resource limit; setImage has already returned
    // for zero or negative sizes.
    if (w > Media::ResourceBuffer::maxSize || h > Media::ResourceBuffer::maxSize) {
        throw System::Exception::fromMessageFormat("Plugin::FilterPluginEffect::setImage", "image size too large.",
                                                   L"width = %d, height = %d", width, height);
    }
    // The image is replaced only when the size changes, and the new size goes into the object
    // record, so a later get_image in the same call sees the plug-in's size.
    if (!state.image || state.image->width != w || state.image->height != h) {
        state.image = std::make_unique<Media::ResourceBuffer>(w, h);
        state.videoObject.width = width;
        state.videoObject.height = height;
    }
    // The plug-in's straight bytes go into a temporary upload buffer, and the Premultiply shader
    // draws them into state.image.
    Media::ResourceBuffer upload(0, 0, formatRgba8);
    upload.copyFromRGBA(formatRgba8, buffer, w, h);
    System::Singleton<Resource::ResourceService>::get()
        .shaders.general(Resource::ShaderList::Premultiply)
        .draw(*state.image, upload, nullptr);
}

void getImage(void* buffer)
{
    guardCallback([buffer](CallState& state) {
        // On the GPU path the plug-in reads the current image in straight alpha; a missing image
        // or a null buffer writes nothing.
        if (state.onGpu) {
            if (state.image && buffer) {
                readStraight(*state.image, buffer);
            }
            return;
        }
        if (!state.picture || !buffer) {
            return;
        }
        const std::vector<uint8_t>& source = state.picture->pixels;
        auto* target = static_cast<uint8_t*>(buffer);
        // The condition i + 3 < size stops at the last whole pixel; the plug-in's buffer is
        // written at the same offsets, so it must hold width × height × 4 bytes.
        for (size_t i = 0; i + 3 < source.size(); i += 4) {
            const uint8_t alpha = source[i + 3];
            for (size_t c = 0; c < 3; ++c) {
                // Fully transparent pixels are written as zeros, which also keeps toStraight from
                // dividing by zero.
                target[i + c] = alpha == 0 ? 0 : toStraight(source[i + c], alpha);
            }
            target[i + 3] = alpha;
        }
    });
}

void setImage(const void* buffer, int32_t width, int32_t height)
{
    guardCallback([=](CallState& state) {
        // A null buffer or a size that is not positive is ignored without an error.
        if (!buffer || width <= 0 || height <= 0) {
            return;
        }
        // As in Media::ImageBuffer: the picture's bytes, rounded up to 32, must fit 32 bits.
        if (uint64_t(width) * uint64_t(height) * 4 + 31 > UINT32_MAX) {
            throw System::Exception::fromMessageFormat("Plugin::FilterPluginEffect::setImage", "image size too large.",
                                                       L"width = %d, height = %d", width, height);
        }
        if (state.onGpu) {
            writePremultiplied(state, buffer, width, height);
            return;
        }
        // A new size replaces the picture with a zeroed one and updates the object record; the
        // same size reuses the buffer in place.
        if (!state.picture || state.picture->width != width || state.picture->height != height) {
            state.picture = FilterPicture{width, height, {}};
            state.picture->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            state.videoObject.width = width;
            state.videoObject.height = height;
        }
        const auto* source = static_cast<const uint8_t*>(buffer);
        std::vector<uint8_t>& target = state.picture->pixels;
        for (size_t i = 0; i < target.size(); i += 4) {
            const uint8_t alpha = source[i + 3];
            for (size_t c = 0; c < 3; ++c) {
                target[i + c] = toPremultiplied(source[i + c], alpha);
            }
            target[i + 3] = alpha;
        }
    });
}

// The channel the plug-in names: 0 the first, any other the second when there is one. Without a
// block, or with one of no channels, the plug-in was told of two silent channels: they are made.
std::vector<float>& selectChannel(CallState& state, int32_t channel)
{
    // An empty optional and a block without channels are treated alike. The channels made here
    // stay in state.block, so samples that set_sample_data writes into them come back as
    // callAudio's result.
    if (!state.block || state.block->channels.empty()) {
        state.block =
            FilterSampleBlock{{std::vector<float>(state.audioSampleCount), std::vector<float>(state.audioSampleCount)}};
    }
    std::vector<std::vector<float>>& channels = state.block->channels;
    // Example: in a mono block, channel 1 maps to channel 0; in a stereo block, any channel other
    // than 0, negative ones included, maps to the second.
    return channel != 0 && channels.size() >= 2 ? channels[1] : channels[0];
}

void getSampleData(float* buffer, int32_t channel)
{
    guardCallback([=](CallState& state) {
        const std::vector<float>& samples = selectChannel(state, channel);
        if (buffer) {
            // Copies no more samples than the channel holds and no more than the object record's
            // sample_num; a negative sample_num counts as 0.
            const size_t count =
                std::min(samples.size(), static_cast<size_t>(std::max(0, state.audioObject.sample_num)));
            std::memcpy(buffer, samples.data(), count * sizeof(float));
        }
    });
}

void setSampleData(const float* buffer, int32_t channel)
{
    guardCallback([=](CallState& state) {
        std::vector<float>& samples = selectChannel(state, channel);
        if (buffer) {
            // The same clamp as in getSampleData, so the plug-in can never write past a channel or
            // grow it.
            const size_t count =
                std::min(samples.size(), static_cast<size_t>(std::max(0, state.audioObject.sample_num)));
            std::memcpy(samples.data(), buffer, count * sizeof(float));
        }
    });
}

void fillRecords(const Render::RenderContext& context, FILTER_SCENE_INFO& scene, FILTER_OBJECT_INFO& object)
{
    if (context.scene) {
        scene = {context.scene->videoWidth, context.scene->videoHeight, context.scene->videoRate,
                 context.scene->videoScale, context.scene->audioRate};
    } else {
        scene = {};
    }
    // A zero or negative rate falls back to 1, so the times below never divide by zero.
    const double rate = scene.rate > 0 ? scene.rate : 1.0;
    const double scale = scene.scale;
    const int offset = context.frameOffset;
    // Example: rate 30, scale 1, start 100, end 159, offset 0 and time 130 give frame_total 60,
    // time 1.0 and time_total 2.0.
    if (context.object) {
        object.id = static_cast<int64_t>(context.object->id);
        object.frame = context.frame - context.object->start - offset;
        object.frame_total = context.object->end - context.object->start + 1 - offset;
        object.time = (context.time - context.object->start - offset) * scale / rate;
    } else {
        object.id = 0;
        object.frame = context.frame - offset;
        object.frame_total = 0;
        object.time = (context.time - offset) * scale / rate;
    }
    object.time_total = scale * object.frame_total / rate;
}

// Rounds halves away from zero.
int64_t roundSamples(double value)
{
    return static_cast<int64_t>(std::llround(value));
}

} // namespace

// The public entry takes the call lock itself; the render calls run writeItemRecords while they
// already hold it.
void FilterPluginEffect::updateTableItems(const Render::RenderContext& context)
{
    std::lock_guard lock(getState().mutex);
    writeItemRecords(context);
}

void FilterPluginEffect::writeItemRecords(const Render::RenderContext& context)
{
    // Values are gathered before the plug-in call, so a failure while evaluating an item throws in
    // host code and never inside the guarded call.
    struct Value {
        void* record;
        uint8_t type;
        double number;
        int32_t integer;
        const wchar_t* path;
    };
    std::vector<Value> values;
    const auto& records = plugin_->getItems();
    // Items and records are paired by index, and the shorter list ends the loop.
    for (size_t i = 0; i < items.size() && i < records.size(); ++i) {
        const Effect::EffectItem& item = *items[i];
        Value value{records[i].record, item.type, 0.0, 0, nullptr};
        switch (item.type) {
        case Effect::EffectItem::TypeNumber:
            value.number = static_cast<float>(item.to<Effect::EffectItemNumber>().getValue(context));
            break;
        case Effect::EffectItem::TypeCheck:
            value.integer = item.to<Effect::EffectItemCheck>().value ? 1 : 0;
            break;
        case Effect::EffectItem::TypeFile:
            // The record is given a pointer into the item's own path string.
            value.path = item.to<Effect::EffectItemFile>().path.c_str();
            break;
        case Effect::EffectItem::TypeColor: {
            const auto& color = item.to<Effect::EffectItemColor>();
            // Packs the color as 0xRRGGBB; example: r 0x33, g 0x66 and b 0x99 give 0x336699.
            value.integer = color.r * 65536 + color.g * 256 + color.b;
            break;
        }
        case Effect::EffectItem::TypeSelect:
            value.integer = item.to<Effect::EffectItemSelect>().value;
            break;
        // Any other item type throws before a single record is written.
        default:
            throw System::Exception::fromMessage("Plugin::FilterPluginEffect::updateTableItems", "invalid item type");
        }
        values.push_back(value);
    }
    plugin_->call(
        [&] {
            for (const Value& value : values) {
                switch (value.type) {
                case Effect::EffectItem::TypeNumber:
                    static_cast<FILTER_ITEM_TRACK*>(value.record)->value = value.number;
                    break;
                case Effect::EffectItem::TypeCheck:
                    static_cast<FILTER_ITEM_CHECK*>(value.record)->value = value.integer != 0;
                    break;
                case Effect::EffectItem::TypeFile:
                    static_cast<FILTER_ITEM_FILE*>(value.record)->value = value.path;
                    break;
                case Effect::EffectItem::TypeColor:
                    static_cast<FILTER_ITEM_COLOR*>(value.record)->value = value.integer;
                    break;
                // Only select values reach this branch, since every other type threw in the first
                // loop.
                default:
                    static_cast<FILTER_ITEM_SELECT*>(value.record)->value = value.integer;
                    break;
                }
            }
        },
        "table.items", "Plugin::FilterPluginEffect::updateTableItems");
}

bool FilterPluginEffect::runVideo(const Render::RenderContext& context, int width, int height, const char* place)
{
    // Built once from the addresses of the static state's records and the callbacks, so every
    // video call shares it.
    static const FILTER_PROC_VIDEO proc{&getState().videoScene, &getState().videoObject, &getImage, &setImage};
    CallState& state = getState();
    writeItemRecords(context);
    fillRecords(context, state.videoScene, state.videoObject);
    // These override what fillRecords wrote; they are 0 when there is no input picture.
    state.videoObject.width = width;
    state.videoObject.height = height;
    // Cleared so that an error left from an earlier call is never rethrown here.
    state.callbackError = nullptr;
    const bool answer =
        plugin_->call([&] { return plugin_->getTable().func_proc_video(&proc); }, "table.func_proc_video", place);
    if (state.callbackError) {
        // The error is rethrown only after the plug-in has returned, and std::exchange leaves the
        // state clear for the next call.
        std::rethrow_exception(std::exchange(state.callbackError, nullptr));
    }
    return answer;
}

std::optional<FilterPicture> FilterPluginEffect::callVideo(const Render::RenderContext& context,
                                                           std::optional<FilterPicture> input)
{
    // Names the caller in error reports: a call with no input is an inputVideo.
    const char* place = input ? "Plugin::FilterPluginEffect::filterVideo" : "Plugin::FilterPluginEffect::inputVideo";
    CallState& state = getState();
    std::lock_guard lock(state.mutex);
    const int width = input ? input->width : 0;
    const int height = input ? input->height : 0;
    state.picture = std::move(input);
    // Drops the picture on every exit, a rethrown callback error included.
    const System::ScopeExit dropPicture([&state] { state.picture.reset(); });
    const bool answer = runVideo(context, width, height, place);
    // The picture is moved out before dropPicture runs, so the result is what set_image left
    // there, or else the input as it came.
    return answer ? std::move(state.picture) : std::nullopt;
}

FilterPluginEffect::ImagePtr FilterPluginEffect::callVideoImage(const Render::RenderContext& context, ImagePtr input,
                                                                const char* place)
{
    CallState& state = getState();
    std::lock_guard lock(state.mutex);
    const int width = input ? static_cast<int>(input->width) : 0;
    const int height = input ? static_cast<int>(input->height) : 0;
    // onGpu switches getImage and setImage to the image path; dropImage turns it off and releases
    // the image when the call ends.
    state.onGpu = true;
    state.image = std::move(input);
    const System::ScopeExit dropImage([&state] {
        state.image.reset();
        state.onGpu = false;
    });
    const bool answer = runVideo(context, width, height, place);
    // As in callVideo: the image set_image left, else the input, or null when the plug-in answered
    // false.
    return answer ? std::move(state.image) : nullptr;
}

std::optional<FilterSampleBlock> FilterPluginEffect::callAudio(const Render::RenderContext& context,
                                                               const FilterAudioPosition& position,
                                                               std::optional<FilterSampleBlock> input)
{
    static const FILTER_PROC_AUDIO proc{&getState().audioScene, &getState().audioObject, &getSampleData,
                                        &setSampleData};
    const char* place = input ? "Plugin::FilterPluginEffect::filterAudio" : "Plugin::FilterPluginEffect::inputAudio";
    CallState& state = getState();
    std::lock_guard lock(state.mutex);
    writeItemRecords(context);
    FILTER_OBJECT_INFO& object = state.audioObject;
    fillRecords(context, state.audioScene, object);
    object.sample_index = position.sampleIndex;
    // Example: a sample rate of 48000, scale 1 and rate 30 give 1600 samples per frame, so an
    // object from frame 10 to 19 gets round(32000) − round(16000) = 16000 samples.
    if (context.object && state.audioScene.rate > 0) {
        const double perFrame =
            static_cast<double>(state.audioScene.sample_rate) * state.audioScene.scale / state.audioScene.rate;
        object.sample_total =
            roundSamples(perFrame * (context.object->end + 1)) - roundSamples(perFrame * context.object->start);
    } else {
        object.sample_total = 0;
    }
    // With input, the sizes come from the block; without it, the plug-in is told of two channels
    // of position.sampleCount samples, the silent channels selectChannel makes.
    if (input && !input->channels.empty()) {
        object.sample_num = static_cast<int32_t>(input->channels.front().size());
        object.channel_num = static_cast<int32_t>(input->channels.size());
    } else {
        object.sample_num = position.sampleCount;
        object.channel_num = 2;
    }
    state.audioSampleCount = position.sampleCount;
    state.block = std::move(input);
    state.callbackError = nullptr;
    const System::ScopeExit dropBlock([&state] { state.block.reset(); });
    const bool answer =
        plugin_->call([&] { return plugin_->getTable().func_proc_audio(&proc); }, "table.func_proc_audio", place);
    // The block is taken out before a callback error is rethrown, and in that case it is
    // discarded.
    std::optional<FilterSampleBlock> result = std::move(state.block);
    if (state.callbackError) {
        std::rethrow_exception(std::exchange(state.callbackError, nullptr));
    }
    return answer ? std::move(result) : std::nullopt;
}

} // namespace Plugin
