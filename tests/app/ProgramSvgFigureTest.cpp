// An SVG figure in the running program gives the same pixels in the preview, the AVI export and
// the PNG export, and those are librsvg's picture of the file: a radial gradient whose stops fade
// to 20 % (its colours were drawn at full strength, which each of the three showed differently),
// a clip path in bounding box units and shapes painted with "currentColor". A picture such a
// figure shows from beside its file, rewritten on disk, shows in the next frame.

#include "app/Application.h"

#include "ProgramSteps.h"
#include "component/preview/PreviewEditComponent.h"
#include "effect/EffectService.h"
#include "effect/input/FigureLoad.h"
#include "media/ImageService.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/ReadBuffers.h"
#include "support/FileTime.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "support/TestData.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int figureSceneWidth = 96;
constexpr int figureSceneHeight = 80;
constexpr int figureSize = 64;
// The figure is placed at the frame's centre.
constexpr int figureLeft = (figureSceneWidth - figureSize) / 2;
constexpr int figureTop = (figureSceneHeight - figureSize) / 2;

using Rgba = std::array<int, 4>;

// Premultiplied 8-bit values of a picture, by pixel.
struct FramePixels {
    std::vector<Rgba> pixels;

    Rgba at(int x, int y) const { return pixels[size_t(y) * figureSceneWidth + size_t(x)]; }
};

// The preview's picture: premultiplied, in the capture's byte order.
FramePixels previewPixels(const Media::ImageBuffer& image)
{
    const bool bgra = image.format == DXGI_FORMAT_B8G8R8A8_UNORM;
    FramePixels frame;
    for (int y = 0; y < figureSceneHeight; ++y) {
        const uint8_t* row = image.row(uint32_t(y));
        for (int x = 0; x < figureSceneWidth; ++x) {
            const uint8_t* p = row + x * 4;
            frame.pixels.push_back(bgra ? Rgba{p[2], p[1], p[0], p[3]} : Rgba{p[0], p[1], p[2], p[3]});
        }
    }
    return frame;
}

// A PNG as the platform's decoder reads it (straight RGBA), premultiplied.
FramePixels pngPixels(const fs::path& path)
{
    const auto image = Media::ImageService::get().loadFromFile(path.wstring());
    FramePixels frame;
    if (!image || image->width != uint32_t(figureSceneWidth) || image->height != uint32_t(figureSceneHeight)) {
        ADD_FAILURE() << "the picture of " << path.string();
        return frame;
    }
    for (int y = 0; y < figureSceneHeight; ++y) {
        const uint8_t* row = image->row(uint32_t(y));
        for (int x = 0; x < figureSceneWidth; ++x) {
            const uint8_t* p = row + x * 4;
            const auto times = [a = p[3]](int c) { return (c * a + 127) / 255; };
            frame.pixels.push_back({times(p[0]), times(p[1]), times(p[2]), p[3]});
        }
    }
    return frame;
}

// The AVI's first frame: the premultiplied colours over black, no alpha.
FramePixels aviPixels(const fs::path& path)
{
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::AviFileReader reader;
    const auto input = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(path.wstring(), 0));
    FramePixels frame;
    const auto picture = input ? input->readVideo(0) : nullptr;
    if (!picture || picture->width != uint32_t(figureSceneWidth) || picture->height != uint32_t(figureSceneHeight)) {
        ADD_FAILURE() << "the first frame of " << path.string();
        return frame;
    }
    for (int y = 0; y < figureSceneHeight; ++y) {
        const uint8_t* row = picture->row(uint32_t(y));
        for (int x = 0; x < figureSceneWidth; ++x) {
            const uint8_t* p = row + x * 4;
            frame.pixels.push_back({p[2], p[1], p[0], 255});
        }
    }
    return frame;
}

// The largest difference of a colour channel between two pictures, and where.
struct Worst {
    int difference = 0;
    int x = 0, y = 0;
};

Worst compareColours(const FramePixels& a, const FramePixels& b)
{
    Worst worst;
    for (int y = 0; y < figureSceneHeight; ++y) {
        for (int x = 0; x < figureSceneWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(a.at(x, y)[c] - b.at(x, y)[c]);
                if (d > worst.difference) {
                    worst = {d, x, y};
                }
            }
        }
    }
    return worst;
}

