/*
 * Loads external reader plug-in libraries copied into a temporary install and checks how they are
 * admitted, opened, read and shut off. Start-up tests build an InputService under an installed
 * ModuleTrust seam: with none, external readers are left out with a warning; with a
 * TrustModuleService question, only the accepted file is listed and read. The other tests wrap one
 * library directly in ExternalInputPlugin, bypassing the service and its trust check, to test
 * track choice, unfilled audio, refused pictures and crashes inside plug-in calls.
 */
#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/PluginTestFiles.h"
#include "plugin/filter/TrustModuleService.h"
#include "plugin/input/ExternalInputPlugin.h"
#include "plugin/input/InputService.h"
#include "plugin/input/ReadBuffers.h"
#include "support/LogCapture.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class InputPluginTest : public ::testing::Test {
protected:
    void SetUp() override { Support::MessageBoxRecorder::instance().reset(); }

    std::shared_ptr<Plugin::ExternalInputPlugin> load(const wchar_t* library)
    {
        // Every library is installed under the same file name, so each test uses one copy and the
        // media path clip.tst matches the test plug-in's *.tst filter.
        return std::make_shared<Plugin::ExternalInputPlugin>(PluginTest::installPlugin(install, library, L"test.svi2"));
    }

    std::wstring mediaPath() const { return (install.data() / L"clip.tst").wstring(); }

    TempInstall install;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
};

TEST_F(InputPluginTest, WithoutATrustCheckNoReaderPluginLoadsAndAWarningSaysSo)
{
    PluginTest::installPlugin(install, L"test_input_plugin.dll", L"good.svi2");
    // An empty ModuleTrust means no trust check is available, and the service then refuses every
    // external reader rather than loading it unchecked.
    const System::SeamInstall<Plugin::InputService::ModuleTrust> noTrust(Plugin::InputService::moduleTrust(), {});
    Support::LogCapture log;
    Plugin::InputService service;
    EXPECT_FALSE(service.getVideoExtList().contains(L"tst"));
    EXPECT_EQ(service.getPluginList().size(), 4u); // the built-in readers only
    EXPECT_EQ(log.of("WARN"),
              std::vector<std::string>{"Plugin::InputService|no trust store installed: reader plug-ins left out: 1"});
}

TEST_F(InputPluginTest, StartUpListsTheTrustedPluginWithItsFilterAndReadsThroughIt)
{
    PluginTest::installPlugin(install, L"test_input_plugin.dll", L"good.svi2");
    PluginTest::installPlugin(install, L"test_input_plugin.dll", L"refused.svi2");
    System::SingletonHolder<Plugin::TrustModuleService> trust;
    std::vector<std::wstring> asked;
    // Both installed copies are asked about by file name; only good.svi2 is accepted, so one entry
    // ends up under tst.
    System::Singleton<Plugin::TrustModuleService>::get().setQuestion([&](const std::wstring& key) {
        asked.push_back(key);
        return key == L"good.svi2";
    });
    const System::SeamInstall<Plugin::InputService::ModuleTrust> trustInstalled(
        Plugin::InputService::moduleTrust(),
        [](const std::wstring& path) { return System::Singleton<Plugin::TrustModuleService>::get().checkTrust(path); });
    Plugin::InputService service;
    EXPECT_THAT(asked, testing::UnorderedElementsAre(L"good.svi2", L"refused.svi2"));
    const auto& list = service.getVideoExtList();
    ASSERT_TRUE(list.contains(L"tst"));
    ASSERT_EQ(list.at(L"tst").size(), 1u);
    const auto& plugin = *list.at(L"tst")[0];
    EXPECT_EQ(plugin.name, L"test input plugin");
    EXPECT_EQ(plugin.information, L"test input plugin version 1");
    // Explicit length keeps the embedded NUL separators of the filter pair.
    EXPECT_EQ(plugin.filter, std::wstring(L"TestFile (*.tst)\0*.tst\0", 24));
    EXPECT_EQ(plugin.priority, 4); // after the four built-in readers
    EXPECT_NE(service.getVideoFileFilter().find(L"*.tst"), std::wstring::npos);

    const auto file = service.openFile(mediaPath(), Plugin::MediaType::video);
    ASSERT_NE(file, nullptr);
    // The test plug-in reports 10 frames and 2500 audio samples; these numbers fix the reads
    // below.
    EXPECT_EQ(file->frameNum, 10);
    EXPECT_EQ(file->format, 88);
    EXPECT_EQ(file->rate, 30);
    EXPECT_EQ(file->sampleNum, 2500);
    const auto image = file->readVideo(7);
    ASSERT_EQ(image->width, 4u);
    ASSERT_EQ(image->height, 2u);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const uint8_t* pixel = image->row(y) + x * 4;
            // The plug-in paints byte 0 with the frame number, byte 1 with 10 times x and byte 2
            // with 20 times y, so every pixel proves which frame and position it came from.
            EXPECT_EQ(pixel[0], 7);
            EXPECT_EQ(pixel[1], 10 * x);
            EXPECT_EQ(pixel[2], 20 * y);
        }
    }
    const auto audio = file->readAudio(2);
    ASSERT_EQ(audio->sampleCount, 1000u);
    // Audio is read in blocks of 1000 samples; sample values equal their index scaled by 1/32768,
    // so block 2 starts at sample 2000 and holds 500 real samples before the end at 2500.
    EXPECT_EQ(audio->channel(0)[0], 2000.0f / 32768);
    EXPECT_EQ(audio->channel(0)[499], 2499.0f / 32768);
    EXPECT_EQ(audio->channel(0)[500], 0.0f); // past the end: silence
    EXPECT_TRUE(Support::MessageBoxRecorder::instance().takeBoxes().empty());
}

