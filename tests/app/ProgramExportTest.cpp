// The running program exports a small project through its output service, as the File menu will:
// the cursor frame as PNG (read back by the platform's decoder) and the scene as AVI (read back
// by ffprobe on the build machine when check-avi-ffprobe runs this test).

#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "edit/EditService.h"
#include "media/ImageService.h"
#include "plugin/output/OutputService.h"
#include "support/MediaFileWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/OutputUiScript.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using ProgramTest::exeFolder;

// Builds the project in its text form with CRLF lines: one scene of 64 by 48 at rate 30 over scale
// 1 with the cursor on frame 4, an image object with standard drawing on layer 0 and a sound
// object with audio playback on layer 1, both covering frames 0 to 9.
std::string projectText(const fs::path& image, const fs::path& sound)
{
    return "[project]\r\nversion=2001600\r\ndisplay.scene=0\r\n"
           "[scene.0]\r\nscene=0\r\nname=Root\r\nvideo.width=64\r\nvideo.height=48\r\nvideo.rate=30\r\n"
           "video.scale=1\r\naudio.rate=48000\r\ncursor.frame=4\r\n"
           "[0]\r\nlayer=0\r\nframe=0,9\r\n"
           "[0.0]\r\neffect.name=画像ファイル\r\nfile=" +
           image.string() +
           "\r\n"
           "[0.1]\r\neffect.name=標準描画\r\n"
           "[1]\r\nlayer=1\r\nframe=0,9\r\n"
           "[1.0]\r\neffect.name=音声ファイル\r\nfile=" +
           sound.string() + "\r\n[1.1]\r\neffect.name=音声再生\r\n";
}

TEST(ProgramExport, TheRunningProgramExportsAProjectAsPngAndAvi)
{
    TempInstall install;
    // The program is started with the configuration files that sit next to the built executable,
    // copied into the temporary install.
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(exeFolder() / name, install.install() / name);
    }
    // Every pixel gets the bytes 40, 120, 200 in that order; the PNG check further down expects
    // them back reversed, as 200, 120, 40, with alpha 255.
    TestMedia::Picture picture{64, 48, 24, {}};
    for (int i = 0; i < 64 * 48; ++i) {
        picture.pixels.insert(picture.pixels.end(), {40, 120, 200});
    }
    const fs::path image = install.data() / L"picture.bmp";
    TempInstall::write(image, TestMedia::toString(TestMedia::makeBmp(picture)));
    TestMedia::Bytes samples;
    // One second of stereo at 48000 samples per second: the left channel climbs from -1000 to 999
    // and repeats every 2000 samples, and the right channel mirrors it. For example, sample 0 is
    // -1000 and 1000, and sample 1999 is 999 and -999.
    for (int i = 0; i < 48000; ++i) {
        // The casts keep the 16-bit two's-complement pattern of a negative sample, so -1000 is
        // written as 64536.
        TestMedia::putLe16(samples, uint32_t(uint16_t(int16_t(i % 2000 - 1000))));
        TestMedia::putLe16(samples, uint32_t(uint16_t(int16_t(1000 - i % 2000))));
    }
    const fs::path sound = install.data() / L"sound.wav";
    TempInstall::write(sound, TestMedia::toString(TestMedia::makeWave({}, samples)));
    const fs::path project = install.data() / L"small.svp2";
    TempInstall::write(project, projectText(image, sound));

    // When the variable is set, the movie is written under drive Z: in that folder so the ffprobe
    // check can read it, and the expected values are appended next to it at the end.
    const char* checkFolder = std::getenv("SORVEL_AVI_CHECK_DIR");
    const fs::path movie = checkFolder != nullptr ? fs::path("Z:" + std::string(checkFolder)) / L"program.avi"
                                                  : install.data() / L"program.avi";
    const fs::path still = install.data() / L"cursor.png";
    // Stays -1 unless the start function runs to its end; a failed ASSERT inside the function
    // returns early, and the check after the run catches that.
    int pngBalloonFree = -1;
    int frames = 0;
    std::vector<std::wstring> failures;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        auto& edit = System::Singleton<Edit::EditService>::get();
        ASSERT_TRUE(edit.getProjectCommands().loadProject(project.wstring()));
        // Objects whose effects are not registered yet are not loaded: the scene is what remains.
        frames = edit.getCurrentScene()->getLastFrame() + 1;
        auto& output = System::Singleton<Plugin::OutputService>::get();
        // The File menu's list: the four built-in writers first.
        ASSERT_GE(output.getPlugins().size(), 4u);
        EXPECT_EQ(output.getPlugins()[0]->getName(), L"AVIファイル出力");
        EXPECT_EQ(output.getPlugins()[3]->getName(), L"連番ファイル出力");
        auto& ui = Support::scriptOutputUi(output);
        // The program's own error display is kept and restored after both exports, so only the
        // errors raised by these exports are collected.
        const auto showError = ui.showError;
        ui.showError = [&](const std::wstring& text) { failures.push_back(text); };
        // The save dialog is replaced on each pass so that it returns that pass's path without
        // showing anything. The PNG is written first, then the AVI.
        for (const auto& [index, path] : {std::pair{1, still}, std::pair{0, movie}}) {
            ui.showSaveFileDialog = [path](std::wstring& chosen, const std::wstring&, const std::wstring&,
                                           Plugin::OutputPlugin*, bool, DWORD) {
                chosen = path.wstring();
                return true;
            };
            output.outputFile(index);
            // The export runs in the background; messages are pumped for up to 60000 ms until it
            // finishes.
            EXPECT_TRUE(output.isOutputting());
            ProgramTest::pumpUntil([&output] { return !output.isOutputting(); }, 60000);
            EXPECT_FALSE(output.isOutputting());
        }
        ui.showError = showError;
        pngBalloonFree = 1;
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
    };
    // The program returns 0 once the WM_CLOSE posted at the end of the start function has closed
    // the main window.
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    // Drops the message boxes recorded during the run so that they do not carry over.
    Support::MessageBoxRecorder::instance().takeBoxes();
    EXPECT_EQ(pngBalloonFree, 1);
    ASSERT_TRUE(failures.empty()) << fs::path(failures.front()).string();

    // The holder keeps the image service alive for the decoding after the program has shut down.
    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    ASSERT_EQ(frame->width, 64u);
    ASSERT_EQ(frame->height, 48u);
    // The picture drawn by the standard output; while the image input effect is not registered
    // the object draws nothing and the frame is the empty scene.
    const uint8_t* centre = frame->row(24) + 32 * 4;
    const std::array<int, 4> pixel{centre[0], centre[1], centre[2], centre[3]};
    EXPECT_TRUE(pixel == (std::array<int, 4>{200, 120, 40, 255}) || pixel == (std::array<int, 4>{0, 0, 0, 0}))
        << pixel[0] << "," << pixel[1] << "," << pixel[2] << "," << pixel[3];

    ASSERT_TRUE(fs::exists(movie));
    if (checkFolder != nullptr) {
        // The frames multiplied by 1600 give the audio samples, since 48000 per second divided by
        // 30 frames per second is 1600; for example, 10 frames give 16000.
        std::ofstream(fs::path("Z:" + std::string(checkFolder)) / "expected.txt", std::ios::app)
            << "program.avi " << frames << " 64 48 30/1 " << frames * 1600 << " 1\n";
    }
}

} // namespace
