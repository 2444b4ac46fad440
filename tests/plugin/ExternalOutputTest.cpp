/*
 * Tests external output plug-in libraries loaded into the output service. load installs a test
 * library, registers it, and calls the library's GetTestRecord export to obtain a record that the
 * plug-in fills while it runs. Tests export through the returned index and compare that record,
 * including FNV-1a checksums of every frame and sample, with values computed from the same fake
 * renderer. Other tests cover abort, a crash or false return, the settings call, and a library
 * that fails to load.
 */
#include "media/ImageBuffer.h"
#include "plugin/ExportFixture.h"
#include "plugin/PluginTestFiles.h"
#include "plugin/dll/TestOutputRecord.h"
#include "plugin/output/ExternalOutputPlugin.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using ExportTest::sampleValue;
using ExportTest::ServiceHarness;

// 64-bit FNV-1a: each byte is xored into the hash, which is then multiplied by the FNV prime.
// Passing the hash back in chains buffers into one checksum.
uint64_t fnv(const void* data, size_t size, uint64_t hash)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    return hash;
}

class ExternalOutputTest : public ::testing::Test {
protected:
    // Registers the library as the fifth plug-in (after the four built-in writers).
    int load(ServiceHarness& harness, const wchar_t* library, const wchar_t* name)
    {
        // A library that fails to load adds nothing to the list, as the last test shows.
        harness.service.registerPlugin(PluginTest::installPlugin(install, library, name));
        const std::wstring path = (install.data() / L"Plugin" / name).wstring();
        // This finds the module only if registration left it loaded; otherwise load returns -1.
        const HMODULE module = ::GetModuleHandleW(path.c_str());
        if (module == nullptr) {
            return -1;
        }
        using Getter = TestOutputRecord* (*)();
        // The record is written by the plug-in during its export and read by the test afterwards.
        record = reinterpret_cast<Getter>(reinterpret_cast<void*>(::GetProcAddress(module, "GetTestRecord")))();
        // The newly registered plug-in is the last entry in the list.
        return int(harness.service.getPlugins().size()) - 1;
    }

    TempInstall install;
    TestOutputRecord* record = nullptr;
};

TEST_F(ExternalOutputTest, ThePlugInReceivesEveryFrameAndSampleOfTheRange)
{
    // The range 3 to 14 is inclusive, giving 12 of the scene's 20 frames.
    Plugin::ExportScene scene = ExportTest::smallScene(7, 5, 19);
    scene.rangeStart = 3;
    scene.rangeEnd = 14;
    ServiceHarness harness(scene);
    const int index = load(harness, L"test_output_plugin.dll", L"test.svo2");
    // Index 4 follows the four built-in writers.
    ASSERT_EQ(index, 4);
    const auto& plugin = *harness.service.getPlugins()[4];
    EXPECT_EQ(plugin.getName(), L"Test Output");
    // The length 25 is given explicitly because the filter contains embedded nulls that would end
    // a plain C-string copy.
    EXPECT_EQ(plugin.getFilter(), std::wstring(L"Test File (*.tst)\0*.tst\0\0", 25));
    EXPECT_EQ(plugin.getFlags().bits(), 3 | 4);

    harness.names = {(install.data() / L"out.tst").wstring()};
    harness.exportWith(index);
    ASSERT_TRUE(harness.errors.empty()) << std::filesystem::path(harness.errors.front()).string();
    EXPECT_EQ(harness.balloons, 1);
    EXPECT_TRUE(harness.dialogs.back().panel);
    EXPECT_EQ(record->width, 7);
    EXPECT_EQ(record->height, 5);
    EXPECT_EQ(record->frameCount, 12);
    EXPECT_EQ(record->sampleCount, 12 * 1470);
    EXPECT_EQ(std::wstring(record->saveFile), (install.data() / L"out.tst").wstring());

    // The checksums of the range as the scene renders it.
    uint64_t frames = 1469598103934665603ull;
    for (int f = 3; f <= 14; ++f) {
        // Renders the same frames again in 32-bit BGRX and converts each to a 7×5 DIB before
        // hashing.
        const auto image = harness.renderer->renderFrame(f, DXGI_FORMAT_B8G8R8X8_UNORM, true);
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, DXGI_FORMAT_B8G8R8X8_UNORM, 7, 5);
        std::vector<uint8_t> dib(header.biSizeImage);
        image->convertTo(header, dib.data());
        frames = fnv(dib.data(), dib.size(), frames);
    }
    uint64_t samples = 1469598103934665603ull;
    // Samples 4410 to 22049 are frames 3 to 14 at 1470 per frame. Each stereo pair is hashed as
    // four bytes of 16-bit values.
    for (int64_t s = 3 * 1470; s < 15 * 1470; ++s) {
        const int16_t pair[2] = {sampleValue(s, 0), sampleValue(s, 1)};
        samples = fnv(pair, 4, samples);
    }
    EXPECT_EQ(record->framesRead, 12);
    EXPECT_EQ(record->frameChecksum, frames);
    EXPECT_EQ(record->samplesRead, 12 * 1470);
    EXPECT_EQ(record->sampleChecksum, samples);
    // One progress report per frame of the range.
    EXPECT_EQ(record->remainingCalls, 12);
    EXPECT_EQ(record->sawAbort, 0);

    // Bad input from the plug-in is answered empty and never beyond the range.
    EXPECT_EQ(record->unknownCodeCleared, 1);
    EXPECT_EQ(record->badTagRead, 0);
    EXPECT_EQ(record->negativeFirstRead, 0);
    // A huge requested count is cut down to the 17640 samples of the range.
    EXPECT_EQ(record->hugeCountRead, 12 * 1470);
    EXPECT_EQ(record->beyondEndRead, 0);

    // Outside func_output the callbacks answer empty.
    int32_t read = -1;
    // Outside an export, the static callbacks give null, a zero count and no abort.
    EXPECT_EQ(Plugin::ExternalOutputFile::readFrame(0, 0), nullptr);
    EXPECT_EQ(Plugin::ExternalOutputFile::readSamples(0, 10, &read, 1), nullptr);
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(Plugin::ExternalOutputFile::checkAbort());
    Plugin::ExternalOutputFile::showRemaining(5, 10);
    // Extreme values are passed only to check that the call returns outside an export.
    Plugin::ExternalOutputFile::setPreRead(INT32_MAX, INT32_MIN);
}

