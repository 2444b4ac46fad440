/*
 * Lets a script draw its object image. draw places the whole image with offsets; drawpoly draws
 * quads or triangles given as corner arguments or as a table of per-vertex or per-quad number
 * lists. With no draw target, both change a copy of the render context and pass it to the object's
 * output through output. With a target, drawIntoTarget places the image there with absolute
 * values. Table geometry comes from buildTableList, which picks a vertex list type from the
 * element size, and from buildList and addVertex, which fill that list one element at a time.
 */
#include "plugin/lua/LuaDrawFunctions.h"

#include "effect/OutputView.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "plugin/lua/LuaHostCall.h"
#include "plugin/lua/LuaScriptBuffers.h"
#include "render/context/RenderContext.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// The script draws its object itself, through the object's output effect and a copy of its
// render context. Tables are read raw: metamethods of a script's tables never run inside the
// host's work.
namespace Plugin {

namespace {

Media::ResourceBuffer* objectImage(LuaInstance& instance)
{
    Media::ResourceBuffer* image = instance.getObjectBuffer();
    // Null when there is no object image, it has no texture, or a side is zero; callers then draw
    // nothing.
    return image != nullptr && image->hasTexture() && image->width > 0 && image->height > 0 ? image : nullptr;
}

// The optional number at the index, or the fallback when it is absent.
bool optionalNumber(lua_State* state, const LuaFunctions& lua, int index, double fallback, double& value,
                    HostError& error)
{
    // An absent argument and an explicit nil both take the fallback; any other value goes to
    // readNumber.
    if (lua.lua_gettop(state) < index || lua.lua_type(state, index) == luaTypeNil) {
        value = fallback;
        return true;
    }
    return readNumber(state, lua, index, value, error);
}

// A fresh placement into the draw target through the object's drawing output: position, zoom,
// alpha, rotation; blend and sampler from the context. The target's own size is the screen.
void drawIntoTarget(LuaInstance& instance, Media::ResourceBuffer* image,
                    const std::shared_ptr<Media::VertexList>& geometry, const double v[8])
{
    const Render::RenderContext& context = instance.getRenderVideoTarget();
    Media::ResourceBuffer& target = *instance.drawTarget;
    if (!target.hasTexture()) {
        return;
    }
    // These values are absolute, not added to the context's placement as in draw, so x 10 means 10
    // whatever the object's own position.
    Effect::OutputView view;
    view.x = static_cast<float>(v[0]);
    view.y = static_cast<float>(v[1]);
    view.z = static_cast<float>(v[2]);
    view.zoomX = view.zoomY = view.zoomZ = static_cast<float>(v[3]);
    view.alpha = static_cast<float>(v[4]);
    view.rx = static_cast<float>(v[5]);
    view.ry = static_cast<float>(v[6]);
    view.rz = static_cast<float>(v[7]);
    view.blend = context.view.blend;
    view.sampler = context.view.sampler;
    instance.drawImage(target, view, image, geometry.get());
}

void output(LuaInstance& instance, Render::RenderContext& copy, Media::ResourceBuffer* image)
{
    instance.drawObject(copy, image);
    instance.drawn = true;
}

int draw(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    double v[8] = {};
    // With these defaults, draw() with no arguments draws the object exactly as the context places
    // it.
    const double fallback[8] = {0, 0, 0, 1, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        if (!optionalNumber(state, lua, i + 1, fallback[i], v[i], error)) {
            return -1;
        }
    }
    Media::ResourceBuffer* image = objectImage(instance);
    if (image == nullptr) {
        return 0;
    }
    if (instance.drawTarget) {
        drawIntoTarget(instance, image, nullptr, v);
        return 0;
    }
    instance.getObjectVariables();
    // Offsets are added and zoom and alpha multiplied on a copy, so the instance's context stays
    // unchanged for later draws; zoom 2 on a context zoom of 0.5 draws at 1.
    Render::RenderContext copy = instance.getRenderVideoTarget();
    Effect::OutputView& view = copy.view;
    view.x += static_cast<float>(v[0]);
    view.y += static_cast<float>(v[1]);
    view.z += static_cast<float>(v[2]);
    view.zoomX *= static_cast<float>(v[3]);
    view.zoomY *= static_cast<float>(v[3]);
    view.zoomZ *= static_cast<float>(v[3]);
    view.alpha *= static_cast<float>(v[4]);
    view.rx += static_cast<float>(v[5]);
    view.ry += static_cast<float>(v[6]);
    view.rz += static_cast<float>(v[7]);
    output(instance, copy, image);
    return 0;
}

// The numbers of the table at the top of the stack, at most `limit`; false when a value is no
// number or there are more.
bool tableNumbers(lua_State* state, const LuaFunctions& lua, size_t limit, std::vector<float>& numbers)
{
    numbers.clear();
    // The table's index is kept so that on failure the stack can be reset to it, dropping the key
    // and value that lua_next left.
    const int table = lua.lua_gettop(state);
    lua.lua_pushnil(state);
    while (lua.lua_next(state, table) != 0) {
        // Reaching the limit with one more entry fails, so a longer table is rejected rather than
        // cut.
        if (lua.lua_type(state, -1) != luaTypeNumber || numbers.size() == limit) {
            lua.lua_settop(state, table);
            return false;
        }
        numbers.push_back(static_cast<float>(lua.lua_tonumber(state, -1)));
        // Only the value is popped; the key stays on the stack for the next lua_next.
        lua.lua_settop(state, -2);
    }
    return true;
}

// One vertex of the element's numbers e, by the element size d; corner k for the per-quad forms.
template <class List>
void addVertex(List& list, const std::vector<float>& e, size_t d, int k, float width, float height)
{
    using Vertex = typename decltype(list.vertices)::value_type;
    Vertex vertex{};
    // Per-quad elements (20 or more numbers) hold four corners. Positions start at 3k, UVs at
    // 12+2k and colours at 12+4k; normals start at 20+3k after UVs or 28+3k after colours. Corner
    // 2 of a 32-number element takes e[6..8], e[16..17] and e[26..28].
    const size_t p = d >= 20 ? size_t(3 * k) : 0;
    vertex.x = e[p];
    vertex.y = e[p + 1];
    vertex.z = e[p + 2];
    if constexpr (std::is_same_v<Vertex, Media::XYZ_UV> || std::is_same_v<Vertex, Media::XYZ_UV_NORM>) {
        if (d >= 20) {
            // Per-quad UVs are in pixels and divided by the image size; per-vertex UVs at e[3] and
            // e[4] are used as given.
            vertex.u = e[12 + 2 * k] / width;
            vertex.v = e[13 + 2 * k] / height;
        } else {
            vertex.u = e[3];
            vertex.v = e[4];
        }
        vertex.alpha = 1.0f;
        if constexpr (std::is_same_v<Vertex, Media::XYZ_UV_NORM>) {
            const size_t n = d >= 20 ? size_t(20 + 3 * k) : 5;
            vertex.nx = e[n];
            vertex.ny = e[n + 1];
            vertex.nz = e[n + 2];
        }
    } else {
        const size_t c = d >= 20 ? size_t(12 + 4 * k) : 3;
        vertex.r = e[c];
        vertex.g = e[c + 1];
        vertex.b = e[c + 2];
        vertex.a = e[c + 3];
        if constexpr (std::is_same_v<Vertex, Media::XYZ_COL_NORM>) {
            const size_t n = d >= 20 ? size_t(28 + 3 * k) : 7;
            vertex.nx = e[n];
            vertex.ny = e[n + 1];
            vertex.nz = e[n + 2];
        }
    }
    list.vertices.push_back(vertex);
}

// The whole list, or none when an element is no table or has another size.
template <class List>
std::shared_ptr<Media::VertexList> buildList(lua_State* state, const LuaFunctions& lua, size_t count, size_t d,
                                             float width, float height)
{
    auto list = std::make_shared<List>();
    // Each per-quad element adds four vertices, each per-vertex element one.
    list->vertices.reserve(d >= 20 ? count * 4 : count);
    std::vector<float> numbers;
    for (size_t i = 1; i <= count; ++i) {
        lua.lua_rawgeti(state, 1, static_cast<int>(i));
        // Each element must hold exactly d numbers. It is popped before the check, so the stack is
        // the same on both paths.
        const bool good =
            lua.lua_type(state, -1) == luaTypeTable && tableNumbers(state, lua, d, numbers) && numbers.size() == d;
        lua.lua_settop(state, -2);
        if (!good) {
            return nullptr;
        }
        for (int k = 0; k < (d >= 20 ? 4 : 1); ++k) {
            addVertex(*list, numbers, d, k, width, height);
        }
    }
    return list;
}

std::shared_ptr<Media::VertexList> buildTableList(lua_State* state, const LuaFunctions& lua, size_t count, size_t d,
                                                  bool triangles, float width, float height)
{
    // Sizes 5, 7, 8 and 10 are one vertex: position with UV, colour, UV and normal, or colour and
    // normal. 20, 28, 32 and 40 hold the same data for a quad's four corners. The triangle choice
    // applies only to the per-vertex sizes, and any other size gives null.
    switch (d) {
    case 5:
        return triangles ? buildList<Media::VertexListTrianglePosUv>(state, lua, count, d, width, height)
                         : buildList<Media::VertexListQuadPosUv>(state, lua, count, d, width, height);
    case 7:
        return triangles ? buildList<Media::VertexListTrianglePosColor>(state, lua, count, d, width, height)
                         : buildList<Media::VertexListQuadPosColor>(state, lua, count, d, width, height);
    case 8:
        return triangles ? buildList<Media::VertexListTrianglePosUvNorm>(state, lua, count, d, width, height)
                         : buildList<Media::VertexListQuadPosUvNorm>(state, lua, count, d, width, height);
    case 10:
        return triangles ? buildList<Media::VertexListTrianglePosColorNorm>(state, lua, count, d, width, height)
                         : buildList<Media::VertexListQuadPosColorNorm>(state, lua, count, d, width, height);
    case 20:
        return buildList<Media::VertexListQuadPosUv>(state, lua, count, d, width, height);
    case 28:
        return buildList<Media::VertexListQuadPosColor>(state, lua, count, d, width, height);
    case 32:
        return buildList<Media::VertexListQuadPosUvNorm>(state, lua, count, d, width, height);
    case 40:
        return buildList<Media::VertexListQuadPosColorNorm>(state, lua, count, d, width, height);
    default:
        return nullptr;
    }
}

bool isTextured(size_t d)
{
    return d == 5 || d == 8 || d == 20 || d == 32;
}

// The four corners with UVs in pixels, clamped to the image.
std::shared_ptr<Media::VertexList> cornerList(lua_State* state, const LuaFunctions& lua,
                                              const Media::ResourceBuffer& image, double& alpha, HostError& error)
{
    double v[20] = {};
    for (int i = 0; i < 12; ++i) {
        if (!readNumber(state, lua, i + 1, v[i], error)) {
            return nullptr;
        }
    }
    // With 13 or more arguments all eight UV numbers are required. Alpha is argument 21, so it can
    // only be given along with the UVs.
    const bool withUv = lua.lua_gettop(state) >= 13;
    const double corners[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 8; ++i) {
        if (withUv && !readNumber(state, lua, 13 + i, v[12 + i], error)) {
            return nullptr;
        }
    }
    if (!optionalNumber(state, lua, 21, 1.0, alpha, error)) {
        return nullptr;
    }
    auto list = std::make_shared<Media::VertexListQuadPosUv>();
    for (int k = 0; k < 4; ++k) {
        Media::XYZ_UV vertex{};
        vertex.x = static_cast<float>(v[3 * k]);
        vertex.y = static_cast<float>(v[3 * k + 1]);
        vertex.z = static_cast<float>(v[3 * k + 2]);
        // Pixel UVs are divided by the image size and clamped, so u 300 on a 200-wide image gives
        // 1.
        vertex.u = withUv ? static_cast<float>(std::clamp(v[12 + 2 * k] / image.width, 0.0, 1.0))
                          : static_cast<float>(corners[2 * k]);
        vertex.v = withUv ? static_cast<float>(std::clamp(v[13 + 2 * k] / image.height, 0.0, 1.0))
                          : static_cast<float>(corners[2 * k + 1]);
        vertex.alpha = 1.0f;
        list->vertices.push_back(vertex);
    }
    return list;
}

int drawPoly(lua_State* state, const LuaFunctions& lua, HostError& error)
{
    LuaInstance& instance = currentLuaInstance();
    instance.getObjectVariables();
    Media::ResourceBuffer* image = objectImage(instance);
    std::shared_ptr<Media::VertexList> list;
    double alpha = 1.0;
    bool textured = true;
    // A first argument that is not a table selects the corner form, which needs the object image.
    if (lua.lua_type(state, 1) != luaTypeTable) {
        if (image == nullptr) {
            return 0;
        }
        list = cornerList(state, lua, *image, alpha, error);
        if (!list) {
            return -1;
        }
    } else {
        const size_t count = lua.lua_objlen(state, 1);
        lua.lua_rawgeti(state, 1, 1);
        const bool table = lua.lua_type(state, -1) == luaTypeTable;
        // The element size comes from the first element only; buildList then holds every element
        // to it.
        const size_t d = table ? lua.lua_objlen(state, -1) : 0;
        lua.lua_settop(state, -2);
        if (!table) {
            error.set("argument not table");
            return -1;
        }
        double vertices = 4;
        const bool quads = d >= 20;
        // Per-quad tables take alpha as argument 2. Per-vertex tables take vertices per polygon as
        // argument 2 (default 4) and alpha as argument 3.
        if (!(quads ? optionalNumber(state, lua, 2, 1.0, alpha, error)
                    : optionalNumber(state, lua, 2, 4.0, vertices, error) &&
                          optionalNumber(state, lua, 3, 1.0, alpha, error))) {
            return -1;
        }
        const auto perPolygon = static_cast<long long>(vertices);
        // Per-vertex lists must split evenly into triangles or quads: 6 vertices at 4 per polygon
        // fail as "invalid vertex num (6/4)".
        if (!quads && ((perPolygon != 3 && perPolygon != 4) || count % perPolygon != 0)) {
            char text[64];
            std::snprintf(text, sizeof(text), "invalid vertex num (%d/%d)", static_cast<int>(count),
                          static_cast<int>(perPolygon));
            error.set(text);
            return -1;
        }
        textured = isTextured(d);
        // Colour forms draw with no image, so they work when the object has none; their width and
        // height then fall back to 1.
        if (textured && image == nullptr) {
            return 0;
        }
        const float width = image ? static_cast<float>(image->width) : 1.0f;
        const float height = image ? static_cast<float>(image->height) : 1.0f;
        list = buildTableList(state, lua, count, d, perPolygon == 3, width, height);
        if (!list) {
            error.set("invalid number of argument");
            return -1;
        }
    }
    if (instance.drawTarget) {
        // In a draw target the geometry gets only alpha; position, zoom and rotation stay neutral.
        const double placement[8] = {0, 0, 0, 1, alpha, 0, 0, 0};
        drawIntoTarget(instance, textured ? image : nullptr, list, placement);
        return 0;
    }
    Render::RenderContext copy = instance.getRenderVideoTarget();
    copy.view.alpha *= static_cast<float>(alpha);
    // The copy's geometry is replaced by the script's list and its alpha scaled, so the output
    // draws the polygons instead of the plain image.
    copy.geometry = list;
    output(instance, copy, textured ? image : nullptr);
    return 0;
}

} // namespace

const luaL_Reg drawObjectFunctions[] = {
    {"draw", &hostFunction<draw>},
    {"drawpoly", &hostFunction<drawPoly>},
    {nullptr, nullptr},
};

} // namespace Plugin
