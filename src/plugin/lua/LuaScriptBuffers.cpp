/*
 * Maps the buffer names a script passes to GPU buffers of the running Lua instance, and holds the
 * small helpers that the script functions share. findShaderBuffer is the lookup the other buffer
 * functions rely on: "object" wraps the instance's object image, "framebuffer" the render view's
 * target, and cache names an entry of the render's resource cache. It returns an owning wrapper
 * only when a texture exists. createShaderBuffer adds logging, pixelBuffer picks a name by kind,
 * and createPutBuffer can also create an image of the requested size.
 */
#include "plugin/lua/LuaScriptBuffers.h"

#include "media/RenderBuffer.h"
#include "plugin/lua/LuaInstance.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

LuaInstance& currentLuaInstance()
{
    // dynamic_cast yields null both when no script runs and when the running instance is not a Lua
    // one; both cases throw.
    auto* instance = dynamic_cast<LuaInstance*>(ScriptPluginInstance::getCurrent());
    if (instance == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getCurrent", "no script runs.");
    }
    return *instance;
}

GpuAccess::GpuAccess() : service(System::Singleton<Media::Direct3DService>::get())
{
    // The lock is taken only when this thread does not hold it already; when lock_ stays empty,
    // destruction releases nothing.
    if (!service.context->lockedByThisThread()) {
        lock_ = service.context->lock();
    }
}

std::wstring resolveScriptPath(const LuaInstance& instance, const std::string& path)
{
    const std::wstring wide = System::utf8ToWide(path);
    // A ":\" anywhere counts as absolute: "C:\img\a.png" is kept, while "img\a.png" becomes
    // scriptDirectory + "\img\a.png".
    if (wide.find(L":\\") != std::wstring::npos) {
        return wide;
    }
    return instance.scriptDirectory + L"\\" + wide;
}

bool isCacheName(const std::string& name)
{
    // rfind from position 0 tests only the prefix: "cache:" and "cache:x" match, "mycache:x" does
    // not.
    return name == "tempbuffer" || name.rfind("cache:", 0) == 0;
}

namespace {

Render::ResourceCache* cacheOf(LuaInstance& instance)
{
    return instance.getRenderVideoTarget().resourceCache;
}

void logInvalidName(LuaInstance& instance, const char* name)
{
    System::Log::scriptW(instance.scriptName, L"invalid buffer type. name=%s",
                         System::utf8ToWide(name != nullptr ? name : "unknown").c_str());
}

} // namespace

ShaderBufferPtr findShaderBuffer(LuaInstance& instance, const std::string& name)
{
    if (name == "object") {
        Media::ResourceBuffer* image = instance.getObjectBuffer();
        if (image != nullptr && image->hasTexture()) {
            return std::make_unique<Media::ShaderResourceBuffer>(*image);
        }
    } else if (name == "framebuffer") {
        Media::RenderBuffer* frame = instance.getRenderVideoTarget().view.target;
        if (frame != nullptr && frame->hasTexture()) {
            return std::make_unique<Media::ShaderRenderBuffer>(*frame);
        }
    } else if (isCacheName(name)) {
        Render::ResourceCache* cache = cacheOf(instance);
        // Without a resource cache, a cache name finds nothing.
        auto entry = cache != nullptr ? cache->findBuffer(name) : nullptr;
        if (entry && entry->hasTexture()) {
            return std::make_unique<Media::ShaderResourceBuffer>(std::move(entry));
        }
    }
    return nullptr;
}

ShaderBufferPtr createShaderBuffer(LuaInstance& instance, const char* name)
{
    // A null name skips the lookup and is logged as "unknown".
    ShaderBufferPtr buffer = name != nullptr ? findShaderBuffer(instance, name) : nullptr;
    if (!buffer) {
        logInvalidName(instance, name);
    }
    return buffer;
}

ShaderBufferPtr pixelBuffer(LuaInstance& instance, PixelBufferKind which)
{
    return findShaderBuffer(instance, which == PixelBufferKind::Frame ? "framebuffer" : "object");
}

ShaderBufferPtr createPutBuffer(LuaInstance& instance, const std::string& name, uint32_t width, uint32_t height)
{
    // A null wrapper or a different size fails, e.g. a 640x360 frame for a 1280x720 request.
    const auto sized = [&](const ShaderBufferPtr& buffer) {
        return buffer && buffer->getWidth() == width && buffer->getHeight() == height;
    };
    if (name == "framebuffer") {
        ShaderBufferPtr frame = findShaderBuffer(instance, name);
        // The frame cannot be replaced here, so a size mismatch ends the call.
        if (!sized(frame)) {
            System::Log::script(instance.scriptName, "different buffer size");
            return nullptr;
        }
        return frame;
    }
    if (name == "object") {
        if (ShaderBufferPtr image = findShaderBuffer(instance, name); sized(image)) {
            return image;
        }
        // A new object image of the requested size is set and looked up again so that the returned
        // wrapper refers to it; the old image's pixels are not carried over.
        instance.setObjectBuffer(std::make_unique<Media::ResourceBuffer>(width, height));
        return findShaderBuffer(instance, name);
    }
    if (isCacheName(name)) {
        Render::ResourceCache* cache = cacheOf(instance);
        if (cache == nullptr) {
            return nullptr;
        }
        // No size check is made for cache names; createBuffer is given the size directly.
        return std::make_unique<Media::ShaderResourceBuffer>(cache->createBuffer(name, width, height));
    }
    logInvalidName(instance, name.c_str());
    return nullptr;
}

} // namespace Plugin
