/*
 * Checks how a script's text is split into shader blocks and how those blocks become an entry's
 * shader map. The first test passes raw text to scanShaderBlocks and flattens the result into one
 * string per case. The fixture tests set the text, directory and name of a CommonResource by hand
 * and then look shaders up; the first lookup builds the map and keeps it in resource_.shaders.
 * Tests that change the text reset that pointer before the next lookup, so the map is rebuilt from
 * the new text. Pixel shaders are judged by the colour they draw on a 1 x 1 target, and failures
 * by the warnings logged.
 */
#include "effect/script/ScriptShaderBlocks.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "media/ComputeShader.h"
#include "media/PixelShader.h"
#include "support/Direct3DFixture.h"
#include "support/LogCapture.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// A header with '@' takes the trimmed text up to ':' as its name. Without '@', the header word
// itself is the name. Without ':', the name runs to the end of the line, so the body starts with
// that newline, as in the fourth case.
TEST(ScriptShaderBlocksTest, ScanReadsNamesAndBodiesUntilABlockIsCut)
{
    struct Case {
        const char* text;
        // "p:" or "c:" + name + "=" + body per block, joined by "|".
        const char* blocks;
    };
    // Where "]]" is missing, block b's body runs on to the next "]]" and swallows block c's
    // header. An empty body stops the scan at that block itself, so in the tenth case block b
    // after it is never read.
    const Case cases[] = {
        {"--[[pixelshader@blur:\nbody\n]]\n", "p:blur=\nbody\n"},
        {"--[[computeshader@  cs  :x]]", "c:cs=x"},
        {"--[[pixelshader:x]]", "p:pixelshader=x"},
        {"--[[pixelshaderX  \ny]]", "p:pixelshaderX=\ny"},
        // Only a line start opens a block; the rest of a block's closing line is skipped.
        {"  --[[pixelshader@a:x]]\nlocal s = '--[[pixelshader@b:y]]'", ""},
        {"--[[pixelshader@a:x]] --[[pixelshader@b:y]]\n--[[pixelshader@c:z]]", "p:a=x|p:c=z"},
        // Lone CR and CR LF end lines too.
        {"x\r--[[computeshader@c:y]]\r\n--[[pixelshader@d:z]]", "c:c=y|p:d=z"},
        // A missing "]]" or an empty body ends the scan; the blocks before it stay.
        {"--[[pixelshader@a:x]]\n--[[pixelshader@b:y\n--[[pixelshader@c:z]]", "p:a=x|p:b=y\n--[[pixelshader@c:z"},
        {"--[[pixelshader@a:x]]\n--[[pixelshader@b:y", "p:a=x"},
        {"--[[pixelshader@a:]]\n--[[pixelshader@b:y]]", ""},
        {"--[[pixelshader@a", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        // Each block becomes "c:" or "p:" by its compute flag, then name=body, with "|" only
        // between blocks, so a text with no blocks gives an empty string.
        for (const Effect::ScriptShaderBlock& block : Effect::scanShaderBlocks(c.text)) {
            joined +=
                (joined.empty() ? "" : "|") + std::string(block.compute ? "c:" : "p:") + block.name + "=" + block.body;
        }
        EXPECT_EQ(joined, c.blocks) << c.text;
    }
}

// A single pixel shader named red whose entry function returns opaque red; other tests put further
// blocks before or after it.
constexpr const char* redBlock = R"(--[[pixelshader@red:
float4 red(float4 pos : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }
]]
)";

// Shader blocks compiled into an entry's shader map, drawn on 1 x 1 targets.
class ScriptShaderMapTest : public Direct3DTest {
protected:
    // The entry name shows up in warnings, joined to the block name with a dot, as in
    // blocks.broken.
    ScriptShaderMapTest() { resource_.name = L"blocks"; }

    // The colour the named pixel shader draws, or none.
    std::optional<Pixel> drawn(const char* name)
    {
        // The lookup is what builds the map on first use, so calling drawn is enough to compile
        // the whole text.
        Media::PixelShader* shader = resource_.findPixelShader(name);
        if (shader == nullptr) {
            return std::nullopt;
        }
        // Both inputs are null, so the colour depends only on the shader's code, and the one pixel
        // read back is that colour.
        Media::ResourceBuffer target(1, 1);
        shader->draw(target, nullptr, nullptr);
        return readHalfPixels(service(), *target.getTexture())[0];
    }

    TempInstall install_;
    Effect::ScriptEffect::CommonResource resource_;
};

