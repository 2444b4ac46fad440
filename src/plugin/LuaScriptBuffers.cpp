/*
 * Finds the running Lua instance, takes the GPU lock only when this thread lacks it, and turns the
 * buffer names and paths a script passes into values the host can use. resolveScriptBuffer
 * dispatches on the name: "object" and "framebuffer" go through scriptBuffer, cache names through
 * the render's resource cache. A resulting ScriptBuffer has at most one of image or frame set, and
 * its identity and views come from whichever one is set, with image taking precedence.
 */
#include "plugin/LuaScriptBuffers.h"

#include "media/RenderBuffer.h"
#include "plugin/LuaInstance.h"
#include "render/RenderContext.h"
#include "render/ResourceCache.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Plugin {

LuaInstance& currentLuaInstance()
{
    // A current instance of another ScriptPluginInstance class, or no current instance at all,
    // casts to null and throws here.
    auto* instance = dynamic_cast<LuaInstance*>(ScriptPluginInstance::getCurrent());
    if (instance == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getCurrent", "no script runs.");
    }
    return *instance;
}

GpuAccess::GpuAccess() : service(Media::Direct3DService::Get())
{
    // A render worker already holds this lock, so lock_ stays empty there and the destructor
    // releases nothing the worker owns.
    if (!service.context->lockedByThisThread()) {
        lock_ = service.context->lock();
    }
}

const void* ScriptBuffer::identity() const
{
    // Two buffers naming the same image or frame compare equal through this pointer; an empty
    // buffer yields null.
    return image ? static_cast<const void*>(image) : frame;
}

Gpu::Texture& ScriptBuffer::shaderView()
{
    return image ? image->createShaderResourceView() : frame->createShaderResourceView();
}

Gpu::Texture& ScriptBuffer::accessView()
{
    return image ? image->createUnorderedAccessView() : frame->createUnorderedAccessView();
}

Gpu::Texture& ScriptBuffer::targetView()
{
    return image ? image->createRenderTargetView() : frame->createRenderTargetView();
}

std::wstring resolveScriptPath(const LuaInstance& instance, const std::string& path)
{
    const std::wstring wide = System::utf8ToWide(path);
    // "C:\fx\a.lua" contains ":\" and is returned as it is; "fx\a.lua" with the directory "D:\s"
    // becomes "D:\s\fx\a.lua". With an empty scriptDirectory the result starts with "\".
    if (wide.find(L":\\") != std::wstring::npos) {
        return wide;
    }
    return instance.scriptDirectory + L"\\" + wide;
}

bool isCacheName(const std::string& name)
{
    // rfind at position 0 is a starts-with test, so "cache:" alone also counts as a cache name.
    return name == "tempbuffer" || name.rfind("cache:", 0) == 0;
}

ScriptBuffer scriptBuffer(LuaInstance& instance, int which)
{
    ScriptBuffer buffer;
    // Any number other than 1 selects the object image; a target without a texture leaves the
    // buffer empty.
    if (which == 1) {
        Media::RenderBuffer* frame = instance.getRenderVideoTarget().view.target;
        if (frame != nullptr && frame->hasTexture()) {
            buffer = {nullptr, frame, frame->width, frame->height, nullptr};
        }
    } else if (Media::ResourceBuffer* image = instance.getObjectBuffer(); image != nullptr && image->hasTexture()) {
        buffer = {image, nullptr, image->width, image->height, nullptr};
    }
    return buffer;
}

bool resolveScriptBuffer(LuaInstance& instance, const std::string& name, ScriptBuffer& buffer)
{
    buffer = {};
    if (name == "object") {
        buffer = scriptBuffer(instance, 0);
        return true;
    }
    if (name == "framebuffer") {
        buffer = scriptBuffer(instance, 1);
        return true;
    }
    // A cache name returns true even when no entry is found, leaving the buffer empty; a found
    // entry is also copied into holder so that it outlives its removal from the cache.
    if (isCacheName(name)) {
        Render::ResourceCache* cache = instance.getRenderVideoTarget().resourceCache;
        const auto entry = cache != nullptr ? cache->findBuffer(name) : nullptr;
        if (entry && entry->hasTexture()) {
            buffer = {entry.get(), nullptr, entry->width, entry->height, entry};
        }
        return true;
    }
    System::Log::scriptW(instance.scriptName, L"invalid buffer type. name=%s", System::utf8ToWide(name).c_str());
    return false;
}

} // namespace Plugin
