// Movies in MS Video 1 and Cinepak, decoded by the system's codecs, in the running program's
// preview: side by side in one frame, each upright and as ffmpeg's own decoders decode it (made
// at build time by tests/TestData.cmake). Wine's codecs accept a YUY2 output and write 16-bit RGB
// into it, which showed both pictures upside down in other colours.

#include "app/Application.h"

#include "ProgramSteps.h"
#include "component/preview/PreviewEditComponent.h"
#include "effect/EffectService.h"
#include "effect/input/MovieLoad.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "support/TempInstall.h"
#include "support/TestData.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

namespace fs = std::filesystem;

constexpr int codecMovieWidth = 64;
constexpr int codecMovieHeight = 48;
// The two movies side by side fill the frame.
constexpr int codecFrameWidth = codecMovieWidth * 2;
constexpr int codecFrameHeight = codecMovieHeight;
// One level measured (Cinepak's decoders round apart, MS Video 1's agree); Wine's YUY2 lie put
// nine pixels in ten off by more than two, by up to 255.
constexpr int codecTolerance = 2;

struct CodecMovie {
    const wchar_t* name;
    // The X of the standard drawing: the movie's centre from the frame's.
    double x;
};

constexpr CodecMovie codecMovies[] = {{L"msvideo1", -codecMovieWidth / 2}, {L"cinepak", codecMovieWidth / 2}};

// R, G, B at a pixel of the preview's picture, in the capture's byte order.
std::array<int, 3> previewRgb(const Media::ImageBuffer& image, int x, int y)
{
    const uint8_t* p = image.row(uint32_t(y)) + x * 4;
    if (image.format == DXGI_FORMAT_B8G8R8A8_UNORM) {
        return {p[2], p[1], p[0]};
    }
    return {p[0], p[1], p[2]};
}

bool opaqueAt(const Media::ImageBuffer& image, int x, int y)
{
    return image.row(uint32_t(y))[x * 4 + 3] > 240;
}

Effect::EffectItem& itemNamed(Effect::EffectBase& effect, const wchar_t* name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            return *item;
        }
    }
    throw std::runtime_error("no such item");
}

TEST(ProgramCodecMovie, MsVideo1AndCinepakMoviesShowUprightAsFfmpegDecodesThem)
{
    TempInstall install;
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    const fs::path folder = Support::testDataFolder();
    std::shared_ptr<const Media::ImageBuffer> preview;

    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        Edit::Scene& scene = *ProgramTest::edit().getCurrentScene();
        scene.videoWidth = codecFrameWidth;
        scene.videoHeight = codecFrameHeight;
        auto& effects = System::Singleton<Effect::EffectService>::get();
        int layer = 0;
        for (const CodecMovie& movie : codecMovies) {
            const auto input = effects.createEffect(Effect::MovieLoad::effectName);
            itemNamed(*input, L"ファイル").to<Effect::EffectItemFile>().path =
                (folder / (std::wstring(movie.name) + L".avi")).wstring();
            const auto drawing = effects.createEffect(L"標準描画");
            itemNamed(*drawing, L"X").to<Effect::EffectItemNumber>().setValue(movie.x, 0);
            auto object = scene.addObject(layer++, 0, 29);
            object->effects = {input, drawing};
        }
        scene.updateLayerObjects();

        auto& previewPanel = System::Singleton<Component::PreviewEditComponent>::get();
        previewPanel.requestFrame(0);
        // Until the preview holds the frame of this scene with both movies drawn.
        EXPECT_TRUE(ProgramTest::pumpUntil([&] {
            const Media::ImageBufferCapture::Frame frame = previewPanel.getHandover()->capture.share();
            if (!frame.image || frame.frameWidth != uint32_t(codecFrameWidth) ||
                frame.frameHeight != uint32_t(codecFrameHeight) || frame.image->width != uint32_t(codecFrameWidth)) {
                return false;
            }
            preview = frame.image;
            return opaqueAt(*preview, codecMovieWidth / 2, codecMovieHeight / 2) &&
                   opaqueAt(*preview, codecMovieWidth + codecMovieWidth / 2, codecMovieHeight / 2);
        })) << "both movies in the preview";
        // For a person to look at, once the panel painted the frame.
        EXPECT_TRUE(ProgramTest::pumpUntil([] {
            const RECT image = ProgramTest::previewImage();
            RECT client{};
            ::GetClientRect(ProgramTest::mainWindow(), &client);
            const WindowTest::ClientPicture shot(ProgramTest::mainWindow(), client.right, client.bottom);
            const LONG leftMovie = image.left + (image.right - image.left) / 4;
            return (shot.at(leftMovie, (image.top + image.bottom) / 2) & 0xffffff) != 0;
        })) << "the frame painted in the preview";
        ProgramTest::saveClientShot(folder / L"program-codec-movies.png");
        ProgramTest::edit().getHooks().getUndo().setModified(false);
        ::PostMessageW(ProgramTest::window().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
    ASSERT_NE(preview, nullptr);

    for (size_t m = 0; m < std::size(codecMovies); ++m) {
        SCOPED_TRACE(fs::path(codecMovies[m].name).string());
        std::ifstream referenceFile(folder / (std::wstring(codecMovies[m].name) + L".bgra"), std::ios::binary);
        const std::vector<uint8_t> reference{std::istreambuf_iterator<char>(referenceFile),
                                             std::istreambuf_iterator<char>()};
        ASSERT_GE(reference.size(), size_t(codecMovieWidth * codecMovieHeight * 4));
        int worst = 0;
        int differing = 0;
        for (int y = 0; y < codecMovieHeight; ++y) {
            for (int x = 0; x < codecMovieWidth; ++x) {
                const std::array<int, 3> shown = previewRgb(*preview, int(m) * codecMovieWidth + x, y);
                const uint8_t* bgra = &reference[size_t((y * codecMovieWidth + x) * 4)];
                const std::array<int, 3> expected{bgra[2], bgra[1], bgra[0]};
                int pixelWorst = 0;
                for (int c = 0; c < 3; ++c) {
                    pixelWorst = std::max(pixelWorst, std::abs(shown[c] - expected[c]));
                }
                worst = std::max(worst, pixelWorst);
                differing += pixelWorst > codecTolerance;
            }
        }
        EXPECT_EQ(differing, 0) << "pixels unlike ffmpeg's, by up to " << worst;
    }
}

} // namespace
