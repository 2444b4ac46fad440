/*
 * Checks the shader buffer wrappers against real GPU images. The fixture clears a 3 x 2 resource
 * image and a 3 x 2 render frame to red. kinds() wraps them three ways: the resource by reference,
 * the resource by shared ownership, and the render frame. Each test runs the same checks over
 * every wrapper and reads pixels back as six-element vectors through readHalfPixels.
 */
#include "media/ShaderBufferInstance.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Red is the colour both images start in. Blue is written over it and then cleared back to red.
const Pixel red = {1, 0, 0, 1};
const Pixel blue = {0, 0, 1, 1};

// The wrappers over the two kinds of image, each filled with red, read back from the GPU.
class ShaderBufferInstanceTest : public Direct3DTest {
protected:
    // Both images start red so an untouched copy can be told from a written image. frame_ needs
    // its texture before a render target view can be made to clear it.
    ShaderBufferInstanceTest()
    {
        image_->clear(red.data());
        frame_.createTexture2D(3, 2);
        service().context->clearRenderTarget(frame_.createRenderTargetView(), red.data());
    }

    struct Kind {
        const char* name;
        std::unique_ptr<Media::ShaderBufferInstance> wrapper;
        const void* wrapped;
    };
    // Built anew for each loop. The first two wrappers share the one image_, so a write through
    // either is seen by the other.
    std::vector<Kind> kinds()
    {
        std::vector<Kind> all;
        all.push_back({"resource", std::make_unique<Media::ShaderResourceBuffer>(*image_), image_.get()});
        all.push_back({"shared resource", std::make_unique<Media::ShaderResourceBuffer>(image_), image_.get()});
        all.push_back({"render", std::make_unique<Media::ShaderRenderBuffer>(frame_), &frame_});
        return all;
    }

    std::shared_ptr<Media::ResourceBuffer> image_ = std::make_shared<Media::ResourceBuffer>(3, 2);
    Media::RenderBuffer frame_;
};

TEST_F(ShaderBufferInstanceTest, TheCopyHoldsTheImageAsItWasWhenAsked)
{
    for (Kind& kind : kinds()) {
        Media::ShaderBufferInstance& buffer = *kind.wrapper;
        EXPECT_EQ(buffer.getBuffer(), kind.wrapped) << kind.name;
        EXPECT_EQ(buffer.getWidth(), 3u) << kind.name;
        EXPECT_EQ(buffer.getHeight(), 2u) << kind.name;
        // Asking takes a snapshot of the image at this moment. The snapshot is a texture apart
        // from the live view, so its address must differ.
        const Gpu::Texture& first = buffer.getCopyShaderResourceView();
        EXPECT_NE(&first, &buffer.getShaderResourceView()) << kind.name;
        // Writing the image leaves the copy; asking again replaces it with the new pixels.
        service().context->clearRenderTarget(buffer.getRenderTargetView(), blue.data());
        EXPECT_EQ(readHalfPixels(service(), first), std::vector<Pixel>(6, red)) << kind.name;
        EXPECT_EQ(readHalfPixels(service(), buffer.getCopyShaderResourceView()), std::vector<Pixel>(6, blue))
            << kind.name;
        EXPECT_EQ(readHalfPixels(service(), buffer.getShaderResourceView()), std::vector<Pixel>(6, blue)) << kind.name;
        // Restores red so the next kind, which may wrap the same image, starts from the colour the
        // checks above expect.
        service().context->clearRenderTarget(buffer.getRenderTargetView(), red.data());
    }
}

TEST_F(ShaderBufferInstanceTest, ASharedCacheEntryOutlivesTheCache)
{
    std::weak_ptr<Media::ResourceBuffer> watch = image_;
    // Moving leaves image_ empty in the fixture. The weak pointer not expiring shows the wrapper
    // alone keeps the image alive.
    Media::ShaderResourceBuffer buffer(std::move(image_));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(readHalfPixels(service(), buffer.getShaderResourceView()), std::vector<Pixel>(6, red));
}

TEST_F(ShaderBufferInstanceTest, UnorderedAccessWritesReachTheImage)
{
    for (Kind& kind : kinds()) {
        const float green[4] = {0, 1, 0, 1};
        // Clearing through the unordered access view and reading through the shader resource view
        // shows both views reach the same texture.
        service().context->clearUnorderedAccessViewFloat(kind.wrapper->getUnorderedAccessView(), green);
        EXPECT_EQ(readHalfPixels(service(), kind.wrapper->getShaderResourceView()),
                  std::vector<Pixel>(6, Pixel{0, 1, 0, 1}))
            << kind.name;
    }
}

} // namespace
