/*
 * Reads an AVI file's RIFF structure into an AviFileInfo. The hdrl list gives each stream's header
 * and format, and the last video stream and the last audio stream listed there decide what is
 * kept. Frame and audio chunk positions come from OpenDML standard indexes when super indexes list
 * any, otherwise from idx1, otherwise from a walk over movi. AviParser holds the state these steps
 * share: stream ids set by the header readers, index offsets gathered from super indexes and the
 * running audio byte total. Hard errors set error and errorPlace and stop the parse, after which
 * parseAviFile turns both streams off; problems a stream can live without only add a notice.
 */
#include "media/AviFileParse.h"

#include "media/ImageLimits.h"
#include "media/RiffFile.h"
#include "media/WaveFileParse.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <unordered_set>

namespace Media {

namespace {

// Names stored as errorPlace or as a notice's place.
constexpr char parsePlace[] = "Plugin::AviFileInput::FileParse::open";
constexpr char videoPlace[] = "Plugin::AviFileInput::FileParse::getVideoStreamHeader";
constexpr char audioPlace[] = "Plugin::AviFileInput::FileParse::getAudioStreamHeader";
// A strf of this size or more is dropped with a notice instead of being read.
constexpr uint64_t maxFormatSize = 0x10000;
// Bytes read from strh: handler at 4, scale at 20, rate at 24, length at 32 and the audio sample
// size at 44, as AVISTREAMHEADER lays them out.
constexpr size_t streamHeaderSize = 56;
constexpr size_t bitmapInfoHeaderSize = 40;
constexpr size_t waveFormatSize = 16;
constexpr size_t waveFormatExSize = 18;
// Header of the OpenDML index chunks: entries in use at 4, chunk id at 8 and, in a standard index,
// the 64-bit base offset at 12.
constexpr size_t indexHeaderSize = 24;
// idx1 flag that marks a key frame.
constexpr uint32_t keyFrameFlag = 0x10;
// Entries are read this many at a time, so a huge index never needs one huge buffer.
constexpr size_t entryBatch = 4096;

uint16_t streamId(int n)
{
    // Low byte '0', high byte the digit of n, matching the first two bytes of a chunk id read
    // little-endian: n = 1 fits chunks named 01db or 01wb.
    return uint16_t('0' | uint8_t('0' + n) << 8);
}

// base + offset, or the largest offset (outside every file) when it would wrap.
uint64_t addOffset(uint64_t base, uint64_t offset)
{
    return base > std::numeric_limits<uint64_t>::max() - offset ? std::numeric_limits<uint64_t>::max() : base + offset;
}

// Runs the steps of one parse; every member writes into the caller's info, and the index readers
// rely on the ids and has flags left by the header readers.
class AviParser {
public:
    AviParser(ByteSource& source, AviFileInfo& info) : source_(source), riff_(source), info_(info) {}

    void parse();

private:
    // Returns false, so a caller can end the parse with return fail(...).
    bool fail(const char* place, const char* message)
    {
        info_.errorPlace = place;
        info_.error = message;
        return false;
    }
    bool failRiff() { return fail(riff_.getErrorPlace(), riff_.getError()); }
    void notice(const char* place, const char* text) { info_.notices.push_back({place, text}); }

    // notFound and found answer true (chunk set only when found); invalid fails the parse.
    bool find(uint32_t code, RiffFile::Chunk& chunk, RiffFile::Chunk& parent, bool& found);
    bool readStream(const RiffFile::Chunk& strl, int n);
    bool readVideoHeader(const RiffFile::Chunk& strl, const uint8_t* header, int n);
    bool readAudioHeader(const RiffFile::Chunk& strl, const uint8_t* header, int n);
    // The stream's "strf", or an empty vector when it is missing or too long (logged at place).
    bool readFormat(const RiffFile::Chunk& strl, const char* place, std::vector<uint8_t>& format);
    bool readSuperIndex(const RiffFile::Chunk& strl, bool video);
    void readStandardIndexes();
    void readStandardIndex(uint64_t offset);
    bool readClassicIndex(const RiffFile::Chunk& idx1, const RiffFile::Chunk& movi);
    bool walkMovi(const RiffFile::Chunk& movi);
    void addVideo(uint64_t offset, uint32_t size, bool delta);
    void addAudio(uint64_t offset, uint32_t size);
    // Checked before each entry, so indexes and the movi walk together add at most maxEntries_
    // entries.
    bool hasRoom() const { return info_.video.size() + info_.audio.size() < maxEntries_; }

