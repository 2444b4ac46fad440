// Uncompressed AVI files written by ffmpeg, an independent writer, read upright: 24- and 32-bit
// pictures stored bottom-up (positive height) and top-down (negative height), through the AVI
// reader, and one of them through the running program's export, decoded again by ffmpeg.

#include "HostTools.h"
#include "ProgramDriver.h"
#include "cache/ReadBuffers.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/ImageBuffer.h"
#include "plugin/AviFileReader.h"
#include "plugin/OutputService.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

namespace fs = std::filesystem;

constexpr int width = 64;
constexpr int height = 48;

// The picture: red, a blue box at the top left and a green one at the bottom right.
const std::string source = "-f lavfi -i color=c=red:s=64x48:r=10:d=0.3,"
                           "drawbox=x=0:y=0:w=24:h=16:c=blue:t=fill,drawbox=x=40:y=32:w=24:h=16:c=green:t=fill";

struct Spot {
    int x;
    int y;
    std::array<int, 3> rgb;
};

// ffmpeg's green is 0x008000.
const Spot spots[] = {
    {8, 6, {0, 0, 255}},
    {56, 42, {0, 128, 0}},
    {56, 6, {255, 0, 0}},
    {8, 42, {255, 0, 0}},
};

struct Written {
    const char* name;
    const char* options;
    bool bottomUp;
};

const Written files[] = {
    {"bgr24-top-down.avi", "-pix_fmt bgr24", false},
    {"bgra-top-down.avi", "-pix_fmt bgra", false},
    {"bgr24-bottom-up.avi", "-pix_fmt bgr24 -flipped_raw_rgb 1", true},
    {"bgra-bottom-up.avi", "-pix_fmt bgra -flipped_raw_rgb 1", true},
};

fs::path writeMovie(const fs::path& folder, const Written& file)
{
    const fs::path path = folder / file.name;
    EXPECT_EQ(HostTools::run("ffmpeg", "-v error -y " + source + " -c:v rawvideo " + file.options + " " +
                                           HostTools::hostPath(path)),
              0)
        << file.name;
    return path;
}

// Channel distance within a few steps: the export's colour conversion rounds.
bool closeTo(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (int k = 0; k < 3; ++k) {
        if (std::abs(a[k] - b[k]) > 6) {
            return false;
        }
    }
    return true;
}

std::string text(const std::array<int, 3>& rgb)
{
    return std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
}

TEST(UprightAvi, TheReaderShowsFfmpegsRawPicturesUprightWhateverTheirRowOrder)
{
    if (!HostTools::hasTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    TempInstall install;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::AviFileReader reader;
    for (const Written& file : files) {
        SCOPED_TRACE(file.name);
        const fs::path path = writeMovie(install.data(), file);
        const int32_t stored = HostTools::aviPictureHeight(path);
        ASSERT_EQ(stored, file.bottomUp ? height : -height) << "the row order the case stands for";
        const auto input = reader.open(path.wstring(), 0);
        ASSERT_TRUE(input);
        const auto picture = input->readVideo(0);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, uint32_t(width));
        ASSERT_EQ(picture->height, uint32_t(height));
        for (const Spot& spot : spots) {
            const uint8_t* bgr = picture->row(uint32_t(spot.y)) + spot.x * 4;
            const std::array<int, 3> rgb{bgr[2], bgr[1], bgr[0]};
            EXPECT_TRUE(closeTo(rgb, spot.rgb)) << spot.x << "," << spot.y << ": " << text(rgb);
        }
    }
}

// A movie of each row order exported by the running program as AVI, decoded again by ffmpeg.
TEST(UprightAvi, TheExportOfAnFfmpegMovieIsUprightForFfmpeg)
{
    if (!HostTools::hasTool("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg not installed";
    }
    for (const Written& file : {files[0], files[2]}) {
        SCOPED_TRACE(file.name);
        TempInstall install;
        const fs::path movie = writeMovie(install.data(), file);
        const fs::path exported = install.data() / L"exported.avi";
        std::vector<std::wstring> failures;
        ProgramTest::runDriven(
            install,
            [&] {
                auto& edit = *System::Singleton<Edit::EditService>::instance;
                // A scene of the movie's size holding the movie, as a drop on the scene list makes.
                ASSERT_TRUE(Edit::EditCommand::createSceneFromFile(movie.wstring()));
                const Edit::Scene& scene = *edit.getCurrentScene();
                ASSERT_EQ(scene.videoWidth, width);
                ASSERT_EQ(scene.getLayer(0).objects.size(), 1u);
                edit.setFocusObject(nullptr);
                auto& output = *System::Singleton<Plugin::OutputService>::instance;
                auto& ui = output.getUi();
                const auto showError = ui.showError;
                ui.showError = [&](const std::wstring& error) { failures.push_back(error); };
                ui.showSaveFileDialog = [&exported](std::wstring& chosen, const std::wstring&, const std::wstring&,
                                                    Plugin::OutputPlugin*, bool, DWORD) {
                    chosen = exported.wstring();
                    return true;
                };
                output.outputFile(0);
                ProgramTest::pumpUntil([&output] { return !output.isOutputting(); }, 60000);
                ui.showError = showError;
                edit.getUndo().setModified(false);
            },
            [](const ProgramTest::UiCalls&) {});
        Support::MessageBoxRecorder::instance().takeBoxes();
        ASSERT_TRUE(failures.empty());
        const std::vector<uint8_t> frame = HostTools::firstFrameRgb(exported, install.data() / L"frame.rgb");
        ASSERT_EQ(frame.size(), size_t(width * height * 3));
        for (const Spot& spot : spots) {
            const uint8_t* rgb = frame.data() + (spot.y * width + spot.x) * 3;
            const std::array<int, 3> seen{rgb[0], rgb[1], rgb[2]};
            EXPECT_TRUE(closeTo(seen, spot.rgb)) << spot.x << "," << spot.y << ": " << text(seen);
        }
    }
}

} // namespace