// The scene sized for these tests, holding one object that shows the SVG file as a figure of
// figureSize; whether the figure input was there. UI thread.
bool addSvgFigureObject(const fs::path& svg)
{
    Edit::Scene& scene = *ProgramTest::edit().getCurrentScene();
    scene.videoWidth = figureSceneWidth;
    scene.videoHeight = figureSceneHeight;
    auto& effects = System::Singleton<Effect::EffectService>::get();
    const auto figure = std::dynamic_pointer_cast<Effect::FigureLoad>(effects.createEffect(L"図形"));
    if (figure == nullptr) {
        return false;
    }
    figure->figure.path = svg.wstring();
    figure->figure.index = -1;
    figure->size.setValue(figureSize, 0);
    auto object = scene.addObject(0, 0, 9);
    object->effects = {figure, effects.createEffect(L"標準描画")};
    scene.updateLayerObjects();
    return true;
}

TEST(ProgramSvgFigure, ThePreviewTheAviAndThePngShowTheSameFigure)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    // Made by tests/TestData.cmake: the file and librsvg's picture of it at 64 x 64.
    const fs::path svg = Support::testDataFolder() / L"svg" / L"figure.svg";
    const fs::path reference = Support::testDataFolder() / L"svg" / L"figure.png";
    const fs::path still = install.data() / L"figure.png";
    const fs::path movie = install.data() / L"figure.avi";
    std::shared_ptr<const Media::ImageBuffer> preview;
    std::vector<std::wstring> failures;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        ASSERT_TRUE(addSvgFigureObject(svg));

        auto& previewPanel = System::Singleton<Component::PreviewEditComponent>::get();
        previewPanel.requestFrame(0);
        // Until the preview holds the frame of this scene with the figure's centre drawn.
        EXPECT_TRUE(ProgramTest::pumpUntil([&] {
            const Media::ImageBufferCapture::Frame frame = previewPanel.getHandover()->capture.share();
            if (!frame.image || frame.frameWidth != uint32_t(figureSceneWidth) ||
                frame.frameHeight != uint32_t(figureSceneHeight) || frame.image->width != uint32_t(figureSceneWidth)) {
                return false;
            }
            preview = frame.image;
            return previewPixels(*preview).at(figureSceneWidth / 2, figureSceneHeight / 2)[3] > 240;
        })) << "the figure in the preview";
        // For a person to look at beside librsvg's picture, once the panel painted the frame: its
        // centre is the gradient's pale yellow.
        EXPECT_TRUE(ProgramTest::pumpUntil([] {
            const RECT image = ProgramTest::previewImage();
            RECT client{};
            ::GetClientRect(ProgramTest::mainWindow(), &client);
            const WindowTest::ClientPicture shot(ProgramTest::mainWindow(), client.right, client.bottom);
            return (shot.at((image.left + image.right) / 2, (image.top + image.bottom) / 2) & 0xff) > 0x40;
        })) << "the frame painted in the preview";
        ProgramTest::saveClientShot(Support::testDataFolder() / L"svg" / L"program-figure.png");
        ProgramTest::exportTo(1, still, failures);
        ProgramTest::exportTo(0, movie, failures);
        ProgramTest::edit().getHooks().getUndo().setModified(false);
        ::PostMessageW(ProgramTest::window().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    ASSERT_TRUE(failures.empty()) << fs::path(failures.front()).string();
    ASSERT_NE(preview, nullptr);

    System::SingletonHolder<Media::ImageService> images;
    const FramePixels shown = previewPixels(*preview);
    const FramePixels png = pngPixels(still);
    const FramePixels avi = aviPixels(movie);
    ASSERT_FALSE(png.pixels.empty());
    ASSERT_FALSE(avi.pixels.empty());
    // The three are one picture: the PNG's straight colours round to a level either way.
    const Worst toAvi = compareColours(shown, avi);
    EXPECT_LE(toAvi.difference, 1) << "preview and AVI at " << toAvi.x << "," << toAvi.y;
    const Worst toPng = compareColours(shown, png);
    EXPECT_LE(toPng.difference, 2) << "preview and PNG at " << toPng.x << "," << toPng.y;
    int alphaDifference = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
        alphaDifference = std::max(alphaDifference, std::abs(shown.pixels[i][3] - png.pixels[i][3]));
    }
    EXPECT_EQ(alphaDifference, 0);

    // And that picture is librsvg's inside the figure's square, nothing outside it: only edges,
    // which Wine's Direct2D does not anti-alias, differ by more than a fifth.
    const auto expected = Media::ImageService::get().loadFromFile(reference.wstring());
    ASSERT_EQ(expected->width, uint32_t(figureSize));
    double total = 0;
    int edges = 0;
    for (int y = 0; y < figureSceneHeight; ++y) {
        for (int x = 0; x < figureSceneWidth; ++x) {
            const int fx = x - figureLeft, fy = y - figureTop;
            const bool inside = fx >= 0 && fy >= 0 && fx < figureSize && fy < figureSize;
            Rgba want{0, 0, 0, 0};
            if (inside) {
                const uint8_t* p = expected->row(uint32_t(fy)) + fx * 4;
                const auto times = [a = p[3]](int c) { return (c * a + 127) / 255; };
                want = {times(p[0]), times(p[1]), times(p[2]), p[3]};
            }
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(shown.at(x, y)[c] - want[c]);
                total += d;
                worst = std::max(worst, d);
            }
            edges += worst > 51 ? 1 : 0;
        }
    }
    EXPECT_LT(total / (255.0 * 4 * figureSceneWidth * figureSceneHeight), 0.01);
    EXPECT_LT(edges, figureSize * figureSize / 20);
    // The gradient's corner is 20 % opaque, its colour faded with it.
    const Rgba corner = shown.at(figureLeft, figureTop);
    EXPECT_NEAR(corner[3], 51, 3);
    EXPECT_LE(corner[0], corner[3]);
}

