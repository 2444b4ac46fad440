/*
 * Loaders for the movie, image, text, figure and plane kinds. Each reads its parameters from
 * LoadCall.first on and returns false with the error set on a bad argument. Otherwise it replaces
 * the running instance's object buffer, clears it, or leaves it as it is for an empty name, path
 * or text. Movie frames and images come from the image cache with the GPU context lock released
 * while the cache works, and are turned into a resource buffer under GpuAccess. Texts are laid out
 * with the shared script font, figures come from the resource service, and planes are buffers
 * cleared to one color.
 */
#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "cache/VramCache.h"
#include "effect/input/TextInput.h"
#include "effect/item/FigureNameList.h"
#include "gpu/ContextLock.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/TextDraw.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/LuaLoadFunctions.h"
#include "plugin/lua/LuaLoaders.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "resource/ResourceService.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <algorithm>

namespace Plugin {

namespace {

constexpr int defaultYuvSetting[2] = {0, 0};

// Null when no cache service exists; the movie loader then clears the object image, and
// readScriptImage returns no picture.
Cache::ImageCache* imageCache()
{
    auto* caches = System::Singleton<Cache::CacheService>::find();
    return caches != nullptr ? &caches->getImageCache() : nullptr;
}

// The picture as the object image; none for no picture.
void setPicture(LoadCall& call, const std::shared_ptr<Media::ImageBuffer>& picture)
{
    const GpuAccess gpu;
    std::unique_ptr<Media::ResourceBuffer> image = Cache::makeResourceBuffer(picture, defaultYuvSetting);
    // A null picture, or a buffer without a texture, clears the object image rather than keeping
    // the old one.
    call.instance.setObjectBuffer(image && image->hasTexture() ? std::move(image) : nullptr);
}

bool readOptionalTime(lua_State* state, const LuaFunctions& lua, int index, const LoadCall& call, double& seconds,
                      HostError& error)
{
    // The object's current time is the default, kept when the parameter is absent or nil.
    seconds = currentSeconds(call.context);
    return !hasParameter(state, lua, index) || readFinite(state, lua, index, seconds, error);
}

D2D1_COLOR_F toColor(const float rgba[4])
{
    return D2D1::ColorF(rgba[0], rgba[1], rgba[2], rgba[3]);
}

// The same 0xRRGGBB unpacking as the font colours, as a Direct2D colour with alpha 1: 0xffffff is
// opaque white.
D2D1_COLOR_F packedColor(long long packed)
{
    return D2D1::ColorF(static_cast<float>((packed >> 16) & 255) / 255.0f,
                        static_cast<float>((packed >> 8) & 255) / 255.0f, static_cast<float>(packed & 255) / 255.0f,
                        1.0f);
}

} // namespace

bool loadMovie(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    const int a = call.first;
    std::string path;
    double seconds = 0.0;
    long long flag = 0;
    if (!readString(state, lua, a, path, error) || !readOptionalTime(state, lua, a + 1, call, seconds, error) ||
        (hasParameter(state, lua, a + 2) && !readWhole(state, lua, a + 2, flag, error))) {
        return false;
    }
    // Set as soon as the arguments are read, so even an empty or unloadable path returns a number,
    // 0 unless the movie opens with a positive rate.
    call.hasResult = true;
    if (path.empty()) {
        return true;
    }
    const std::wstring file = resolveScriptPath(call.instance, path);
    auto* input = System::Singleton<InputService>::find();
    Cache::ImageCache* cache = imageCache();
    // Unlike an empty path, which keeps the image, a path that cannot be opened, or a missing
    // service, clears it.
    if (!isLoadableFile(file) || input == nullptr || cache == nullptr) {
        call.instance.setObjectBuffer(nullptr);
        return true;
    }
    if (const std::shared_ptr<InputFile> opened = input->getInputFile(file, MediaType::video);
        opened && opened->rate > 0) {
        // 300 frames at scale 1 and rate 30 give 300 × 1 / 30 = 10 seconds.
        call.result = double(opened->frameNum) * opened->scale / opened->rate;
    }
    std::shared_ptr<Media::ImageBuffer> frame;
    // The frame may still be loading: no waiting with the GPU held.
    Gpu::ContextLock::releasedDuring([&] { frame = cache->getMovieFrame(file, 0, seconds); });
    // A frame the cache could not give is null and clears the object image.
    setPicture(call, frame);
    return true;
}

bool loadImage(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    std::string path;
    if (!readString(state, lua, call.first, path, error)) {
        return false;
    }
    // An empty path keeps the current image.
    if (path.empty()) {
        return true;
    }
    setPicture(call, readScriptImage(call.instance, path));
    return true;
}

std::shared_ptr<Media::ImageBuffer> readScriptImage(const LuaInstance& instance, const std::string& path)
{
    const std::wstring file = resolveScriptPath(instance, path);
    Cache::ImageCache* cache = imageCache();
    std::shared_ptr<Media::ImageBuffer> picture;
    // Paths that fail isLoadableFile never reach the cache.
    if (isLoadableFile(file) && cache != nullptr) {
        Gpu::ContextLock::releasedDuring([&] { picture = cache->getImage(file); });
    }
    return picture;
}

bool loadText(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    const int a = call.first;
    std::string utf8;
    double speed = 0.0;
    double seconds = 0.0;
    if (!readString(state, lua, a, utf8, error) ||
        (hasParameter(state, lua, a + 1) && !readFinite(state, lua, a + 1, speed, error)) ||
        !readOptionalTime(state, lua, a + 2, call, seconds, error)) {
        return false;
    }
    const std::wstring text = System::utf8ToWide(utf8);
    const ScriptFont& font = scriptFont();
    const auto& decorations = Effect::TextInput::decorations;
    // font.type picks a decoration row, clamped into the table: with 5 rows, type 99 uses the last
    // row and -3 the first.
    const auto& row = decorations[static_cast<size_t>(std::clamp(font.type, 0, int(decorations.size()) - 1))];
    // Script texts use the first alignment.
    const auto& align = Effect::TextInput::alignments[0];
    Media::TextDraw draw(text.c_str(), font.name, font.size, row.border, row.shadow,
                         {.roundJoins = row.roundJoins, .vertical = align.vertical}, align.line, 0.0f, 0.0f, seconds,
                         std::max(speed, 0.0), toColor(font.color1), toColor(font.color2));
    const GpuAccess gpu;
    // Layout must come before imageWidth and imageHeight, which size the buffer below.
    draw.layoutText(nullptr);
    // A text past the texture limit shows its first part, as text objects do.
    const int limit = int(Media::ResourceBuffer::maxSize);
    const auto width = static_cast<uint32_t>(std::clamp(draw.imageWidth(), 0, limit));
    const auto height = static_cast<uint32_t>(std::clamp(draw.imageHeight(), 0, limit));
    // An empty text, or one that lays out to nothing, keeps the current image.
    if (width == 0 || height == 0) {
        return true;
    }
    auto image = std::make_unique<Media::ResourceBuffer>(width, height);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Cleared to transparent so that only the drawn glyphs cover it.
    image->clear(transparent);
    draw.drawToBuffer(*image);
    call.instance.setObjectBuffer(std::move(image));
    return true;
}

bool loadFigure(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    const int a = call.first;
    std::string name;
    // Defaults when the arguments are absent: white, a 100-pixel side and a line width of 4000.
    long long color = 0xffffff;
    long long size = 100;
    double lineWidth = 4000.0;
    if (!readString(state, lua, a, name, error) ||
        (hasParameter(state, lua, a + 1) && !readWhole(state, lua, a + 1, color, error)) ||
        (hasParameter(state, lua, a + 2) && !readWhole(state, lua, a + 2, size, error)) ||
        (hasParameter(state, lua, a + 3) && !readFinite(state, lua, a + 3, lineWidth, error))) {
        return false;
    }
    // A truthy fifth argument asks for round corners; absent or nil means square ones.
    const bool roundCorners = lua.lua_toboolean(state, a + 4) != 0;
    if (name.empty()) {
        return true;
    }
    // A non-positive size clears the image, while an oversized one is an error from checkSide.
    if (size <= 0) {
        call.instance.setObjectBuffer(nullptr);
        return true;
    }
    if (!checkSide(size, error)) {
        return false;
    }
    const std::wstring wide = System::utf8ToWide(name);
    const auto side = static_cast<uint32_t>(size);
    const auto& figures = Effect::getFigureNameList();
    const Resource::ResourceService* resources = System::Singleton<Resource::ResourceService>::find();
    // A built-in figure name wins over a file of the same name.
    const bool builtIn = figures.contains(wide);
    // A file name is used as it is given.
    if (resources == nullptr || (!builtIn && !isLoadableFile(wide))) {
        error.set("figure not exist");
        return false;
    }
    const GpuAccess gpu;
    if (builtIn) {
        // Figures are square, side by side pixels, drawn in the scene given by the render context.
        call.instance.setObjectBuffer(resources->figures.createFigure(figures.getValue(wide), call.context.scene, side,
                                                                      side, packedColor(color),
                                                                      static_cast<float>(lineWidth), roundCorners));
        return true;
    }
    std::unique_ptr<Media::ResourceBuffer> image =
        resources->figures.createFileFigure(wide, side, side, packedColor(color));
    // The file passed isLoadableFile but the resource service could not make a figure of it.
    if (!image) {
        error.set("not supported figure file");
        return false;
    }
    call.instance.setObjectBuffer(std::move(image));
    return true;
}

bool loadPlane(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error)
{
    const int a = call.first;
    long long width = 0;
    long long height = 0;
    long long color = 0;
    // Without a third argument the plane is transparent black instead of an opaque colour.
    const bool colored = hasParameter(state, lua, a + 2);
    if (!readWhole(state, lua, a, width, error) || !readWhole(state, lua, a + 1, height, error) ||
        (colored && !readWhole(state, lua, a + 2, color, error))) {
        return false;
    }
    // Either side below 1 clears the image; each side is then checked against the texture limit.
    if (width < 1 || height < 1) {
        call.instance.setObjectBuffer(nullptr);
        return true;
    }
    if (!checkSide(width, error) || !checkSide(height, error)) {
        return false;
    }
    const GpuAccess gpu;
    auto image = std::make_unique<Media::ResourceBuffer>(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    const D2D1_COLOR_F fill = colored ? packedColor(color) : D2D1::ColorF(0, 0, 0, 0);
    const float rgba[4] = {fill.r, fill.g, fill.b, fill.a};
    image->clear(rgba);
    call.instance.setObjectBuffer(std::move(image));
    return true;
}

} // namespace Plugin
