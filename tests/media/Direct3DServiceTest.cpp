/*
 * Tests Direct3DService start-up, its settings and its binding cache. Each test builds the service
 * from a SystemConfig and an IniFile store held in memory; the constructor logs device features
 * under its own name and reads the store's "Direct3D" section, and after the service is gone the
 * section holds each value with its defaults filled in. SystemConfig::read parses a config
 * section, and a missing or malformed ShadowBufferSize makes start-up throw. The last test reads
 * the context's statistics before and after draws to show that unchanged state is not bound again.
 */
#include "media/Direct3DService.h"

#include "shader/StateLists.h"
#include "support/LogCapture.h"
#include "system/Exception.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every log line from the constructor starts with this name and a '|' before the message.
constexpr const char* place = "Media::Direct3DService::Direct3DService";

// Only ShadowBufferSize is set; the other fields keep SystemConfig's defaults.
Media::Direct3DService::SystemConfig config()
{
    Media::Direct3DService::SystemConfig c;
    c.shadowBufferSize = 2048;
    return c;
}

} // namespace

TEST(Direct3DService, StartsWithTheLogLinesAndDefaults)
{
    Support::LogCapture log;
    bool warned = false;
    System::IniFile store;
    // The third argument is a warning callback given a wide string; the test expects it never to
    // run.
    Media::Direct3DService service(config(), store, [&](const std::wstring&) { warned = true; });
    // pixelFormat 10 and maskFormat 65 are SystemConfig's defaults, as the first SystemConfig case
    // below also shows.
    EXPECT_EQ(service.pixelFormat, 10);
    EXPECT_EQ(service.maskFormat, 65);
    EXPECT_EQ(service.shadowBufferSize, 2048);
    EXPECT_EQ(service.sampleDesc.count, 1u);
    EXPECT_EQ(service.multiSampleCount, 8);
    EXPECT_EQ(service.maxAnisotropy, 16);
    EXPECT_EQ(service.highDpiMode, 1);
    EXPECT_EQ(service.outputYuvColorRange, 0);
    // Ordering of read-modify-write passes is guaranteed, so there is no warning.
    EXPECT_FALSE(warned);

    // An exact vector match also fixes the order of the INFO lines, not only their presence.
    const std::vector<std::string> info = log.of("INFO");
    const std::vector<std::string> expected = {
        std::string(place) + "|D3D feature level : 0x0000b100",
        std::string(place) + "|D3D ROVsSupported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_R8G8B8A8_UNORM Texture2D Supported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_B8G8R8A8_UNORM Texture2D Supported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_A8_UNORM Texture2D Supported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_R16G16B16A16_FLOAT Texture2D Supported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_G8R8_G8B8_UNORM Texture2D Supported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_R16G16B16A16_UNORM Texture2D Supported : 1",
        std::string(place) + "|D3D DXGI_FORMAT_R16G16B16A16_SNORM Texture2D Supported : 1",
    };
    EXPECT_EQ(info, expected);
}

TEST(Direct3DService, MissingShadowBufferSizeFailsStartUp)
{
    Media::Direct3DService::SystemConfig c;
    try {
        System::IniFile store;
        // A default SystemConfig has no ShadowBufferSize, so construction throws.
        Media::Direct3DService service(c, store);
        FAIL() << "no exception";
    } catch (const System::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("ini file parameter invalid format(int) or undefined."),
                  std::string::npos);
    }
}

// The constructor takes the valid "4" and "BT.709" and replaces the non-numeric HighDpiMode "x"
// with its default 1.
TEST(Direct3DService, TheSectionIsLoadedAtStartAndWrittenBackWithItsDefaults)
{
    System::IniFile store;
    store.getValue("Direct3D", "MaxAnisotropy").text = "4";
    store.getValue("Direct3D", "OutputYUVColorSpace").text = "BT.709";
    store.getValue("Direct3D", "HighDpiMode").text = "x";
    store.getValue("Other", "Kept").text = "1";
    {
        Media::Direct3DService service(config(), store);
        EXPECT_EQ(service.maxAnisotropy, 4);
        EXPECT_EQ(service.outputYuvColorSpace, L"BT.709");
        EXPECT_EQ(service.highDpiMode, 1);
        EXPECT_EQ(service.multiSampleCount, 8);
        // A change made while the service lives is what gets written back: "1", not the default 0.
        service.outputYuvColorRange = 1;
    }
    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& entry : store.getSection("Direct3D").getValues()) {
        written.emplace_back(entry.key, entry.value.text);
    }
    // Keys already there keep their place, HighDpiMode now "1"; missing ones follow after them
    // with their values.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"MaxAnisotropy", "4"},    {"OutputYUVColorSpace", "BT.709"}, {"HighDpiMode", "1"},
        {"MultiSampleCount", "8"}, {"OutputYUVColorRange", "1"},
    };
    EXPECT_EQ(written, expected);
    // The service writes only its own section: other sections stay as they were.
    EXPECT_EQ(store.getSection("Other").findValue("Kept").text, "1");
}

