/*
 * Drives the output service's image writers through a ServiceHarness that records dialogs, message
 * boxes, balloons and errors, answers boxes from a queue, supplies file names and renders frames,
 * then reads back what was written into a temporary install directory. Each test builds a small
 * generated scene, queues names and answers, and starts an export by plugin index. Results are
 * judged from file bytes, from decoded pixels compared against pictureByte, and from the harness's
 * counters. The Esc test pauses the worker mid-frame with promises so that key and close messages
 * arrive while a frame is in progress.
 */
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "plugin/ExportFixture.h"
#include "plugin/output/ImageFileSave.h"
#include "support/TempInstall.h"
#include "system/Exception.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace {

using ExportTest::pictureByte;
using ExportTest::ServiceHarness;

// Indices into the output service's plugin list, passed to exportWith and outputFile; the last
// test shows that 4 and -1 throw, so these four cover the valid range.
constexpr int avi = 0;
constexpr int png = 1;
constexpr int jpeg = 2;
constexpr int numbered = 3;

// The PNG header's colour type: 6 with an alpha channel, 2 without. Read from the bytes, not
// through the platform's decoder.
int pngColourType(const std::filesystem::path& path)
{
    // In a PNG file the 8-byte signature, the IHDR length and type, the width, the height and the
    // bit depth come first, which puts the colour type at offset 25; a file too short to hold that
    // byte yields -1, which matches neither 6 nor 2.
    const std::string bytes = TempInstall::read(path);
    return bytes.size() > 25 ? uint8_t(bytes[25]) : -1;
}

// A numbered export and the files it should leave.
struct NumberedCase {
    // Passed as the third argument of smallScene; the shown cases use -1 for both range ends and
    // then expect every frame from 0 to lastFrame.
    int lastFrame;
    int rangeStart;
    int rangeEnd;
    const wchar_t* name;
    std::vector<std::pair<const wchar_t*, int>> expected; // file, scene frame
    const wchar_t* absent;
    // Number of files in the install directory whose names begin with the first four characters of
    // name, so each case in one test needs a distinct prefix.
    int count;
};

class ImageWriterTest : public ::testing::Test {
protected:
    std::filesystem::path file(const wchar_t* name) const { return install.data() / name; }

    // Straight R, G, B, A of the decoded file against the generated frame.
    double meanError(const std::filesystem::path& path, int frame, int width, int height)
    {
        // The decoded buffer holds four bytes per pixel, read below through row(y) at x * 4.
        const auto image = Media::ImageService::get().loadFromFile(path.wstring());
        EXPECT_EQ(image->width, uint32_t(width));
        EXPECT_EQ(image->height, uint32_t(height));
        double error = 0;
        for (uint32_t y = 0; y < image->height; ++y) {
            for (uint32_t x = 0; x < image->width; ++x) {
                const uint8_t* p = image->row(y) + x * 4;
                // The decoded byte order is the reverse of pictureByte's channel numbering, so
                // byte 0 is compared with channel 2 and byte 2 with channel 0; alpha is always
                // expected to be 255, even for the PNG written with alpha.
                error += std::abs(int(p[0]) - int(pictureByte(frame, x, y, 2)));
                error += std::abs(int(p[1]) - int(pictureByte(frame, x, y, 1)));
                error += std::abs(int(p[2]) - int(pictureByte(frame, x, y, 0)));
                error += std::abs(int(p[3]) - 255);
            }
        }
        // Mean absolute difference per byte; for a 7 by 5 image that is the total over 140 values,
        // and 0.0 means every byte matched exactly.
        return error / (4.0 * image->width * image->height);
    }

    void exportNumbered(const NumberedCase& c);

    TempInstall install;
    // Declared after install, so it is constructed after the temporary directory exists and
    // destroyed before it; meanError reaches the image service through ImageService::get().
    System::SingletonHolder<Media::ImageService> imageService;
};

