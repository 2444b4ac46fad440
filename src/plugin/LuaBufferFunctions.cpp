/*
 * Implements obj.copybuffer and obj.clearbuffer for scripts. Buffer names are first normalised:
 * tmp and obj always get their long names, and frm does only as a source. The source is then
 * resolved to a ScriptBuffer and drawn into the destination with the plain copy shader, or an
 * image file is loaded through the image cache. GPU work runs while a GpuAccess is held. Each host
 * function returns its count of Lua results, or -1 with the HostError set.
 */
#include "plugin/LuaBufferFunctions.h"

#include "cache/CacheService.h"
#include "cache/VramCache.h"
#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "plugin/LuaHostCall.h"
#include "plugin/LuaScriptBuffers.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "resource/ResourceService.h"
#include "system/Singleton.h"

namespace Plugin {

namespace {

// frm stands for framebuffer only as a source. As a destination, "frm" keeps its short name.
std::string expand(const std::string& name, bool source)
{
    if (name == "tmp") {
        return "tempbuffer";
    }
    if (name == "obj") {
        return "object";
    }
    if (source && name == "frm") {
        return "framebuffer";
    }
    return name;
}

Render::ResourceCache& cacheOf(LuaInstance& instance)
{
    // Temporary images live in the render target's resource cache. Without one nothing can be
    // copied, so this throws instead of setting a script error.
    Render::ResourceCache* cache = instance.getRenderVideoTarget().resourceCache;
    if (cache == nullptr) {
        throw System::Exception::fromMessage("Plugin::copyBuffer", "no temporary image cache.");
    }
    return *cache;
}

// Replaces the destination's pixels with the source's. Result: 1 copied, 0 no source, -1 the
// error is set.
int copyInto(LuaInstance& instance, const std::string& destination, ScriptBuffer& source, bool sourceIsFrame,
             HostError& error)
{
    Media::PixelShader& copy = Resource::ResourceService::Get().shaders.general(Resource::ShaderList::PlainCopy);
    if (isCacheName(destination)) {
        // The entry is requested at the source's size, so a 640x360 source asks for 640x360. If
        // the entry returned is the source image itself, there is nothing to draw.
        auto target = cacheOf(instance).getBuffer(destination, source.width, source.height);
        if (target.get() == source.image) {
            return 1;
        }
        if (sourceIsFrame) {
            copy.draw(*target, *source.frame);
        } else {
            copy.draw(*target, *source.image, nullptr);
        }
        return 1;
    }
    if (destination == "object") {
        if (sourceIsFrame) {
            // A frame source is turned into a new resource buffer that becomes the object.
            instance.setObjectBuffer(source.frame->createResourceBuffer(true));
        } else if (source.image == instance.getObjectBuffer()) {
            error.set("invalid buffer type");
            return -1;
        } else {
            instance.setObjectBuffer(source.image->clone());
        }
        return 1;
    }
    // Only an image source may go into the frame buffer, and only at the frame's exact size. The
    // frame is fetched as script buffer 1.
    if (destination == "framebuffer" && !sourceIsFrame) {
        ScriptBuffer frame = scriptBuffer(instance, 1);
        if (frame.width != source.width || frame.height != source.height) {
            error.set("different buffer size");
            return -1;
        }
        copy.draw(*frame.frame, *source.image);
        return 1;
    }
    error.set("invalid buffer type");
    return -1;
}

// An image file, through the image cache, into the object or a cache entry. Result as copyInto.
int copyImage(LuaInstance& instance, const std::string& destination, const std::string& path, HostError& error)
{
    // Images load only into the object or a cache entry.
    if (destination != "object" && !isCacheName(destination)) {
        error.set("invalid buffer type");
        return -1;
    }
    auto* caches = System::Singleton<Cache::CacheService>::instance;
    const std::shared_ptr<Media::ImageBuffer> picture =
        caches != nullptr ? caches->getImageCache().getImage(resolveScriptPath(instance, path)) : nullptr;
    if (!picture) {
        return 0;
    }
    constexpr int defaultYuvSetting[2] = {0, 0};
    const GpuAccess gpu;
    std::unique_ptr<Media::ResourceBuffer> image = Cache::makeResourceBuffer(picture, defaultYuvSetting);
    // A buffer without a texture counts as not loaded.
    if (!image || !image->hasTexture()) {
        return 0;
    }
    if (destination == "object") {
        instance.setObjectBuffer(std::move(image));
    } else {
        // The cache entry is charged width times height, computed in 64 bits. A 4000x3000 image
        // charges 12,000,000.
        const int64_t size = int64_t(image->width) * image->height;
        cacheOf(instance).put(destination, std::shared_ptr<Media::ResourceBuffer>(std::move(image)), size);
    }
    return 1;
}

int copyBuffer(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string destination;
    std::string source;
    if (!readString(state, lua, 1, destination, error) || !readString(state, lua, 2, source, error)) {
        return -1;
    }
    destination = expand(destination, false);
    source = expand(source, true);
    // A source "image:<path>" loads a file. substr(6) drops the prefix, so "image:a.png" reads
    // a.png.
    if (source.rfind("image:", 0) == 0) {
        const int copied = copyImage(instance, destination, source.substr(6), error);
        if (copied < 0) {
            return -1;
        }
        // After the object buffer is replaced, the object variables are read, the pixel cache is
        // dropped and the variables are written back. This runs only when the object actually
        // changed.
        if (copied > 0 && destination == "object") {
            instance.getObjectVariables();
            instance.clearPixelCache();
            instance.setObjectVariables();
        }
        // copied is 0 or 1 here, so the script gets false when the file did not load and true when
        // it did.
        lua.lua_pushboolean(state, copied);
        return 1;
    }
    if (source != "object" && source != "framebuffer" && !isCacheName(source)) {
        error.set("invalid buffer type");
        return -1;
    }
    ScriptBuffer from;
    resolveScriptBuffer(instance, source, from);
    // A missing or empty source is not an error; the script gets false.
    if (from.empty()) {
        lua.lua_pushboolean(state, 0);
        return 1;
    }
    const GpuAccess gpu;
    const int copied = copyInto(instance, destination, from, source == "framebuffer", error);
    if (copied < 0) {
        return -1;
    }
    // A draw target follows a replaced "tempbuffer".
    if (destination == "tempbuffer" && instance.drawTarget) {
        instance.drawTarget = cacheOf(instance).findBuffer("tempbuffer");
    }
    if (destination == "object") {
        instance.getObjectVariables();
        instance.clearPixelCache();
        instance.setObjectVariables();
    }
    lua.lua_pushboolean(state, copied);
    return 1;
}

int clearBuffer(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    float color[4] = {0, 0, 0, 0};
    // An absent or nil second argument keeps transparent black. A number is read as 0xRRGGBB with
    // full alpha, so 0xFF8000 gives 1, about 0.502, 0 and 1.
    if (lua.lua_gettop(state) >= 2 && lua.lua_type(state, 2) != luaTypeNil) {
        long long packed = 0;
        if (!readInteger(state, lua, 2, packed, error)) {
            return -1;
        }
        color[0] = ((packed >> 16) & 255) / 255.0f;
        color[1] = ((packed >> 8) & 255) / 255.0f;
        color[2] = (packed & 255) / 255.0f;
        color[3] = 1.0f;
    }
    // clearbuffer does not expand names, so only the long names and cache names are accepted here.
    if (name != "object" && name != "framebuffer" && !isCacheName(name)) {
        error.set("invalid buffer type. target");
        return -1;
    }
    ScriptBuffer buffer;
    resolveScriptBuffer(instance, name, buffer);
    if (buffer.empty()) {
        // An empty buffer is skipped silently. clearbuffer pushes no Lua values either way.
        return 0;
    }
    const GpuAccess gpu;
    gpu.service.context->clearRenderTarget(buffer.targetView(), color);
    return 0;
}

} // namespace

const luaL_Reg bufferObjectFunctions[] = {
    {"copybuffer", &hostFunction<copyBuffer>},
    {"clearbuffer", &hostFunction<clearBuffer>},
    {nullptr, nullptr},
};

} // namespace Plugin