TEST_F(InputPluginTest, AMultiTrackFileAskedForTrack5Of3OpensTrack2)
{
    const auto plugin = load(L"test_input_plugin_multi_track.dll");
    // Track 5 does not exist among the three audio tracks; the channel 1 value of 2/32768 shows
    // track 2 was opened, against 1/32768 for track 1.
    const auto file = plugin->open(mediaPath(), 5);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->flags.test(Plugin::InputFile::Flag::multiTrack));
    EXPECT_EQ(file->audioTrackNum, 3);
    EXPECT_EQ(file->videoTrackNum, 1);
    EXPECT_EQ(file->readAudio(0)->channel(1)[0], 2.0f / 32768);
    EXPECT_EQ(plugin->open(mediaPath(), 1)->readAudio(0)->channel(1)[0], 1.0f / 32768);
}

TEST_F(InputPluginTest, AudioThePluginLeavesUnfilledIsSilent)
{
    const auto file = load(L"test_input_plugin_partial_audio.dll")->open(mediaPath(), 0);
    ASSERT_NE(file, nullptr);
    const auto audio = file->readAudio(0);
    // The plug-in fills only the first 500 samples of the block; the rest of both channels reads
    // as zero.
    EXPECT_EQ(audio->channel(0)[499], 499.0f / 32768);
    for (const uint32_t j : {500u, 750u, 999u}) {
        EXPECT_EQ(audio->channel(0)[j], 0.0f) << j;
        EXPECT_EQ(audio->channel(1)[j], 0.0f) << j;
    }
}

TEST_F(InputPluginTest, A16BitRgbPictureIsRefusedAndOtherFilesAreNotOpened)
{
    EXPECT_EQ(load(L"test_input_plugin_bad_picture.dll")->open(mediaPath(), 0), nullptr);
    // The test plug-in does not open a file with a different extension, so open yields nullptr
    // rather than throwing.
    EXPECT_EQ(load(L"test_input_plugin.dll")->open((install.data() / L"clip.avi").wstring(), 0), nullptr);
}

TEST_F(InputPluginTest, ACrashNamesThePluginAndDisablesIt)
{
    const auto plugin = load(L"test_input_plugin_crash.dll");
    const auto file = plugin->open(mediaPath(), 0);
    ASSERT_NE(file, nullptr);
    try {
        file->readVideo(0);
        FAIL() << "no error";
    } catch (const System::Exception& error) {
        const std::string text = error.what();
        // The error names both the plug-in function that crashed and the plug-in's information
        // text.
        EXPECT_THAT(text, testing::HasSubstr("table.func_read_video"));
        EXPECT_THAT(text, testing::HasSubstr("test input plugin version 1"));
    }
    // After one crash the plug-in is disabled: reads on the open file and new opens all throw.
    EXPECT_THROW(file->readAudio(0), System::Exception);
    EXPECT_THROW(plugin->open(mediaPath(), 0), System::Exception);
}

TEST_F(InputPluginTest, ACrashWhileClosingIsLoggedAndStaysInTheDestructor)
{
    const auto plugin = load(L"test_input_plugin_crash.dll");
    auto file = plugin->open(mediaPath(), 0);
    ASSERT_NE(file, nullptr);
    Support::LogCapture log;
    // Dropping the last reference closes the file; the crash in the close call is logged as an
    // error and does not escape the destructor, so the test continues.
    file.reset();
    EXPECT_THAT(log.of("ERROR"), testing::Contains(testing::HasSubstr("table.func_close")));
}

} // namespace
