/*
 * Implements the script pixel functions on the current LuaInstance. pixeloption stores the colour
 * type, the get source, the put target and the blend mode on the instance, and every other
 * function reads them from there. getpixel reads from a byte copy of the get source cached on the
 * instance by buffer and size and refreshed by an unpremultiply draw, while putpixel and copypixel
 * send a 32-byte constant block to a compute shader run as a single group. getpixeldata and
 * putpixeldata move whole images between the GPU and a full userdata block. getpixeldata splits
 * its work around the Lua allocation so that a Lua error never unwinds past C++ objects.
 */
#include "plugin/lua/LuaPixelFunctions.h"

#include "media/GpuBuffers.h"
#include "media/PixelShader.h"
#include "media/RenderBuffer.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaMemoryCap.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "resource/ResourceService.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// Pixels cross to scripts as straight alpha in 8-bit channels; the GPU images hold premultiplied
// alpha. Single reads come from a CPU copy held until an event drops it; single writes run the
// one-pixel compute shaders.
namespace Plugin {

namespace {

constexpr int formatRgba8 = 28;
constexpr int formatBgra8 = 87;

// The straight-alpha bytes of the buffer, rows top to bottom, in the format.
void readStraight(Media::ShaderBufferInstance& buffer, int format, void* destination)
{
    const GpuAccess gpu;
    // Draws the unpremultiplied image into a new texture of the buffer's size and copies its bytes
    // out; destination must hold width * height * 4 bytes.
    Media::RenderBuffer straight(format, Media::SampleDesc{});
    straight.createTexture2D(buffer.getWidth(), buffer.getHeight());
    System::Singleton<Resource::ResourceService>::get()
        .shaders.general(Resource::ShaderList::Unpremultiply)
        .draw(straight, buffer.getShaderResourceView(), nullptr);
    straight.copyToRGBA(destination);
}

// The held copy of the get source, read back when it is not the one of this buffer and size.
bool pixelCopyOf(LuaInstance& instance, Media::ShaderBufferInstance* buffer)
{
    // Without a buffer getpixel returns nothing.
    if (buffer == nullptr) {
        return false;
    }
    const uint32_t width = buffer->getWidth();
    const uint32_t height = buffer->getHeight();
    // The cache key is the source buffer together with its size. A second getpixel on the same
    // buffer reuses the copy, and a change of the get source clears it in pixelOption.
    if (instance.pixelCopySource != buffer->getBuffer() || instance.pixelCopyWidth != width ||
        instance.pixelCopyHeight != height) {
        instance.clearPixelCache();
        instance.pixelCopy.resize(size_t(width) * height * 4);
        readStraight(*buffer, formatRgba8, instance.pixelCopy.data());
        instance.pixelCopySource = buffer->getBuffer();
        instance.pixelCopyWidth = width;
        instance.pixelCopyHeight = height;
    }
    return true;
}

PixelColorType colorType(const std::string& name)
{
    // Any name other than "rgb" or "yc", including "", selects Col.
    return name == "rgb" ? PixelColorType::Rgb : name == "yc" ? PixelColorType::Yc : PixelColorType::Col;
}

int pixelOption(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    // A missing or non-string second argument reads as "", which gives Col for type and Object for
    // get and put.
    const auto textArgument = [&] {
        const char* text = lua.lua_type(state, 2) == luaTypeString ? lua.lua_tolstring(state, 2, nullptr) : "";
        return std::string(text);
    };
    const auto isFrame = [](const std::string& text) { return text == "framebuffer" || text == "frm"; };
    if (name == "type") {
        instance.pixelType = colorType(textArgument());
    } else if (name == "get") {
        instance.getSource = isFrame(textArgument()) ? PixelBufferKind::Frame : PixelBufferKind::Object;
        instance.clearPixelCache();
    } else if (name == "put") {
        instance.putTarget = isFrame(textArgument()) ? PixelBufferKind::Frame : PixelBufferKind::Object;
    } else if (name == "blend") {
        // Without a second argument, blend becomes -1; any given value is clamped into int32
        // range.
        long long blend = -1;
        if (lua.lua_gettop(state) >= 2 && !readInteger(state, lua, 2, blend, error)) {
            return -1;
        }
        instance.pixelBlend = static_cast<int>(std::clamp<long long>(blend, INT32_MIN, INT32_MAX));
    } else {
        error.set("unsupported");
        return -1;
    }
    return 0;
}

int pushSize(lua_State* state, const LuaFunctions& lua, const ShaderBufferPtr& buffer)
{
    // With no buffer the size reads 0, 0.
    lua.lua_pushinteger(state, buffer ? buffer->getWidth() : 0);
    lua.lua_pushinteger(state, buffer ? buffer->getHeight() : 0);
    return 2;
}

int getPixel(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    ShaderBufferPtr buffer = pixelBuffer(instance, instance.getSource);
    // Called with no arguments, getpixel returns the size of the get source.
    if (lua.lua_gettop(state) == 0) {
        return pushSize(state, lua, buffer);
    }
    long long x = 0;
    long long y = 0;
    if (!readInteger(state, lua, 1, x, error) ||
        (lua.lua_gettop(state) >= 2 && !readInteger(state, lua, 2, y, error))) {
        return -1;
    }
    const PixelColorType type = lua.lua_gettop(state) >= 3 && lua.lua_type(state, 3) == luaTypeString
                                    ? colorType(lua.lua_tolstring(state, 3, nullptr))
                                    : instance.pixelType;
    if (!pixelCopyOf(instance, buffer.get())) {
        return 0;
    }
    const uint32_t width = buffer->getWidth();
    // Coordinates outside the image are clamped to the nearest edge pixel.
    const size_t column = static_cast<size_t>(std::clamp<long long>(x, 0, width - 1));
    const size_t row = static_cast<size_t>(std::clamp<long long>(y, 0, buffer->getHeight() - 1));
    const uint8_t* p = instance.pixelCopy.data() + (row * width + column) * 4;
    // Four values from 0 to 255: r, g, b, a.
    if (type == PixelColorType::Rgb) {
        for (int k = 0; k < 4; ++k) {
            lua.lua_pushinteger(state, p[k]);
        }
        return 4;
    }
    if (type == PixelColorType::Yc) {
        // Scales 0 to 255 onto 0 to 4096. Example: opaque white gives y 4096, cb 0, cr 0 and alpha
        // 4096, because each coefficient row sums to 1 or to 0.
        const float scale = 4096.0f / 255.0f;
        const float r = p[0] * scale, g = p[1] * scale, b = p[2] * scale;
        lua.lua_pushinteger(state, std::lroundf(0.299f * r + 0.587f * g + 0.114f * b));
        lua.lua_pushinteger(state, std::lroundf(-0.169f * r - 0.331f * g + 0.5f * b));
        lua.lua_pushinteger(state, std::lroundf(0.5f * r - 0.419f * g - 0.081f * b));
        lua.lua_pushinteger(state, std::lroundf(p[3] * scale));
        return 4;
    }
    // Packs colour as 0xRRGGBB, so r 255, g 128, b 0 gives 0xFF8000, followed by alpha from 0 to
    // 1.
    lua.lua_pushinteger(state, (p[0] << 16) | (p[1] << 8) | p[2]);
    lua.lua_pushnumber(state, p[3] / 255.0);
    return 2;
}

// Straight colour from the arguments from 3 on, by the colour type.
bool readColor(lua_State* state, const LuaFunctions& lua, PixelColorType type, float color[4], HostError& error)
{
    // Col reads the packed colour at argument 3 and alpha at argument 4; the alpha is not clamped
    // here.
    if (type == PixelColorType::Col) {
        long long packed = 0;
        double alpha = 0.0;
        if (!readInteger(state, lua, 3, packed, error) || !readNumber(state, lua, 4, alpha, error)) {
            return false;
        }
        color[0] = ((packed >> 16) & 255) / 255.0f;
        color[1] = ((packed >> 8) & 255) / 255.0f;
        color[2] = (packed & 255) / 255.0f;
        color[3] = static_cast<float>(alpha);
    } else {
        long long v[4] = {};
        for (int k = 0; k < 4; ++k) {
            if (!readInteger(state, lua, 3 + k, v[k], error)) {
                return false;
            }
        }
        if (type == PixelColorType::Rgb) {
            for (int k = 0; k < 4; ++k) {
                color[k] = static_cast<float>(v[k] / 255.0);
            }
        } else {
            const double yy = static_cast<double>(v[0]), cb = static_cast<double>(v[1]), cr = static_cast<double>(v[2]);
            // The inverse of getpixel's Yc conversion, rounded to 8-bit steps. Example: y 4096
            // with cb and cr at 0 gives 4096 * 255 / 4096 = 255, so 1.0.
            color[0] = static_cast<float>(std::lround((yy + 1.402 * cr) * 255 / 4096) / 255.0);
            color[1] = static_cast<float>(std::lround((yy - 0.344 * cb - 0.714 * cr) * 255 / 4096) / 255.0);
            color[2] = static_cast<float>(std::lround((yy + 1.772 * cb) * 255 / 4096) / 255.0);
            color[3] = static_cast<float>(std::lroundf(static_cast<float>(v[3]) * 255.0f / 4096.0f) / 255.0);
        }
    }
    // Outside input: what is no number writes nothing of it.
    for (int k = 0; k < 4; ++k) {
        color[k] = std::isfinite(color[k]) ? color[k] : 0.0f;
    }
    return true;
}

int clampCoordinate(long long value)
{
    // Clamps before narrowing, so huge script values land on the int32 limits instead of wrapping.
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The constant block must be 32 bytes; both structs passed in are 16 + 8 + 4 + 4 and 8 + 8 + 4 +
// 12. The target is bound at view 0 and the source, when given, at view 1. One group runs, and the
// views are unbound afterwards, the source first.
void dispatchPixel(Media::Direct3DService& service, Resource::ShaderList::Compute shader, const void* constants,
                   Media::ShaderBufferInstance& target, Media::ShaderBufferInstance* source)
{
    std::unique_ptr<Gpu::Buffer> buffer;
    Media::ConstantBufferCommon::create(buffer, constants, 32);
    service.context->setConstantBuffer(Gpu::ShaderStage::Compute, 0, buffer.get());
    service.setComputeUnorderedAccessView(0, target.getUnorderedAccessView());
    if (source != nullptr) {
        service.setComputeUnorderedAccessView(1, source->getUnorderedAccessView());
    }
    System::Singleton<Resource::ResourceService>::get().shaders.compute(shader).dispatch(1, 1, 1);
    if (source != nullptr) {
        service.context->setComputeUnorderedAccessView(1, nullptr);
    }
    service.context->setComputeUnorderedAccessView(0, nullptr);
}

int putPixel(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    ShaderBufferPtr target = pixelBuffer(instance, instance.putTarget);
    if (lua.lua_gettop(state) == 0) {
        return pushSize(state, lua, target);
    }
    long long x = 0;
    long long y = 0;
    float color[4] = {};
    // The arguments are read before the target is checked, so bad arguments raise an error even
    // when there is no target.
    if (!readInteger(state, lua, 1, x, error) || !readInteger(state, lua, 2, y, error) ||
        !readColor(state, lua, instance.pixelType, color, error)) {
        return -1;
    }
    if (!target) {
        return 0;
    }
    struct {
        float color[4];
        int32_t position[2];
        int32_t blend;
        int32_t pad;
    } constants = {{color[0] * color[3], color[1] * color[3], color[2] * color[3], color[3]},
                   {clampCoordinate(x), clampCoordinate(y)},
                   instance.pixelBlend,
                   0};
    const GpuAccess gpu;
    dispatchPixel(gpu.service, Resource::ShaderList::PutPixel, &constants, *target, nullptr);
    return 0;
}

int copyPixel(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    // Destination x and y, then source x and y.
    long long v[4] = {};
    for (int k = 0; k < 4; ++k) {
        if (!readInteger(state, lua, k + 1, v[k], error)) {
            return -1;
        }
    }
    ShaderBufferPtr target = pixelBuffer(instance, instance.putTarget);
    ShaderBufferPtr source = pixelBuffer(instance, instance.getSource);
    if (!target || !source) {
        return 0;
    }
    struct {
        int32_t destination[2];
        int32_t source[2];
        int32_t blend;
        int32_t pad[3];
    } constants = {{clampCoordinate(v[0]), clampCoordinate(v[1])},
                   {clampCoordinate(v[2]), clampCoordinate(v[3])},
                   instance.pixelBlend,
                   {}};
    const GpuAccess gpu;
    // When get and put name the same buffer, one view serves both; otherwise the source is bound
    // as a second view.
    const bool same = instance.putTarget == instance.getSource;
    dispatchPixel(gpu.service, same ? Resource::ShaderList::CopyPixel : Resource::ShaderList::CopyPixelBetween,
                  &constants, *target, same ? nullptr : source.get());
    return 0;
}

bool blockFormat(LuaInstance& instance, lua_State* state, const LuaFunctions& lua, int index, int& format)
{
    // An absent or nil format means rgba. A non-string reads as "", which is logged as invalid and
    // returns false.
    if (lua.lua_gettop(state) < index || lua.lua_type(state, index) == luaTypeNil) {
        format = formatRgba8;
        return true;
    }
    const char* raw = lua.lua_type(state, index) == luaTypeString ? lua.lua_tolstring(state, index, nullptr) : "";
    const std::string name = raw;
    if (name == "rgba" || name == "bgra") {
        format = name == "rgba" ? formatRgba8 : formatBgra8;
        return true;
    }
    System::Log::scriptW(instance.scriptName, L"invalid format type. name=%s", System::utf8ToWide(name).c_str());
    return false;
}

// What getpixeldata reads, decided before the block is made in the Lua state. Plain data: it
// lives in a frame that a Lua error may leave.
struct BlockRequest {
    uint32_t width;
    uint32_t height;
    int format;
    bool none;
};

int prepareBlock(lua_State* state, const LuaFunctions& lua, BlockRequest& request, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    const ShaderBufferPtr buffer = createShaderBuffer(instance, name.c_str());
    // Returns 0 in both cases once the name is read; none tells getPixelData to return nothing.
    request.none = !buffer || !blockFormat(instance, state, lua, 2, request.format);
    if (!request.none) {
        request.width = buffer->getWidth();
        request.height = buffer->getHeight();
    }
    return 0;
}

// Making the block may have run finalizers of the script, which may have dropped or replaced the
// buffer: it is looked up again by its name, still at argument 1. Result 0 when it went.
int fillBlock(lua_State* state, const LuaFunctions& lua, void* block, const BlockRequest& request)
{
    // The name string is still argument 1, so it is read from the stack rather than kept in C++.
    const ShaderBufferPtr buffer = findShaderBuffer(currentLuaInstance(), lua.lua_tolstring(state, 1, nullptr));
    // A buffer that changed size since prepareBlock gives no result, and the new block is left to
    // the collector.
    if (!buffer || buffer->getWidth() != request.width || buffer->getHeight() != request.height) {
        return 0;
    }
    readStraight(*buffer, request.format, block);
    return 1;
}

// Turns any C++ exception into error text with result -1, so none crosses the Lua C frame. The
// work runs inside a LuaMemoryCap::HostWorkScope for the state.
template <class Work> int runWork(lua_State* state, Work work, HostError& error) noexcept
{
    const LuaMemoryCap::HostWorkScope scope(state);
    try {
        return work();
    } catch (const std::exception& e) {
        error.set(e.what());
    } catch (...) {
        error.set("unknown host error");
    }
    return -1;
}

// The block is made in the state between the two C++ parts, from this frame, which holds
// nothing to destroy when the allocation fails with a Lua error.
int getPixelData(lua_State* state)
{
    // Registered without hostFunction: the calls to luaL_error sit outside runWork, so a Lua error
    // jumps out of this frame only, which holds nothing to destroy.
    const LuaFunctions& lua = LuaInstance::currentLibrary();
    HostError error;
    BlockRequest request{};
    if (runWork(
            state, [&] { return prepareBlock(state, lua, request, error); }, error) < 0) {
        return lua.luaL_error(state, "%s", error.text);
    }
    if (request.none) {
        return 0;
    }
    // The block size is announced to LuaMemoryCap before lua_newuserdata allocates it.
    const size_t bytes = size_t(request.width) * request.height * 4;
    LuaMemoryCap::allowBlock(bytes);
    void* block = lua.lua_newuserdata(state, bytes);
    const int filled = runWork(
        state, [&] { return fillBlock(state, lua, block, request); }, error);
    if (filled < 0) {
        return lua.luaL_error(state, "%s", error.text);
    }
    if (filled == 0) {
        return 0;
    }
    // Returns the block, then its width and height.
    lua.lua_pushinteger(state, request.width);
    lua.lua_pushinteger(state, request.height);
    return 3;
}

// Arguments: target name, a full userdata of straight-alpha pixels, width, height, and an optional
// format.
int putPixelData(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    std::string name;
    long long width = 0;
    long long height = 0;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    if (!lua.lua_isuserdata(state, 2)) {
        error.set("invalid userdata");
        return -1;
    }
    if (!readInteger(state, lua, 3, width, error) || !readInteger(state, lua, 4, height, error)) {
        return -1;
    }
    // A side above scriptImageMax is an error; a zero or negative side writes nothing without an
    // error.
    if (width > scriptImageMax || height > scriptImageMax) {
        error.set("image size too large");
        return -1;
    }
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // Example: a 2 x 2 image needs a block of at least 16 bytes.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // A light userdata has no length: only a block of the right size is read.
    if (lua.lua_type(state, 2) != luaTypeUserdata || lua.lua_objlen(state, 2) < bytes) {
        error.set("pixel data block too short");
        return -1;
    }
    int format = formatRgba8;
    // An invalid format is logged and writes nothing.
    if (!blockFormat(instance, state, lua, 5, format)) {
        return 0;
    }
    const void* data = lua.lua_touserdata(state, 2);
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    const GpuAccess gpu;
    const ShaderBufferPtr target = createPutBuffer(instance, name, w, h);
    if (!target) {
        return 0;
    }
    // Uploads the bytes in the chosen format, then premultiplies them while drawing into the
    // target's render target.
    auto source = std::make_unique<Media::ResourceBuffer>();
    source->copyFromRGBA(format, data, w, h);
    System::Singleton<Resource::ResourceService>::get()
        .shaders.general(Resource::ShaderList::Premultiply)
        .draw(target->getRenderTargetView(), source->createShaderResourceView());
    // When the object is the target, the cached read copy is dropped between reading and writing
    // back the object's variables.
    if (name == "object") {
        instance.getObjectVariables();
        instance.clearPixelCache();
        instance.setObjectVariables();
    }
    return 0;
}

} // namespace

// getpixeldata goes in raw because it does its own error handling; every other entry is wrapped in
// hostFunction. The table ends with a null entry.
const luaL_Reg pixelObjectFunctions[] = {
    {"getpixel", &hostFunction<getPixel>},
    {"putpixel", &hostFunction<putPixel>},
    {"copypixel", &hostFunction<copyPixel>},
    {"pixeloption", &hostFunction<pixelOption>},
    {"getpixeldata", &getPixelData},
    {"putpixeldata", &hostFunction<putPixelData>},
    {nullptr, nullptr},
};

} // namespace Plugin
