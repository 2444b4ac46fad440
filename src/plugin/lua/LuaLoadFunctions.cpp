/*
 * Implements the script's load and setfont calls and the argument helpers the loaders share. load
 * reads a kind name and looks it up in a fixed table of loaders. Any other first argument is taken
 * as a path, figure name or text whose kind is guessed from it, and the kind's parameters then
 * start at that same argument. After the placement is reset, the chosen loader gets a LoadCall
 * and, on success, the object variables are refreshed and the pixel cache cleared. setfont edits
 * one shared ScriptFont record, which ScriptFontRun swaps for a default and restores around each
 * run.
 */
#include "plugin/lua/LuaLoadFunctions.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/FigureNameList.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/LuaLoaders.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace Plugin {

namespace {

// The single record behind scriptFont and setFont; ScriptFontRun replaces it with a default for a
// run and puts the previous one back.
ScriptFont font;

// Far inside long long, so that sums and differences of two values never overflow.
constexpr double wholeLimit = 1e15;

struct LoadKind {
    const char* name;
    Loader loader;
};

// Names are matched exactly and case-sensitively; a first argument not listed here goes through
// classify instead.
constexpr LoadKind loadKinds[] = {
    {"movie", &loadMovie},           {"image", &loadImage}, {"text", &loadText},
    {"figure", &loadFigure},         {"plane", &loadPlane}, {"framebuffer", &loadFrameBuffer},
    {"tempbuffer", &loadTempBuffer}, {"layer", &loadLayer}, {"before", &loadBefore},
};

Loader findLoader(const char* kind)
{
    for (const LoadKind& entry : loadKinds) {
        if (std::strcmp(entry.name, kind) == 0) {
            return entry.loader;
        }
    }
    return nullptr;
}

// The kind a path, figure name or text stands for.
const char* classify(const std::string& text)
{
    // The extension is checked only when an InputService exists and the extension is non-empty,
    // and the image list comes before the video list, so an extension in both counts as an image.
    // For example, "clip.mp4" is a movie if the video list has it, while "hello" with no extension
    // and no figure name is text.
    const std::wstring wide = System::utf8ToWide(text);
    const std::wstring extension = System::FileName::getExtension(wide);
    if (const auto* input = System::Singleton<InputService>::find(); input != nullptr && !extension.empty()) {
        if (input->getImageExtList().contains(extension)) {
            return "image";
        }
        if (input->getVideoExtList().contains(extension)) {
            return "movie";
        }
    }
    if (Media::SvgDocument::canLoadFile(wide) || Effect::getFigureNameList().contains(wide)) {
        return "figure";
    }
    return "text";
}

void resetPlacement(Effect::OutputView& view)
{
    view.x = view.y = view.z = 0.0f;
    view.rx = view.ry = view.rz = 0.0f;
    view.cx = view.cy = view.cz = 0.0f;
    view.zoomX = view.zoomY = view.zoomZ = 1.0f;
    view.alpha = 1.0f;
}

int load(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    Render::RenderContext& context = instance.getRenderVideoTarget();
    std::string kind;
    if (!readString(state, lua, 1, kind, error)) {
        return -1;
    }
    LoadCall call{instance, context, 2};
    Loader loader = findLoader(kind.c_str());
    if (loader == nullptr) {
        loader = findLoader(classify(kind));
        // The first argument is itself the path, name or text, so the loader reads from argument
        // 1: obj.load("a.png") reads the path at 1, obj.load("image", "a.png") at 2.
        call.first = 1;
    }
    if (loader == nullptr) {
        error.set("invalid load type");
        return -1;
    }
    // The placement is reset before the loader runs, so it is reset even when the loader then
    // fails.
    resetPlacement(context.view);
    if (!loader(state, lua, call, error)) {
        return -1;
    }
    instance.setObjectVariables();
    instance.clearPixelCache();
    // Kinds that set no result return nothing to Lua; the movie kind returns its length.
    if (!call.hasResult) {
        return 0;
    }
    lua.lua_pushnumber(state, call.result);
    return 1;
}

// Unpacks 0xRRGGBB into floats with alpha 1, e.g. 0xFF8000 gives 1.0, 128/255 (about 0.502) and 0;
// bits above the low 24 are ignored.
void readColor(long long packed, float color[4])
{
    color[0] = static_cast<float>((packed >> 16) & 255) / 255.0f;
    color[1] = static_cast<float>((packed >> 8) & 255) / 255.0f;
    color[2] = static_cast<float>(packed & 255) / 255.0f;
    color[3] = 1.0f;
}

int setFont(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    // Read everything first: a bad argument changes nothing.
    ScriptFont next = font;
    // Each parameter is optional: absent or nil keeps the current value of that field.
    if (hasParameter(state, lua, 1)) {
        std::string name;
        if (!readString(state, lua, 1, name, error)) {
            return -1;
        }
        next.name = System::utf8ToWide(name);
    }
    if (hasParameter(state, lua, 2)) {
        double size = 0.0;
        if (!readFinite(state, lua, 2, size, error)) {
            return -1;
        }
        // Glyph outlines beyond the texture limit draw nothing a script could load.
        if (size < 0.0 || size > double(Media::ResourceBuffer::maxSize)) {
            error.set("bad argument #2 (font size out of range)");
            return -1;
        }
        next.size = static_cast<float>(size);
    }
    long long value = 0;
    if (hasParameter(state, lua, 3)) {
        if (!readWhole(state, lua, 3, value, error)) {
            return -1;
        }
        // readWhole already saturates at 1e15, so this clamp maps out-of-range types to the int
        // limits; loadText later clamps the type into its decoration table.
        next.type = static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    }
    // Parameters 4 and 5 fill color1 and color2 of the copy.
    float* const colors[] = {next.color1, next.color2};
    for (int k = 0; k < 2; ++k) {
        if (hasParameter(state, lua, 4 + k)) {
            if (!readWhole(state, lua, 4 + k, value, error)) {
                return -1;
            }
            readColor(value, colors[k]);
        }
    }
    // Committed only after every given argument was read.
    font = next;
    return 0;
}

} // namespace

