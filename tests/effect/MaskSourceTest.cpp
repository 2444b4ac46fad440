/*
 * Tests how the mask-select item gets its mask image from three sources. An image file is
 * preloaded into the image cache and then read from it without another file read. A scene frame is
 * rendered only on preload, at the object-relative time. A named render buffer is copied out of
 * the context's resource cache. The fixture installs seams so the item finds the project and its
 * scenes, and it replaces the scene renderer with one that records each frame it is asked for.
 */
#include "cache/CacheService.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/FilterTestSupport.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Masks through a real cache service over fake media files, and a project whose scene 2 is
// rendered by a fake scene renderer into pictures whose bytes are all 77.
class MaskSourceTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        // Scene 2 is asked for here so that the scene lookup seam below has a scene 2 to return
        // when the item selects it.
        project.getScene(2);
        // The fake renderer completes at once with a 4×2 BGRA picture, so preload needs no wait,
        // and renderedFrames shows which frames were asked for.
        caches.service.getImageCache().setSceneFrameRenderer(
            [this](const Cache::SceneSource&, int frame, Cache::ImageCache::Completion done) {
                renderedFrames.push_back(frame);
                auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 2);
                std::memset(image->pixels.data(), 77, image->pixels.size());
                done(image);
            });
        object->start = 10;
        object->end = 39;
        context.scene = project.getScene(0).get();
        context.object = object;
        // 15 frames into the object at 30 frames a second: half a second.
        context.time = 25;
    }

    FakeMediaCaches caches;
    Edit::Project project;
    // Both seams stay installed for the fixture's lifetime. They are declared after project, which
    // their lambdas reach through this.
    const System::SeamInstall<Effect::EffectItemMaskSelect::ProjectSource> projectInstalled_{
        Effect::EffectItemMaskSelect::projectSource(), [this] { return &project; }};
    const System::SeamInstall<Cache::SceneLookup> scenesInstalled_{
        Cache::sceneLookup(), [this](int number) -> std::optional<Cache::SceneSource> {
            const auto scene = project.findScene(number);
            if (!scene) {
                return std::nullopt;
            }
            // A scene that is not found gives nullopt, so the item sees no source. A found scene
            // is described by its rates.
            return Cache::SceneSource{scene.get(), scene->videoRate, scene->videoScale, scene->audioRate};
        }};
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    Render::RenderContext context;
    std::vector<int> renderedFrames;
    Effect::EffectItem::ItemList items;
    Effect::EffectItemMaskSelect item{items, L"マスクの種類", nullptr};
};

} // namespace

TEST_F(MaskSourceTest, AnImageFileIsPreloadedThenReadFromTheImageCache)
{
    item.setFilePath(L"C:\\bright.fake");
    item.preloadMaskImage(context);
    caches.service.getImageCache().preload().worker().waitIdle();
    // The preload reads the file once. getMaskImage below must reuse that read instead of reading
    // again.
    EXPECT_EQ(caches.media.videoReadsOf(L"C:\\bright.fake|0|0"), 1);

    const auto mask = item.getMaskImage(context, 100, 100);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->width, 4u);
    EXPECT_EQ(halfChannels(*mask), convertedChannels(200, 4, 2));
    EXPECT_EQ(caches.media.videoReadsOf(L"C:\\bright.fake|0|0"), 1);

    item.setFilePath(L"C:\\missing.fake");
    // A path with no fake file gives no mask rather than an error.
    EXPECT_EQ(item.getMaskImage(context, 100, 100), nullptr);
}

TEST_F(MaskSourceTest, ASceneFrameIsRenderedOnPreloadAtTheSceneTime)
{
    item.setScene(2);
    // Not preloaded: the render path never waits for a frame nobody renders.
    EXPECT_EQ(item.getMaskImage(context, 100, 100), nullptr);
    item.preloadMaskImage(context);
    // Frame 15 is the context time 25 minus the object start 10.
    EXPECT_EQ(renderedFrames, std::vector<int>{15});
    const auto mask = item.getMaskImage(context, 100, 100);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(halfChannels(*mask), convertedChannels(77, 4, 2));

    // Scene 0 is the root scene and never a mask.
    item.setScene(0);
    item.preloadMaskImage(context);
    EXPECT_EQ(item.getMaskImage(context, 100, 100), nullptr);
    // Selecting scene 0 must not call the renderer, so the count stays at one.
    EXPECT_EQ(renderedFrames.size(), 1u);
}

TEST_F(MaskSourceTest, ANamedBufferOfTheRenderIsCopied)
{
    Render::ResourceCache buffers(1 << 20);
    auto picture = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, 4, 2);
    std::memset(picture->pixels.data(), 150, picture->pixels.size());
    buffers.putImage("マスク", *picture);
    item.setFilePath(L"*マスク");

    EXPECT_EQ(item.getMaskImage(context, 100, 100), nullptr); // no render cache in this context
    context.resourceCache = &buffers;
    const auto mask = item.getMaskImage(context, 100, 100);
    ASSERT_NE(mask, nullptr);
    // The mask must be a copy, not the buffer the cache holds.
    EXPECT_NE(mask, buffers.findBuffer("マスク"));
    EXPECT_EQ(halfChannels(*mask), convertedChannels(150, 4, 2));
    // Nothing is asked of the caches for a named buffer.
    item.preloadMaskImage(context);
    EXPECT_EQ(caches.service.getImageCache().preload().getPendingCount(), 0u);
    EXPECT_EQ(caches.service.getImageCache().preload().getEntryCount(), 0u);

    item.setFilePath(L"*unknown");
    EXPECT_EQ(item.getMaskImage(context, 100, 100), nullptr);
}
