/*
 * Tests the wave reader as reached through Plugin::InputService: each test writes a WAVE file into
 * a temporary install, opens it for audio and compares what readAudio returns, one second per
 * block, against samples it computed itself. PCM and float data must come back unchanged. IMA and
 * MS ADPCM are checked against reference decoders, read both in order and by jumping between
 * blocks. Malformed and unsupported files must be refused, and the matching error text must appear
 * in the captured log. Cases reuse one file name, so the service's file cache is cleared between
 * them.
 */
#include "media/AudioBuffer.h"
#include "plugin/input/InputService.h"
#include "plugin/input/ReadBuffers.h"
#include "support/AudioReference.h"
#include "support/LogCapture.h"
#include "support/MediaFileWriter.h"
#include "support/TempInstall.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using TestMedia::Bytes;

using TestMedia::Channels;
using TestMedia::clamp16;
using TestMedia::decodeIma;

// Coefficient pairs for the seven MS ADPCM predictors. Both the reference decoder and the fmt
// extra written in the ADPCM test use them, so the file and the check share one table. A predictor
// byte must stay below 7 to index it.
const int msCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// Reference MS ADPCM decoder for mono blocks: predictor, delta, sample 1, sample 2 (sent first),
// then nibbles, high nibble first.
std::vector<int16_t> decodeMsAdpcm(const Bytes& data, size_t blockAlign)
{
    // Step multipliers indexed by the unsigned nibble; after each sample the step becomes
    // multiplier × step / 256.
    static const int adaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    std::vector<int16_t> out;
    // Only whole blocks are decoded, and trailing bytes shorter than blockAlign are dropped. A
    // 256-byte block gives 2 header samples plus 249 × 2 nibbles, 500 samples in all, matching the
    // 500 samples per block the test writes into the fmt extra.
    for (size_t block = 0; block + blockAlign <= data.size(); block += blockAlign) {
        // The first header byte picks the predictor row; it is not range-checked, so callers must
        // keep it below 7.
        const int* coefficient = msCoefficients[data[block]];
        // Header fields are little-endian and sign-extended through int16_t.
        int delta = int16_t(data[block + 1] | data[block + 2] << 8);
        int sample1 = int16_t(data[block + 3] | data[block + 4] << 8);
        int sample2 = int16_t(data[block + 5] | data[block + 6] << 8);
        // The older sample comes out first, then the newer one, before any nibble is decoded.
        out.push_back(int16_t(sample2));
        out.push_back(int16_t(sample1));
        for (size_t i = block + 7; i < block + blockAlign; ++i) {
            for (const int nibble : {data[i] >> 4, data[i] & 0xF}) {
                // A nibble of 8 to 15 counts as −8 to −1, so 0xF gives −1. The unsigned value
                // still indexes the adaptation table below.
                const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
                // Integer division truncates toward zero, so a prediction of −1.5 becomes −1. The
                // reader's output must match this exactly for expectBlock to pass.
                const int predicted = (sample1 * coefficient[0] + sample2 * coefficient[1]) / 256;
                const int sample = clamp16(predicted + signedNibble * delta);
                sample2 = sample1;
                sample1 = sample;
                out.push_back(int16_t(sample));
                // The step adapts from the nibble just used, after the sample is produced, and
                // never drops below 16.
                delta = std::max(16, adaptation[nibble] * delta / 256);
            }
        }
    }
    return out;
}

// Scales 16-bit samples by 1/32768 (−32768 gives −1.0) and copies the one channel into both, since
// expectBlock compares two channels.
Channels monoFrom16(const std::vector<int16_t>& samples)
{
    std::vector<float> channel;
    for (int16_t sample : samples) {
        channel.push_back(float(sample) / 32768.0f);
    }
    return {channel, channel};
}

class WaveReaderTest : public ::testing::Test {
protected:
    // Writes the bytes under the install's data directory and returns the full path as the wide
    // string getInputFile takes.
    std::wstring write(const std::wstring& name, const Bytes& bytes)
    {
        const auto path = install.data() / name;
        TempInstall::write(path, TestMedia::toString(bytes));
        return path.wstring();
    }

