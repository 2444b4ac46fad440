/*
 * Reads RIFF WAVE audio for the input service. open parses the header, asks for an output format
 * (through a codec when one is needed) and keeps the data chunk's position and rates. Each
 * readAudio call fills one second-long block in the shared audio read buffer while holding its
 * lock. Uncompressed data is copied straight from the file at block times bytes-per-second.
 * Compressed data goes through decodeInto, which either continues from the previous block's codec
 * state or restarts at a codec block boundary and discards the decoded samples before the wanted
 * second.
 */
#include "plugin/input/WaveFileReader.h"
#include "plugin/input/MediaFileParse.h"

#include "media/AudioBuffer.h"
#include "media/WaveFileParse.h"
#include "plugin/input/ReadBuffers.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Plugin {

namespace {

constexpr wchar_t waveFilter[] = L"WavFile (*.wav)\0*.wav\0";
constexpr char parsePlace[] = "Plugin::WaveFileReader::WavFileInput::FileParse::open";

Media::WaveFileInfo parseFile(const std::wstring& path)
{
    // parseMediaFile throws when the parser reports an error. A notice, by contrast, only gets
    // logged, and the file is still used.
    Media::WaveFileInfo info = parseMediaFile(path, Media::parseWaveFile);
    if (info.notice != nullptr) {
        System::Log::info(parsePlace, "%s", info.notice);
    }
    return info;
}

} // namespace

WaveFileReader::WaveFileReader() : InputPlugin(readerName, std::wstring(waveFilter, std::size(waveFilter)), Flag::audio)
{
}

std::shared_ptr<InputFile> WaveFileReader::open(const std::wstring& path, int)
{
    return openWith<WavFileInput>(path);
}

bool WaveFileReader::WavFileInput::open(const std::wstring& path)
{
    const Media::WaveFileInfo info = parseFile(path);
    // Files with no audio or zero samples return false, so the input service moves on to the next
    // reader.
    if (!info.hasAudio || info.sampleCount == 0) {
        return false;
    }
    const std::optional<WAVEFORMATEX> opened = Media::openOutputFormat(info.formatTag, info.channels, info.sampleRate,
                                                                       info.bitsPerSample, info.format, decompressor_);
    if (!opened) {
        System::Log::infoW(parsePlace, L"no audio codec for format %d [%s]", info.formatTag, path.c_str());
        return false;
    }
    // A second of source that cannot fit the codec's buffer could never be read.
    if (decompressor_ && info.bytesPerSecond > decompressor_->getSourceBufferSize()) {
        throw System::Exception::fromMessageFormat(parsePlace, "invalid bytes per second.", L"%s", path.c_str());
    }
    const WAVEFORMATEX& output = *opened;
    if (!Media::isDeliverableOutputFormat(output)) {
        return false;
    }
    // The format fields come from the codec's output format rather than the file's. For example, a
    // compressed source is described as 16-bit PCM, which is also the bitsPerSample that
    // decodeInto later uses.
    flags = Flag::audio;
    sampleNum = info.sampleCount;
    formatTag = output.wFormatTag;
    bitsPerSample = output.wBitsPerSample;
    channels = output.nChannels;
    sampleRate = int(output.nSamplesPerSec);
    dataOffset_ = info.dataOffset;
    dataSize_ = info.dataSize;
    blockAlign_ = info.blockAlign;
    bytesPerSecond_ = info.bytesPerSecond;
    samplesPerBlock_ = info.samplesPerBlock.value_or(0);
    // The file is opened only at the end, after every refusal above. readAudio treats a closed
    // file as "nothing to read".
    file_.open(path, System::File::Mode::read);
    return true;
}