TEST_F(ExternalOutputTest, ThePlugInSeesTheAbort)
{
    ServiceHarness harness(ExportTest::smallScene(4, 3, 29));
    const int index = load(harness, L"test_output_plugin.dll", L"abort.svo2");
    // The abort is raised while frame 5 renders, out of frames 0 to 29.
    harness.renderer->onRender = [&harness](int frame) {
        if (frame == 5) {
            harness.service.getCurrentOutput()->abort = true;
        }
    };
    harness.names = {(install.data() / L"abort.tst").wstring()};
    harness.exportWith(index);
    EXPECT_EQ(record->sawAbort, 1);
    EXPECT_LT(record->framesRead, 30);
    EXPECT_TRUE(harness.errors.empty());
    EXPECT_EQ(harness.balloons, 0);
}

TEST_F(ExternalOutputTest, ACrashOrFalseIsAFailedExport)
{
    // One library crashes and one returns false; both must count as one error each.
    for (const wchar_t* library : {L"test_output_plugin_crash.dll", L"test_output_plugin_false.dll"}) {
        ServiceHarness harness(ExportTest::smallScene(4, 3, 4));
        const int index = load(harness, library, (std::wstring(library) + L".svo2").c_str());
        ASSERT_GE(index, 4);
        harness.names = {(install.data() / L"failed.tst").wstring()};
        harness.exportWith(index);
        EXPECT_EQ(harness.errors.size(), 1u) << std::filesystem::path(library).string();
        EXPECT_EQ(harness.balloons, 0);
        // The input lock is released even after a failed export.
        EXPECT_FALSE(harness.locked);
    }
}

TEST_F(ExternalOutputTest, SettingCallsFuncConfigAndRefreshesTheText)
{
    ServiceHarness harness(ExportTest::smallScene());
    const int index = load(harness, L"test_output_plugin.dll", L"config.svo2");
    auto& plugin = *harness.service.getPlugins()[size_t(index)];
    const std::wstring before = plugin.getSettingText();
    // Runs the plug-in's configuration call, after which the setting text is read again.
    plugin.showSetting(nullptr);
    EXPECT_EQ(record->configCalls, 1);
    EXPECT_NE(plugin.getSettingText(), before);
    EXPECT_EQ(plugin.getSettingText(), L"setting 1");

    const int plain = load(harness, L"test_output_plugin_no_config.dll", L"plain.svo2");
    auto& without = *harness.service.getPlugins()[size_t(plain)];
    EXPECT_FALSE(without.getFlags().test(Plugin::OutputPlugin::Flag::hasSetting));
    // With no queued names the save dialog is cancelled, and the recorded call shows whether a
    // settings panel was offered.
    harness.names = {};
    harness.service.outputFile(plain);
    EXPECT_FALSE(harness.dialogs.back().panel);
}

TEST_F(ExternalOutputTest, AFileThatFailsToLoadLeavesTheOthers)
{
    ServiceHarness harness(ExportTest::smallScene());
    harness.service.registerPlugin(PluginTest::installPlugin(install, L"test_plugin_no_getter.dll", L"broken.svo2"));
    // The four built-in writers remain and nothing is added.
    EXPECT_EQ(harness.service.getPlugins().size(), 4u);
}

} // namespace
