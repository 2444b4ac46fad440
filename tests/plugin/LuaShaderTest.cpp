/*
 * Runs Lua scripts that call obj.pixelshader and obj.computeshader over a 3 x 2 object image, once
 * per engine given as the test parameter, and checks the pixels read back from the GPU against
 * values worked out on the CPU. run() puts the shared shader blocks in front of each script, runs
 * it as a filter and keeps that run's prints and warnings. pixelsOf and cached read back the
 * result image or a named cache entry. reference applies a per-pixel lambda to the source picture,
 * and expectNear compares the two images channel by channel. The frame, the cache and the service
 * come from the ScriptImageTest fixture.
 */
#include "edit/Object.h"
#include "edit/Scene.h"
#include "media/RenderBuffer.h"
#include "plugin/lua/LuaShaderFunctions.h"
#include "plugin/lua/ScriptService.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/Direct3DFixture.h"
#include "support/LuaLibraries.h"
#include "support/PixelTable.h"
#include "support/ScriptFilterRun.h"
#include "support/ScriptImageFixture.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Premultiplied, 3 x 2: opaque red, half-transparent green, transparent, opaque (0.25, 0.5, 0.75),
// white, and a quarter-covered blue.
const std::vector<Pixel> shaderPicture = {{1, 0, 0, 1}, {0, 0.5f, 0, 0.5f},  {0, 0, 0, 0}, {0.25f, 0.5f, 0.75f, 1},
                                          {1, 1, 1, 1}, {0, 0, 0.25f, 0.25f}};

// The blocks every test script carries in front of its code.
constexpr const char* shaderBlocks = R"(--[[pixelshader@scaledInverse:
Texture2D source : register(t0);
cbuffer constants : register(b0) { float4 k; };
float4 scaledInverse(float4 pos : SV_Position) : SV_Target
{
    float4 p = source.Load(int3(int2(pos.xy), 0));
    return float4(p.aaa - p.rgb, p.a) * k.x;
}
]]
--[[pixelshader@fromRight:
Texture2D source : register(t0);
float4 fromRight(float4 pos : SV_Position) : SV_Target { return source.Load(int3(int(pos.x) + 1, int(pos.y), 0)); }
]]
--[[pixelshader@solid:
cbuffer constants : register(b0) { float4 colour; };
float4 solid(float4 pos : SV_Position) : SV_Target { return colour; }
]]
--[[pixelshader@second:
cbuffer constants : register(b0) { float4 lower; float4 upper; };
float4 second(float4 pos : SV_Position) : SV_Target { return upper; }
]]
--[[pixelshader@shifted:
Texture2D source : register(t0);
SamplerState smp : register(s0);
float4 shifted(float4 pos : SV_Position, float2 uv : texcoord) : SV_Target { return source.Sample(smp, uv + float2(1, 0)); }
]]
--[[pixelshader@coloured:
float4 coloured(float4 pos : SV_Position, float4 c : COLOR) : SV_Target { return c; }
]]
--[[computeshader@split:
Texture2D<float4> source : register(t0);
RWTexture2D<float4> reds : register(u0);
RWTexture2D<float4> swapped : register(u1);
[numthreads(1, 1, 1)]
void split(uint3 id : SV_DispatchThreadID)
{
    float4 p = source[id.xy];
    reds[id.xy] = p.rrra;
    swapped[id.xy] = p.bgra;
}
]]
--[[computeshader@smear:
Texture2D<float4> source : register(t0);
RWTexture2D<float4> target : register(u0);
[numthreads(1, 1, 1)]
void smear(uint3 id : SV_DispatchThreadID)
{
    // One invocation per row, left to right: in place, each write would be read back next.
    for (int x = 1; x < 3; ++x) {
        target[int2(x, id.y)] = source[int2(x - 1, id.y)];
    }
}
]]
)";

