/*
 * Checks that Media::AudioBlockBuffer reads interleaved input audio of several integer and float
 * layouts into planar float channels, and that clearFrom zeroes samples. makeInput copies raw
 * bytes into an InputAudioData with a format tag, bit depth and channel count. Each case then
 * compares the resulting channel count, frame count and samples, and whether a warning was logged.
 */
#include "media/AudioBuffer.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

Media::InputAudioData makeInput(int tag, int bits, int channels, const std::vector<uint8_t>& bytes)
{
    Media::InputAudioData input;
    input.formatTag = tag;
    input.bitsPerSample = bits;
    input.channels = channels;
    input.data.allocMemory(uint32_t(bytes.size()));
    std::memcpy(input.data.data(), bytes.data(), bytes.size());
    return input;
}

std::vector<uint8_t> floatBytes(const std::vector<float>& values)
{
    // Floats are copied in memory order, so the bytes follow the machine's byte order.
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(AudioBlockBufferTest, InterleavedSamplesBecomePlanarFloats)
{
    struct Case {
        const char* title;
        int tag, bits, channels;
        std::vector<uint8_t> bytes;
        int resultChannels;
        std::vector<float> left, right;
    };
    // Integer samples are divided by 2 to the power of bits minus one. For 16 bits, 0x8000 is
    // -32768, giving -1.0, and 0x4000 is 16384, giving 0.5. For 24 bits, 0x7FFFFF gives
    // 8388607/8388608. 8-bit is unsigned: 0x80 maps to 0 and 0xFF to 127/128 = 0.9921875.
    const Case cases[] = {
        {"16-bit stereo, a trailing half frame ignored",
         1,
         16,
         2,
         {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x00, 0xC0, 1},
         2,
         {-1.0f, 0.5f},
         {32767.0f / 32768.0f, -0.5f}},
        {"16-bit mono gives two equal channels", 1, 16, 1, {0x00, 0x40, 0x00, 0xE0}, 2, {0.5f, -0.25f}, {0.5f, -0.25f}},
        {"24-bit stereo", 1, 24, 2, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}, 2, {-1.0f}, {0.5f}},
        {"24-bit mono",
         1,
         24,
         1,
         {0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x7F},
         2,
         {-0.5f, 8388607.0f / 8388608.0f},
         {-0.5f, 8388607.0f / 8388608.0f}},
        {"float stereo", 3, 32, 2, floatBytes({0.25f, -2.0f, 1.0f, 0.0f}), 2, {0.25f, 1.0f}, {-2.0f, 0.0f}},
        {"float mono stays mono", 3, 32, 1, floatBytes({0.125f, -0.75f}), 1, {0.125f, -0.75f}, {0.125f, -0.75f}},
        {"8-bit mono is unsigned",
         1,
         8,
         1,
         {0x00, 0x80, 0xFF},
         2,
         {-1.0f, 0.0f, 0.9921875f},
         {-1.0f, 0.0f, 0.9921875f}},
        {"32-bit integer stereo", 1, 32, 2, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, 2, {-1.0f}, {0.5f}},
        {"12-bit is not converted", 1, 12, 2, {1, 2, 3, 4}, 2, {}, {}},
        {"64-bit float is not converted", 3, 64, 1, std::vector<uint8_t>(16, 0), 2, {}, {}},
        {"three channels are not converted", 1, 16, 3, std::vector<uint8_t>(12, 1), 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Support::LogCapture log;
        const Media::AudioBlockBuffer block(makeInput(c.tag, c.bits, c.channels, c.bytes));
        // Integer mono becomes two channels while float mono stays one, yet channel(1) of the
        // float mono block gives the same samples as channel(0).
        EXPECT_EQ(block.channelCount, c.resultChannels);
        // Refused layouts give no frames. A stereo 16-bit frame needs 4 bytes, so the ninth byte
        // of the first case adds none.
        ASSERT_EQ(block.sampleCount, c.left.size());
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(block.channel(0)[i], c.left[i]) << i;
            EXPECT_EQ(block.channel(1)[i], c.right[i]) << i;
        }
        // A warning is logged exactly when the layout was refused.
        const bool warned = !log.of("WARN").empty();
        EXPECT_EQ(warned, c.left.empty());
    }
}

TEST(AudioBlockBufferTest, ClearFromSilencesTheTail)
{
    // Six floats in two interleaved channels give left 1, 3, 5 and right 2, 4, 6.
    Media::AudioBlockBuffer block(makeInput(3, 32, 2, floatBytes({1, 2, 3, 4, 5, 6})));
    // Zeroes frames 1 and 2 in both channels and keeps frame 0.
    block.clearFrom(1);
    EXPECT_EQ(std::vector<float>(block.channel(0), block.channel(0) + 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(block.channel(1), block.channel(1) + 3), (std::vector<float>{2, 0, 0}));
    // A start past the last of the 3 frames leaves the samples as they are.
    block.clearFrom(7);
    EXPECT_EQ(block.channel(0)[0], 1.0f);
}

} // namespace
