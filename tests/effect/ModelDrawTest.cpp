/*
 * Draws a one-face square model from a temporary OBJ file through ModelLoad into a video output,
 * then checks the read-back pixels in three cases: a flat material colour with opacity, a texture,
 * and a material file that lacks the face's material. The fixture gives the model cache a loader
 * built on the OBJ loader. placeModel writes the model and material files and builds a one-object
 * scene. draw prepares the input outside the GPU lock, draws inside the lock, and reads the frame
 * back as half-float pixels.
 */
#include "effect/input/ModelLoad.h"

#include "cache/CacheService.h"
#include "cache/ModelCache.h"
#include "effect/OutputDrawSupport.h"
#include "event/EventService.h"
#include "gpu/ContextLock.h"
#include "media/ImageService.h"
#include "media/ModelBuffer.h"
#include "media/ModelLoaderObj.h"
#include "plugin/input/InputService.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OutputDrawSupport;

namespace {

// The square ±0.1 model units: 20 x 20 pixels at the model's zoom of 100, centred in the frame.
const std::string square = "v -0.1 -0.1 0\nv 0.1 -0.1 0\nv 0.1 0.1 0\nv -0.1 0.1 0\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 -1\n"
                           "mtllib m.mtl\nusemtl a\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";

class ModelDrawTest : public OutputDrawTest {
protected:
    ModelDrawTest()
    {
        // A failed load is passed on as a null model with a cache size of 0.
        caches_->getModelCache().setModelLoader([](const std::wstring& path, bool adjust) {
            auto model = Media::ModelLoaderObj::loadModel(path, adjust);
            const int64_t size = model ? model->getCacheSize() : 0;
            return Cache::ModelCache::Loaded{std::move(model), size};
        });
    }

    Effect::ModelLoad& placeModel(const std::string& mtl)
    {
        TempInstall::write(install.install() / L"m.mtl", mtl);
        const auto path = install.install() / L"model.obj";
        TempInstall::write(path, square);
        object = scene.addObject(0, 0, 100);
        auto model = std::make_shared<Effect::ModelLoad>();
        model->file.path = path.wstring();
        object->effects.push_back(model);
        object->effects.push_back(std::make_shared<Effect::VideoOutput>());
        scene.updateLayerObjects();
        return *model;
    }

    // As an object task does: the texture loads while the task's GPU lock is let go.
    std::vector<Pixel> draw()
    {
        Render::RenderContext drawn = context();
        object->effects[0]->preInputVideo(drawn);
        frame.createTexture2D(frameWidth, frameHeight);
        service().context->clearRenderTarget(frame.createRenderTargetView(), backdrop.data());
        {
            const Gpu::ContextLock lock(*service().context);
            drawn.outputVideo(object->effects[0]->inputVideo(drawn));
        }
        return readHalfPixels(service(), frame.createRenderTargetView());
    }

    // Pixels are stored row by row, frameWidth to a row.
    Pixel at(const std::vector<Pixel>& pixels, uint32_t x, uint32_t y) { return pixels[y * frameWidth + x]; }

    TempInstall install;
    System::SingletonHolder<Event::EventService> events_;
    System::SingletonHolder<Media::ImageService> images_;
    System::SingletonHolder<Plugin::InputService> inputs_;
    System::SingletonHolder<Cache::CacheService> cacheHolder_;
    // Members are built in declaration order, so cacheHolder_ already holds the cache service when
    // find() runs here.
    Cache::CacheService* caches_ = System::Singleton<Cache::CacheService>::find();
};

TEST_F(ModelDrawTest, AColouredModelDrawsInItsMaterialColour)
{
    // Kd red with d 0.5 is expected as {0.5, 0, 0, 0.5} laid over the backdrop.
    placeModel("newmtl a\nKd 1 0 0\nd 0.5\n");
    const std::vector<Pixel> pixels = draw();
    const Pixel half = over({0.5f, 0, 0, 0.5f}, backdrop);
    // These points lie near two corners and at the centre of the square; the second loop samples
    // just outside each side.
    for (auto [x, y] : {std::pair{12u, 8u}, {27u, 23u}, {20u, 16u}}) {
        EXPECT_TRUE(closeTo(at(pixels, x, y), half, 2.0f / 255)) << x << "," << y << " " << describe(at(pixels, x, y));
    }
    for (auto [x, y] : {std::pair{8u, 16u}, {32u, 16u}, {20u, 3u}, {20u, 29u}}) {
        EXPECT_TRUE(closeTo(at(pixels, x, y), backdrop, 1.0f / 255)) << x << "," << y;
    }
}

TEST_F(ModelDrawTest, ATexturedModelDrawsItsTexture)
{
    // Left texel red, right texel blue.
    const auto png = TestPng::write({2, 1, 8, 6, {}, {}}, {255, 0, 0, 255, 0, 0, 255, 255});
    TempInstall::write(install.install() / L"t.png", std::string(png.begin(), png.end()));
    // The material's green Kd appears in none of the expected colours, so the texture replaces it.
    placeModel("newmtl a\nKd 0 1 0\nmap_Kd t.png\n");
    const std::vector<Pixel> pixels = draw();
    // Linear filtering with wrapped addressing across the square's 20 pixels.
    const Pixel texels[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (uint32_t y : {8u, 16u, 23u}) {
        for (uint32_t x = 10; x < 30; ++x) {
            // t is the texel coordinate less half a texel. At x = 10, t = 0.05 − 0.5 = −0.45, so
            // first is −1 and f is 0.55. That gives a as texel 1 (blue) and b as texel 0 (red), so
            // the expected colour is 45% blue and 55% red. Adding 2 and 3 before the modulo keeps
            // the indices non-negative when they wrap.
            const float t = (static_cast<float>(x) + 0.5f - 10.0f) / 20.0f * 2.0f - 0.5f;
            const float first = std::floor(t), f = t - first;
            const Pixel& a = texels[static_cast<int>(first + 2) % 2];
            const Pixel& b = texels[static_cast<int>(first + 3) % 2];
            Pixel expected{};
            for (size_t k = 0; k < 4; ++k) {
                expected[k] = a[k] * (1 - f) + b[k] * f;
            }
            EXPECT_TRUE(closeTo(at(pixels, x, y), expected, 2.0f / 255))
                << x << "," << y << " " << describe(at(pixels, x, y)) << " expected " << describe(expected);
        }
    }
    // Column 5 lies outside the square.
    EXPECT_TRUE(closeTo(at(pixels, 5, 16), backdrop, 1.0f / 255));
}

TEST_F(ModelDrawTest, ABrokenModelDrawsNothing)
{
    // The material file defines only b while the face uses a, and the frame must stay backdrop
    // everywhere.
    placeModel("newmtl b\n");
    const std::vector<Pixel> pixels = draw();
    for (const Pixel& pixel : pixels) {
        ASSERT_TRUE(closeTo(pixel, backdrop, 1.0f / 255)) << describe(pixel);
    }
}

} // namespace
