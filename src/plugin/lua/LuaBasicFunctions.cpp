/*
 * Implements the script calls that touch no image: message text and log output, run information,
 * 32-bit bit operations and shifts, RGB and HSV packing and unpacking, a four-point spline and a
 * rotation of four corners. Each function reads its Lua arguments through the shared readers,
 * pushes its results and returns their count, or -1 once the error is set. The colour calls share
 * readTriple, which can blend two sets of values over the current object's life. The two tables at
 * the end bind the functions to their script names.
 */
#include "plugin/lua/LuaBasicFunctions.h"

#include "edit/Object.h"
#include "effect/movement/Easing.h"
#include "effect/script/ScriptEffect.h"
#include "media/Color.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaPixelFunctions.h"
#include "plugin/output/OutputService.h"
#include "render/context/RenderContext.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Plugin {

namespace {

// Taken when the program starts.
const long long startCounter = [] {
    // Read once during static initialisation, so "clock" in getinfo counts from program start, not
    // from the first script run.
    LARGE_INTEGER counter{};
    ::QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}();

constexpr lua_Integer hostVersion = 2001600;

ScriptPluginInstance& currentInstance()
{
    // Every call that needs the running script comes through here, so a call made while no script
    // runs throws instead of using a null pointer.
    ScriptPluginInstance* instance = ScriptPluginInstance::getCurrent();
    if (instance == nullptr) {
        throw System::Exception::fromMessage("Plugin::ScriptPluginInstance::getCurrent", "no script runs.");
    }
    return *instance;
}

int mes(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    std::string text;
    if (!readString(state, lua, 1, text, error)) {
        return -1;
    }
    // Appended, so several mes calls in one run add up in the instance.
    currentInstance().messageText += System::utf8ToWide(text);
    return 0;
}

int debugPrint(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    std::string text;
    if (!readString(state, lua, 1, text, error)) {
        return -1;
    }
    System::Log::scriptW(currentInstance().scriptName, L"%s", System::utf8ToWide(text).c_str());
    return 0;
}

double secondsSince(long long start)
{
    LARGE_INTEGER counter{};
    LARGE_INTEGER frequency{};
    ::QueryPerformanceCounter(&counter);
    ::QueryPerformanceFrequency(&frequency);
    // The tick difference divided by ticks per second gives seconds; script_time multiplies this
    // by 1000.
    return static_cast<double>(counter.QuadPart - start) / static_cast<double>(frequency.QuadPart);
}

int getInfo(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    std::string name;
    if (!readString(state, lua, 1, name, error)) {
        return -1;
    }
    const ScriptPluginInstance& instance = currentInstance();
    if (name == "clock") {
        lua.lua_pushnumber(state, secondsSince(startCounter));
    } else if (name == "script_time") {
        lua.lua_pushnumber(state, secondsSince(instance.startTime) * 1000.0);
    } else if (name == "script_path") {
        // The trailing backslash lets a script append a file name directly.
        const std::string path = System::wideToUtf8(instance.scriptDirectory) + "\\";
        lua.lua_pushstring(state, path.c_str());
    } else if (name == "saving") {
        lua.lua_pushboolean(state, OutputService::isSaving() ? 1 : 0);
    } else if (name == "image_max") {
        // The same limit is pushed twice, so this name returns 2 values instead of 1.
        lua.lua_pushinteger(state, scriptImageMax);
        lua.lua_pushinteger(state, scriptImageMax);
        return 2;
    } else if (name == "version") {
        lua.lua_pushinteger(state, hostVersion);
    } else {
        error.set("invalid get info name");
        return -1;
    }
    return 1;
}

int unsupported(lua_State*, const LuaFunctions&, HostError& error)
{
    error.set("unsupported");
    return -1;
}

template <uint32_t (*operation)(uint32_t, uint32_t)>
int bitOperation(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    // Both arguments are cut to their low 32 bits first: AND(4294967299, 7) works on 3 and 7 and
    // gives 3.
    long long a = 0;
    long long b = 0;
    if (!readInteger(state, lua, 1, a, error) || !readInteger(state, lua, 2, b, error)) {
        return -1;
    }
    lua.lua_pushinteger(state, operation(static_cast<uint32_t>(a), static_cast<uint32_t>(b)));
    return 1;
}

uint32_t bitOr(uint32_t a, uint32_t b)
{
    return a | b;
}
uint32_t bitAnd(uint32_t a, uint32_t b)
{
    return a & b;
}
uint32_t bitXor(uint32_t a, uint32_t b)
{
    return a ^ b;
}

// Right shifts past 31 places fill with the sign, where a plain shift would be undefined.
int shift(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    long long a = 0;
    long long n = 0;
    if (!readInteger(state, lua, 1, a, error) || !readInteger(state, lua, 2, n, error)) {
        return -1;
    }
    // Both arguments become signed 32-bit values. A non-negative count shifts left modulo 32, so
    // SHIFT(1, 33) gives 2 and SHIFT(1, 31) gives -2147483648.
    const auto value = static_cast<int32_t>(static_cast<uint32_t>(a));
    const auto places = static_cast<int32_t>(static_cast<uint32_t>(n));
    int32_t result = 0;
    if (places >= 0) {
        result = static_cast<int32_t>(static_cast<uint32_t>(value) << (places % 32));
    } else {
        // A negative count shifts right by its size modulo 64, capped at 31: SHIFT(-8, -2) gives
        // -2, and SHIFT(-8, -40) gives -1.
        result = value >> std::min<long long>((-static_cast<long long>(places)) % 64, 31);
    }
    lua.lua_pushinteger(state, result);
    return 1;
}

// How far the context's object is through its life, 0 at its start.
double lifeFraction(const Render::RenderContext& context)
{
    if (context.object == nullptr) {
        return 0.0;
    }
    const Edit::Object& object = *context.object;
    // The +1 counts the end as part of the life: start 0, end 99 and time 50 give 50 / 100 = 0.5.
    return (context.time - object.start) / (object.end - object.start + 1.0);
}

int clampChannel(double value)
{
    // NaN and negative infinity give 0, positive infinity 255; finite values are rounded, then
    // clamped, so 254.6 gives 255.
    if (!std::isfinite(value)) {
        return value > 0 ? 255 : 0;
    }
    return static_cast<int>(std::clamp(std::round(value), 0.0, 255.0));
}

bool readNumbers(lua_State* state, const LuaFunctions& lua, int count, double* values, HostError& error)
{
    for (int i = 0; i < count; ++i) {
        if (!readNumber(state, lua, i + 1, values[i], error)) {
            return false;
        }
    }
    return true;
}

lua_Integer packColor(int r, int g, int b)
{
    // Red takes bits 16 to 23: (255, 128, 0) packs to 0xFF8000.
    return (static_cast<lua_Integer>(r) << 16) | (g << 8) | b;
}

// The three values of a 3-to-5 argument call, or of a 6-argument call blended over the
// object's life.
bool readTriple(lua_State* state, const LuaFunctions& lua, int count, double v[6], HostError& error)
{
    // With 3 to 5 arguments only three values are read. With 6 or more, the second three are end
    // values and each result is start*(1-e)+end*e, so 0 and 200 at e 0.5 give 100.
    if (!readNumbers(state, lua, count < 6 ? 3 : 6, v, error)) {
        return false;
    }
    if (count >= 6) {
        const double e = lifeFraction(currentInstance().context);
        for (int i = 0; i < 3; ++i) {
            v[i] = v[i] * (1.0 - e) + v[i + 3] * e;
        }
    }
    return true;
}

int rgb(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const int count = lua.lua_gettop(state);
    double v[6] = {};
    // Fewer than three arguments means unpacking: the one packed colour splits into its three
    // 8-bit channels.
    if (count < 3) {
        long long color = 0;
        if (!readInteger(state, lua, 1, color, error)) {
            return -1;
        }
        lua.lua_pushinteger(state, (color >> 16) & 255);
        lua.lua_pushinteger(state, (color >> 8) & 255);
        lua.lua_pushinteger(state, color & 255);
        return 3;
    }
    if (!readTriple(state, lua, count, v, error)) {
        return -1;
    }
    lua.lua_pushinteger(state, packColor(clampChannel(v[0]), clampChannel(v[1]), clampChannel(v[2])));
    return 1;
}

int hsv(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const int count = lua.lua_gettop(state);
    double v[6] = {};
    if (count < 3) {
        long long color = 0;
        if (!readInteger(state, lua, 1, color, error)) {
            return -1;
        }
        // Channels go to 0..1 for the conversion; the result is pushed with h scaled by 360 and s
        // and v by 100.
        const Media::RGBF rgbf{((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f};
        const Media::HSVF hsvf = rgbf.toHSV();
        lua.lua_pushnumber(state, hsvf.h * 360.0);
        lua.lua_pushnumber(state, hsvf.s * 100.0);
        lua.lua_pushnumber(state, hsvf.v * 100.0);
        return 3;
    }
    if (!readTriple(state, lua, count, v, error)) {
        return -1;
    }
    // Outside input: keep non-finite values out of the conversion.
    for (double& value : v) {
        value = std::isfinite(value) ? value : 0.0;
    }
    // Hue is only divided by 360 and not clamped; saturation and value are held to 0..1 after
    // dividing by 100.
    const Media::HSVF hsvf{static_cast<float>(v[0] / 360.0), static_cast<float>(std::clamp(v[1] / 100.0, 0.0, 1.0)),
                           static_cast<float>(std::clamp(v[2] / 100.0, 0.0, 1.0))};
    const Media::RGBF rgbf = hsvf.toRGB();
    lua.lua_pushinteger(
        state, packColor(clampChannel(rgbf.r * 255.0), clampChannel(rgbf.g * 255.0), clampChannel(rgbf.b * 255.0)));
    return 1;
}

int rotation(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    // Any count but exactly ten returns nothing, with no error.
    if (lua.lua_gettop(state) != 10) {
        return 0;
    }
    double v[10] = {};
    if (!readNumbers(state, lua, 10, v, error)) {
        return -1;
    }
    // Arguments 1 to 8 are four x,y pairs, 9 the zoom, 10 the angle in degrees. Each pair is
    // rotated about the origin and then scaled, so (1, 0) with zoom 2 and angle 90 gives about (0,
    // 2).
    const float angle = static_cast<float>(v[9]) * 0.017453292f;
    const float zoom = static_cast<float>(v[8]);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int i = 0; i < 4; ++i) {
        const auto x = static_cast<float>(v[i * 2]);
        const auto y = static_cast<float>(v[i * 2 + 1]);
        lua.lua_pushnumber(state, zoom * (x * c - y * s));
        lua.lua_pushnumber(state, zoom * (x * s + y * c));
    }
    return 8;
}

int interpolation(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    const int count = lua.lua_gettop(state);
    // The argument count sets the dimension: under 9 arguments is 1-D, 9 to 12 is 2-D, and 13 or
    // more is 3-D. A full call is t plus four points, so 5, 9 or 13 arguments.
    const int dimensions = count < 9 ? 1 : count < 13 ? 2 : 3;
    double t = 0.0;
    if (!readNumber(state, lua, 1, t, error)) {
        return -1;
    }
    Effect::Point3 points[4] = {};
    for (int p = 0; p < 4; ++p) {
        for (int d = 0; d < dimensions; ++d) {
            // Unlike t, point values are read without a type check; dimensions beyond the chosen
            // one stay 0.
            points[p][d] = lua.lua_tonumber(state, 2 + p * dimensions + d);
        }
    }
    const Effect::Point3 result = Effect::interpolateSpline(t, points[0], points[1], points[2], points[3]);
    for (int d = 0; d < dimensions; ++d) {
        lua.lua_pushnumber(state, result[d]);
    }
    return dimensions;
}

} // namespace

// Functions reached through obj; "filter" is bound to a handler that always fails with
// "unsupported".
const luaL_Reg basicObjectFunctions[] = {
    {"mes", &hostFunction<mes>},
    {"interpolation", &hostFunction<interpolation>},
    {"getinfo", &hostFunction<getInfo>},
    {"filter", &hostFunction<unsupported>},
    {nullptr, nullptr},
};

// Global functions; mes is here too, with the same handler as in the object list.
const luaL_Reg basicGlobalFunctions[] = {
    {"OR", &hostFunction<bitOperation<bitOr>>},
    {"AND", &hostFunction<bitOperation<bitAnd>>},
    {"XOR", &hostFunction<bitOperation<bitXor>>},
    {"SHIFT", &hostFunction<shift>},
    {"RGB", &hostFunction<rgb>},
    {"HSV", &hostFunction<hsv>},
    {"mes", &hostFunction<mes>},
    {"rotation", &hostFunction<rotation>},
    {"debug_print", &hostFunction<debugPrint>},
    {nullptr, nullptr},
};

} // namespace Plugin