    ByteSource& source_;
    RiffFile riff_;
    AviFileInfo& info_;
    // 0xFFFF never equals a streamId result, whose low byte is always '0', so no chunk matches
    // until a stream header is read.
    uint16_t videoId_ = 0xFFFF;
    uint16_t audioId_ = 0xFFFF;
    // Standard index offsets from every super index, video and audio mixed, repeats included.
    std::vector<uint64_t> indexOffsets_;
    // Bytes of audio chunks added so far, which is the position of the next audio chunk.
    uint64_t audioTotal_ = 0;
    // Every entry takes at least 8 bytes of the file: more entries than that are repeats.
    uint64_t maxEntries_ = 0;
};

bool AviParser::find(uint32_t code, RiffFile::Chunk& chunk, RiffFile::Chunk& parent, bool& found)
{
    const RiffFile::Result result = riff_.findChunk(code, chunk, parent);
    found = result == RiffFile::Result::found;
    // failRiff runs only on an invalid result, and since it returns false the search fails.
    return result != RiffFile::Result::invalid || failRiff();
}

void AviParser::parse()
{
    info_.fileSize = source_.getSize();
    // A 1 MiB file, for example, allows 131072 entries.
    maxEntries_ = info_.fileSize / 8;
    RiffFile::Chunk top;
    switch (riff_.getRiffChunk(riffCode('A', 'V', 'I', ' '), top)) {
    case RiffFile::Result::invalid:
        failRiff();
        return;
    case RiffFile::Result::notFound:
        fail(parsePlace, "AVI chunk not found.");
        return;
    case RiffFile::Result::found:
        break;
    }
    // Each search below starts from a cursor rewound to the start of its parent chunk.
    RiffFile::Chunk walk = top.rewound();
    RiffFile::Chunk hdrl;
    bool found = false;
    if (!find(riffCode('h', 'd', 'r', 'l'), hdrl, walk, found)) {
        return;
    }
    if (!found) {
        fail(parsePlace, "hdrl chunk not found.");
        return;
    }
    RiffFile::Chunk headerWalk = hdrl.rewound();
    RiffFile::Chunk odml;
    if (!find(riffCode('o', 'd', 'm', 'l'), odml, headerWalk, info_.openDml)) {
        return;
    }
    headerWalk = hdrl.rewound();
    RiffFile::Chunk strl;
    // n counts strl chunks in order and becomes the stream number in chunk ids; a later stream of
    // the same type replaces an earlier one.
    for (int n = 0;; ++n) {
        if (!find(riffCode('s', 't', 'r', 'l'), strl, headerWalk, found)) {
            return;
        }
        if (!found) {
            break;
        }
        if (!readStream(strl, n)) {
            return;
        }
    }

    // Without super index entries, idx1 is used when present, otherwise movi is walked chunk by
    // chunk; movi is required only on this path.
    if (indexOffsets_.empty()) {
        walk = top.rewound();
        RiffFile::Chunk movi;
        if (!find(riffCode('m', 'o', 'v', 'i'), movi, walk, found)) {
            return;
        }
        if (!found) {
            fail(parsePlace, "movi chunk not found.");
            return;
        }
        walk = top.rewound();
        RiffFile::Chunk idx1;
        if (!find(riffCode('i', 'd', 'x', '1'), idx1, walk, found)) {
            return;
        }
        if (!(found ? readClassicIndex(idx1, movi) : walkMovi(movi))) {
            return;
        }
    } else {
        readStandardIndexes();
    }
    // A sound stream without chunks has nothing to play: the file is its video alone.
    if (info_.hasAudio && info_.audio.empty()) {
        notice(parsePlace, "no audio chunks.");
        info_.hasAudio = false;
    }
    // Blocks counted from chunk sizes, e.g. 44100 bytes at blockAlign 4 make 11025; a larger
    // header length only adds a notice and is kept.
    if (audioTotal_ != 0 && info_.blockAlign != 0) {
        const uint64_t counted = audioTotal_ / info_.blockAlign;
        if (info_.hasAudio && info_.audioLength > counted) {
            notice(parsePlace, "invalid audio sample num info.");
        }
    }
    // A header frame count above the number of indexed frames is lowered to that number.
    if (info_.hasVideo && uint64_t(info_.frameCount) > info_.video.size()) {
        notice(parsePlace, "invalid video frame num info.");
        info_.frameCount = int(info_.video.size());
    }
}

bool AviParser::readStream(const RiffFile::Chunk& strl, int n)
{
    RiffFile::Chunk walk = strl.rewound();
    RiffFile::Chunk strh;
    bool found = false;
    if (!find(riffCode('s', 't', 'r', 'h'), strh, walk, found)) {
        return false;
    }
    // A missing or short strh skips this stream without ending the parse; types are compared
    // upper-cased, so vids matches VIDS.
    if (!found || strh.size < streamHeaderSize) {
        return true;
    }
    uint8_t header[streamHeaderSize];
    if (!source_.readExact(strh.start, header, sizeof(header))) {
        return fail(parsePlace, "stream header past the end of the file.");
    }
    const uint32_t type = normalizeAviCode(readLe32(header));
    if (type == riffCode('V', 'I', 'D', 'S')) {
        return readVideoHeader(strl, header, n);
    }
    if (type == riffCode('A', 'U', 'D', 'S')) {
        return readAudioHeader(strl, header, n);
    }
    return true;
}

bool AviParser::readFormat(const RiffFile::Chunk& strl, const char* place, std::vector<uint8_t>& format)
{
    format.clear();
    RiffFile::Chunk walk = strl.rewound();
    RiffFile::Chunk strf;
    bool found = false;
    if (!find(riffCode('s', 't', 'r', 'f'), strf, walk, found)) {
        return false;
    }
    if (!found) {
        return true;
    }
    if (strf.size >= maxFormatSize) {
        notice(place, "invalid stream format size.");
        return true;
    }
    format.resize(size_t(strf.size));
    if (!source_.readExact(strf.start, format.data(), format.size())) {
        return fail(parsePlace, "stream format past the end of the file.");
    }
    return true;
}

bool AviParser::readVideoHeader(const RiffFile::Chunk& strl, const uint8_t* header, int n)
{
    videoId_ = streamId(n);
    // Cleared first, so every early return below leaves the stream unused.
    info_.hasVideo = false;
    if (!readFormat(strl, videoPlace, info_.videoFormat)) {
        return false;
    }
    const std::vector<uint8_t>& format = info_.videoFormat;
    if (format.empty()) {
        return true;
    }
    if (format.size() < bitmapInfoHeaderSize) {
        notice(videoPlace, "stream format too short.");
        return true;
    }
    // BITMAPINFOHEADER fields: width at 4, height at 8, compression at 16.
    info_.width = int32_t(readLe32(format.data() + 4));
    info_.height = int32_t(readLe32(format.data() + 8));
    info_.rate = readLe32(header + 24);
    info_.scale = readLe32(header + 20);
    // INT32_MIN is refused because std::abs of it overflows.
    if (info_.width <= 0 || info_.height == std::numeric_limits<int32_t>::min() ||
        !isImageSizeAllowed(uint64_t(info_.width), uint64_t(std::abs(info_.height)))) {
        notice(videoPlace, "invalid picture size.");
        return true;
    }
    // The frame rate is handed on as int rate and scale.
    constexpr uint32_t maxRate = uint32_t(std::numeric_limits<int>::max());
    if (info_.rate == 0 || info_.scale == 0 || info_.rate > maxRate || info_.scale > maxRate) {
        notice(videoPlace, "invalid frame rate.");
        return true;
    }
    info_.frameCount = int(std::min<uint32_t>(readLe32(header + 32), std::numeric_limits<int>::max()));
    // Codec from the stream handler, or from biCompression when the handler normalises to 0.
    info_.codec = normalizeAviCode(readLe32(header + 4));
    if (info_.codec == 0) {
        info_.codec = normalizeAviCode(readLe32(format.data() + 16));
    }
    info_.hasVideo = true;
    info_.video.clear();
    // Only OpenDML files read the stream's indx.
    return !info_.openDml || readSuperIndex(strl, true);
}

bool AviParser::readAudioHeader(const RiffFile::Chunk& strl, const uint8_t* header, int n)
{
    audioId_ = streamId(n);
    info_.hasAudio = false;
    if (!readFormat(strl, audioPlace, info_.audioFormat)) {
        return false;
    }
    std::vector<uint8_t>& format = info_.audioFormat;
    // A stream with no format or with a sample size of 0 is skipped without a notice.
    if (format.empty() || readLe32(header + 44) == 0) {
        return true;
    }
    if (format.size() < waveFormatSize) {
        notice(audioPlace, "stream format too short.");
        return true;
    }
    // Codecs read cbSize extra bytes after the structure: never more than the chunk holds.
    const size_t stored = format.size();
    format.resize(std::max(stored, waveFormatExSize), 0);
    const uint16_t extra = stored < waveFormatExSize
                               ? 0
                               : std::min<uint16_t>(readLe16(format.data() + 16), uint16_t(stored - waveFormatExSize));
    format[16] = uint8_t(extra);
    format[17] = uint8_t(extra >> 8);

    // WAVEFORMATEX fields: tag at 0, channels at 2, samples per second at 4, block align at 12,
    // bits at 14.
    info_.formatTag = readLe16(format.data());
    info_.channels = readLe16(format.data() + 2);
    const uint32_t sampleRate = readLe32(format.data() + 4);
    info_.bitsPerSample = readLe16(format.data() + 14);
    info_.audioScale = readLe32(header + 20);
    info_.audioRate = readLe32(header + 24);
    info_.audioLength = readLe32(header + 32);
    if (info_.channels == 0 || info_.channels > maxWaveChannels || sampleRate == 0 ||
        sampleRate > uint32_t(maxWaveSampleRate)) {
        notice(audioPlace, "invalid audio format.");
        return true;
    }
    if (info_.audioRate == 0 || info_.audioScale == 0) {
        notice(audioPlace, "invalid audio rate.");
        return true;
    }
    info_.sampleRate = int(sampleRate);
    info_.blockAlign = readLe16(format.data() + 12);
    if (info_.blockAlign == 0) {
        // Derived when stored as 0, e.g. 16-bit stereo gives 4.
        info_.blockAlign = uint32_t(info_.bitsPerSample) * uint32_t(info_.channels) / 8;
    }
    if (info_.blockAlign == 0) {
        notice(audioPlace, "invalid block alignment.");
        return true;
    }
    // Blocks are addressed by an int: no more samples than that many seconds.
    const double limit = double(std::numeric_limits<int>::max()) * sampleRate;
    // Equal rates take the length as the sample count; otherwise length ÷ rate × scale × sample
    // rate, e.g. length 1000, rate 1000 and scale 1 at 8000 Hz give 8000. The product of two
    // 32-bit values fits 64 bits.
    if (uint64_t(info_.audioScale) * sampleRate == info_.audioRate) {
        info_.sampleCount = info_.audioLength;
    } else {
        const double count = double(info_.audioLength) / info_.audioRate * info_.audioScale * sampleRate;
        info_.sampleCount = int64_t(std::min(count, limit));
    }
    info_.hasAudio = true;
    info_.audio.clear();
    audioTotal_ = 0;
    return !info_.openDml || readSuperIndex(strl, false);
}

bool AviParser::readSuperIndex(const RiffFile::Chunk& strl, bool video)
{
    RiffFile::Chunk walk = strl.rewound();
    RiffFile::Chunk indx;
    bool found = false;
    if (!find(riffCode('i', 'n', 'd', 'x'), indx, walk, found)) {
        return false;
    }
    if (!found || indx.size < indexHeaderSize) {
        return true;
    }
    uint8_t header[indexHeaderSize];
    if (!source_.readExact(indx.start, header, sizeof(header))) {
        return fail(parsePlace, "index past the end of the file.");
    }
    // Entries are 16 bytes, offset in the first 8 and size at 8; their count is bounded by the
    // bytes the chunk holds.
    const uint64_t count = std::min<uint64_t>(readLe32(header + 4), (indx.size - indexHeaderSize) / 16);
    std::vector<uint8_t> entries(size_t(count) * 16);
    if (!source_.readExact(indx.start + indexHeaderSize, entries.data(), entries.size())) {
        return fail(parsePlace, "index past the end of the file.");
    }
    uint64_t expected = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries.data() + i * 16;
        indexOffsets_.push_back(uint64_t(readLe32(entry)) | uint64_t(readLe32(entry + 4)) << 32);
        // Room for the entries of a standard index of dwSize bytes (24 header, 8 chunk header).
        const uint32_t size = readLe32(entry + 8);
        // For example, dwSize 8024 expects 1000 entries; the total is capped by maxEntries_, so
        // the reservation stays within what the file can hold.
        expected += size / 8 > 3 ? size / 8 - 3 : 0;
    }
    expected = std::min(expected, maxEntries_);
    if (video) {
        info_.video.reserve(size_t(expected));
    } else {
        info_.audio.reserve(size_t(expected));
    }
    return true;
}

void AviParser::readStandardIndexes()
{
    std::unordered_set<uint64_t> seen;
    for (const uint64_t offset : indexOffsets_) {
        // The same index listed twice would count its frames twice.
        if (seen.insert(offset).second) {
            readStandardIndex(offset);
        }
    }
}

// Problems here add a notice and skip this index; the parse goes on.
void AviParser::readStandardIndex(uint64_t offset)
{
    uint8_t header[8 + indexHeaderSize];
    if (offset > info_.fileSize || !source_.readExact(offset, header, sizeof(header))) {
        notice(parsePlace, "index chunk outside the file.");
        return;
    }
    const uint64_t chunkSize = readLe32(header + 4);
    // room bounds the index by the rest of the file as well as by its own size.
    const uint64_t room = std::min(chunkSize, info_.fileSize - offset - 8);
    if (room < indexHeaderSize) {
        notice(parsePlace, "index chunk outside the file.");
        return;
    }
    const uint8_t* index = header + 8;
    const uint64_t count = std::min<uint64_t>(readLe32(index + 4), (room - indexHeaderSize) / 8);
    // The low 16 bits of the chunk id hold the stream digits.
    const uint16_t id = uint16_t(readLe32(index + 8));
    const uint64_t base = uint64_t(readLe32(index + 12)) | uint64_t(readLe32(index + 16)) << 32;
    const bool video = info_.hasVideo && id == videoId_;
    const bool audio = info_.hasAudio && id == audioId_;
    if (!video && !audio) {
        return;
    }
    std::vector<uint8_t> entries;
    // A failed read ends this index and keeps the entries already added.
    for (uint64_t done = 0; done < count && hasRoom(); done += entryBatch) {
        const size_t batch = size_t(std::min<uint64_t>(entryBatch, count - done));
        entries.resize(batch * 8);
        if (!source_.readExact(offset + sizeof(header) + done * 8, entries.data(), entries.size())) {
            return;
        }
        for (size_t i = 0; i < batch && hasRoom(); ++i) {
            const uint8_t* entry = entries.data() + i * 8;
            const uint32_t size = readLe32(entry + 4);
            const uint64_t at = addOffset(base, readLe32(entry));
            if (video) {
                // Bit 31 of the size marks a frame that is not a key frame; the other bits are the
                // size.
                addVideo(at, size & 0x7FFFFFFF, (size & 0x80000000) != 0);
            } else {
                addAudio(at, size & 0x7FFFFFFF);
            }
        }
    }
}

bool AviParser::readClassicIndex(const RiffFile::Chunk& idx1, const RiffFile::Chunk& movi)
{
    // Entries are 16 bytes: chunk id at 0, flags at 4, offset at 8, size at 12.
    const uint64_t count = idx1.size / 16;
    std::vector<uint8_t> entries;
    bool relative = false;
    for (uint64_t done = 0; done < count && hasRoom(); done += entryBatch) {
        const size_t batch = size_t(std::min<uint64_t>(entryBatch, count - done));
        entries.resize(batch * 16);
        if (!source_.readExact(idx1.start + done * 16, entries.data(), entries.size())) {
            return fail(parsePlace, "index past the end of the file.");
        }
        if (done == 0) {
            // The first entry decides for all: an offset below movi.start means offsets count from
            // movi, e.g. movi.start 2048 and offset 4 give 2056; absolute offsets get 8 added to
            // skip the chunk header.
            relative = readLe32(entries.data() + 8) < movi.start;
        }
        for (size_t i = 0; i < batch && hasRoom(); ++i) {
            const uint8_t* entry = entries.data() + i * 16;
            const uint16_t id = readLe16(entry);
            const uint32_t offset = readLe32(entry + 8);
            const uint64_t at = relative ? movi.start + 4 + offset : uint64_t(offset) + 8;
            if (info_.hasVideo && id == videoId_) {
                addVideo(at, readLe32(entry + 12), (readLe32(entry + 4) & keyFrameFlag) == 0);
            } else if (info_.hasAudio && id == audioId_) {
                addAudio(at, readLe32(entry + 12));
            }
        }
    }
    return true;
}

bool AviParser::walkMovi(const RiffFile::Chunk& movi)
{
    // Compared with the upper half of the normalised chunk id, its last two characters: db a key
    // frame, dc a delta frame, wb audio.
    const uint16_t key = uint16_t(riffCode('D', 'B', 0, 0));
    const uint16_t delta = uint16_t(riffCode('D', 'C', 0, 0));
    const uint16_t wave = uint16_t(riffCode('W', 'B', 0, 0));
    for (uint64_t cursor = movi.start; cursor + 8 <= movi.end() && hasRoom();) {
        uint8_t header[8];
        if (!source_.readExact(cursor, header, sizeof(header))) {
            return fail(parsePlace, "chunk header past the end of the file.");
        }
        const uint32_t id = normalizeAviCode(readLe32(header));
        const uint64_t size = readLe32(header + 4);
        const uint16_t stream = uint16_t(id);
        const uint16_t kind = uint16_t(id >> 16);
        if (info_.hasVideo && stream == videoId_ && (kind == key || kind == delta)) {
            addVideo(cursor + 8, uint32_t(size), kind == delta);
        } else if (info_.hasAudio && stream == audioId_ && kind == wave) {
            addAudio(cursor + 8, uint32_t(size));
        }
        // Chunks are padded to an even size, e.g. a 7-byte chunk moves the cursor 16.
        cursor += 8 + size + (size & 1);
    }
    return true;
}

void AviParser::addVideo(uint64_t offset, uint32_t size, bool delta)
{
    info_.video.push_back({offset, size, delta});
}

void AviParser::addAudio(uint64_t offset, uint32_t size)
{
    // For example, chunks of 4000 and 3000 bytes get positions 0 and 4000.
    info_.audio.push_back({audioTotal_, offset, size});
    audioTotal_ += size;
}

} // namespace