TEST_F(ScriptShaderMapTest, LookupCompilesOnceAndKeepsTheFirstOfTwoNames)
{
    resource_.text = std::string("local x = 1\n") + redBlock + R"(--[[pixelshader@red:
float4 red(float4 pos : SV_Position) : SV_Target { return float4(0, 1, 0, 1); }
]]
--[[computeshader@fill:
RWTexture2D<float4> target : register(u0);
[numthreads(1, 1, 1)] void fill(uint3 id : SV_DispatchThreadID) { target[id.xy] = 1; }
]]
)";
    Support::LogCapture log;
    // Red, not green: of the two blocks named red, the first one wins.
    EXPECT_EQ(drawn("red"), (Pixel{1, 0, 0, 1}));
    const auto* map = resource_.shaders.get();
    ASSERT_NE(map, nullptr);
    // Two entries, red and fill; the second red is dropped rather than stored.
    EXPECT_EQ(map->size(), 2u);
    EXPECT_NE(resource_.findComputeShader("fill"), nullptr);
    // Compute and pixel shaders are looked up apart, so a name of the other kind is not found.
    EXPECT_EQ(resource_.findComputeShader("red"), nullptr);
    EXPECT_EQ(resource_.findPixelShader("fill"), nullptr);
    EXPECT_EQ(resource_.findPixelShader("missing"), nullptr);
    // The later lookups reuse the same map instead of building a new one.
    EXPECT_EQ(resource_.shaders.get(), map);
    // Dropping the second red logs no warning.
    EXPECT_TRUE(log.of("WARN").empty());
}

TEST_F(ScriptShaderMapTest, FailingBlockIsLoggedAndEndsTheBuildForGood)
{
    resource_.text = std::string(redBlock) + "--[[pixelshader@broken:\nfloat4 broken( {\n]]\n" +
                     "--[[pixelshader@after:\nfloat4 after(float4 p : SV_Position) : SV_Target { return 1; }\n]]\n";
    Support::LogCapture log;
    // The lookup of after builds the map, but the broken block before it stops the build, so after
    // is never compiled.
    EXPECT_EQ(resource_.findPixelShader("after"), nullptr);
    const std::vector<std::string> warnings = log.of("WARN");
    ASSERT_EQ(warnings.size(), 1u);
    // The warning carries the function, the entry name in brackets and the compiler's message; the
    // failing block is named as entry.block.
    EXPECT_THAT(warnings[0], HasSubstr("Effect::ScriptEffect::CommonResource::createShaderList|"
                                       "script shader load faild [blocks]\nD3DCompile() failed"));
    EXPECT_THAT(warnings[0], HasSubstr("blocks.broken"));
    // Blocks compiled before the failure stay usable.
    EXPECT_EQ(drawn("red"), (Pixel{1, 0, 0, 1}));
    EXPECT_EQ(resource_.findPixelShader("broken"), nullptr);
    // The later lookups did not retry the build, since the warning count is still one.
    EXPECT_EQ(log.of("WARN").size(), 1u);
}

TEST_F(ScriptShaderMapTest, NewScriptTextDropsTheMap)
{
    // A ScriptFilter is used here because dropping the map is tied to setScriptText.
    Effect::ScriptFilter effect(L"test");
    effect.createCommonResource();
    // setScriptSource takes the name and text, the install folder, a null argument and the engine
    // name; the first lookup then builds a map holding red.
    effect.setScriptSource({L"blocks", redBlock}, install_.install().wstring(), nullptr, "luaJIT");
    auto& resource = *effect.getCommonResource();
    ASSERT_NE(resource.findPixelShader("red"), nullptr);
    effect.setScriptText({L"blocks", R"(--[[pixelshader@green:
float4 green(float4 pos : SV_Position) : SV_Target { return float4(0, 1, 0, 1); }
]])"});
    // New text clears the map pointer. The next lookup builds a map from the new text, which no
    // longer has red.
    EXPECT_EQ(resource.shaders, nullptr);
    EXPECT_EQ(resource.findPixelShader("red"), nullptr);
    EXPECT_NE(resource.findPixelShader("green"), nullptr);
}

