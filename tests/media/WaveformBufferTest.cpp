/*
 * Checks how a buffer of several blocks condenses one audio block into 128 (low, high) byte pairs,
 * 256 bytes per block. Sample levels map so that -1 is 0, 0 is 128 and 0.5 is 192, and full scale
 * or beyond clamps to 255. The helpers build a filled block, slice one block's bytes out of
 * points() and build an expected pattern. Each test fills a block with setBlock and compares the
 * slice.
 */
#include "media/WaveformBuffer.h"

#include "media/AudioBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<Media::AudioBuffer> makeBlock(uint32_t samples, int32_t channels,
                                              const std::function<float(int, uint32_t)>& value)
{
    auto block = std::make_unique<Media::AudioBuffer>();
    block->allocate(samples, channels);
    for (int c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < samples; ++i) {
            block->channel(c)[i] = value(c, i);
        }
    }
    return block;
}

std::vector<uint8_t> pointsOf(const Media::WaveformBuffer& waveform, int32_t block)
{
    // Each block occupies 256 bytes, 128 points of two bytes each, so block 1 starts at byte 256.
    const uint8_t* begin = waveform.points() + size_t(block) * 256;
    return std::vector<uint8_t>(begin, begin + 256);
}

std::vector<uint8_t> repeated(uint8_t low, uint8_t high)
{
    std::vector<uint8_t> bytes;
    // Pairs alternate low then high, matching the layout that points() exposes.
    for (int k = 0; k < 128; ++k) {
        bytes.push_back(low);
        bytes.push_back(high);
    }
    return bytes;
}

} // namespace

TEST(WaveformBuffer, PointsOfKnownBlocks)
{
    struct Case {
        const char* name;
        uint32_t samples;
        int32_t channels;
        std::function<float(int, uint32_t)> value;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"silence", 48000, 2, [](int, uint32_t) { return 0.0f; }, repeated(128, 128)},
        // Minimum and maximum start at 0, so a constant level keeps the minimum
        // at 128.
        {"constant 0.5", 48000, 2, [](int, uint32_t) { return 0.5f; }, repeated(128, 192)},
        {"constant -0.5", 44100, 2, [](int, uint32_t) { return -0.5f; }, repeated(64, 128)},
        {"full scale both ways", 256, 2, [](int c, uint32_t) { return c == 0 ? -1.0f : 1.0f; }, repeated(0, 255)},
        {"beyond full scale is clamped", 256, 1, [](int, uint32_t i) { return i % 2 ? 3.0f : -3.0f; },
         repeated(0, 255)},
        {"mono counts channel 0 for both", 1280, 1, [](int, uint32_t) { return 0.25f; }, repeated(128, 160)},
        {"not a number takes no part", 256, 2, [](int, uint32_t) { return std::nanf(""); }, repeated(128, 128)},
    };
    // A fresh two-block buffer is used for each case and only block 1 is filled, so block 0 must
    // still read as zeros, the state of a block never set.
    for (const Case& c : cases) {
        Media::WaveformBuffer waveform(2);
        const auto block = makeBlock(c.samples, c.channels, c.value);
        waveform.setBlock(block.get(), 1);
        EXPECT_EQ(pointsOf(waveform, 1), c.expected) << c.name;
        EXPECT_EQ(pointsOf(waveform, 0), repeated(0, 0)) << c.name;
    }
}

TEST(WaveformBuffer, EachPointCoversItsShareOfTheBlock)
{
    // 300 samples: point k covers samples 300 (k - 1) / 128 up to 300 k / 128; a
    // sample at -1 marks the start of each point's range, so every point sees
    // exactly its own marker.
    std::vector<uint32_t> starts;
    // Integer division spreads the 300 samples over 128 points; for k = 2, 300 * 1 / 128 truncates
    // to 2, so point 2 starts at sample 2.
    for (uint32_t k = 1; k <= 128; ++k) {
        starts.push_back(300 * (k - 1) / 128);
    }
    const auto block = makeBlock(300, 2, [&](int c, uint32_t i) {
        const bool start = std::find(starts.begin(), starts.end(), i) != starts.end();
        return c == 0 && start ? -1.0f : 0.0f;
    });
    Media::WaveformBuffer waveform(1);
    waveform.setBlock(block.get(), 0);
    // Every point's minimum reaches byte 0 from its own marker, while its maximum never rises
    // above the starting 0, which is byte 128.
    EXPECT_EQ(pointsOf(waveform, 0), repeated(0, 128));

    // Fewer samples than points: an empty range leaves both levels at 0; point 64 covers
    // sample 0 and point 128 sample 1.
    const auto shortBlock = makeBlock(2, 2, [](int, uint32_t) { return -1.0f; });
    waveform.setBlock(shortBlock.get(), 0);
    const std::vector<uint8_t> points = pointsOf(waveform, 0);
    EXPECT_EQ(points[0], 128);
    EXPECT_EQ(points[1], 128);
    // Point 63 covers 2 * 62 / 128 = 0 up to 2 * 63 / 128 = 0, an empty range, so both of its
    // bytes stay at 128.
    EXPECT_EQ(points[62 * 2], 128);
    EXPECT_EQ(points[63 * 2], 0);
    // Point 127 covers 2 * 126 / 128 = 1 up to 2 * 127 / 128 = 1, which is again empty.
    EXPECT_EQ(points[126 * 2], 128);
    EXPECT_EQ(points[127 * 2], 0);
    EXPECT_EQ(points[127 * 2 + 1], 128);
}

TEST(WaveformBuffer, MissingBlocksAndBlocksPastTheEnd)
{
    Media::WaveformBuffer waveform(1);
    EXPECT_EQ(waveform.pointCount, 128);
    EXPECT_EQ(waveform.byteSize(), 256);
    const auto block = makeBlock(1000, 2, [](int, uint32_t) { return 0.5f; });
    // Indices 1 and -1 lie outside a one-block buffer, and the check below shows they leave block
    // 0 as it was set.
    waveform.setBlock(block.get(), 0);
    waveform.setBlock(block.get(), 1);
    waveform.setBlock(block.get(), -1);
    EXPECT_EQ(pointsOf(waveform, 0), repeated(128, 192));
    // A null block resets block 0 to zeros.
    waveform.setBlock(nullptr, 0);
    EXPECT_EQ(pointsOf(waveform, 0), repeated(0, 0));
    EXPECT_EQ(Media::WaveformBuffer(0).byteSize(), 0);
}