ScriptFont& scriptFont()
{
    return font;
}

// The running font is swapped for a default-constructed one and kept in saved_; nested runs
// restore in reverse order of construction.
ScriptFontRun::ScriptFontRun() : saved_(std::exchange(font, ScriptFont{})) {}

ScriptFontRun::~ScriptFontRun()
{
    font = std::move(saved_);
}

bool hasParameter(lua_State* state, const LuaFunctions& lua, int index)
{
    // An argument past the stack top and an explicit nil both count as not given, so a script may
    // skip an optional argument with nil.
    return lua.lua_gettop(state) >= index && lua.lua_type(state, index) != luaTypeNil;
}

bool readFinite(lua_State* state, const LuaFunctions& lua, int index, double& value, HostError& error)
{
    if (!readNumber(state, lua, index, value, error)) {
        return false;
    }
    // Rejected here so that later casts and clamps see only finite values.
    if (!std::isfinite(value)) {
        const std::string text = "bad argument #" + std::to_string(index) + " (finite number expected)";
        error.set(text.c_str());
        return false;
    }
    return true;
}

bool readWhole(lua_State* state, const LuaFunctions& lua, int index, long long& value, HostError& error)
{
    double number = 0.0;
    if (!readFinite(state, lua, index, number, error)) {
        return false;
    }
    // Truncates toward zero, then saturates: -2.7 gives -2, 3e20 gives 1e15.
    value = static_cast<long long>(std::clamp(std::trunc(number), -wholeLimit, wholeLimit));
    return true;
}

bool checkSide(long long side, HostError& error)
{
    // Only the upper bound is checked; the loaders deal with sides below 1 before calling.
    if (side > static_cast<long long>(Media::ResourceBuffer::maxSize)) {
        error.set("image size over 16384");
        return false;
    }
    return true;
}

bool isLoadableFile(const std::wstring& path)
{
    std::wstring normal = path;
    // Slashes are normalised first, so a path written with forward slashes is caught by the
    // device-namespace checks below too.
    std::replace(normal.begin(), normal.end(), L'/', L'\\');
    // The device namespaces name pipes, drives and ports, never a picture.
    if (normal.rfind(L"\\\\.\\", 0) == 0 || normal.rfind(L"\\\\?\\", 0) == 0) {
        return false;
    }
    // Reserved device names (CON, NUL.png, COM1 ...), streams and wildcards.
    if (!System::FileName::isSafeFileName(std::wstring_view(normal).substr(normal.find_last_of(L'\\') + 1))) {
        return false;
    }
    // A missing file fails here, as does a directory or a device.
    const DWORD attributes = ::GetFileAttributesW(normal.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

double currentSeconds(const Render::RenderContext& context)
{
    // Zero without a scene or object, and for a non-positive rate, which would divide by zero.
    if (context.scene == nullptr || context.object == nullptr || context.scene->videoRate <= 0) {
        return 0.0;
    }
    // Frame 130 of an object starting at 100, with offset 0, scale 1 and rate 30, gives 30 / 30 =
    // 1 second.
    return double(context.frame - context.object->start - context.frameOffset) * context.scene->videoScale /
           context.scene->videoRate;
}

const luaL_Reg loadObjectFunctions[] = {
    {"load", &hostFunction<load>},
    {"setfont", &hostFunction<setFont>},
    {nullptr, nullptr},
};

// Only setfont is global; load exists only on obj.
const luaL_Reg loadGlobalFunctions[] = {
    {"setfont", &hostFunction<setFont>},
    {nullptr, nullptr},
};

} // namespace Plugin