uint32_t normalizeAviCode(uint32_t code)
{
    // For example, xvid becomes XVID, and dib in any case gives 0.
    if (code == riffCode('D', 'I', 'B', ' ') || code == riffCode(0, 'D', 'I', 'B')) {
        return 0;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint8_t byte = uint8_t(code >> shift);
        if (byte >= 'a' && byte <= 'z') {
            byte = uint8_t(byte - 'a' + 'A');
        }
        out |= uint32_t(byte) << shift;
    }
    return out == riffCode('D', 'I', 'B', ' ') ? 0 : out;
}

AviFileInfo parseAviFile(ByteSource& source)
{
    AviFileInfo info;
    AviParser parser(source, info);
    parser.parse();
    // An error turns both streams off; entries and notices stay.
    if (info.error != nullptr) {
        info.hasVideo = false;
        info.hasAudio = false;
    }
    return info;
}

uint64_t aviAudioBlockPosition(int64_t block, uint32_t rate, uint32_t scale, uint32_t blockAlign)
{
    if (block <= 0 || scale == 0 || blockAlign == 0) {
        return 0;
    }
    // The 128-bit product cannot overflow; for example block 1, rate 11025, scale 2 and align 4
    // give 22050 bytes, rounded down to 22048.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(block) * rate * blockAlign / scale;
    const unsigned __int128 rounded = bytes / blockAlign * blockAlign;
    return rounded > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max() : uint64_t(rounded);
}

} // namespace Media