// Script shaders on a 3 x 2 object image, read back from the GPU against CPU references.
class LuaShaderTest : public ScriptImageTest {
protected:
    // Runs the code after the shader blocks over the picture; prints and warnings are collected.
    std::unique_ptr<Media::ResourceBuffer> run(const std::string& code)
    {
        // Each run gets its own context and log, and a new input buffer built from shaderPicture,
        // so no run sees another run's drawing on the object.
        Render::RenderContext context = scriptContext();
        Support::ScriptRunLog log;
        // The script text is the shader blocks followed by the test's code, so every shader name a
        // test uses resolves to a block above. GetParam() selects the engine, "lua" or "luaJIT".
        auto result = Support::runScriptFilter(shaderBlocks + code, install_.install().wstring(), GetParam(), context,
                                               makeHalfBuffer(3, 2, shaderPicture), log);
        // Each run replaces what earlier runs left here, so a test reads only its latest run's
        // output.
        printed_ = log.printed;
        warnings_ = log.warnings;
        return result;
    }

    std::vector<Pixel> pixelsOf(const std::unique_ptr<Media::ResourceBuffer>& image)
    {
        // A null result gives an empty vector, so expectNear fails on the size check instead of
        // dereferencing null.
        return image ? readHalfPixels(service(), *image->getTexture()) : std::vector<Pixel>();
    }

    std::vector<Pixel> cached(const std::string& name)
    {
        // The lookup uses the name the script used, such as "cache:c". A missing entry gives an
        // empty vector, which fails the size check.
        const auto entry = cache_.findBuffer(name);
        return entry ? readHalfPixels(service(), *entry->getTexture()) : std::vector<Pixel>();
    }

    // The index is passed so that lambdas can read neighbours: for the 3-wide picture, i % 3 is
    // the column and i / 3 is the row.
    static std::vector<Pixel> reference(const std::function<Pixel(const Pixel&, size_t)>& shade)
    {
        std::vector<Pixel> result;
        for (size_t i = 0; i < shaderPicture.size(); ++i) {
            result.push_back(shade(shaderPicture[i], i));
        }
        return result;
    }

    static void expectNear(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected,
                           const std::string& what)
    {
        // ASSERT_EQ returns only from this helper, so the calling test goes on. It also keeps the
        // loop from indexing past a shorter vector.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i) {
            for (size_t k = 0; k < 4; ++k) {
                // The 2e-3 tolerance allows for rounding in the stored pixels. Tests that need
                // exact values use EXPECT_EQ instead.
                EXPECT_NEAR(actual[i][k], expected[i][k], 2e-3) << what << " pixel " << i << " channel " << k;
            }
        }
    }

    std::vector<std::string> printed_;
    std::vector<std::string> warnings_;
};

TEST_P(LuaShaderTest, PixelShaderDrawsItsTargetFromItsResources)
{
    // tempbuffer holds a copy of the object, so the shader reads the original pixels while drawing
    // into the object. The constant 0.5 fills k.x. For opaque red (1, 0, 0, 1): aaa - rgb = (0, 1,
    // 1), then times 0.5 gives (0, 0.5, 0.5, 0.5).
    auto image = run("obj.copybuffer('tmp', 'obj') obj.pixelshader('scaledInverse', 'object', 'tempbuffer', {0.5})");
    EXPECT_TRUE(warnings_.empty()) << ::testing::PrintToString(warnings_);
    expectNear(pixelsOf(image), reference([](const Pixel& p, size_t) {
                   return Pixel{(p[3] - p[0]) * 0.5f, (p[3] - p[1]) * 0.5f, (p[3] - p[2]) * 0.5f, p[3] * 0.5f};
               }),
               "inverse");
}

TEST_P(LuaShaderTest, TargetThatIsAlsoAResourceReadsItsOldPixels)
{
    // Each pixel takes its right neighbour's value from before the draw; past the edge reads 0.
    const auto shiftedLeft = [](const Pixel&, size_t i) {
        // Column 2 has no right neighbour, so Load reads outside the texture, which gives zero in
        // Direct3D.
        return i % 3 == 2 ? Pixel{0, 0, 0, 0} : shaderPicture[i + 1];
    };
    // The object is both the target and the only resource. The expected image shows that the
    // shader read the object's pixels from before the draw.
    expectNear(pixelsOf(run("obj.pixelshader('fromRight', 'object', 'object')")), reference(shiftedLeft), "object");
    // A cache entry used as both target and resource behaves like the object did.
    run("obj.copybuffer('cache:c', 'obj') obj.pixelshader('fromRight', 'cache:c', {'cache:c'})");
    expectNear(cached("cache:c"), reference(shiftedLeft), "cache entry");
    // smear writes x = 1 and 2 from x - 1, reading source while writing target, and leaves column
    // 0 as it was. Pixel 1 therefore becomes pixel 0, not a smeared copy of it.
    const auto shiftedRight = [](const Pixel& p, size_t i) { return i % 3 == 0 ? p : shaderPicture[i - 1]; };
    // The group counts 1 and 2 with numthreads(1, 1, 1) start one invocation per row.
    expectNear(pixelsOf(run("obj.computeshader('smear', 'object', 'object', nil, 1, 2)")), reference(shiftedRight),
               "compute");
}

