/*
 * Exercises the audio output service against a missing library, a failing engine and a working
 * device. Interleaved stereo float buffers are queued with submitBuffer, played, and handed back
 * by releaseProcessedBuffers. heldBufferCount and getQueuedBytes report what is still queued. Log
 * lines are captured to check that a failure warns once and that later calls stay silent.
 */
#include "media/XAudio2Service.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t rate = 48000;

// Interleaved stereo floats of a 440 Hz tone, continuing from `first`.
System::AlignedBuffer toneBuffer(uint32_t first, uint32_t frames)
{
    System::AlignedBuffer buffer;
    // Two float channels of 4 bytes each make 8 bytes per frame.
    buffer.allocMemory(frames * 8);
    auto* samples = static_cast<float*>(buffer.data());
    for (uint32_t i = 0; i < frames; ++i) {
        // Using sample index first + i keeps the phase continuous across consecutive buffers.
        const float value = 0.25f * std::sin(6.2831853f * 440.0f * float(first + i) / float(rate));
        samples[2 * i] = value;
        samples[2 * i + 1] = value;
    }
    return buffer;
}

TEST(XAudio2ServiceTest, MissingLibraryLeavesEveryCallHarmless)
{
    Support::LogCapture log;
    Media::XAudio2Service service(Media::XAudio2Service::libraryCreator(L"no_such_xaudio2.dll"));
    service.createPlayer(rate);
    EXPECT_FALSE(service.hasPlayer());
    EXPECT_EQ(log.of("WARN"),
              std::vector<std::string>{"Media::XAudio2Service::createPlayer|audio player initialize failed."});
    ASSERT_EQ(log.of("ERROR").size(), 1u);
    EXPECT_NE(log.of("ERROR")[0].find("XAudio2Create"), std::string::npos);

    log.clear();
    // Without a player, each call must neither throw nor log, as the empty-log check below
    // confirms.
    EXPECT_NO_THROW({
        service.play();
        service.submitBuffer(toneBuffer(0, 480));
        service.releaseProcessedBuffers();
        service.setVolume(50);
        service.stop();
        service.clearBuffer();
        service.releasePlayer();
    });
    EXPECT_FALSE(service.isStarted());
    EXPECT_EQ(service.heldBufferCount(), 0u);
    EXPECT_EQ(service.getQueuedBytes(), 0u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(XAudio2ServiceTest, EachCreatePlayerTriesTheEngineAgain)
{
    int calls = 0;
    // The creator counts its calls and always fails, so a count of 2 after two createPlayer calls
    // shows that the failure is not remembered.
    Media::XAudio2Service service([&calls](IXAudio2**) {
        ++calls;
        return E_FAIL;
    });
    service.createPlayer(rate);
    service.createPlayer(rate);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(service.hasPlayer());
}

// Wine's XAudio2 runs on the silent device of the test prefix.
TEST(XAudio2ServiceTest, PlaysOneSecondWithItsBuffersReleasedInOrder)
{
    Support::LogCapture log;
    Media::XAudio2Service service;
    service.createPlayer(rate);
    ASSERT_TRUE(service.hasPlayer()) << "XAudio2 did not start";
    service.stop();
    EXPECT_TRUE(log.of("INFO").empty()) << "stop before play logs nothing";

    // Buffers of different lengths, so the bytes still queued tell which ones were released.
    const std::vector<uint32_t> frames{4800, 9600, 2400, 12000, 7200, 4800, 7200};
    // The seven lengths add up to 48000 frames, which is one second at this rate.
    ASSERT_EQ(std::accumulate(frames.begin(), frames.end(), 0u), rate);
    std::vector<uint32_t> tailBytes(frames.size() + 1, 0);
    // tailBytes[i] holds the bytes of buffers i onward; for example tailBytes[6] = 7200 * 8 =
    // 57600 and tailBytes[7] = 0, so after n releases the queue must hold tailBytes[n].
    for (size_t i = frames.size(); i-- > 0;) {
        tailBytes[i] = tailBytes[i + 1] + frames[i] * 8;
    }
    uint32_t first = 0;
    for (uint32_t count : frames) {
        service.submitBuffer(toneBuffer(first, count));
        first += count;
    }
    EXPECT_EQ(service.heldBufferCount(), frames.size());
    EXPECT_EQ(service.getQueuedBytes(), tailBytes[0]);

    service.setVolume(150);
    service.play();
    // The second play must not log again.
    service.play();
    EXPECT_EQ(log.of("INFO"), std::vector<std::string>{"Media::XAudio2Service::play|start audio player"});

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 12 ms up to a 20-second limit, so a stalled device fails the expectation instead
    // of hanging the test.
    while (service.heldBufferCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        service.releaseProcessedBuffers();
        const size_t released = frames.size() - service.heldBufferCount();
        ASSERT_EQ(service.getQueuedBytes(), tailBytes[released]) << "the oldest buffers go first";
    }
    EXPECT_EQ(service.heldBufferCount(), 0u);

    // Another rate changes the drained voice in place and keeps it started (XAudio2 refuses a
    // new rate while buffers are queued).
    service.createPlayer(44100);
    EXPECT_TRUE(service.hasPlayer()) << ::testing::PrintToString(log.of("ERROR"));
    EXPECT_TRUE(service.isStarted());
    EXPECT_EQ(service.getSampleRate(), 44100u);

    service.stop();
    // While stopped, the buffer stays queued until clearBuffer drops it.
    service.submitBuffer(toneBuffer(0, 4800));
    service.clearBuffer();
    EXPECT_EQ(service.heldBufferCount(), 0u);
    EXPECT_EQ(service.getQueuedBytes(), 0u);
    EXPECT_TRUE(log.of("WARN").empty());
}

} // namespace