// A picture of 4 x 4 pixels of one opaque colour, as a PNG file.
void writePlainPicture(const fs::path& path, uint8_t r, uint8_t g, uint8_t b)
{
    const std::vector<uint8_t> png = TestPng::plain(4, 4, {r, g, b, 255});
    TempInstall::write(path, std::string(png.begin(), png.end()));
}

// The figure's picture, rewritten while the program runs, is what the next frame shows: the kept
// figure of the SVG file, which itself never changed, is not.
TEST(ProgramSvgFigure, APictureTheFigureShowsRewrittenOnDiskShowsInTheNextFrame)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    const fs::path svg = install.data() / L"framed.svg";
    const fs::path picture = install.data() / L"pic.png";
    TempInstall::write(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 8 8\">"
                            "<image width=\"8\" height=\"8\" href=\"pic.png\"/></svg>");
    constexpr uint64_t time = 0x01D0'0000'1234'5678, second = 10'000'000;
    writePlainPicture(picture, 255, 0, 0);
    ASSERT_TRUE(setLastWriteTime(picture, time));
    // Whether the centre of the preview's newest frame is the colour, within a level.
    const auto centreIs = [](const Rgba& color) {
        const Media::ImageBufferCapture::Frame frame =
            System::Singleton<Component::PreviewEditComponent>::get().getHandover()->capture.share();
        if (!frame.image || frame.frameWidth != uint32_t(figureSceneWidth) ||
            frame.image->width != uint32_t(figureSceneWidth)) {
            return false;
        }
        const Rgba centre = previewPixels(*frame.image).at(figureSceneWidth / 2, figureSceneHeight / 2);
        return std::ranges::equal(centre, color, [](int a, int b) { return std::abs(a - b) <= 1; });
    };

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        ASSERT_TRUE(addSvgFigureObject(svg));

        auto& previewPanel = System::Singleton<Component::PreviewEditComponent>::get();
        previewPanel.requestFrame(0);
        EXPECT_TRUE(ProgramTest::pumpUntil([&] { return centreIs({255, 0, 0, 255}); })) << "the red picture";
        writePlainPicture(picture, 0, 0, 255);
        EXPECT_TRUE(setLastWriteTime(picture, time + second));
        previewPanel.requestFrame(0);
        EXPECT_TRUE(ProgramTest::pumpUntil([&] { return centreIs({0, 0, 255, 255}); })) << "the blue picture";
        // For a person to look at: the preview painted blue.
        EXPECT_TRUE(ProgramTest::pumpUntil([] {
            const RECT image = ProgramTest::previewImage();
            RECT client{};
            ::GetClientRect(ProgramTest::mainWindow(), &client);
            const WindowTest::ClientPicture shot(ProgramTest::mainWindow(), client.right, client.bottom);
            const uint32_t rgb = shot.at((image.left + image.right) / 2, (image.top + image.bottom) / 2);
            return (rgb & 0xff) > 0xc0 && (rgb >> 8 & 0xff) < 0x40 && (rgb >> 16) < 0x40;
        })) << "the blue frame painted in the preview";
        ProgramTest::saveClientShot(Support::testDataFolder() / L"svg" / L"program-figure-rewritten.png");
        ProgramTest::edit().getHooks().getUndo().setModified(false);
        ::PostMessageW(ProgramTest::window().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
}

} // namespace