TEST_F(ImageWriterTest, PngKeepsOrDropsAlphaAndJpegFollowsItsQuality)
{
    // Arguments are width, height and last frame, as meanError's 7 by 5 shows; the cursor at 6
    // lies outside the 1 to 2 range, so comparing against frame 6 proves a single image ignores
    // the range.
    Plugin::ExportScene scene = ExportTest::smallScene(7, 5, 9);
    scene.cursorFrame = 6;
    scene.rangeStart = 1;
    scene.rangeEnd = 2;
    ServiceHarness harness(scene);
    // The static casts rely on the png and jpeg indices naming these concrete plugin types.
    auto& pngPlugin = static_cast<Plugin::PngFileSave&>(*harness.service.getPlugins()[png]);
    auto& jpegPlugin = static_cast<Plugin::JpgFileSave&>(*harness.service.getPlugins()[jpeg]);

    harness.names = {file(L"alpha.png").wstring()};
    harness.exportWith(png);
    // The first export ran with the plugin's default setting, which the colour type 6 check shows
    // keeps alpha; clearing it gives colour type 2.
    pngPlugin.transparent = 0;
    harness.names = {file(L"opaque.png").wstring()};
    harness.exportWith(png);
    // The cursor frame, not the selection, and exact pixels either way.
    EXPECT_EQ(pngColourType(file(L"alpha.png")), 6);
    EXPECT_EQ(pngColourType(file(L"opaque.png")), 2);
    EXPECT_EQ(meanError(file(L"alpha.png"), 6, 7, 5), 0.0);
    EXPECT_EQ(meanError(file(L"opaque.png"), 6, 7, 5), 0.0);

    jpegPlugin.quality = 100;
    harness.names = {file(L"fine.jpg").wstring()};
    harness.exportWith(jpeg);
    jpegPlugin.quality = 5;
    harness.names = {file(L"coarse.jpg").wstring()};
    harness.exportWith(jpeg);
    EXPECT_LT(meanError(file(L"fine.jpg"), 6, 7, 5), 6.0);
    // A lower quality must both lose more detail and shrink the file; the fine file is only held
    // within a mean error of 6 because JPEG is lossy even at quality 100.
    EXPECT_GT(meanError(file(L"coarse.jpg"), 6, 7, 5), meanError(file(L"fine.jpg"), 6, 7, 5));
    EXPECT_LT(std::filesystem::file_size(file(L"coarse.jpg")), std::filesystem::file_size(file(L"fine.jpg")));

    // Single images end quietly: no balloon.
    EXPECT_EQ(harness.balloons, 0);
    EXPECT_TRUE(harness.errors.empty());
    // One save dialog per export: two PNG and two JPEG, so index 2 is the first JPEG dialog.
    ASSERT_EQ(harness.dialogs.size(), 4u);
    EXPECT_EQ(harness.dialogs[0].title, L"PNGファイル出力");
    EXPECT_TRUE(harness.dialogs[0].panel);
    EXPECT_TRUE(harness.dialogs[0].defaultExtension);
    // The explicit length keeps the embedded NUL separators and the closing double NUL, which a
    // plain literal conversion would cut at the first NUL.
    EXPECT_EQ(harness.dialogs[2].filter, std::wstring(L"JPEG File (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0\0", 39));
}

void ImageWriterTest::exportNumbered(const NumberedCase& c)
{
    // Frames are 4 by 3, the size meanError checks below.
    Plugin::ExportScene scene = ExportTest::smallScene(4, 3, c.lastFrame);
    scene.rangeStart = c.rangeStart;
    scene.rangeEnd = c.rangeEnd;
    ServiceHarness harness(scene);
    harness.names = {file(c.name).wstring()};
    harness.exportWith(numbered);
    // The message is only streamed when the expectation fails, so front() is never reached on an
    // empty list.
    EXPECT_TRUE(harness.errors.empty()) << harness.errors.front();
    EXPECT_EQ(harness.balloons, 1);
    // Numbered exports open their dialog without a default extension, unlike the single-image
    // writers.
    EXPECT_FALSE(harness.dialogs.front().defaultExtension);
    size_t written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(install.data())) {
        // The bool adds 0 or 1; all cases of one test share the same fixture directory, which is
        // why the prefix must tell them apart.
        written += entry.path().filename().wstring().starts_with(std::wstring(c.name).substr(0, 4));
    }
    EXPECT_EQ(written, size_t(c.count)) << c.name;
    for (const auto& [name, frame] : c.expected) {
        ASSERT_TRUE(std::filesystem::exists(file(name))) << name;
        // Only PNG output is pixel-checked; both letter cases are accepted because the second case
        // uses ".PNG".
        if (std::wstring(c.name).ends_with(L"png") || std::wstring(c.name).ends_with(L"PNG")) {
            EXPECT_EQ(meanError(file(name), frame, 4, 3), 0.0) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(file(c.absent)));
}

