/*
 * Runs the whole program through runApplication on a fresh installation and records what start-up
 * leaves behind. The wrapped start installs a step observer that captures the footer's progress
 * text after each step, then probes a dropped bitmap, reads the dynamic classes of the edit
 * service's seams, toggles playback and copies the log before posting WM_CLOSE. After the run
 * returns, the test checks those records, checks that the listed services have all been torn down,
 * and compares sections of the written ini file. sectionText and installedSeamTypes are the
 * helpers that turn raw file text and type_info into comparable strings.
 */
#include "app/Application.h"

#include "ProgramTestSupport.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "render/PlaybackService.h"
#include "resource/ResourceService.h"
#include "setting/SettingService.h"
#include "support/MediaFileWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

using ProgramTest::exeFolder;

// The text of one section of an ini file, up to the next section.
std::string sectionText(const std::string& file, const std::string& name)
{
    // The header includes its CRLF, so a section whose name only starts with `name` does not
    // match.
    const std::string header = "[" + name + "]\r\n";
    const size_t begin = file.find(header);
    // A missing section yields an empty string, which then fails the exact comparison against the
    // expected text.
    if (begin == std::string::npos) {
        return {};
    }
    // The search starts after the header, so `end` is where the next section's line begins.
    const size_t end = file.find("\r\n[", begin + header.size());
    // The length keeps the CRLF that ends the section's last line: for "[A]\r\nx=1\r\n[B]", begin
    // is 0, the header size is 5 and end is 8, so the length is 8+2-0-5 = 5, giving "x=1\r\n". For
    // the last section, npos takes the rest of the file.
    return file.substr(begin + header.size(),
                       end == std::string::npos ? std::string::npos : end + 2 - begin - header.size());
}

// The classes of the edit service's installed seams, without anonymous namespaces.
std::vector<std::string> installedSeamTypes(Edit::EditService& edit)
{
    std::vector<std::string> names;
    // typeid of each returned object gives its dynamic class, which is why the expected names are
    // the concrete seam classes and not their interfaces.
    for (const std::type_info* type :
         {&typeid(edit.getHooks().getDialogs()), &typeid(edit.getHooks().getSettingWindows()),
          &typeid(edit.getHooks().getInputState()), &typeid(edit.getHooks().getMediaProbe()),
          &typeid(edit.getHooks().getCodeTrust()), &typeid(edit.getHooks().getPlayback()),
          &typeid(edit.getHooks().getShell())}) {
        int status = 0;
        // __cxa_demangle allocates with malloc and returns null on failure; the mangled name is
        // used as the fallback, and free accepts the null.
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        std::string name = demangled != nullptr ? demangled : type->name();
        std::free(demangled);
        // Each pass searches again from the start, so every occurrence is removed, including
        // nested ones.
        for (size_t at; (at = name.find("(anonymous namespace)::")) != std::string::npos;) {
            name.erase(at, std::strlen("(anonymous namespace)::"));
        }
        names.push_back(name);
    }
    return names;
}

} // namespace