TEST_F(ScriptShaderMapTest, IncludesResolveBesideTheScriptOnly)
{
    const std::filesystem::path scripts = install_.install() / L"scripts";
    TempInstall::write(scripts / L"green.hlsli", "float4 shade() { return float4(0, 1, 0, 1); }\n");
    TempInstall::write(scripts / L"sub" / L"blue.hlsli", "float4 shade() { return float4(0, 0, 1, 1); }\n");
    TempInstall::write(install_.install() / L"outside.hlsli", "float4 shade() { return 1; }\n");
    // A file that includes itself must end in a logged failure, like every other case that draws
    // nothing.
    TempInstall::write(scripts / L"loop.hlsli", "#include \"loop.hlsli\"\n");
    resource_.directory = scripts.wstring();
    struct Case {
        const char* include;
        std::optional<Pixel> colour;
    };
    const std::string outside = (install_.install() / L"outside.hlsli").string();
    // Both separators reach the sub folder. A path climbing out through "..", a rooted path, a
    // device name, a missing file and a loop each fail with one warning.
    const Case cases[] = {
        {"green.hlsli", Pixel{0, 1, 0, 1}},    {"sub\\blue.hlsli", Pixel{0, 0, 1, 1}},
        {"sub/blue.hlsli", Pixel{0, 0, 1, 1}}, {"..\\outside.hlsli", std::nullopt},
        {"../outside.hlsli", std::nullopt},    {"sub/../../outside.hlsli", std::nullopt},
        {"\\outside.hlsli", std::nullopt},     {"CON", std::nullopt},
        {"missing.hlsli", std::nullopt},       {"loop.hlsli", std::nullopt},
    };
    for (const Case& c : cases) {
        // The map is reset each round so that the lookup builds it from this round's text.
        resource_.shaders.reset();
        resource_.text = std::string("--[[pixelshader@main:\n#include \"") + c.include +
                         "\"\nfloat4 main(float4 pos : SV_Position) : SV_Target { return shade(); }\n]]\n";
        Support::LogCapture log;
        EXPECT_EQ(drawn("main"), c.colour) << c.include;
        // A failed include logs exactly one warning; a resolved one logs none.
        EXPECT_EQ(log.of("WARN").size(), c.colour ? 0u : 1u) << c.include;
    }
    resource_.shaders.reset();
    // An absolute path to a file outside the folder is refused as well.
    resource_.text = "--[[pixelshader@main:\n#include \"" + outside +
                     "\"\nfloat4 main(float4 pos : SV_Position) : SV_Target { return shade(); }\n]]\n";
    EXPECT_EQ(drawn("main"), std::nullopt) << outside;
}

TEST_F(ScriptShaderMapTest, IncludesResolveInAFolderOfAnyName)
{
    // The folder, file and entry names here lie outside ASCII, while the include names the file in
    // the block's narrow text. The green result shows that the two are matched.
    const std::filesystem::path scripts = install_.install() / L"\u30b9\u30af\u30ea\u30d7\u30c8 \u00e9";
    TempInstall::write(scripts / L"\u7dd1.hlsli", "float4 shade() { return float4(0, 1, 0, 1); }\n");
    resource_.directory = scripts.wstring();
    resource_.name = L"\u30d6\u30e9\u30fc";
    resource_.text = "--[[pixelshader@main:\n#include \"\xe7\xb7\x91.hlsli\"\n"
                     "float4 main(float4 pos : SV_Position) : SV_Target { return shade(); }\n]]\n";
    EXPECT_EQ(drawn("main"), (Pixel{0, 1, 0, 1}));
}

TEST_F(ScriptShaderMapTest, EntryAndBlockNamesDoNotMoveTheIncludeFolder)
{
    const std::filesystem::path scripts = install_.install() / L"a" / L"b";
    TempInstall::write(install_.install() / L"outside.hlsli", "float4 shade() { return 1; }\n");
    // outside.hlsli lies two folders above a/b, where a climbing entry or block name would point
    // if it were joined into the include folder.
    resource_.directory = scripts.wstring();
    struct Case {
        const wchar_t* entry;
        const char* block;
    };
    const Case cases[] = {
        {L"..\\..\\x", "main"},
        {L"../../x", "main"},
        {L"x", "..\\..\\..\\main"},
    };
    for (const Case& c : cases) {
        resource_.name = c.entry;
        resource_.shaders.reset();
        resource_.text = std::string("--[[pixelshader@") + c.block +
                         ":\n#include \"outside.hlsli\"\n"
                         "float4 main(float4 pos : SV_Position) : SV_Target { return shade(); }\n]]\n";
        Support::LogCapture log;
        // Each name must leave includes resolving in a/b, so the compile fails and the one warning
        // names outside.hlsli, which cannot be found there.
        EXPECT_EQ(resource_.findPixelShader(c.block), nullptr) << c.block;
        ASSERT_EQ(log.of("WARN").size(), 1u);
        EXPECT_THAT(log.of("WARN")[0], HasSubstr("outside.hlsli")) << c.block;
    }
}

TEST_F(ScriptShaderMapTest, ScriptWithoutAFolderIncludesNothing)
{
    // A matching file sits in the current folder, which shows that it is not used when the
    // resource has no directory.
    TempInstall::write(std::filesystem::current_path() / L"green.hlsli", "float4 shade() { return 1; }\n");
    resource_.text = "--[[pixelshader@main:\n#include \"green.hlsli\"\n"
                     "float4 main(float4 pos : SV_Position) : SV_Target { return shade(); }\n]]\n";
    Support::LogCapture log;
    EXPECT_EQ(drawn("main"), std::nullopt);
    // The file is removed even when the check above fails, because EXPECT_EQ does not end the
    // test.
    std::filesystem::remove(std::filesystem::current_path() / L"green.hlsli");
}

} // namespace