std::shared_ptr<Media::AudioBlockBuffer> WaveFileReader::WavFileInput::readAudio(int block)
{
    if (!file_.isOpen()) {
        return nullptr;
    }
    Cache::AudioReadBuffer& buffer = Cache::AudioReadBuffer::get();
    // The lock is held from here until the block has been copied into the returned buffer. That
    // lock is also what serialises this file's codec and read position.
    std::lock_guard lock(buffer.mutex);
    Media::InputAudioData& audio = buffer.audio;
    // The value returned here is used as the byte count of one block.
    const uint32_t second = prepareAudioBlock(audio);
    auto* out = static_cast<uint8_t*>(audio.data.data());

    if (block >= 0 && !decompressor_) {
        // For 44.1 kHz 16-bit stereo, bytesPerSecond is 176400, so block 2 starts 352800 bytes
        // into the data. The last block reads only what remains, and a block past the end reads
        // nothing.
        const uint64_t from = uint64_t(bytesPerSecond_) * uint64_t(block);
        if (from < dataSize_) {
            file_.seek(dataOffset_ + from);
            file_.readBlock(out, uint32_t(std::min<uint64_t>(dataSize_ - from, second)));
        }
    } else if (block >= 0) {
        try {
            decodeInto(out, second, block);
        } catch (...) {
            // The codec's state is unknown after a failure: the next read starts afresh.
            lastBlock_ = -256;
            throw;
        }
    }
    return std::make_shared<Media::AudioBlockBuffer>(audio);
}

void WaveFileReader::WavFileInput::decodeInto(uint8_t* out, uint32_t missing, int block)
{
    uint64_t position = 0;
    uint32_t filled = 0;
    // Decoded bytes before the block's first sample, in the codec block the jump lands on.
    uint64_t skip = 0;
    // The sentinel -256 makes the first read, or the first read after a failure, take the jump
    // path.
    if (block == lastBlock_ + 1) {
        position = nextSourcePosition_;
        // The leftovers the codec converted past the previous block's end come first when
        // continuing the stream.
        filled = decompressor_->takeConverted(out, missing);
    } else {
        // A jump starts a codec block: one begun in its middle decodes to noise.
        const uint64_t first = uint64_t(sampleRate) * uint64_t(block);
        if (samplesPerBlock_ > 0) {
            // For example, at 44100 Hz and 1000 samples per codec block, block 1 starts at sample
            // 44100. That gives codec block 44, position 44 × blockAlign and a skip of 100
            // samples, which for 16-bit stereo is 100 × 2 × 2 = 400 bytes.
            const uint64_t codecBlock = first / samplesPerBlock_;
            position = codecBlock * blockAlign_;
            skip = (first - codecBlock * samplesPerBlock_) * uint64_t(channels) * uint64_t(bitsPerSample / 8);
        } else {
            // Without a samples-per-block count, the start is rounded down to a whole codec block.
            // For example, bytesPerSecond 22050 and blockAlign 1024 give position 21504 for block
            // 1.
            position = uint64_t(bytesPerSecond_) * uint64_t(block) / blockAlign_ * blockAlign_;
        }
        decompressor_->resetSource();
        // A jump past the data reads nothing; the next block must not continue from before it.
        nextSourcePosition_ = position;
    }
    lastBlock_ = block;
    while (filled < missing && position < dataSize_) {
        // Up to one second of source is fed per pass, and never past the end of the data chunk.
        const uint32_t count = uint32_t(std::min<uint64_t>(dataSize_ - position, bytesPerSecond_));
        uint8_t* source = decompressor_->insertSourceData(count);
        file_.seek(dataOffset_ + position);
        file_.readBlock(source, count);
        position += count;
        nextSourcePosition_ = position;
        decompressor_->decode();
        // Nothing is filled while skipping, so the output holds what is dropped.
        while (skip > 0) {
            const uint32_t dropped = decompressor_->takeConverted(out, uint32_t(std::min<uint64_t>(skip, missing)));
            // When the codec has nothing more to give, the loop breaks so that more source is read
            // before skipping continues.
            if (dropped == 0) {
                break;
            }
            skip -= dropped;
        }
        if (skip == 0) {
            // Output is filled only once the skip has been used up. After the data ends, the rest
            // of the block is left as prepareAudioBlock set it.
            filled += decompressor_->takeConverted(out + filled, missing - filled);
        }
    }
}

} // namespace Plugin
