#include "media/WaveFileParse.h"

#include "media/RiffFile.h"

#include <algorithm>
#include <optional>

namespace Media {

namespace {

constexpr char parsePlace[] = "Plugin::WaveFileReader::WavFileInput::FileParse::open";
constexpr uint64_t maxFormatSize = 0x10000;
// WAVEFORMATEX: tag, channels, rate, bytes per second, alignment, bits, extra-byte count.
constexpr size_t waveFormatExSize = 18;
// The format tags the parser tells apart, as the registered numbers: the parser is built without
// the platform's headers, natively for fuzzing too.
constexpr int waveTagPcm = 0x0001;
constexpr int waveTagMsAdpcm = 0x0002;
constexpr int waveTagIeeeFloat = 0x0003;
constexpr int waveTagImaAdpcm = 0x0011;
constexpr int waveTagGsm610 = 0x0031;

WaveFileInfo failed(WaveFileInfo& info, const char* place, const char* message)
{
    info.errorPlace = place;
    info.error = message;
    info.hasAudio = false;
    return info;
}

bool isPlainFormat(int tag)
{
    return tag == waveTagPcm || tag == waveTagIeeeFloat;
}

// The codecs whose format extra starts with the samples of one block (MS ADPCM, IMA ADPCM, GSM
// 6.10), when the extra holds it.
std::optional<uint32_t> samplesPerBlockOf(int tag, const std::vector<uint8_t>& format)
{
    const bool counted = tag == waveTagMsAdpcm || tag == waveTagImaAdpcm || tag == waveTagGsm610;
    if (!counted || format.size() < waveFormatExSize + 2 || readLe16(format.data() + 16) < 2) {
        return std::nullopt;
    }
    return readLe16(format.data() + waveFormatExSize);
}

} // namespace

WaveFileInfo parseWaveFile(ByteSource& source)
{
    WaveFileInfo info;
    RiffFile riff(source);
    RiffFile::Chunk top;
    switch (riff.getRiffChunk(riffCode('W', 'A', 'V', 'E'), top)) {
    case RiffFile::Result::invalid:
        return failed(info, riff.getErrorPlace(), riff.getError());
    case RiffFile::Result::notFound:
        return failed(info, parsePlace, "WAVE chunk not found.");
    case RiffFile::Result::found:
        break;
    }

    RiffFile::Chunk walk = top.rewound();
    RiffFile::Chunk fmt;
    const RiffFile::Result fmtFound = riff.findChunk(riffCode('f', 'm', 't', ' '), fmt, walk);
    if (fmtFound == RiffFile::Result::invalid) {
        return failed(info, riff.getErrorPlace(), riff.getError());
    }
    if (fmtFound == RiffFile::Result::notFound) {
        return failed(info, parsePlace, "fmt chunk not found.");
    }
    if (fmt.size >= maxFormatSize) {
        info.notice = "invalid wav fmt size.";
        return info;
    }
    if (fmt.size < 16) {
        return failed(info, parsePlace, "fmt chunk too short.");
    }
    info.format.assign(std::max<size_t>(size_t(fmt.size), waveFormatExSize), 0);
    if (!source.readExact(fmt.start, info.format.data(), size_t(fmt.size))) {
        return failed(info, parsePlace, "fmt chunk past the end of the file.");
    }
    // Codecs read cbSize extra bytes after the structure: never more than the chunk holds.
    const uint16_t extra =
        std::min<uint16_t>(readLe16(info.format.data() + 16), uint16_t(info.format.size() - waveFormatExSize));
    info.format[16] = uint8_t(extra);
    info.format[17] = uint8_t(extra >> 8);

    walk = top.rewound();
    RiffFile::Chunk data;
    const RiffFile::Result dataFound = riff.findChunk(riffCode('d', 'a', 't', 'a'), data, walk);
    if (dataFound == RiffFile::Result::invalid) {
        return failed(info, riff.getErrorPlace(), riff.getError());
    }
    if (dataFound == RiffFile::Result::notFound) {
        return failed(info, parsePlace, "data chunk not found.");
    }
    info.dataOffset = data.start;
    info.dataSize = data.size;

    const uint8_t* format = info.format.data();
    info.formatTag = readLe16(format);
    info.channels = readLe16(format + 2);
    const uint32_t rate = readLe32(format + 4);
    info.bitsPerSample = readLe16(format + 14);
    if (info.channels == 0 || info.channels > maxWaveChannels) {
        return failed(info, parsePlace, "invalid channel count.");
    }
    if (rate == 0 || rate > uint32_t(maxWaveSampleRate)) {
        return failed(info, parsePlace, "invalid sample rate.");
    }
    info.sampleRate = int(rate);
    const uint32_t frameBytes = uint32_t(info.channels) * uint32_t(info.bitsPerSample) / 8;
    info.blockAlign = readLe16(format + 12);
    // A codec's blocks have no size to guess: every read would fail.
    if (info.blockAlign == 0 && !isPlainFormat(info.formatTag)) {
        return failed(info, parsePlace, "invalid block alignment.");
    }
    if (info.blockAlign == 0) {
        info.blockAlign = frameBytes;
    }
    info.samplesPerBlock = samplesPerBlockOf(info.formatTag, info.format);
    if (info.samplesPerBlock && *info.samplesPerBlock == 0) {
        return failed(info, parsePlace, "invalid samples per block.");
    }
    info.bytesPerSecond = readLe32(format + 8);
    if (info.bytesPerSecond == 0) {
        info.bytesPerSecond = frameBytes * rate;
    }
    if (info.blockAlign == 0 || info.bytesPerSecond == 0) {
        return info;
    }
    // Plain samples are read in whole frames of the declared size.
    if (isPlainFormat(info.formatTag) && info.blockAlign != frameBytes) {
        return failed(info, parsePlace, "invalid block alignment.");
    }
    // A part frame at the end (an odd chunk of 16-bit samples) is no sample.
    if (isPlainFormat(info.formatTag)) {
        info.dataSize -= info.dataSize % info.blockAlign;
    }

    if (uint64_t(info.blockAlign) * rate == info.bytesPerSecond) {
        info.sampleCount = int64_t(info.dataSize / info.blockAlign);
    } else {
        info.sampleCount = int64_t(double(info.dataSize) / double(info.bytesPerSecond) * double(rate));
    }
    info.hasAudio = true;
    return info;
}

} // namespace Media