TEST_P(LuaShaderTest, BlendModesCombineWithTheTarget)
{
    // Source colour (0.2, 0.1, 0, 0.5), premultiplied.
    const Pixel s = {0.2f, 0.1f, 0, 0.5f};
    // Each case pairs the text added after the constants with the expected result for a target
    // pixel d.
    struct Case {
        const char* blend;
        std::function<Pixel(const Pixel&)> result;
    };
    // An empty blend gives the same result as 'copy'. For 'draw' over opaque red, keep = 0.5,
    // giving (0.2 + 0.5, 0.1, 0, 0.5 + 0.5) = (0.7, 0.1, 0, 1). 'mask' scales the target by the
    // source alpha. 'add' sums the colours and composites alpha as in 'draw'.
    const Case cases[] = {
        {"", [&](const Pixel&) { return s; }},
        {", 'copy'", [&](const Pixel&) { return s; }},
        {", 'draw'",
         [&](const Pixel& d) {
             const float keep = 1 - s[3];
             return Pixel{s[0] + d[0] * keep, s[1] + d[1] * keep, s[2] + d[2] * keep, s[3] + d[3] * keep};
         }},
        {", 'mask'",
         [&](const Pixel& d) {
             return Pixel{d[0] * s[3], d[1] * s[3], d[2] * s[3], d[3] * s[3]};
         }},
        {", 'add'",
         [&](const Pixel& d) {
             return Pixel{s[0] + d[0], s[1] + d[1], s[2] + d[2], s[3] + d[3] * (1 - s[3])};
         }},
    };
    for (const Case& c : cases) {
        // c.blend starts with a comma, so it becomes the fifth argument. The empty case leaves the
        // call with four arguments.
        auto image = run(std::string("obj.pixelshader('solid', 'object', nil, {0.2, 0.1, 0, 0.5}") + c.blend + ")");
        expectNear(pixelsOf(image), reference([&](const Pixel& d, size_t) { return c.result(d); }), c.blend);
    }
}