TEST(Direct3DService, SystemConfigReadsTheConfSection)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> values;
        int pixelFormat;
        int maskFormat;
        std::optional<int> shadow;
    };
    // Missing PixelFormat or MaskFormat fall back to 10 and 65; a missing ShadowBufferSize stays
    // empty (nullopt) rather than defaulting.
    const Case cases[] = {
        {{{"ShadowBufferSize", "1024"}}, 10, 65, 1024},
        {{{"PixelFormat", "28"}, {"MaskFormat", "61"}, {"ShadowBufferSize", "16"}}, 28, 61, 16},
        {{{"PixelFormat", "24"}}, 24, 65, std::nullopt},
    };
    for (const Case& c : cases) {
        System::IniFile conf;
        for (const auto& [key, text] : c.values) {
            conf.getValue("Config", key).text = text;
        }
        const auto read = Media::Direct3DService::SystemConfig::read(conf.getSection("Config"));
        EXPECT_EQ(read.pixelFormat, c.pixelFormat);
        EXPECT_EQ(read.maskFormat, c.maskFormat);
        EXPECT_EQ(read.shadowBufferSize, c.shadow);
    }
    System::IniFile conf;
    // A value that is not an integer throws, where a missing one only leaves the field empty.
    conf.getValue("Config", "ShadowBufferSize").text = "big";
    try {
        Media::Direct3DService::SystemConfig::read(conf.getSection("Config"));
        FAIL() << "no exception";
    } catch (const System::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("ini file parameter invalid format(int) or undefined."),
                  std::string::npos);
    }
}

TEST(Direct3DService, BindingCacheSkipsRepeatedBinds)
{
    System::IniFile store;
    Media::Direct3DService service(config(), store);
    Gpu::Device& device = *service.device;
    auto shader = Gpu::PixelShader::compile(
        device, "test.hlsl", "float4 main(float4 p : SV_Position) : SV_Target { return float4(1, 0, 0, 1); }", "main");
    Shader::BlendStateList blends;
    Shader::RasterizerStateList rasterizers;
    Gpu::Texture target(device,
                        {4, 4, Gpu::Format::R16G16B16A16_FLOAT, Gpu::BindShaderResource | Gpu::BindRenderTarget});
    // A live reference: before is a copy, so each check is a difference over the draws in this
    // test.
    const Gpu::ContextStatistics& stats = service.context->statistics();
    const Gpu::ContextStatistics before = stats;

    service.setRenderTarget(target);
    service.drawQuad(*shader, rasterizers.get(0), blends.get(0), nullptr);
    service.drawQuad(*shader, rasterizers.get(0), blends.get(0), nullptr);
    // Two identical drawQuad calls bind the shader, states and pipeline once and draw twice.
    EXPECT_EQ(stats.pixelShaderSets - before.pixelShaderSets, 1u);
    EXPECT_EQ(stats.blendStateSets - before.blendStateSets, 1u);
    EXPECT_EQ(stats.vertexShaderSets - before.vertexShaderSets, 1u);
    EXPECT_EQ(stats.rasterizerStateSets - before.rasterizerStateSets, 1u);
    EXPECT_EQ(stats.draws - before.draws, 2u);
    EXPECT_EQ(stats.pipelineBinds - before.pipelineBinds, 1u);

    // A blend factor re-issues the unchanged state.
    const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // With a blend factor the blend state is set again although it is unchanged, while the pixel
    // shader stays cached.
    service.drawQuad(*shader, rasterizers.get(0), blends.get(0), factor);
    EXPECT_EQ(stats.blendStateSets - before.blendStateSets, 2u);
    EXPECT_EQ(stats.pixelShaderSets - before.pixelShaderSets, 1u);
}
