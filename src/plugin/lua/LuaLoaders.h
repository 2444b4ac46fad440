#pragma once

#include "plugin/lua/LuaHostCall.h"

#include <memory>
#include <string>

namespace Media {
class ImageBuffer;
}
namespace Render {
struct RenderContext;
}

// The kinds of obj.load, each replacing (or keeping) the object image of the running script.
namespace Plugin {

// One obj.load call: the running instance, its render context, the index of the kind's first
// parameter and the number the kind gives back, if any.
struct LoadCall {
    LuaInstance& instance;
    Render::RenderContext& context;
    int first;
    bool hasResult = false;
    double result = 0.0;
};

// False with the error set.
using Loader = bool (*)(lua_State*, const LuaFunctions&, LoadCall&, HostError&);

bool loadMovie(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadImage(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadText(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadFigure(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadPlane(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadFrameBuffer(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadTempBuffer(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadLayer(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);
bool loadBefore(lua_State* state, const LuaFunctions& lua, LoadCall& call, HostError& error);

// The parameter is given: neither absent nor nil.
bool hasParameter(lua_State* state, const LuaFunctions& lua, int index);
// A finite number; NaN and the infinities are argument errors.
bool readFinite(lua_State* state, const LuaFunctions& lua, int index, double& value, HostError& error);
// A finite number cut to a whole one, saturated far inside the range of long long.
bool readWhole(lua_State* state, const LuaFunctions& lua, int index, long long& value, HostError& error);
// The side of an image a script asks for: at most the texture limit, else the error.
bool checkSide(long long side, HostError& error);
// A file a loader may open: no device, no folder, no stream.
bool isLoadableFile(const std::wstring& path);
// An image file a script names, through the image cache and without holding the GPU (it may
// still be loading); none for a file a loader may not open or that holds no picture.
std::shared_ptr<Media::ImageBuffer> readScriptImage(const LuaInstance& instance, const std::string& path);
// The object's position in seconds, the default time of movies and texts.
double currentSeconds(const Render::RenderContext& context);

} // namespace Plugin