// The program as wWinMain runs it, on a fresh installation, closed by its main window.
TEST(ProgramStartUp, OpensTheMainWindowAndWritesTheSettingsOfEveryServiceAtExit)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        std::filesystem::copy_file(exeFolder() / name, install.install() / name);
    }
    bool windowShown = false;
    std::vector<std::string> installedSeams;
    bool playbackStoppedByEdit = false;
    std::vector<std::string> logLines;
    std::optional<Edit::MediaInfo> droppedPicture;
    const std::filesystem::path picture = install.data() / L"dropped.bmp";
    // A 7×5 bitmap at 24 bits per pixel, whose 7*5*3 pixel bytes all hold the same value.
    TempInstall::write(picture, TestMedia::toString(TestMedia::makeBmp({7, 5, 24, TestMedia::Bytes(7 * 5 * 3, 9)})));

    // The footer's text as each step of start-up ended, from the window service on.
    std::vector<std::pair<std::string, std::wstring>> shownAtSteps;
    App::Lifecycle lifecycle = App::programLifecycle();
    // The default start is kept so the wrapper can run it between installing and removing the
    // observer.
    const auto start = lifecycle.start;
    lifecycle.start = [&](App::ServiceList& services) {
        // Steps are recorded only once the window service exists, so the first entry belongs to
        // the window service's own step.
        services.setStepObserver([&shownAtSteps](const char* step) {
            if (const auto* windows = System::Singleton<Window::WindowService>::find()) {
                shownAtSteps.emplace_back(step, windows->getProgressText());
            }
        });
        start(services);
        // Clearing the observer stops steps after start-up from being added to the vector.
        services.setStepObserver({});
        const HWND main = System::Singleton<Window::WindowService>::get().getMainWindow();
        windowShown = ::IsWindowVisible(main) != FALSE;
        Edit::EditService& edit = System::Singleton<Edit::EditService>::get();
        // A file dropped to become a scene is measured through the input service.
        droppedPicture = edit.getHooks().getMediaProbe().getMediaInfo(picture.wstring());
        installedSeams = installedSeamTypes(edit);
        // Space plays the scene; an edit stops it through the object the playback service installs.
        Render::PlaybackService& playback = System::Singleton<Render::PlaybackService>::get();
        // If the toggle does not start playback, playbackStoppedByEdit stays false and the later
        // check fails.
        playback.togglePlay();
        if (playback.isPlaying()) {
            edit.getHooks().getPlayback().stopPlayback();
            playbackStoppedByEdit = !playback.isPlaying();
        }
        System::Logger& logger = System::Singleton<System::Logger>::get();
        // The logger's mutex is held while its view lines are read. Inserting each line at the
        // front reverses the order, which does not matter for the search below.
        const std::lock_guard lock(logger.getMutex());
        for (const System::Logger::ViewLine& line : logger.getViewLines()) {
            logLines.insert(logLines.begin(), line.text);
        }
        ::PostMessageW(main, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);

    EXPECT_TRUE(windowShown);
    // "Initializing..." from the window service until the first layout, then the footer's own text.
    ASSERT_GE(shownAtSteps.size(), 3u);
    // Service steps are named by the typeid name of the service class.
    EXPECT_EQ(shownAtSteps.front().first, typeid(Window::WindowService).name());
    // The loop covers every entry between the first one and the last two.
    for (size_t i = 1; i + 2 < shownAtSteps.size(); ++i) {
        EXPECT_EQ(shownAtSteps[i].second, L"Initializing...") << shownAtSteps[i].first;
    }
    EXPECT_EQ(shownAtSteps[shownAtSteps.size() - 2].first, "first layout");
    EXPECT_EQ(shownAtSteps[shownAtSteps.size() - 2].second, L"");
    EXPECT_EQ(shownAtSteps.back().first, "start-up listeners");
    // Every seam of the edit service is the real one, none the default.
    EXPECT_EQ(installedSeams,
              (std::vector<std::string>{"Dialog::ModalEditDialogs", "Component::SettingWindowRefresh",
                                        "App::WindowInputState", "App::InputPluginProbe", "App::StoredCodeTrust",
                                        "Render::StopForEdit", "App::MainWindowShell"}));
    EXPECT_TRUE(playbackStoppedByEdit);
    ASSERT_TRUE(droppedPicture.has_value());
    EXPECT_TRUE(droppedPicture->hasVideo);
    EXPECT_EQ(droppedPicture->width, 7);
    EXPECT_EQ(droppedPicture->height, 5);
    EXPECT_TRUE(Support::MessageBoxRecorder::instance().takeBoxes().empty());
    // Each expected text has to appear in a line that also carries the Direct3DService
    // constructor's tag.
    for (const char* expected : {"D3D feature level : 0x0000b100", "D3D ROVsSupported : 1",
                                 "D3D DXGI_FORMAT_R8G8B8A8_UNORM Texture2D Supported : 1",
                                 "D3D DXGI_FORMAT_R16G16B16A16_SNORM Texture2D Supported : 1"}) {
        bool found = false;
        for (const std::string& line : logLines) {
            found = found || (line.find("[Media::Direct3DService::Direct3DService]") != std::string::npos &&
                              line.find(expected) != std::string::npos);
        }
        EXPECT_TRUE(found) << expected;
    }
    // By the time runApplication returns, each of these singletons has been destroyed.
    EXPECT_EQ(System::Singleton<Resource::ResourceService>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Media::Direct3DService>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Media::Direct2DService>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Media::ImageService>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Setting::SettingService>::find(), nullptr);
    EXPECT_EQ(System::Singleton<Cache::CacheService>::find(), nullptr);

    const std::string settings = TempInstall::read(install.data() / L"sorvel2.ini");
    const struct {
        const char* name;
        const char* text;
    } sections[] = {
        // Each cache writes its size back as it goes, in reverse order of building.
        {"Cache", "VramCacheSize=384\r\nWaveformCacheSize=64\r\nModelCacheSize=64\r\nAudioCacheSize=64\r\n"
                  "ImageCacheSize=768\r\n"},
        {"Direct3D", "MultiSampleCount=8\r\nMaxAnisotropy=16\r\nHighDpiMode=1\r\nOutputYUVColorSpace=\r\n"
                     "OutputYUVColorRange=0\r\n"},
        {"Logger", "MaxViewLine=200\r\nMaxFileNum=5\r\nViewLogLevel=2\r\nFileLogLevel=4\r\nDebuggerLogLevel=0\r\n"},
        // "*" is resolved once at the first start; without language files it becomes the built-in texts.
        {"Translate", "Language=\r\n"},
        {"Input", "FileHandleMax=20\r\n"},
        {"Player", "Volume=100\r\nBufferTime=500\r\nVisibleLevelMeter=1\r\nLevelMeterOnlyPlayback=0\r\n"
                   "LevelMeterThresholdRed=-3\r\nLevelMeterThresholdYellow=-20\r\n"},
        {"Input.AVI/AVI2 File Reader", "priority=2\r\next=\r\n"},
        {"Input.Wave File Reader", "priority=3\r\next=\r\n"},
        {"Window", "x=0\r\ny=0\r\nw=1280\r\nh=720\r\nzoom=0\r\n"},
    };
    // Sections are compared exactly, including key order and line endings. On a mismatch the whole
    // settings file is printed.
    for (const auto& section : sections) {
        EXPECT_EQ(sectionText(settings, section.name), section.text) << section.name << "\n" << settings;
    }
}
