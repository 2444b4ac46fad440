/*
 * Lays out the AVI byte by byte through one running offset, position_: beginChunk writes a fourCC
 * and a zero size and returns where the data starts, and endChunk later seeks back through writeAt
 * to store the real size and pad an odd one. The constructor writes the headers with placeholder
 * counts, then writeFrame appends chunk pairs while recording an IndexEntry for each in entries_.
 * When a RIFF chunk fills, changeRiff ends it through endRiff and opens an "AVIX" chunk, and
 * finish ends the last one. Each endRiff calls patchHeaders, so the header counts are current
 * after every RIFF chunk ends.
 */
#include "plugin/output/AviFileWriter.h"

#include "system/Exception.h"

#include <cstring>

namespace Plugin {

namespace {

constexpr const char* place = "Plugin::AviFileWriter";
// A JUNK chunk before each "movi" list brings that list's first data chunk to a multiple of this
// offset.
constexpr uint32_t alignment = 2048;
constexpr uint32_t mainHeaderSize = 56;
constexpr uint32_t streamHeaderSize = 64;
constexpr uint32_t waveFormatSize = 18;
constexpr uint32_t odmlSize = 260;
constexpr uint32_t indexHeaderSize = 24;
constexpr uint32_t keyFrameFlag = 0x10;
constexpr uint32_t mainHeaderFlags = 0x810;

struct Bytes {
    std::vector<uint8_t> data;
    explicit Bytes(size_t size) : data(size, 0) {}
    void put32(size_t offset, uint32_t value) { std::memcpy(data.data() + offset, &value, 4); }
    void put16(size_t offset, uint16_t value) { std::memcpy(data.data() + offset, &value, 2); }
    void put64(size_t offset, uint64_t value) { std::memcpy(data.data() + offset, &value, 8); }
    void putCode(size_t offset, const char* code) { std::memcpy(data.data() + offset, code, 4); }
};

// Narrows a 64-bit size or offset to its 32-bit field, throwing an exception that names the field
// when it does not fit.
uint32_t checked32(uint64_t value, const char* what)
{
    if (value > UINT32_MAX) {
        throw System::Exception::fromMessageFormat(place, "avi field overflow.", L"%S = %llu", what,
                                                   static_cast<unsigned long long>(value));
    }
    return uint32_t(value);
}

// RIFF data is padded to an even length: 5 gives 6, 6 stays 6.
uint64_t padded(uint64_t size)
{
    return size + (size & 1);
}

const char* streamCode(uint16_t stream)
{
    // Stream 0 is the video; any other number is the audio.
    return stream == 0 ? "00db" : "01wb";
}

} // namespace

AviFileWriter::AviFileWriter(System::File& file, const Format& format, const Limits& limits)
    : file_(file), format_(format), limits_(limits)
{
    riffData_ = beginList("RIFF", "AVI ");
    const uint64_t hdrl = beginList("LIST", "hdrl");

    Bytes main(mainHeaderSize);
    // Microseconds per frame: scale 1 and rate 30 give 1000000 / 30 = 33333.
    main.put32(0, uint32_t(double(format.scale) * 1000000.0 / double(format.rate)));
    main.put32(12, mainHeaderFlags);
    // Two streams; the total frame count at offset 16 stays zero until patchHeaders fills it.
    main.put32(24, 2);
    main.put32(32, uint32_t(format.width));
    main.put32(36, uint32_t(format.height));
    avihData_ = beginChunk("avih");
    write(main.data.data(), main.data.size());
    endChunk(avihData_);

    // Each super index starts with 4 longs per entry, zero entries in use and its stream's chunk
    // code; superIndexSize is 24 header bytes plus 100 entries of 16.
    for (uint16_t stream = 0; stream < 2; ++stream) {
        auto& index = superIndexes_[stream];
        index.assign(superIndexSize, 0);
        const uint16_t longsPerEntry = 4;
        std::memcpy(index.data(), &longsPerEntry, 2);
        std::memcpy(index.data() + 8, streamCode(stream), 4);
    }

    const uint64_t videoList = beginList("LIST", "strl");
    Bytes video(streamHeaderSize);
    video.putCode(0, "vids");
    video.put32(4, format.video.biCompression);
    video.put32(20, uint32_t(format.scale));
    video.put32(24, uint32_t(format.rate));
    video.put32(56, uint32_t(format.width));
    video.put32(60, uint32_t(format.height));
    videoStrhData_ = beginChunk("strh");
    write(video.data.data(), video.data.size());
    endChunk(videoStrhData_);
    const uint64_t videoFormat = beginChunk("strf");
    write(&format.video, sizeof(BITMAPINFOHEADER));
    endChunk(videoFormat);
    // Reserved as JUNK so that AVI 1.0 readers skip it; endRiff renames it "indx" once the file
    // goes on into a second RIFF chunk.
    superIndexData_[0] = beginChunk("JUNK");
    write(superIndexes_[0].data(), superIndexSize);
    endChunk(superIndexData_[0]);
    endChunk(videoList);

    // Bytes per sample frame: 2 channels of 16 bits give 4, so at 48000 Hz the stream's rate over
    // scale is 192000 / 4 = 48000 samples per second.
    const uint32_t blockAlign = uint32_t(format.channels * format.bitsPerSample / 8);
    const uint64_t audioList = beginList("LIST", "strl");
    Bytes audio(streamHeaderSize);
    audio.putCode(0, "auds");
    audio.put32(4, uint32_t(format.formatTag));
    audio.put32(20, blockAlign);
    audio.put32(24, checked32(uint64_t(blockAlign) * uint32_t(format.sampleRate), "audio rate"));
    audio.put32(44, blockAlign);
    audioStrhData_ = beginChunk("strh");
    write(audio.data.data(), audio.data.size());
    endChunk(audioStrhData_);
    Bytes wave(waveFormatSize);
    wave.put16(0, uint16_t(format.formatTag));
    wave.put16(2, uint16_t(format.channels));
    wave.put32(4, uint32_t(format.sampleRate));
    wave.put32(8, blockAlign * uint32_t(format.sampleRate));
    wave.put16(12, uint16_t(blockAlign));
    wave.put16(14, uint16_t(format.bitsPerSample));
    const uint64_t audioFormat = beginChunk("strf");
    write(wave.data.data(), wave.data.size());
    endChunk(audioFormat);
    superIndexData_[1] = beginChunk("JUNK");
    write(superIndexes_[1].data(), superIndexSize);
    endChunk(superIndexData_[1]);
    endChunk(audioList);

    // Holds the "odml" list type and a "dmlh" chunk of 248 bytes under a JUNK header; patchHeaders
    // renames it "LIST" only in an OpenDML file.
    Bytes odml(odmlSize);
    odml.putCode(0, "odml");
    odml.putCode(4, "dmlh");
    odml.put32(8, odmlSize - 12);
    odmlData_ = beginChunk("JUNK");
    write(odml.data.data(), odml.data.size());
    endChunk(odmlData_);
    endChunk(hdrl);

    // Must come right before beginMovi, because the JUNK is sized with its own header and the
    // "movi" list header already counted.
    writeAlignment();
    beginMovi();
}

void AviFileWriter::write(const void* bytes, size_t size)
{
    // position_ advances by the full size, so it always matches the file offset that writeAt seeks
    // back to.
    file_.write(bytes, checked32(size, "write size"));
    position_ += size;
}

void AviFileWriter::writeFourCC(const char* code)
{
    write(code, 4);
}

void AviFileWriter::writeUInt32(uint32_t value)
{
    write(&value, 4);
}

uint64_t AviFileWriter::beginChunk(const char* code)
{
    writeFourCC(code);
    writeUInt32(0);
    return position_;
}

uint64_t AviFileWriter::beginList(const char* code, const char* type)
{
    const uint64_t data = beginChunk(code);
    writeFourCC(type);
    return data;
}

void AviFileWriter::endChunk(uint64_t dataPosition)
{
    // The stored size excludes the pad byte written after it.
    const uint32_t size = checked32(position_ - dataPosition, "chunk size");
    writeAt(dataPosition - 4, &size, 4);
    if ((size & 1) != 0) {
        const uint8_t zero = 0;
        write(&zero, 1);
    }
}

void AviFileWriter::writeAt(uint64_t position, const void* bytes, size_t size)
{
    // Returns to position_ afterwards, so the next sequential write continues at the end.
    file_.seek(position);
    file_.write(bytes, uint32_t(size));
    file_.seek(position_);
}

void AviFileWriter::writeChunk(const char* code, const void* bytes, uint32_t size, uint16_t stream)
{
    // The entry keeps the offset of the chunk header, not of its data.
    entries_.push_back({position_, size, stream});
    const uint64_t data = beginChunk(code);
    if (size != 0) {
        write(bytes, size);
    }
    endChunk(data);
}

void AviFileWriter::writeAlignment()
{
    // Counts the 8-byte JUNK header and the 12 bytes of "LIST", size and "movi": at position 1000,
    // (1000 + 20) % 2048 = 1020 gives 1028 bytes of JUNK, and the movi data begins at 2048. An
    // exact multiple gives a full 2048 bytes.
    const uint32_t junk = alignment - uint32_t((position_ + 20) % alignment);
    const std::vector<uint8_t> zeros(junk, 0);
    const uint64_t data = beginChunk("JUNK");
    write(zeros.data(), zeros.size());
    endChunk(data);
}

void AviFileWriter::beginMovi()
{
    moviData_ = beginList("LIST", "movi");
}

uint64_t AviFileWriter::indexBytes(size_t extraVideo, size_t extraAudio) const
{
    size_t video = extraVideo;
    size_t audio = extraAudio;
    for (const IndexEntry& entry : entries_) {
        (entry.stream == 0 ? video : audio) += 1;
    }
    // Two standard index chunks of 8 header bytes plus a 24-byte index header, and 8 bytes per
    // entry; the first RIFF chunk also carries idx1 at 8 plus 16 per entry. With 12 entries: 64 +
    // 96 + 8 + 192 = 360.
    uint64_t bytes = 2 * (8 + indexHeaderSize) + 8 * uint64_t(video + audio);
    if (finishedRiffs_ == 0) {
        bytes += 8 + 16 * uint64_t(video + audio);
    }
    return bytes;
}

void AviFileWriter::writeFrame(const void* video, uint32_t videoBytes, const void* audio, uint32_t audioBytes,
                               uint32_t audioSamples)
{
    // Both chunks with their 8-byte headers and padding.
    const uint64_t frameBytes = 8 + padded(videoBytes) + 8 + padded(audioBytes);
    const auto projected = [&] { return position_ - riffStart_ + frameBytes + indexBytes(1, 1); };
    // A non-empty RIFF chunk is ended once it has passed riffThreshold, or when this frame and the
    // indexes would take it beyond riffMaximum; an empty one always takes the frame, so a frame
    // that is still too large throws below.
    if (!entries_.empty() && (position_ - riffStart_ > limits_.riffThreshold || projected() > limits_.riffMaximum)) {
        changeRiff();
    }
    if (projected() > limits_.riffMaximum) {
        throw System::Exception::fromMessageFormat(place, "frame too large for an avi file.", L"bytes = %llu",
                                                   static_cast<unsigned long long>(frameBytes));
    }
    writeChunk("00db", video, videoBytes, 0);
    largestVideo_ = std::max(largestVideo_, videoBytes);
    ++videoChunks_;
    writeChunk("01wb", audio, audioBytes, 1);
    largestAudio_ = std::max(largestAudio_, audioBytes);
    audioSamples_ += audioSamples;
}

void AviFileWriter::finish()
{
    endRiff();
}

void AviFileWriter::changeRiff()
{
    // With the default 100 the file holds at most 100 RIFF chunks, one per super index entry.
    if (finishedRiffs_ + 1 >= limits_.maxRiffChunks) {
        throw System::Exception::fromMessage("Plugin::AviFileSaveFile::changeRiffChunk",
                                             "exceeded super index entry max.");
    }
    openDml_ = true;
    endRiff();
    ++finishedRiffs_;
    // The new RIFF header's offset, so writeFrame measures sizes per RIFF chunk; entries_ and the
    // before-counts restart so the next indexes cover only this chunk.
    riffStart_ = position_;
    videoChunksBefore_ = videoChunks_;
    audioSamplesBefore_ = audioSamples_;
    entries_.clear();
    riffData_ = beginList("RIFF", "AVIX");
    writeAlignment();
    beginMovi();
}

void AviFileWriter::endRiff()
{
    if (openDml_) {
        // The placeholders become "indx" only once, when the first RIFF chunk ends in an OpenDML
        // file.
        if (finishedRiffs_ == 0) {
            writeAt(superIndexData_[0] - 8, "indx", 4);
            writeAt(superIndexData_[1] - 8, "indx", 4);
        }
        // The standard indexes go inside the movi list, before its size is fixed; their durations
        // are this RIFF chunk's frames and audio samples.
        writeStandardIndex(0, videoChunks_ - videoChunksBefore_);
        writeStandardIndex(1, checked32(audioSamples_ - audioSamplesBefore_, "audio samples"));
    }
    endChunk(moviData_);
    // idx1 follows the movi list only in the first RIFF chunk, with offsets from the "movi" fourCC
    // and every chunk flagged as a key frame.
    if (finishedRiffs_ == 0) {
        const uint64_t data = beginChunk("idx1");
        Bytes index(16 * entries_.size());
        for (size_t k = 0; k < entries_.size(); ++k) {
            index.putCode(16 * k, streamCode(entries_[k].stream));
            index.put32(16 * k + 4, keyFrameFlag);
            index.put32(16 * k + 8, checked32(entries_[k].position - moviData_, "idx1 offset"));
            index.put32(16 * k + 12, entries_[k].size);
        }
        write(index.data.data(), index.data.size());
        endChunk(data);
    }
    endChunk(riffData_);
    patchHeaders();
}

void AviFileWriter::writeStandardIndex(uint16_t stream, uint32_t duration)
{
    std::vector<const IndexEntry*> own;
    for (const IndexEntry& entry : entries_) {
        if (entry.stream == stream) {
            own.push_back(&entry);
        }
    }
    // Offsets in a standard index count from the byte after "movi" and point at chunk data, hence
    // the added 8.
    const uint64_t base = moviData_ + 4;
    Bytes index(indexHeaderSize + 8 * own.size());
    // Two longs per entry and index type 1 (chunks); sizes keep their top bit clear, which marks
    // each chunk as a key frame.
    index.put16(0, 2);
    index.data[3] = 1;
    index.put32(4, uint32_t(own.size()));
    index.putCode(8, streamCode(stream));
    index.put64(12, base);
    for (size_t k = 0; k < own.size(); ++k) {
        index.put32(indexHeaderSize + 8 * k, checked32(own[k]->position + 8 - base, "index offset"));
        index.put32(indexHeaderSize + 8 * k + 4, own[k]->size & 0x7FFFFFFF);
    }
    const uint64_t chunk = position_;
    const char code[5] = {'i', 'x', '0', char('0' + stream), '\0'};

    // The super index names this standard index before it is written.
    auto& super = superIndexes_[stream];
    // This RIFF chunk's super index entry takes the coming chunk's offset, its index size and its
    // duration, and the whole super index is rewritten in place each time.
    const uint32_t entry = finishedRiffs_;
    const uint32_t inUse = entry + 1;
    std::memcpy(super.data() + 4, &inUse, 4);
    const uint32_t size = uint32_t(index.data.size());
    std::memcpy(super.data() + indexHeaderSize + 16 * entry, &chunk, 8);
    std::memcpy(super.data() + indexHeaderSize + 16 * entry + 8, &size, 4);
    std::memcpy(super.data() + indexHeaderSize + 16 * entry + 12, &duration, 4);
    writeAt(superIndexData_[stream], super.data(), superIndexSize);

    const uint64_t data = beginChunk(code);
    write(index.data.data(), index.data.size());
    endChunk(data);
}

void AviFileWriter::patchHeaders()
{
    // avih counts only the first RIFF chunk's frames, while "dmlh" and the stream headers take the
    // total.
    if (finishedRiffs_ == 0) {
        writeAt(avihData_ + 16, &videoChunks_, 4);
    }
    if (openDml_) {
        writeAt(odmlData_ - 8, "LIST", 4);
        writeAt(odmlData_ + 12, &videoChunks_, 4);
    }
    writeAt(videoStrhData_ + 32, &videoChunks_, 4);
    writeAt(videoStrhData_ + 36, &largestVideo_, 4);
    const uint32_t samples = checked32(audioSamples_, "audio samples");
    writeAt(audioStrhData_ + 32, &samples, 4);
    writeAt(audioStrhData_ + 36, &largestAudio_, 4);
}

} // namespace Plugin