TEST_P(LuaShaderTest, ConstantsArePaddedToWholeRows)
{
    // Constants are padded with zeros to a multiple of four floats, that is whole 16-byte rows.
    // Five floats become eight, or 32 bytes. Four floats stay as they are, and an empty list stays
    // empty.
    EXPECT_EQ(Plugin::padShaderConstants({1, 2, 3, 4, 5}), (std::vector<float>{1, 2, 3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(Plugin::padShaderConstants({1, 2, 3, 4, 5}).size() * sizeof(float), 32u);
    EXPECT_EQ(Plugin::padShaderConstants({1, 2, 3, 4}).size(), 4u);
    EXPECT_TRUE(Plugin::padShaderConstants({}).empty());
    // The fifth constant opens the second row; the rest of that row reads zero.
    auto image = run("obj.pixelshader('second', 'object', nil, {1, 2, 3, 4, 0.75})");
    // upper is the second row, (0.75, 0, 0, 0). An exact comparison is used because 0.75 and 0 are
    // stored without rounding.
    EXPECT_EQ(pixelsOf(image), std::vector<Pixel>(6, Pixel{0.75f, 0, 0, 0}));
}

TEST_P(LuaShaderTest, SamplerAtS0FollowsTheDrawOption)
{
    // Texture coordinates pushed one width to the right: clamped they read the right column,
    // wrapped they read the pixel itself.
    const auto rightColumn = [](const Pixel&, size_t i) { return shaderPicture[i / 3 * 3 + 2]; };
    // The default sampler clamps, so uv + 1 lands on the row's last pixel, at index i / 3 * 3 + 2.
    expectNear(pixelsOf(run("obj.copybuffer('tmp', 'obj') obj.pixelshader('shifted', 'object', 'tempbuffer')")),
               reference(rightColumn), "default");
    // With the 'loop' option the coordinates wrap, and uv + 1 samples the same place as uv, so the
    // picture comes back unchanged.
    expectNear(pixelsOf(run("obj.setoption('sampler', 'loop') obj.copybuffer('tmp', 'obj') "
                            "obj.pixelshader('shifted', 'object', 'tempbuffer')")),
               shaderPicture, "loop");
}

TEST_P(LuaShaderTest, ComputeShaderWritesEveryTarget)
{
    // The first target binds to u0 (reds) and the second to u1 (swapped). With 3 x 2 groups of one
    // thread each, one invocation runs per pixel.
    auto image = run("obj.copybuffer('cache:b', 'obj') "
                     "obj.computeshader('split', {'object', 'cache:b'}, 'object', nil, 3, 2)");
    // A clean run produces no warnings, unlike the unresolved names in a later test.
    EXPECT_TRUE(warnings_.empty()) << ::testing::PrintToString(warnings_);
    expectNear(pixelsOf(image), reference([](const Pixel& p, size_t) {
                   return Pixel{p[0], p[0], p[0], p[3]};
               }),
               "reds");
    // The cache entry started as a copy of the object and now holds it with red and blue swapped.
    expectNear(cached("cache:b"), reference([](const Pixel& p, size_t) {
                   return Pixel{p[2], p[1], p[0], p[3]};
               }),
               "swapped");
    // x alone: 2 x 1 x 1 groups; the rest keeps its pixels.
    auto partial = run("obj.copybuffer('cache:b', 'obj') obj.computeshader('split', {'object', 'cache:b'}, 'object', "
                       "nil, 2)");
    // Two groups in x cover only pixels 0 and 1 of the top row. The object's other pixels keep
    // their original values.
    expectNear(pixelsOf(partial), reference([](const Pixel& p, size_t i) {
                   return i < 2 ? Pixel{p[0], p[0], p[0], p[3]} : p;
               }),
               "partial");
}

TEST_P(LuaShaderTest, TheFrameIsATargetAndAResource)
{
    // Grey everywhere; shifted left through its own copy, its right column reads past the edge.
    run("obj.pixelshader('fromRight', 'framebuffer', 'framebuffer')");
    // The frame is read back four pixels wide, so i % 4 == 3 is its right column. That column read
    // past the edge and became zero.
    std::vector<Pixel> frame = readHalfPixels(service(), frame_.createShaderResourceView());
    for (size_t i = 0; i < frame.size(); ++i) {
        EXPECT_EQ(frame[i], i % 4 == 3 ? (Pixel{0, 0, 0, 0}) : (Pixel{0.5f, 0.5f, 0.5f, 1})) << i;
    }
    // The object's reds and swapped colours go into the frame's top left 3 x 2 and a cache entry.
    run("obj.copybuffer('cache:s', 'obj') obj.computeshader('split', {'framebuffer', 'cache:s'}, 'object', nil, 3, 2)");
    frame = readHalfPixels(service(), frame_.createShaderResourceView());
    for (size_t i = 0; i < shaderPicture.size(); ++i) {
        const Pixel& p = shaderPicture[i];
        const Pixel red = {p[0], p[0], p[0], p[3]};
        for (size_t k = 0; k < 4; ++k) {
            // i / 3 * 4 + i % 3 maps a picture index to the 4-wide frame. Picture pixel 4 (row 1,
            // column 1) lands at frame index 5.
            EXPECT_NEAR(frame[i / 3 * 4 + i % 3][k], red[k], 2e-3) << i;
        }
    }
    // Frame pixel 3 lies outside the dispatch, so it keeps the zero from the first draw.
    EXPECT_EQ(frame[3], (Pixel{0, 0, 0, 0}));
}

TEST_P(LuaShaderTest, UnresolvedResourcesAreLoggedAndSkipped)
{
    // The expected image is the plain inverse, so after the two names that fail to resolve, the
    // shader's t0 still reads tempbuffer. The constant 1 makes the scale 1.
    auto image = run("obj.copybuffer('tmp', 'obj') "
                     "obj.pixelshader('scaledInverse', 'object', {'cache:none', 'nonsense', 'tempbuffer'}, {1})");
    // Each unresolved name is printed once, in order, and the call carries on.
    EXPECT_THAT(printed_, ElementsAre("invalid buffer type. name=cache:none", "invalid buffer type. name=nonsense"));
    expectNear(pixelsOf(image), reference([](const Pixel& p, size_t) {
                   return Pixel{p[3] - p[0], p[3] - p[1], p[3] - p[2], p[3]};
               }),
               "inverse");
}

TEST_P(LuaShaderTest, BadCallsRaiseLuaErrors)
{
    struct Case {
        const char* call;
        const char* error;
    };
    // The cases cover shaders of the wrong kind, empty or multiple pixel-shader targets, a blend
    // mode in the wrong case, constants that are not numbers or are too many, a missing draw
    // function or resource, and thread group counts that are zero, negative, NaN, infinite, 2^31
    // or more, or not numbers.
    const Case cases[] = {
        {"obj.pixelshader('missing', 'object')", "invalid shader name"},
        {"obj.pixelshader('split', 'object')", "invalid shader name"},
        {"obj.computeshader('solid', 'object')", "invalid shader name"},
        {"obj.pixelshader('solid', {'object', 'tempbuffer'})", "invalid shader output parameter"},
        {"obj.pixelshader('solid', 'cache:none')", "invalid shader output parameter"},
        {"obj.pixelshader('solid', {})", "invalid shader output parameter"},
        {"obj.computeshader('split', {})", "invalid shader output parameter"},
        {"obj.computeshader('split', nil)", "invalid shader output parameter"},
        {"obj.pixelshader('solid', 'object', nil, nil, 'ADD')", "invalid shader blend mode"},
        {"obj.pixelshader('solid', 'object', nil, nil, nil)", "string expected"},
        {"obj.pixelshader('solid', 'object', nil, 5)", "bad argument #4"},
        {"obj.pixelshader('solid', 'object', nil, {'x'})", "bad argument #4"},
        {"obj.pixelshader('solid', 'object', nil, {1, {}})", "bad argument #4"},
        {"local t = {} for i = 1, 20000 do t[i] = i end obj.pixelshader('solid', 'object', nil, t)",
         "too many constants"},
        {"obj.pixelshader('solid', {io})", "bad argument #2"},
        {"obj.pixelshader('coloured', 'object', nil)", "no draw function"},
        {"obj.pixelshader('solid', 'object')", "bad argument #3"},
        {"obj.computeshader('split', 'object', nil, nil, 0)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, -1)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, 0/0)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, 2^31)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, math.huge)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, -2^63)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, 1, 0)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, 1, 1, 2^31)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, 1, 1, 0/0)", "invalid thread group count"},
        {"obj.computeshader('split', 'object', nil, nil, 'many')", "number expected"},
    };
    for (const Case& c : cases) {
        // pcall keeps the error inside the script. The script prints "false <message>", which is
        // checked as the last print.
        auto image = run(std::string("obj.copybuffer('tmp', 'obj') local ok, e = pcall(function() ") + c.call +
                         " end) debug_print(tostring(ok) .. ' ' .. tostring(e))");
        ASSERT_FALSE(printed_.empty()) << c.call;
        EXPECT_THAT(printed_.back(), HasSubstr(std::string("false ")));
        EXPECT_THAT(printed_.back(), HasSubstr(c.error)) << c.call;
        // The call changed nothing and the next one still works.
        EXPECT_EQ(pixelsOf(image), readHalfPixels(service(), *makeHalfBuffer(3, 2, shaderPicture)->getTexture()))
            << c.call;
    }
    // A failed call earlier in the same script does not stop a later call from drawing.
    auto after = run("pcall(obj.computeshader, 'split', 'object', nil, nil, 0) "
                     "obj.pixelshader('solid', 'object', nil, {0, 0, 1, 1})");
    EXPECT_EQ(pixelsOf(after), std::vector<Pixel>(6, Pixel{0, 0, 1, 1}));
}

// Every test runs once with each engine name passed to run().
INSTANTIATE_TEST_SUITE_P(Engines, LuaShaderTest, ::testing::Values("lua", "luaJIT"));

} // namespace
