/*
 * Copies and clears the images a script works with: the object's image, the frame buffer, named
 * entries of the render's temporary image cache, and image files. copyBuffer first turns short
 * names into full ones with expand. It then sends image files to copyImage and existing buffers to
 * copyInto, which picks the way of writing by the destination's kind. After a copy it updates
 * whatever depends on the replaced image. clearBuffer fills one buffer with a single colour.
 */
#include "plugin/lua/LuaBufferFunctions.h"

#include "media/ImageBuffer.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaLoaders.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "resource/ResourceService.h"

namespace Plugin {

namespace {

std::string expand(const std::string& name, bool source)
{
    // "tmp" and "obj" expand on both sides, "frm" only as a source.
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
    Render::ResourceCache* cache = instance.getRenderVideoTarget().resourceCache;
    if (cache == nullptr) {
        throw System::Exception::fromMessage("Plugin::copyBuffer", "no temporary image cache.");
    }
    return *cache;
}

// Replaces the destination's pixels with the source's. Result: 1 copied, -1 the error is set.
int copyInto(LuaInstance& instance, const std::string& destination, const std::string& sourceName,
             Media::ShaderBufferInstance& source, HostError& error)
{
    Media::PixelShader& copy =
        System::Singleton<Resource::ResourceService>::get().shaders.general(Resource::ShaderList::PlainCopy);
    const bool fromFrame = sourceName == "framebuffer";
    // A cache destination is asked for at the source's size. Copying a buffer onto itself skips
    // the draw but still counts as copied.
    if (isCacheName(destination)) {
        auto target = cacheOf(instance).createBuffer(destination, source.getWidth(), source.getHeight());
        if (target.get() != source.getBuffer()) {
            copy.draw(target->createRenderTargetView(), source.getShaderResourceView());
        }
        return 1;
    }
    // The object takes a copy of the source rather than a drawn one; object into object falls
    // through to the error.
    if (destination == "object" && sourceName != "object") {
        instance.setObjectBuffer(source.createCopy());
        return 1;
    }
    // The frame buffer must match the source's size exactly; frame into frame also falls through
    // to the error.
    if (destination == "framebuffer" && !fromFrame) {
        const ShaderBufferPtr frame = findShaderBuffer(instance, destination);
        if (!frame || frame->getWidth() != source.getWidth() || frame->getHeight() != source.getHeight()) {
            error.set("different buffer size");
            return -1;
        }
        copy.draw(frame->getRenderTargetView(), source.getShaderResourceView());
        return 1;
    }
    error.set("invalid buffer type");
    return -1;
}

// An image file, through the image cache, into the object or a cache entry. Result as copyInto,
// and 0 when the image cannot be had.
int copyImage(LuaInstance& instance, const std::string& destination, const std::string& path, HostError& error)
{
    if (destination != "object" && !isCacheName(destination)) {
        error.set("invalid buffer type");
        return -1;
    }
    const std::shared_ptr<Media::ImageBuffer> picture = readScriptImage(instance, path);
    // An image that cannot be read is no error: the script gets false.
    if (!picture) {
        return 0;
    }
    const GpuAccess gpu;
    if (isCacheName(destination)) {
        return cacheOf(instance).putImage(destination, *picture)->hasTexture() ? 1 : 0;
    }
    constexpr int defaultYuvSetting[2] = {0, 0};
    auto image = std::make_unique<Media::ResourceBuffer>(*picture, defaultYuvSetting);
    if (!image->hasTexture()) {
        return 0;
    }
    instance.setObjectBuffer(std::move(image));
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
    int copied = 0;
    // The text after "image:" is the file path, so "image:a.png" reads a.png.
    if (source.rfind("image:", 0) == 0) {
        copied = copyImage(instance, destination, source.substr(6), error);
    } else if (source == "object" || source == "framebuffer" || isCacheName(source)) {
        // A named buffer that does not exist leaves copied at 0, so the script gets false and no
        // error.
        if (const ShaderBufferPtr from = findShaderBuffer(instance, source)) {
            const GpuAccess gpu;
            copied = copyInto(instance, destination, source, *from, error);
        }
    } else {
        error.set("invalid buffer type");
        copied = -1;
    }
    if (copied < 0) {
        return -1;
    }
    if (copied > 0) {
        // A draw target follows a replaced "tempbuffer".
        if (destination == "tempbuffer" && instance.drawTarget) {
            instance.drawTarget = cacheOf(instance).findBuffer("tempbuffer");
        }
        if (destination == "object") {
            // A new object image makes the pixel cache stale, so it is cleared between the get and
            // the set of the object variables.
            instance.getObjectVariables();
            instance.clearPixelCache();
            instance.setObjectVariables();
        }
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
    // Without a colour the buffer clears to transparent black; a given colour is opaque, so
    // 0xFF0000 becomes {1, 0, 0, 1}.
    float color[4] = {0, 0, 0, 0};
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
    // The name is checked only after the colour, so a bad colour argument is reported first.
    if (name != "object" && name != "framebuffer" && !isCacheName(name)) {
        error.set("invalid buffer type. target");
        return -1;
    }
    const ShaderBufferPtr buffer = findShaderBuffer(instance, name);
    // A missing buffer is ignored; the call pushes nothing either way.
    if (!buffer) {
        return 0;
    }
    const GpuAccess gpu;
    gpu.service.context->clearRenderTarget(buffer->getRenderTargetView(), color);
    return 0;
}

} // namespace

const luaL_Reg bufferObjectFunctions[] = {
    {"copybuffer", &hostFunction<copyBuffer>},
    {"clearbuffer", &hostFunction<clearBuffer>},
    {nullptr, nullptr},
};

} // namespace Plugin
