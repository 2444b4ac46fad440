// Uncompressed AVI files written by ffmpeg, an independent writer, read upright: 24- and 32-bit
// pictures stored bottom-up (positive height) and top-down (negative height), through the AVI
// reader, and two of them exported by the running program. check-upright-avi.sh writes the files
// on the build machine, runs these tests with SORVEL_UPRIGHT_DIR naming the folder, and decodes
// the exports with ffmpeg again; without the folder the tests skip.

#include "ProgramDriver.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/ImageBuffer.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/ReadBuffers.h"
#include "plugin/output/OutputService.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"
#include "support/OutputUiScript.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

constexpr int width = 64;
constexpr int height = 48;

// The picture: red, a blue box at the top left and a green one at the bottom right.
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
    bool bottomUp;
};

const Written files[] = {
    {"bgr24-top-down.avi", false},
    {"bgra-top-down.avi", false},
    {"bgr24-bottom-up.avi", true},
    {"bgra-bottom-up.avi", true},
};

// The folder of ffmpeg's files, as Wine names it.
std::optional<fs::path> writtenFolder()
{
    const char* folder = std::getenv("SORVEL_UPRIGHT_DIR");
    if (folder == nullptr) {
        return std::nullopt;
    }
    return fs::path("Z:" + std::string(folder));
}

// biHeight of the first stream format of an AVI (positive: bottom-up rows).
int32_t storedHeight(const fs::path& movie)
{
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const size_t format = bytes.find("strf");
    if (format == std::string::npos || format + 8 + 12 > bytes.size()) {
        return 0;
    }
    int32_t height = 0;
    std::memcpy(&height, bytes.data() + format + 8 + 8, 4);
    return height;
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
    const auto folder = writtenFolder();
    if (!folder) {
        GTEST_SKIP() << "run by check-upright-avi.sh";
    }
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::AviFileReader reader;
    for (const Written& file : files) {
        SCOPED_TRACE(file.name);
        const fs::path path = *folder / file.name;
        const int32_t stored = storedHeight(path);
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

// A movie of each row order exported by the running program as AVI; the script decodes the
// exports with ffmpeg.
TEST(UprightAvi, TheProgramExportsAnFfmpegMovieOfEachRowOrder)
{
    const auto folder = writtenFolder();
    if (!folder) {
        GTEST_SKIP() << "run by check-upright-avi.sh";
    }
    for (const Written& file : {files[0], files[2]}) {
        SCOPED_TRACE(file.name);
        TempInstall install;
        const fs::path movie = *folder / file.name;
        const fs::path exported = *folder / ("export-" + fs::path(file.name).replace_extension().string() + ".avi");
        std::vector<std::wstring> failures;
        ProgramTest::runDriven(
            install,
            [&] {
                auto& edit = System::Singleton<Edit::EditService>::get();
                // A scene of the movie's size holding the movie, as a drop on the scene list makes,
                // its dialog accepted as offered.
                const auto showSceneDialog = Support::scriptHooks(edit).showSceneDialog;
                Support::scriptHooks(edit).showSceneDialog = [](const std::wstring&, Edit::SceneSettings&, bool) {
                    return true;
                };
                const bool created = Edit::EditCommand::createSceneFromFile(movie.wstring());
                Support::scriptHooks(edit).showSceneDialog = showSceneDialog;
                ASSERT_TRUE(created);
                const Edit::Scene& scene = *edit.getCurrentScene();
                ASSERT_EQ(scene.videoWidth, width);
                ASSERT_EQ(scene.getLayer(0).objects.size(), 1u);
                edit.getFocus().setFocusObject(nullptr);
                auto& output = System::Singleton<Plugin::OutputService>::get();
                auto& ui = Support::scriptOutputUi(output);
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
                edit.getHooks().getUndo().setModified(false);
            },
            [](const ProgramTest::UiCalls&) {});
        Support::MessageBoxRecorder::instance().takeBoxes();
        ASSERT_TRUE(failures.empty());
        EXPECT_GT(fs::file_size(exported), 0u);
    }
}

} // namespace