TEST_F(ImageWriterTest, NumberedExportsNameFilesByTheirPlaceInTheRange)
{
    // Digits follow the number of files: 10 frames give 00 to 09, the 12 to 20 range gives 9 files
    // numbered 0 to 8 with part0 holding scene frame 12, and 1000 frames give four digits.
    const NumberedCase cases[] = {
        {9, -1, -1, L"shot.png", {{L"shot00.png", 0}, {L"shot09.png", 9}}, L"shot10.png", 10},
        {20, 12, 20, L"part.PNG", {{L"part0.PNG", 12}, {L"part8.PNG", 20}}, L"part9.PNG", 9},
        {9, -1, -1, L"photo.jpg", {{L"photo00.jpg", 0}, {L"photo09.jpg", 9}}, L"photo10.jpg", 10},
    };
    for (const NumberedCase& c : cases) {
        exportNumbered(c);
    }
}

// A thousand files, each written and renamed into place, take most of this program's time: a test
// of its own, so that its time limit is not shared with the shorter cases.
TEST_F(ImageWriterTest, AThousandFramesTakeFourDigits)
{
    exportNumbered({999, -1, -1, L"many.png", {{L"many0000.png", 0}, {L"many0999.png", 999}}, L"many1000.png", 1000});
}

TEST_F(ImageWriterTest, AnExistingNumberedFileIsAskedAboutOnceAndJpegIsRefused)
{
    ServiceHarness harness(ExportTest::smallScene(4, 3, 9));
    // Its content marks whether the later export overwrote it.
    TempInstall::write(file(L"shot05.png"), "mine");
    // .jpeg refused, then the existing file: Cancel, then another name.
    harness.names = {file(L"shot.jpeg").wstring(), file(L"shot.png").wstring(), file(L"other.png").wstring(),
                     file(L"never.png").wstring()};
    // The queued names are taken one per dialog: .jpeg is refused with a box, shot.png collides
    // with shot05.png and Cancel returns to the dialog, other.png is written, and never.png stays
    // unused, hence three dialogs.
    harness.answers = {IDCANCEL};
    harness.exportWith(numbered);
    ASSERT_EQ(harness.boxes.size(), 2u);
    EXPECT_EQ(harness.boxes[0], L"対応していないファイル拡張子です");
    EXPECT_EQ(harness.boxes[1], L"同名のファイルが存在しています\n上書きしますか？");
    EXPECT_EQ(harness.dialogs.size(), 3u);
    EXPECT_EQ(TempInstall::read(file(L"shot05.png")), "mine");
    // shot00.png is missing, so the collision is checked before the first frame is written, not
    // when frame 5 comes up.
    EXPECT_FALSE(std::filesystem::exists(file(L"shot00.png")));
    EXPECT_TRUE(std::filesystem::exists(file(L"other09.png")));

    // OK overwrites.
    harness.names = {file(L"shot.png").wstring()};
    // The same name again, now answered OK, adds one box and replaces shot05.png.
    harness.answers = {IDOK};
    harness.exportWith(numbered);
    EXPECT_EQ(harness.boxes.size(), 3u);
    EXPECT_NE(TempInstall::read(file(L"shot05.png")), "mine");
}

TEST_F(ImageWriterTest, AFailedExportIsReportedAndLeavesTheOldFile)
{
    ServiceHarness harness(ExportTest::smallScene(4, 3, 9));
    const auto target = file(L"kept.png");
    TempInstall::write(target, "the good old file");
    // A read-only target makes the PNG write fail while leaving the old content readable.
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    harness.names = {target.wstring()};
    harness.exportWith(png);
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(TempInstall::read(target), "the good old file");
    EXPECT_EQ(harness.errors.size(), 1u);
    EXPECT_EQ(harness.balloons, 0);
    // The harness lock is released even when the export fails.
    EXPECT_FALSE(harness.locked);

    // A frame that cannot be rendered ends a numbered export as a failure, not as finished.
    harness.renderer->failing = {4};
    harness.names = {file(L"cut.png").wstring()};
    harness.exportWith(numbered);
    EXPECT_EQ(harness.errors.size(), 2u);
    EXPECT_EQ(harness.balloons, 0);
    EXPECT_TRUE(std::filesystem::exists(file(L"cut03.png")));
    EXPECT_FALSE(std::filesystem::exists(file(L"cut04.png")));
    // No temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator(install.data())) {
        EXPECT_FALSE(entry.path().wstring().ends_with(L".tmp")) << entry.path();
    }
}

