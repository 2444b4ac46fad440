#pragma once

#include "media/Direct3DService.h"
#include "media/ShaderBufferInstance.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Plugin {

class LuaInstance;
enum class PixelBufferKind;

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

// A path a script names: UTF-8, and relative to the script's folder unless it holds ":\".
std::wstring resolveScriptPath(const LuaInstance& instance, const std::string& path);

// Names of the render's temporary image cache: "tempbuffer" and "cache:" + any text.
bool isCacheName(const std::string& name);

using ShaderBufferPtr = std::unique_ptr<Media::ShaderBufferInstance>;

// "object", "framebuffer" or a cache name, over its image; empty for any other name and for a
// missing image or one without pixels. Nothing is logged.
ShaderBufferPtr findShaderBuffer(LuaInstance& instance, const std::string& name);
// The same, logging "invalid buffer type. name=%s" (with "unknown" for no name) when empty.
ShaderBufferPtr createShaderBuffer(LuaInstance& instance, const char* name);
// The pixel functions' source or target: 0 the object image, 1 the frame.
ShaderBufferPtr pixelBuffer(LuaInstance& instance, PixelBufferKind which);
// The destination of a width x height pixel block: the object image and cache entries are made
// that size when they are not; the frame must have it ("different buffer size" is logged).
ShaderBufferPtr createPutBuffer(LuaInstance& instance, const std::string& name, uint32_t width, uint32_t height);

} // namespace Plugin
