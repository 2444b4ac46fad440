/*
 * Loaders that fill the running script's object image from another source: the frame being
 * rendered, the cached "tempbuffer" image, the video input of an object on another layer
 * (optionally passed through its filters), or the context's previous image. Those taking arguments
 * read them from call.first onward. A bad argument returns false with the HostError set. A range
 * that is out of place is only logged, returns true and leaves the image as it was. Pixel copies
 * happen while a GpuAccess is held.
 */
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaLoaders.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "system/Log.h"

#include <algorithm>

namespace Plugin {

namespace {

// A part of a picture: x, y, w and h clamped into it.
struct Region {
    uint32_t x = 0, y = 0, w = 0, h = 0;

    // x and y are clamped first, then w and h into what is left to the right and below, so a
    // negative start does not shorten the width. In a 100-wide picture, x=90, w=50 gives x 90, w
    // 10, while x=-10, w=50 gives x 0, w 50.
    static Region clamped(long long x, long long y, long long w, long long h, uint32_t width, uint32_t height)
    {
        Region region;
        const long long left = std::clamp<long long>(x, 0, width);
        const long long top = std::clamp<long long>(y, 0, height);
        region.x = static_cast<uint32_t>(left);
        region.y = static_cast<uint32_t>(top);
        region.w = static_cast<uint32_t>(std::clamp<long long>(w, 0, width - left));
        region.h = static_cast<uint32_t>(std::clamp<long long>(h, 0, height - top));
        return region;
    }
    bool empty() const { return w == 0 || h == 0; }
};

// Stops at the first of the four values readWhole rejects, leaving the rest unread.
bool readRegion(lua_State* state, const LuaFunctions& lua, int first, long long (&values)[4], HostError& error)
{
    for (int k = 0; k < 4; ++k) {
        if (!readWhole(state, lua, first + k, values[k], error)) {
            return false;
        }
    }
    return true;
}

bool isVideo(const Effect::EffectBase& effect)
{
    return effect.media == Effect::EffectBase::MediaVideo || effect.media == Effect::EffectBase::MediaVideoAudio;
}

} // namespace

bool loadFrameBuffer(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    // The last argument is the exact flag only when there are 1 or 5 arguments, and a region needs
    // at least 4. So (0,0,64,64) copies a part, (0,0,64,64,true) does so with the flag, (true)
    // takes the whole frame with it, and 2 or 3 arguments take the whole frame without it.
    const int a = call.first;
    const int count = std::max(lua.lua_gettop(state) - a + 1, 0);
    const bool exact = (count == 1 || count == 5) && lua.lua_toboolean(state, a + count - 1) != 0;
    long long values[4] = {};
    const bool partial = count >= 4;
    if (partial && !readRegion(state, lua, a, values, error)) {
        return false;
    }
    Media::RenderBuffer* frame = call.context.view.target;
    if (frame == nullptr || !frame->hasTexture()) {
        System::Log::scriptW(call.instance.scriptName, L"invalid framebuffer range");
        return true;
    }
    const Region region = partial
                              ? Region::clamped(values[0], values[1], values[2], values[3], frame->width, frame->height)
                              : Region{0, 0, frame->width, frame->height};
    if (region.empty()) {
        System::Log::scriptW(call.instance.scriptName, L"invalid framebuffer range");
        return true;
    }
    const GpuAccess gpu;
    std::unique_ptr<Media::ResourceBuffer> copy = frame->createResourceBuffer(exact);
    // When the region covers the whole copy, the copy itself becomes the image with no second
    // copy.
    if (region.w == copy->width && region.h == copy->height) {
        call.instance.setObjectBuffer(std::move(copy));
        return true;
    }
    auto part = Media::ResourceBuffer::create(region.w, region.h, copy->getFormat());
    part->copyRegion(*copy, region.x, region.y, region.w, region.h);
    call.instance.setObjectBuffer(std::move(part));
    return true;
}

bool loadTempBuffer(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    const int a = call.first;
    Render::ResourceCache* cache = call.context.resourceCache;
    // Unlike the frame, a missing cache or entry fails the call. Once any argument is given, all
    // four region values are required.
    const std::shared_ptr<Media::ResourceBuffer> entry = cache != nullptr ? cache->findBuffer("tempbuffer") : nullptr;
    if (!entry || !entry->hasTexture()) {
        error.set("tempbuffer not exist");
        return false;
    }
    Region region{0, 0, entry->width, entry->height};
    if (lua.lua_gettop(state) >= a) {
        long long values[4] = {};
        if (!readRegion(state, lua, a, values, error)) {
            return false;
        }
        region = Region::clamped(values[0], values[1], values[2], values[3], entry->width, entry->height);
    }
    if (region.empty()) {
        System::Log::scriptW(call.instance.scriptName, L"invalid tempbuffer range");
        return true;
    }
    const GpuAccess gpu;
    Media::ResourceBuffer* image = call.instance.getObjectBuffer();
    // The current image is reused only when it has a texture and matches the region's size and the
    // entry's format; otherwise it is replaced first.
    if (image == nullptr || !image->hasTexture() || image->width != region.w || image->height != region.h ||
        image->getFormat() != entry->getFormat()) {
        call.instance.setObjectBuffer(Media::ResourceBuffer::create(region.w, region.h, entry->getFormat()));
        image = call.instance.getObjectBuffer();
    }
    image->copyRegion(*entry, region.x, region.y, region.w, region.h);
    return true;
}

bool loadLayer(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    long long index = 0;
    if (!readWhole(state, lua, call.first, index, error)) {
        return false;
    }
    const bool filters = lua.lua_toboolean(state, call.first + 1) != 0;
    // Object, layer and section are changed on this copy only, so the run's own context keeps its
    // object.
    Render::RenderContext copy = call.context;
    // Cleared first, so every early return below leaves the script with no image.
    call.instance.setObjectBuffer(nullptr);
    if (copy.scene == nullptr || index < 1 || index > copy.scene->getLayerCount()) {
        return true;
    }
    const Edit::LayerObjectList& layer = copy.scene->getLayer(static_cast<int>(index - 1));
    if (layer.layer && layer.layer->hidden) {
        return true;
    }
    const std::shared_ptr<Edit::Object> object = layer.getObject(copy.frame);
    if (!object || object->effects.empty()) {
        return true;
    }
    const std::shared_ptr<Effect::EffectBase> input = object->effects.front();
    if (input->kind != Effect::EffectBase::KindInput || input->disabled || !isVideo(*input)) {
        return true;
    }
    copy.object = object;
    copy.layer = static_cast<int>(index - 1);
    Render::ObjectSection::set(copy.section, *object, copy.frame, copy.time);
    std::unique_ptr<Media::ResourceBuffer> image = input->inputVideo(copy);
    // Filters apply in effect order; the loop stops as soon as one yields no image.
    if (filters) {
        for (const auto& effect : object->effects) {
            if (!image) {
                break;
            }
            if (effect->kind == Effect::EffectBase::KindFilter && !effect->disabled && isVideo(*effect)) {
                image = effect->filterVideo(copy, std::move(image));
            }
        }
    }
    call.instance.setObjectBuffer(std::move(image));
    return true;
}

bool loadBefore(lua_State*, const LuaFunctions&, LoadCall& call, HostError&)
{
    std::unique_ptr<Media::ResourceBuffer> image;
    if (call.context.previousImage != nullptr) {
        // The image is moved out of the context, so a second call in the same run gets none.
        image = std::move(*call.context.previousImage);
    }
    call.instance.setObjectBuffer(std::move(image));
    return true;
}

} // namespace Plugin