    // Block b must hold samples b x rate up to one second on, silence past the end.
    void expectBlock(Plugin::InputFile& file, int block, const Channels& expected)
    {
        SCOPED_TRACE("block " + std::to_string(block));
        // readAudio takes a block index, and a block is one second: block 2 of an 8000 Hz file
        // covers samples 16000 to 23999.
        const auto audio = file.readAudio(block);
        ASSERT_NE(audio, nullptr);
        ASSERT_EQ(audio->channelCount, 2);
        // Every block, including a last partial one, must come back a full second long, padded
        // with silence.
        ASSERT_EQ(audio->sampleCount, uint32_t(file.sampleRate));
        int mismatches = 0;
        for (int c = 0; c < 2; ++c) {
            for (uint32_t j = 0; j < audio->sampleCount; ++j) {
                const size_t at = size_t(block) * file.sampleRate + j;
                const float wanted = at < expected[c].size() ? expected[c][at] : 0.0f;
                // The comparison is exact, so any rounding difference fails. Only the first four
                // mismatches are reported, but all are counted for the check below.
                if (audio->channel(c)[j] != wanted && ++mismatches < 5) {
                    ADD_FAILURE() << "channel " << c << " sample " << j << ": " << audio->channel(c)[j]
                                  << " != " << wanted;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // Temporary install whose data directory receives every file the tests write.
    TempInstall install;
    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    // The service under test; clearFileCache empties its file cache between cases.
    Plugin::InputService service;
};

TEST_F(WaveReaderTest, PlainSamplesAreDeliveredUnchanged)
{
    struct Case {
        const char* title;
        TestMedia::WaveFormat format;
        size_t frames;
        Bytes partFrame = {}; // after the frames: no sample
    };
    // The 11025 + 7 case leaves 7 samples in the second block. The partFrame cases add bytes too
    // short for one frame, which must not raise sampleNum above frames.
    const Case cases[] = {
        {"16-bit stereo, 2.5 s", {1, 2, 8000, 0, 0, 16, {}}, 20000},
        {"24-bit mono, 1.25 s", {1, 1, 8000, 0, 0, 24, {}}, 10000},
        {"float stereo, 1 s", {3, 2, 8000, 0, 0, 32, {}}, 8000},
        {"16-bit mono with a WAVEFORMATEX tail", {1, 1, 11025, 0, 0, 16, {1, 2}}, 11025 + 7},
        {"16-bit mono ending in half a sample", {1, 1, 8000, 0, 0, 16, {}}, 4001, {0x7F}},
        {"16-bit stereo ending in three bytes of a frame", {1, 2, 8000, 0, 0, 16, {}}, 8000, {0x7F, 0x7F, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const int channels = c.format.channels;
        Bytes data;
        Channels expected(2);
        for (size_t i = 0; i < c.frames; ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                // Deterministic pattern per frame and channel, so neighbouring samples and the two
                // channels differ.
                const uint32_t pattern = uint32_t(i * 2654435761u + ch * 40503u);
                float value = 0;
                if (c.format.tag == 3) {
                    // Float data is stored as the raw bits of the float, so the reader must return
                    // it bit for bit.
                    value = std::sin(float(i) * 0.01f + float(ch)) * 0.9f;
                    uint32_t bits;
                    std::memcpy(&bits, &value, 4);
                    TestMedia::putLe32(data, bits);
                } else if (c.format.bits == 16) {
                    // 16-bit samples take the pattern's top half, and the expected float is sample
                    // / 32768.
                    const int16_t sample = int16_t(pattern >> 16);
                    TestMedia::putLe16(data, uint16_t(sample));
                    value = float(sample) / 32768.0f;
                } else {
                    // 24-bit samples keep the top 24 bits with the low byte zero, and bytes 1 to 3
                    // are written little-endian. Dividing by 2^31 gives the expected float; for
                    // example 0x40000000 gives 0.5.
                    const int32_t sample = int32_t(pattern & 0xFFFFFF00u);
                    data.push_back(uint8_t(sample >> 8));
                    data.push_back(uint8_t(sample >> 16));
                    data.push_back(uint8_t(sample >> 24));
                    value = float(double(sample) / 2147483648.0);
                }
                expected[ch].push_back(value);
                // Mono files are expected in both output channels.
                if (channels == 1) {
                    expected[1].push_back(value);
                }
            }
        }
        // Partial frame bytes go after all whole frames, as the last bytes of the data chunk.
        data.insert(data.end(), c.partFrame.begin(), c.partFrame.end());
        const auto file =
            service.getInputFile(write(L"plain.wav", TestMedia::makeWave(c.format, data)), Plugin::MediaType::audio);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->plugin->name, L"Wave File Reader");
        // Only the audio flag is set, because a wave file carries no video.
        EXPECT_EQ(file->flags, Plugin::InputFile::Flags(Plugin::InputFile::Flag::audio));
        EXPECT_EQ(file->formatTag, c.format.tag);
        EXPECT_EQ(file->bitsPerSample, c.format.bits);
        EXPECT_EQ(file->channels, channels);
        EXPECT_EQ(file->sampleRate, int(c.format.rate));
        EXPECT_EQ(file->sampleNum, int64_t(c.frames));
        // Blocks holding audio, rounded up: 20000 frames at 8000 Hz give 3. The loop also reads
        // the block after those, which must be all silence.
        const int blocks = int((c.frames + c.format.rate - 1) / c.format.rate);
        for (int block = 0; block <= blocks; ++block) {
            expectBlock(*file, block, expected);
        }
        // Every case writes plain.wav again, so the cached file is dropped before the next case
        // opens it.
        service.clearFileCache();
    }
}

TEST_F(WaveReaderTest, AdpcmDecodesThroughTheCodecsAndContinuesSequentialBlocks)
{
    // A fixed seed keeps the random ADPCM data the same on every run.
    std::mt19937 random(27);
    // Fills every byte at random, then corrects each block header so both the reader and the
    // reference decoders accept it.
    const auto fill = [&](size_t blocks, size_t blockAlign, bool ima, size_t channels) {
        Bytes data(blocks * blockAlign);
        for (uint8_t& byte : data) {
            byte = uint8_t(random());
        }
        for (size_t block = 0; block < data.size(); block += blockAlign) {
            if (ima) {
                for (size_t c = 0; c < channels; ++c) {
                    // Each channel has a 4-byte IMA header. Its step index is kept in 0 to 88 and
                    // the byte after it is zeroed; the two sample bytes stay random.
                    data[block + 4 * c + 2] = uint8_t(random() % 89);
                    data[block + 4 * c + 3] = 0;
                }
            } else {
                // The MS predictor index stays below 7, inside msCoefficients. The delta of 16 to
                // 1515 is written little-endian into bytes 1 and 2 and respects the decoder's
                // floor of 16.
                data[block] = uint8_t(random() % 7);
                const int delta = 16 + int(random() % 1500);
                data[block + 1] = uint8_t(delta);
                data[block + 2] = uint8_t(delta >> 8);
            }
        }
        return data;
    };
    Bytes msExtra;
    TestMedia::putLe16(msExtra, 500); // samples per block
    // Coefficient count, followed by the same seven pairs the reference decoder uses.
    TestMedia::putLe16(msExtra, 7);
    for (const auto& pair : msCoefficients) {
        TestMedia::putLe16(msExtra, uint16_t(int16_t(pair[0])));
        TestMedia::putLe16(msExtra, uint16_t(int16_t(pair[1])));
    }
    struct Case {
        const char* title;
        TestMedia::WaveFormat format;
        Bytes data;
        Channels decoded;
    };
    // Whole codec blocks per second, so that a jump lands on a block start.
    const Bytes ima = fill(138, 224, true, 1);
    // An IMA block holds 441 samples per channel: one from each channel's 4-byte header and 440
    // from 220 nibble bytes. At 11025 Hz that is 25 blocks a second, so 5600 = 25 × 224 and 11200
    // = 25 × 448. The 138 mono blocks give 60858 samples (5.52 s), and the 60 stereo blocks give
    // 26460 (2.4 s).
    const Bytes imaStereo = fill(60, 448, true, 2);
    // MS blocks of 500 samples at 8000 Hz make 16 blocks a second, 16 × 256 = 4096 bytes. Its 90
    // blocks give 45000 samples, so block 5 is partial and block 6 is silent.
    const Bytes ms = fill(90, 256, false, 1);
    // The IMA extra bytes 0xB9, 0x01 are 441 samples per block, little-endian.
    const Case cases[] = {
        {"IMA ADPCM", {0x11, 1, 11025, 5600, 224, 4, {0xB9, 0x01}}, ima, decodeIma(ima, 224, 1)},
        {"IMA ADPCM stereo", {0x11, 2, 11025, 11200, 448, 4, {0xB9, 0x01}}, imaStereo, decodeIma(imaStereo, 448, 2)},
        {"MS ADPCM", {0x02, 1, 8000, 4096, 256, 4, msExtra}, ms, monoFrom16(decodeMsAdpcm(ms, 256))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto file =
            service.getInputFile(write(L"adpcm.wav", TestMedia::makeWave(c.format, c.data)), Plugin::MediaType::audio);
        ASSERT_NE(file, nullptr);
        // The reader reports the converted stream, 16-bit PCM, not the file's ADPCM tag.
        EXPECT_EQ(file->formatTag, 1);
        EXPECT_EQ(file->bitsPerSample, 16);
        EXPECT_EQ(file->channels, c.format.channels);
        // The count goes through the duration in seconds in double precision, truncated.
        EXPECT_NEAR(double(file->sampleNum), double(c.decoded[0].size()), 1.0);
        // 3, 4, 5 continue one conversion; 2 and 0 restart from their own position. The stereo
        // file ends within block 2: after the jump to 3, block 4 must not pick up older data.
        for (const int block : {0, 1, 3, 4, 5, 2, 0, 6}) {
            expectBlock(*file, block, c.decoded);
        }
        service.clearFileCache();
    }
}

TEST_F(WaveReaderTest, AdpcmSecondsThatSplitCodecBlocksReadTheSameAtRandomAsInOrder)
{
    std::mt19937 random(53);
    struct Case {
        const char* title;
        uint16_t channels;
        uint32_t rate;
        size_t blocks;
    };
    // 441 samples a block: 8000 and 16000 samples a second end inside a codec block.
    const Case cases[] = {{"mono at 8000 Hz", 1, 8000, 80}, {"stereo at 16000 Hz", 2, 16000, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each channel gets 224 bytes per block, 441 samples each, as in the test above.
        const size_t blockAlign = 224 * size_t(c.channels);
        Bytes data(c.blocks * blockAlign);
        for (uint8_t& byte : data) {
            byte = uint8_t(random());
        }
        for (size_t block = 0; block < data.size(); block += blockAlign) {
            for (size_t channel = 0; channel < c.channels; ++channel) {
                data[block + 4 * channel + 2] = uint8_t(random() % 89);
                data[block + 4 * channel + 3] = 0;
            }
        }
        // Bytes per second are chosen so a second ends mid-block. Mono: 224 × 8000 / 441 = 4063
        // after truncation, 31 bytes into block 18. Stereo: 448 × 16000 / 441 = 16254, 126 bytes
        // into block 36.
        const uint32_t bytesPerSecond = uint32_t(blockAlign * size_t(c.rate) / 441);
        // Guards the premise: a whole number of blocks per second would make this test repeat the
        // previous one.
        ASSERT_NE(bytesPerSecond % blockAlign, 0u);
        const TestMedia::WaveFormat format{0x11, c.channels,  c.rate, bytesPerSecond, uint16_t(blockAlign),
                                           4,    {0xB9, 0x01}};
        // Reference samples for the whole file. The 80 mono blocks last 4.41 s and the 150 stereo
        // blocks 4.13 s, so blocks 0 to 3 are all full.
        const Channels decoded = decodeIma(data, blockAlign, size_t(c.channels));
        const std::wstring path = write(L"split.wav", TestMedia::makeWave(format, data));
        {
            const auto file = service.getInputFile(path, Plugin::MediaType::audio);
            ASSERT_NE(file, nullptr);
            for (const int block : {0, 1, 2, 3}) {
                expectBlock(*file, block, decoded);
            }
        }
        service.clearFileCache();
        // Each jump lands inside a codec block; 1 to 2 continues the conversion.
        const auto file = service.getInputFile(path, Plugin::MediaType::audio);
        ASSERT_NE(file, nullptr);
        for (const int block : {2, 0, 3, 1, 2}) {
            expectBlock(*file, block, decoded);
        }
        service.clearFileCache();
    }
}

TEST_F(WaveReaderTest, FormatsThatCannotBeDeliveredAreRefused)
{
    // 1600 bytes divide into whole frames or blocks for every listed format, so only the format
    // itself decides the refusal.
    const Bytes samples(1600, 0x40);
    const std::pair<const char*, TestMedia::WaveFormat> cases[] = {
        {"8-bit PCM", {1, 1, 8000, 0, 0, 8, {}}},
        {"32-bit PCM", {1, 2, 8000, 0, 0, 32, {}}},
        {"64-bit float", {3, 1, 8000, 0, 0, 64, {}}},
        {"a format no codec converts", {0x7A7A, 1, 8000, 1000, 100, 4, {}}},
    };
    for (const auto& [title, format] : cases) {
        SCOPED_TRACE(title);
        EXPECT_EQ(
            service.getInputFile(write(L"refused.wav", TestMedia::makeWave(format, samples)), Plugin::MediaType::audio),
            nullptr);
    }
    // A valid header with an empty data chunk is refused too.
    const Bytes empty = TestMedia::makeWave({1, 2, 8000, 0, 0, 16, {}}, {});
    EXPECT_EQ(service.getInputFile(write(L"empty.wav", empty), Plugin::MediaType::audio), nullptr);
}

TEST_F(WaveReaderTest, HostileFilesGiveTheirErrorAndTheProgramGoesOn)
{
    // Captures log lines so each case can look for its error text.
    Support::LogCapture log;
    const TestMedia::WaveFormat pcm{1, 2, 8000, 0, 0, 16, {}};
    const Bytes samples(400, 0x11);
    Bytes longData = TestMedia::makeWave(pcm, samples);
    // Offset of the data chunk's size field, the 4 bytes just before the samples. The writes below
    // set it to 0x7FFFFFF0, far past the end of the RIFF chunk.
    const size_t dataSize = longData.size() - samples.size() - 4;
    longData[dataSize] = 0xF0;
    longData[dataSize + 1] = 0xFF;
    longData[dataSize + 2] = 0xFF;
    longData[dataSize + 3] = 0x7F;
    Bytes longRiff = TestMedia::makeWave(pcm, samples);
    // Bytes 4 to 6 are the low bytes of the RIFF size, so the size claims far more than the file
    // holds.
    longRiff[4] = longRiff[5] = longRiff[6] = 0xFF;
    Bytes hugeFmtExtra = TestMedia::makeWave({0x11, 1, 11025, 5600, 224, 4, {0xB9, 0x01}}, samples);
    hugeFmtExtra[36] = hugeFmtExtra[37] = 0xFF; // cbSize far beyond the chunk

    struct Case {
        const char* title;
        Bytes file;
        const char* error;
    };
    // Each case must be refused and leave its message in the log; the message is matched as a
    // substring.
    const Case cases[] = {
        {"a data chunk past its parent", longData, "chunk exceeds its parent."},
        {"a RIFF size past the file", longRiff, "RIFF chunk exceeds the file."},
        {"a short fmt", TestMedia::makeRiff("WAVE", {{"fmt ", {1, 0, 2, 0}}, {"data", samples}}),
         "fmt chunk too short."},
        {"no fmt", TestMedia::makeRiff("WAVE", {{"data", samples}}), "fmt chunk not found."},
        {"no data", TestMedia::makeRiff("WAVE", {{"fmt ", TestMedia::makeFormatChunk(pcm)}}), "data chunk not found."},
        {"another form", TestMedia::makeRiff("AVI ", {}), "WAVE chunk not found."},
        {"no RIFF at all", {'R', 'I', 'F', 'X', 0, 0, 0, 0}, "invalid RIFF file."},
        {"a zero rate", TestMedia::makeWave({1, 2, 0, 4, 4, 16, {}}, samples), "invalid sample rate."},
        {"an absurd rate", TestMedia::makeWave({1, 2, 0xFFFFFFFF, 4, 4, 16, {}}, samples), "invalid sample rate."},
        {"no channels", TestMedia::makeWave({1, 0, 8000, 4, 4, 16, {}}, samples), "invalid channel count."},
        {"65535 channels", TestMedia::makeWave({1, 0xFFFF, 8000, 4, 4, 16, {}}, samples), "invalid channel count."},
        {"a block alignment that splits frames", TestMedia::makeWave({1, 2, 8000, 0, 3, 16, {}}, samples),
         "invalid block alignment."},
        {"an ADPCM of block alignment 0",
         [&] {
             // Offsets 32 and 33 hold the block alignment: 12 bytes of RIFF header, 8 of fmt chunk
             // header, then 12 bytes into the fmt fields.
             Bytes b = TestMedia::makeWave({0x11, 2, 11025, 11100, 0, 4, {0xF9, 0x01}}, samples);
             b[32] = b[33] = 0; // the writer would fill in channels x bits / 8
             return b;
         }(),
         "invalid block alignment."},
        {"an MS ADPCM of 0 samples per block", TestMedia::makeWave({0x02, 1, 11025, 5600, 256, 4, {0, 0}}, samples),
         "invalid samples per block."},
        {"an IMA ADPCM of 0 samples per block", TestMedia::makeWave({0x11, 1, 11025, 5600, 224, 4, {0, 0}}, samples),
         "invalid samples per block."},
        {"an ADPCM second larger than the codec buffer",
         TestMedia::makeWave({0x11, 1, 11025, 50000, 224, 4, {0xB9, 0x01}}, samples), "invalid bytes per second."},
        {"an fmt of 64 KiB", TestMedia::makeRiff("WAVE", {{"fmt ", Bytes(0x10000, 1)}, {"data", samples}}),
         "invalid wav fmt size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Cleared per case so a message from an earlier case cannot satisfy the next one.
        log.clear();
        EXPECT_EQ(service.getInputFile(write(L"hostile.wav", c.file), Plugin::MediaType::audio), nullptr);
        bool logged = false;
        for (const std::string& line : log.lines()) {
            logged |= line.find(c.error) != std::string::npos;
        }
        EXPECT_TRUE(logged) << c.error;
    }
    // The codec is never handed more extra bytes than the file holds.
    EXPECT_NE(service.getInputFile(write(L"extra.wav", hugeFmtExtra), Plugin::MediaType::audio), nullptr);

    // Cut at every length: refused, never a crash.
    const Bytes whole = TestMedia::makeWave(pcm, samples);
    // Each prefix, from 0 bytes to one short of the full file, is written over cut.wav in turn,
    // and a failure prints its length.
    for (size_t length = 0; length < whole.size(); ++length) {
        const Bytes cut(whole.begin(), whole.begin() + length);
        EXPECT_EQ(service.getInputFile(write(L"cut.wav", cut), Plugin::MediaType::audio), nullptr) << length;
    }
}

} // namespace