TEST_F(ImageWriterTest, EscAsksOnceCancelGoesOnAndOkStopsAfterTheFrame)
{
    ServiceHarness harness(ExportTest::smallScene(4, 3, 9));
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The init-capture first makes only the first render of frame 2 block; the worker signals
    // entered and then waits until the test releases it, keeping the export in progress for the
    // checks below.
    harness.renderer->onRender = [&, first = true](int frame) mutable {
        if (frame == 2 && first) {
            first = false;
            entered.set_value();
            released.wait();
        }
    };
    harness.names = {file(L"stop.png").wstring()};
    // outputFile returns while the worker is still rendering, which is why locked and isOutputting
    // can be checked straight away.
    harness.service.outputFile(numbered);
    ASSERT_TRUE(harness.locked);
    EXPECT_TRUE(harness.service.isOutputting());
    // A second start while one runs does nothing.
    harness.service.outputFile(png);
    EXPECT_EQ(harness.dialogs.size(), 1u);
    // Waiting here guarantees the worker is inside frame 2 before any message is filtered.
    entered.get_future().wait();

    const auto press = [&] { return harness.filter(nullptr, WM_KEYDOWN, VK_ESCAPE, 0); };
    harness.answers = {IDCANCEL};
    // Esc answered Cancel shows one box and leaves the export running; the filter returns false
    // for it.
    EXPECT_FALSE(press());
    EXPECT_EQ(harness.boxes.size(), 1u);
    EXPECT_FALSE(harness.service.getCurrentOutput()->isAborted());
    harness.answers = {IDOK};
    // Closing asks the same question; OK marks the current output aborted.
    harness.filter(nullptr, WM_CLOSE, 0, 0);
    EXPECT_EQ(harness.boxes.size(), 2u);
    EXPECT_TRUE(harness.service.getCurrentOutput()->isAborted());
    // Once aborted, Esc asks nothing more.
    press();
    EXPECT_EQ(harness.boxes.size(), 2u);
    // Other keys are not questions.
    harness.filter(nullptr, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(harness.boxes.size(), 2u);

    release.set_value();
    // The worker finishes frame 2 after release and then stops; outputFileEnd is called by the
    // test itself after the worker is idle, and only then are the lock and outputting flag
    // expected to clear.
    harness.service.getWorker().waitIdle();
    harness.service.outputFileEnd();
    EXPECT_FALSE(harness.locked);
    EXPECT_FALSE(harness.service.isOutputting());
    EXPECT_EQ(harness.balloons, 0);
    EXPECT_TRUE(harness.errors.empty());
    // The frame in progress at abort is still written, and nothing after it.
    EXPECT_TRUE(std::filesystem::exists(file(L"stop02.png")));
    EXPECT_FALSE(std::filesystem::exists(file(L"stop03.png")));
}

TEST_F(ImageWriterTest, ACancelledDialogLeavesTheServiceIdle)
{
    ServiceHarness harness(ExportTest::smallScene());
    // No name is queued in the harness, so the dialog yields no file; the service stays idle with
    // nothing queued on its worker.
    harness.service.outputFile(avi);
    EXPECT_FALSE(harness.service.isOutputting());
    EXPECT_FALSE(harness.locked);
    EXPECT_EQ(harness.service.getWorker().getQueuedCount(), 0u);
    EXPECT_THROW(harness.service.outputFile(4), System::Exception);
    EXPECT_THROW(harness.service.outputFile(-1), System::Exception);
}

TEST(OutputProgressTest, RemainingTimeAppearsAfterFifteenSecondsAndFrames)
{
    struct Case {
        uint32_t done, total;
        uint64_t elapsed;
        const wchar_t* text;
    };
    // elapsed is in milliseconds: 20 frames in 20000 ms give 1.00 fps, and 80 frames left at that
    // rate take 80 s, shown as 00:01:20. Remaining time is left out with 14 frames even after 60 s
    // and with 20 frames at 14999 ms; 0/0 prints as 0.00%.
    const Case cases[] = {
        {0, 0, 0, L"0.00% (0/0)"},
        {5, 10, 1000, L"50.00% (5/10)"},
        {14, 100, 60000, L"14.00% (14/100)"},
        {20, 100, 14999, L"20.00% (20/100)"},
        {20, 100, 20000, L"20.00% (20/100) | RemainingTime 00:01:20 (1.00fps)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Plugin::OutputService::formatProgressText(c.done, c.total, c.elapsed), c.text);
    }
}

} // namespace
