/*
 * Drives a test filter plug-in through FilterPluginEffect's render entry points: filterVideo and
 * inputVideo on GPU half-float buffers, and filterAudio and inputAudio on audio blocks. The
 * fixture installs the DLL, builds the effect and pulls two exported hooks from the loaded module.
 * SetTestMode picks what the plug-in does on its next call, and GetLastObject copies out the
 * object record it last saw. Every call runs against the same context: an object spanning frames
 * 10 to 19, rendered at frame 12.
 */
#include "plugin/filter/FilterPluginEffect.h"

#include "edit/Object.h"
#include "effect/item/EffectItemNumber.h"
#include "media/AudioBuffer.h"
#include "plugin/PluginTestFiles.h"
#include "plugin/filter/FilterPluginTable.h"
#include "render/context/AudioRenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/PixelTable.h"
#include "system/Exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using Plugin::FilterPluginEffect;
using testing::ElementsAre;

namespace {

using enum PluginTest::FilterMode;

// The test filter plug-in over the object worker's own pictures and sound blocks.
class FilterPluginRenderTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        const std::wstring path = PluginTest::installPlugin(install, L"test_filter_plugin.dll", L"render.svf2");
        effect = std::make_unique<FilterPluginEffect>(std::make_shared<Plugin::FilterPlugin>(path));
        // The effect must already exist here: GetModuleHandleW only finds a module that is already
        // loaded, so this lookup relies on the FilterPlugin having loaded the DLL.
        const HMODULE module = ::GetModuleHandleW(path.c_str());
        setMode = reinterpret_cast<void (*)(int)>(::GetProcAddress(module, "SetTestMode"));
        getLastObject = reinterpret_cast<void (*)(FILTER_OBJECT_INFO*)>(::GetProcAddress(module, "GetLastObject"));
        // Each number item is reduced to a single value, its default, before any filter call reads
        // the items.
        for (auto* item : effect->items) {
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(item)) {
                number->values.assign(1, number->defaultValue);
            }
        }
        object->start = 10;
        object->end = 19;
        context.object = object;
        context.frame = 12;
        context.time = 12;
        // With frame 12 and object start 10, the plug-in should see frame 2 of the object, as the
        // record check below asserts.
        Render::ObjectSection::set(context.section, *object, 12, 12);
    }

    TempInstall install;
    std::unique_ptr<FilterPluginEffect> effect;
    std::shared_ptr<Edit::Object> object = std::make_shared<Edit::Object>();
    Render::AudioRenderContext context;
    void (*setMode)(int) = nullptr;
    void (*getLastObject)(FILTER_OBJECT_INFO*) = nullptr;
};

// A premultiplied pixel through the host's 8-bit straight form, the plug-in's inversion and the
// host's premultiplying upload.
Pixel invertedReference(const Pixel& p)
{
    // Alpha is rounded to 8 bits as the host's straight form holds it. For {0, 0.5, 0, 0.5} this
    // gives round(127.5) = 128, so alpha is 128/255.
    const float alpha = std::round(p[3] * 255) / 255;
    Pixel out{};
    for (size_t k = 0; k < 3; ++k) {
        // Colours are un-premultiplied and rounded, and a nearly transparent pixel takes 0 rather
        // than dividing by zero. For the half-green pixel, green gives 0.5/0.5*255 = 255, which
        // inverts to 0, while red 0 inverts to 255/255*alpha, so the result is {128/255, 0,
        // 128/255, 128/255}.
        const float straight = p[3] < 0.001f ? 0 : std::round(p[k] / p[3] * 255);
        out[k] = (255 - straight) / 255 * alpha;
    }
    out[3] = alpha;
    return out;
}

