#pragma once

#include "media/Direct3DService.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Gpu {
class Texture;
}
namespace Media {
class RenderBuffer;
class ResourceBuffer;
} // namespace Media

namespace Plugin {

class LuaInstance;

// The running Lua instance; throws when no script runs.
LuaInstance& currentLuaInstance();

// The GPU lock for a script function's GPU work: render workers call filters holding it already.
class GpuAccess {
public:
    GpuAccess();
    Media::Direct3DService& service;

private:
    std::unique_lock<Gpu::OwnedMutex> lock_;
};

// A GPU image a script names: the object image, a cache entry or the frame. Empty when the
// buffer is missing or has no pixels. Cache entries stay alive in the render's cache for the
// script call that resolved them, and longer through the holder.
struct ScriptBuffer {
    Media::ResourceBuffer* image = nullptr;
    Media::RenderBuffer* frame = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    // Keeps a cache entry alive while the cache may drop it.
    std::shared_ptr<Media::ResourceBuffer> holder;

    const void* identity() const;
    bool empty() const { return width == 0 || height == 0; }
    Gpu::Texture& shaderView();
    Gpu::Texture& accessView();
    Gpu::Texture& targetView();
};

// A path a script names: UTF-8, and relative to the script's folder unless it holds ":\".
std::wstring resolveScriptPath(const LuaInstance& instance, const std::string& path);

// Names of the render's temporary image cache: "tempbuffer" and "cache:" + any text.
bool isCacheName(const std::string& name);
// 0 the object image, 1 the frame.
ScriptBuffer scriptBuffer(LuaInstance& instance, int which);
// "object", "framebuffer", or a cache name; false (with the log line "invalid buffer type.
// name=%s") for any other name. A missing buffer resolves to an empty one.
bool resolveScriptBuffer(LuaInstance& instance, const std::string& name, ScriptBuffer& buffer);

} // namespace Plugin
