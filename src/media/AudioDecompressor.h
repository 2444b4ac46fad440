#pragma once

#include <windows.h>

#include <mmreg.h>
#include <msacm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Media {

// Converts one compressed audio stream to 16-bit PCM through an installed ACM codec. The caller
// appends source bytes, decodes, and takes the converted bytes. Used under the process-wide audio
// read buffer's lock, so by one thread at a time.
class AudioDecompressor {
public:
    AudioDecompressor() = default;
    AudioDecompressor(const AudioDecompressor&) = delete;
    AudioDecompressor& operator=(const AudioDecompressor&) = delete;
    ~AudioDecompressor();

    // format: the file's whole WAVEFORMATEX (its extra bytes included). False when no codec
    // converts it; the codec table is filled on the first call of the process.
    bool open(const std::vector<uint8_t>& format);
    void close();

    // Room for n more source bytes at the end of the filled part, which grows by n; throws "not
    // enough source buffer." when they do not fit.
    uint8_t* insertSourceData(uint32_t n);
    // Empties the source and the converted bytes (a jump to another position).
    void resetSource();
    // Converts what the source holds; bytes of an incomplete block stay for the next call.
    void decode();
    // Copies up to n converted bytes out and answers how many.
    uint32_t takeConverted(uint8_t* out, uint32_t n);

    const WAVEFORMATEX& getOutputFormat() const { return output_; }
    uint32_t getSourceBufferSize() const { return uint32_t(source_.size()); }

private:
    // Unprepares the header and closes the stream and the driver; the buffers stay.
    void releaseStream();

    std::vector<uint8_t> input_;
    WAVEFORMATEX output_{};
    HACMDRIVER driver_ = nullptr;
    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_{};
    bool prepared_ = false;
    std::vector<uint8_t> source_;
    std::vector<uint8_t> destination_;
    uint32_t sourceFill_ = 0;
    uint32_t available_ = 0;
};

// The format plain samples (PCM, float) are delivered in: as stored, packed.
WAVEFORMATEX makePlainOutputFormat(int tag, int channels, int sampleRate, int bits);
// What the audio blocks convert: 16- and 24-bit PCM, 32-bit float.
bool isDeliverableOutputFormat(const WAVEFORMATEX& output);
// The format a source's samples are read in: plain PCM and float as stored, anything else as a
// codec decodes it (the codec is made and kept in `decompressor`). None when no codec takes the
// format.
std::optional<WAVEFORMATEX> openOutputFormat(int tag, int channels, int sampleRate, int bits,
                                             const std::vector<uint8_t>& format,
                                             std::unique_ptr<AudioDecompressor>& decompressor);

} // namespace Media