TEST_F(FilterPluginRenderTest, TheTestPluginChangesARenderedImage)
{
    const std::vector<Pixel> pixels = {{1, 0, 0, 1}, {0, 0.5f, 0, 0.5f}, {0, 0, 0, 0}, {0.04f, 0.08f, 0.12f, 1}};
    // Holds the device context lock across every filter call and read-back below.
    const auto lock = service().context->lock();

    setMode(Invert);
    const auto inverted = effect->filterVideo(context, makeHalfBuffer(2, 2, pixels));
    ASSERT_TRUE(inverted);
    ASSERT_EQ(inverted->width, 2u);
    const std::vector<Pixel> got = readHalfPixels(service(), inverted->createShaderResourceView());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Pixel expected = invertedReference(pixels[i]);
        for (size_t k = 0; k < 4; ++k) {
            // The tolerance 0.003 is under one 8-bit step (1/255 ≈ 0.0039), so a pixel off by a
            // whole level fails.
            EXPECT_NEAR(got[i][k], expected[k], 0.003f) << "pixel " << i << " channel " << k;
        }
    }
    FILTER_OBJECT_INFO record{};
    getLastObject(&record);
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(record.height, 2);
    // Frame 2 is the render frame 12 minus the object start 10.
    EXPECT_EQ(record.frame, 2);

    // A new size: the picture set, read back by the plug-in and set again.
    setMode(Resize);
    const auto resized = effect->filterVideo(context, makeHalfBuffer(2, 2, pixels));
    ASSERT_TRUE(resized);
    ASSERT_EQ(resized->width, 2u);
    ASSERT_EQ(resized->height, 1u);
    const std::vector<Pixel> small = readHalfPixels(service(), resized->createShaderResourceView());
    // The second pixel's alpha is 128/255, matching the 8-bit rounding of 0.5 in
    // invertedReference. The tolerance of 0.004 allows about one level.
    const float half = 128.0f / 255;
    const Pixel expected[2] = {{1, 0, 0, 1}, {0, 0, half, half}};
    for (size_t i = 0; i < 2; ++i) {
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(small[i][k], expected[i][k], 0.004f) << "pixel " << i << " channel " << k;
        }
    }

    // Passing on keeps the very picture; false drops it; an object of its own gets none unless set.
    setMode(PassThrough);
    auto input = makeHalfBuffer(2, 2, pixels);
    const Media::ResourceBuffer* original = input.get();
    // Compares pointers: PassThrough must hand back the very buffer that was moved in.
    EXPECT_EQ(effect->filterVideo(context, std::move(input)).get(), original);
    EXPECT_EQ(effect->inputVideo(context), nullptr);
    setMode(AnswerFalse);
    EXPECT_EQ(effect->filterVideo(context, makeHalfBuffer(2, 2, pixels)), nullptr);
    // Sizes past memory or the texture limit are refused before anything is read.
    setMode(Oversize);
    EXPECT_THROW(effect->filterVideo(context, makeHalfBuffer(2, 2, pixels)), System::Exception);
    setMode(PassThrough);
    // The same effect still filters after the Oversize throw.
    EXPECT_TRUE(effect->filterVideo(context, makeHalfBuffer(2, 2, pixels)));
}

TEST_F(FilterPluginRenderTest, TheTestPluginChangesASoundBlock)
{
    auto block = std::make_unique<Media::AudioBlockBuffer>();
    // Four samples in two channels, as the sampleCount and channelCount checks show. Channel 0 is
    // zeroed so the result depends on channel 1 alone.
    block->allocate(4, 2);
    const float right[4] = {1, 2, 3, 4};
    std::fill_n(block->channel(0), 4, 0.0f);
    std::copy_n(right, 4, block->channel(1));
    context.sampleOffset = 800;
    context.sampleCount = 4;

    // The second channel, doubled, into the first.
    const auto filtered = effect->filterAudio(context, std::move(block));
    ASSERT_TRUE(filtered);
    ASSERT_EQ(filtered->sampleCount, 4u);
    ASSERT_EQ(filtered->channelCount, 2);
    // Channel 1's 1, 2, 3, 4 doubled gives 2, 4, 6, 8 in channel 0, and channel 1 comes back
    // unchanged.
    EXPECT_THAT(std::vector<float>(filtered->channel(0), filtered->channel(0) + 4), ElementsAre(2, 4, 6, 8));
    EXPECT_THAT(std::vector<float>(filtered->channel(1), filtered->channel(1) + 4), ElementsAre(1, 2, 3, 4));

    // A mono block stays mono.
    auto mono = std::make_unique<Media::AudioBlockBuffer>();
    mono->allocate(2, 1);
    mono->channel(0)[0] = 1;
    mono->channel(0)[1] = 2;
    const auto monoOut = effect->filterAudio(context, std::move(mono));
    ASSERT_TRUE(monoOut);
    EXPECT_EQ(monoOut->channelCount, 1);
    // The mono sample 2 comes back as 4, the same doubling applied within the single channel.
    EXPECT_EQ(monoOut->channel(0)[1], 4);

    // Without input a silent block of the frame's length is made; only the first channel is set.
    setMode(Resize);
    // The block made from nothing takes its length from sampleCount, here 3.
    context.sampleCount = 3;
    const auto made = effect->inputAudio(context);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->sampleCount, 3u);
    EXPECT_THAT(std::vector<float>(made->channel(0), made->channel(0) + 3), ElementsAre(1, 1, 1));
    EXPECT_THAT(std::vector<float>(made->channel(1), made->channel(1) + 3), ElementsAre(0, 0, 0));
    setMode(PassThrough);
    // PassThrough with no input makes no block.
    EXPECT_EQ(effect->inputAudio(context), nullptr);
}

} // namespace
