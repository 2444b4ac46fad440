/*
 * Opens an AVI file through the shared parser, then sets up each stream on its own: video needs a
 * decompressor whose output header maps to a picture format, audio an output format that can be
 * delivered. Video frames are read through videoFile_ and decoded from the nearest earlier key
 * frame, or, without a codec, taken from the last whole stored picture at or before the frame.
 * Audio blocks are found by position in the audio index and read through audioFile_, continuing
 * without a seek when blocks come in order. Both read paths set their last-read marker to -256 on
 * failure, so the next read starts over.
 */
#include "plugin/input/AviFileReader.h"
#include "plugin/input/MediaFileParse.h"

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/input/ReadBuffers.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Plugin {

namespace {

// The literal's own terminator adds the closing NUL, and the constructor passes std::size so both
// ending NULs are kept in the wstring.
constexpr wchar_t aviFilter[] = L"AviFile (*.avi)\0*.avi\0";
constexpr char parsePlace[] = "Plugin::AviFileInput::FileParse::open";
constexpr char videoPlace[] = "Plugin::AviFileInput::readVideo";
constexpr char audioPlace[] = "Plugin::AviFileInput::readAudio";

Media::AviFileInfo parseFile(const std::wstring& path)
{
    Media::AviFileInfo info = parseMediaFile(path, Media::parseAviFile);
    for (const auto& notice : info.notices) {
        System::Log::info(notice.place, "%s", notice.text);
    }
    return info;
}

// The picture format of a decoded or stored frame; 0 when we have no conversion for it.
int pictureFormat(const BITMAPINFOHEADER& header)
{
    // DXGI_FORMAT_UNKNOWN is 0, so a known compression with an unexpected bit count is rejected by
    // openVideo like an unknown compression; 24-bit RGB maps to the X8 format, which carries no
    // alpha.
    switch (header.biCompression) {
    case BI_RGB:
        return header.biBitCount == 32   ? DXGI_FORMAT_B8G8R8A8_UNORM
               : header.biBitCount == 24 ? DXGI_FORMAT_B8G8R8X8_UNORM
                                         : DXGI_FORMAT_UNKNOWN;
    case mmioFOURCC('Y', 'U', 'Y', '2'):
        return header.biBitCount == 16 ? DXGI_FORMAT_YUY2 : DXGI_FORMAT_UNKNOWN;
    case mmioFOURCC('P', 'A', '6', '4'):
        return header.biBitCount == 64 ? DXGI_FORMAT_R16G16B16A16_UNORM : DXGI_FORMAT_UNKNOWN;
    case mmioFOURCC('H', 'F', '6', '4'):
        return header.biBitCount == 64 ? DXGI_FORMAT_R16G16B16A16_FLOAT : DXGI_FORMAT_UNKNOWN;
    default:
        return 0;
    }
}

bool isInsideFile(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    // Subtracting after the offset test keeps offset + size from overflowing; e.g. offset 90, size
    // 20, file size 100: 20 <= 10 fails.
    return offset <= fileSize && size <= fileSize - offset;
}

// A header of 56 bytes or more (BITMAPV3INFOHEADER, V4, V5) names its alpha bits after the red,
// green and blue masks; past a smaller header the bytes are the palette.
bool hasAlphaMask(const std::vector<uint8_t>& format)
{
    constexpr size_t alphaMaskAt = 52;
    // The first dword of the format is the header's own size, which must reach 56 for the alpha
    // mask at byte 52 to belong to the header.
    return format.size() >= alphaMaskAt + 4 && Media::readLe32(format.data()) >= alphaMaskAt + 4 &&
           Media::readLe32(format.data() + alphaMaskAt) != 0;
}

int streamBitCount(const std::vector<uint8_t>& format)
{
    constexpr size_t bitCountAt = 14;
    // biBitCount sits at byte 14 of a BITMAPINFOHEADER; a shorter format gives 0, which never
    // equals 32.
    return format.size() >= bitCountAt + 2 ? Media::readLe16(format.data() + bitCountAt) : 0;
}

// Pictures looked at for a used fourth byte: a few, so that the open stays cheap.
constexpr int alphaProbeFrames = 3;

} // namespace

AviFileReader::AviFileReader()
    : InputPlugin(readerName, std::wstring(aviFilter, std::size(aviFilter)), Flags{Flag::video, Flag::audio})
{
}

std::shared_ptr<InputFile> AviFileReader::open(const std::wstring& path, int)
{
    return openWith<AviFileInput>(path);
}

AviFileInput::~AviFileInput() = default;

bool AviFileInput::open(const std::wstring& path)
{
    Media::AviFileInfo info = parseFile(path);
    fileSize_ = info.fileSize;
    // The file is opened only when there are frames, and closed again when openVideo refuses the
    // stream.
    if (info.hasVideo && info.frameCount > 0) {
        // Open first: the codec's outputs are checked on the first key frame.
        videoFile_.open(path, System::File::Mode::read);
        if (openVideo(info)) {
            flags.set(Flag::video);
            // A 32-bit output whose fourth byte is not alpha is delivered as X8 so it is shown
            // opaque.
            if (format == DXGI_FORMAT_B8G8R8A8_UNORM && !picturesCarryAlpha(info.videoFormat)) {
                format = DXGI_FORMAT_B8G8R8X8_UNORM;
            }
        } else {
            videoFile_.close();
        }
    }
    if (info.hasAudio && info.sampleCount > 0 && openAudio(info, path)) {
        flags.set(Flag::audio);
        // The audio handle is opened only after openAudio succeeded, so a file without deliverable
        // audio keeps no audio handle.
        audioFile_.open(path, System::File::Mode::read);
    }
    return flags.any();
}

bool AviFileInput::openVideo(const Media::AviFileInfo& info)
{
    // Stored formats need no key frame; a codec gets the first one so its outputs can be checked
    // on open.
    const std::vector<uint8_t> keyFrame =
        Media::VideoDecompressor::isStored(info.codec) ? std::vector<uint8_t>{} : firstKeyFrame(info.video);
    if (!videoDecompressor_.open(info.videoFormat, info.codec, keyFrame)) {
        System::Log::info(parsePlace, "no video codec for %08x.", unsigned(info.codec));
        return false;
    }
    format = pictureFormat(videoDecompressor_.getOutputHeader());
    if (format == 0) {
        videoDecompressor_.close();
        return false;
    }
    frameNum = info.frameCount;
    width = info.width;
    // A negative height in a bitmap header marks rows stored from the top; the absolute value is
    // the row count.
    height = std::abs(info.height);
    rate = int(info.rate);
    scale = int(info.scale);
    videoIndex_.assign(info.video.begin(), info.video.begin() + frameNum);
    if (!videoDecompressor_.hasCodec()) {
        // Without a codec a frame counts as whole when its chunk holds at least biSizeImage bytes.
        findWholePictures(videoDecompressor_.getOutputHeader().biSizeImage);
    }
    return true;
}

bool AviFileInput::openAudio(const Media::AviFileInfo& info, const std::wstring& path)
{
    const std::optional<WAVEFORMATEX> opened = Media::openOutputFormat(
        info.formatTag, info.channels, info.sampleRate, info.bitsPerSample, info.audioFormat, audioDecompressor_);
    if (!opened) {
        System::Log::infoW(parsePlace, L"no audio codec for format %d [%s]", info.formatTag, path.c_str());
        return false;
    }
    const WAVEFORMATEX& output = *opened;
    if (!Media::isDeliverableOutputFormat(output)) {
        audioDecompressor_.reset();
        return false;
    }
    sampleNum = info.sampleCount;
    formatTag = output.wFormatTag;
    bitsPerSample = output.wBitsPerSample;
    channels = output.nChannels;
    sampleRate = int(output.nSamplesPerSec);
    audioIndex_ = info.audio;
    blockAlign_ = info.blockAlign;
    audioRate_ = info.audioRate;
    audioScale_ = info.audioScale;
    return true;
}

std::vector<uint8_t> AviFileInput::firstKeyFrame(const std::vector<Media::AviVideoEntry>& frames)
{
    const auto key = std::find_if(frames.begin(), frames.end(),
                                  [](const Media::AviVideoEntry& entry) { return !entry.delta && entry.size > 0; });
    // An empty result also covers a key frame whose chunk reaches past the end of the file.
    if (key == frames.end() || !isInsideFile(key->offset, key->size, fileSize_)) {
        return {};
    }
    std::vector<uint8_t> bytes(key->size);
    videoFile_.seek(key->offset);
    videoFile_.readBlock(bytes.data(), key->size);
    return bytes;
}

void AviFileInput::findWholePictures(uint32_t pictureBytes)
{
    // Example: chunk sizes [0, full, 10, full] give [-1, 1, 1, 3]: frame 0 shows black, frame 2
    // repeats frame 1.
    wholePicture_.resize(videoIndex_.size());
    int last = -1;
    for (size_t i = 0; i < videoIndex_.size(); ++i) {
        if (videoIndex_[i].size >= pictureBytes) {
            last = int(i);
        }
        wholePicture_[i] = last;
    }
}

// Most writers leave the fourth byte of 32-bit pictures unused, 0, and a codec fills it as it
// likes (0 from an RLE8 stream): it is alpha only when the format names alpha bits, or the first
// stored pictures use it, or a codec decodes a stream of 32 bits a pixel; else the pictures are
// opaque.
bool AviFileInput::picturesCarryAlpha(const std::vector<uint8_t>& streamFormat)
{
    if (hasAlphaMask(streamFormat)) {
        return true;
    }
    if (videoDecompressor_.hasCodec()) {
        return streamBitCount(streamFormat) == 32;
    }
    return firstPicturesUseAlpha();
}

bool AviFileInput::firstPicturesUseAlpha()
{
    const uint32_t pictureBytes = videoDecompressor_.getOutputHeader().biSizeImage;
    System::AlignedBuffer bytes;
    int looked = 0;
    // Only frames that are their own whole picture and lie inside the file are probed, at most
    // alphaProbeFrames of them.
    for (size_t i = 0; i < videoIndex_.size() && looked < alphaProbeFrames; ++i) {
        const uint64_t offset = videoIndex_[i].offset;
        if (wholePicture_[i] != int(i) || !isInsideFile(offset, pictureBytes, fileSize_)) {
            continue;
        }
        ++looked;
        bytes.allocMemory(pictureBytes);
        videoFile_.seek(offset);
        videoFile_.readBlock(bytes.data(), pictureBytes);
        const auto* pixels = static_cast<const uint8_t*>(bytes.data());
        // Bytes 3, 7, 11 and on are the fourth byte of each 4-byte pixel; the first non-zero one
        // answers true.
        for (uint32_t at = 3; at < pictureBytes; at += 4) {
            if (pixels[at] != 0) {
                return true;
            }
        }
    }
    return false;
}

std::shared_ptr<Media::ImageBuffer> AviFileInput::readVideo(int frame)
{
    if (!hasVideo()) {
        return nullptr;
    }
    // A frame outside the stream is clamped to the first or last frame.
    const int target = std::clamp(frame, 0, frameNum - 1);
    int start = target;
    if (videoDecompressor_.hasCodec() && frame >= 0) {
        // Walks back to the nearest key frame, but stops at the frame after the last one decoded,
        // whose predecessor the codec still holds. Example: lastFrame_ 10, frame 15, frames 12 to
        // 15 deltas: start goes 15, 14, 13, 12 and stops at 11, so frames 11 to 15 are decoded.
        while (start > 0 && videoIndex_[size_t(start)].delta && start != lastFrame_ + 1) {
            --start;
        }
    }
    // Set before decoding; the catch below resets it when a decode fails.
    lastFrame_ = target;

    Cache::VideoReadBuffer& buffer = Cache::VideoReadBuffer::get();
    // The process-wide buffer's lock is held for the whole read, guarding both the shared bytes
    // and this file's decoder state.
    std::lock_guard lock(buffer.mutex);
    const BITMAPINFOHEADER& header = videoDecompressor_.getOutputHeader();
    auto image = Media::ImageBuffer::create(DXGI_FORMAT(format), uint32_t(width), uint32_t(height));
    System::AlignedBuffer& bytes = buffer.image.pixels;
    if (!videoDecompressor_.hasCodec()) {
        // A frame too short for a whole picture shows the last whole one (black before any).
        const int source = wholePicture_[size_t(target)];
        if (source < 0) {
            std::memset(image->pixels.data(), 0, image->pixels.size());
            return image;
        }
        Media::AviVideoEntry entry = videoIndex_[size_t(source)];
        // Only biSizeImage bytes are read, even from a chunk that holds more.
        entry.size = header.biSizeImage;
        readFrame(entry, bytes);
        image->convertFrom(header, bytes.data());
        return image;
    }
    try {
        // Each frame from start is fed to the codec in order; only the target's output is
        // converted.
        for (int i = start; i <= target; ++i) {
            const Media::AviVideoEntry& entry = videoIndex_[size_t(i)];
            readFrame(entry, bytes);
            videoDecompressor_.decode(bytes.data(), entry.size, entry.delta);
        }
    } catch (...) {
        // The codec's pictures are unknown after a failure: the next read starts at a key frame.
        lastFrame_ = -256;
        throw;
    }
    image->convertFrom(header, videoDecompressor_.getOutput());
    return image;
}

void AviFileInput::readFrame(const Media::AviVideoEntry& entry, System::AlignedBuffer& bytes)
{
    // Counted also for empty chunks, which are skipped without a read.
    ++decodeCount_;
    if (entry.size == 0) {
        return;
    }
    if (!isInsideFile(entry.offset, entry.size, fileSize_)) {
        throw System::Exception::fromMessage(videoPlace, "frame outside the file.");
    }
    bytes.allocMemory(entry.size);
    videoFile_.seek(entry.offset);
    videoFile_.readBlock(bytes.data(), entry.size);
}

std::shared_ptr<Media::AudioBlockBuffer> AviFileInput::readAudio(int block)
{
    if (!hasAudio()) {
        return nullptr;
    }
    Cache::AudioReadBuffer& buffer = Cache::AudioReadBuffer::get();
    std::lock_guard lock(buffer.mutex);
    Media::InputAudioData& audio = buffer.audio;
    const uint32_t second = prepareAudioBlock(audio);
    auto* out = static_cast<uint8_t*>(audio.data.data());
    // A negative block gives the prepared buffer without reading anything into it.
    if (block >= 0) {
        try {
            readAudioInto(out, second, block);
        } catch (...) {
            // -256 makes the next block fail the block == lastBlock_ + 1 test, so it seeks by
            // position instead of continuing.
            lastBlock_ = -256;
            throw;
        }
    }
    return std::make_shared<Media::AudioBlockBuffer>(audio);
}

void AviFileInput::readAudioInto(uint8_t* out, uint32_t missing, int block)
{
    uint32_t filled = 0;
    uint64_t offset = 0;
    // Only with a decompressor does a following block continue where the last read stopped, from
    // the leftover converted output and nextAudioEntry_; raw audio seeks for every block.
    if (audioDecompressor_ && block == lastBlock_ + 1) {
        filled = audioDecompressor_->takeConverted(out, missing);
    } else {
        const uint64_t position = Media::aviAudioBlockPosition(block, audioRate_, audioScale_, blockAlign_);
        // The last entry starting before the position (the first when none does).
        auto after = std::lower_bound(audioIndex_.begin(), audioIndex_.end(), position,
                                      [](const Media::AviAudioEntry& entry, uint64_t p) { return entry.position < p; });
        // Example: entries at positions 0, 4000 and 8000 and position 6000: lower_bound finds
        // index 2, so entry 1 is used with an offset of 2000.
        nextAudioEntry_ = after == audioIndex_.begin() ? 0 : size_t(after - audioIndex_.begin()) - 1;
        if (nextAudioEntry_ < audioIndex_.size()) {
            // max keeps the offset at 0 when the position lies before the first entry.
            offset = std::max(position, audioIndex_[nextAudioEntry_].position) - audioIndex_[nextAudioEntry_].position;
        }
        if (audioDecompressor_) {
            audioDecompressor_->resetSource();
        }
    }
    lastBlock_ = block;
    for (; filled < missing && nextAudioEntry_ < audioIndex_.size(); ++nextAudioEntry_, offset = 0) {
        const Media::AviAudioEntry& entry = audioIndex_[nextAudioEntry_];
        // An offset at or past the entry's end skips it; the loop step sets the offset back to 0
        // for the next entry.
        if (offset >= entry.size) {
            continue;
        }
        const uint32_t rest = uint32_t(entry.size - offset);
        // A decompressor takes the rest of the chunk whole because the decoded size is not known
        // beforehand; what the block does not need stays for takeConverted on the next block in
        // order.
        const uint32_t count = audioDecompressor_ ? rest : std::min(rest, missing - filled);
        // The chunk is checked against the file size before the seek; a chunk outside the file
        // ends the read with an exception.
        if (entry.offset > fileSize_ || !isInsideFile(entry.offset + offset, count, fileSize_)) {
            throw System::Exception::fromMessage(audioPlace, "audio chunk outside the file.");
        }
        audioFile_.seek(entry.offset + offset);
        if (!audioDecompressor_) {
            audioFile_.readBlock(out + filled, count);
            filled += count;
            continue;
        }
        // insertSourceData gives room for count bytes, which readBlock fills before decode runs on
        // them.
        audioFile_.readBlock(audioDecompressor_->insertSourceData(count), count);
        audioDecompressor_->decode();
        filled += audioDecompressor_->takeConverted(out + filled, missing - filled);
    }
}

} // namespace Plugin
