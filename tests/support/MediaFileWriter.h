#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hand-made media files for reader tests, written byte by byte so that every field (and every
// broken field) is what the test asks for.
namespace TestMedia {

using Bytes = std::vector<uint8_t>;

void putLe16(Bytes& out, uint32_t value);
void putLe32(Bytes& out, uint32_t value);
std::string toString(const Bytes& bytes);

// A "fmt " chunk body: WAVEFORMATEX fields, then cbSize and the extra bytes when extra is given
// or the tag is not PCM.
struct WaveFormat {
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 48000;
    uint32_t bytesPerSecond = 0; // 0: channels x bits / 8 x rate
    uint16_t blockAlign = 0;     // 0: channels x bits / 8
    uint16_t bits = 16;
    Bytes extra;
};

Bytes makeFormatChunk(const WaveFormat& format);
// RIFF "WAVE" with "fmt " and "data" (and an odd-sized "LIST" between them, to walk past).
Bytes makeWave(const WaveFormat& format, const Bytes& data);
// RIFF of the form with the chunks given as (id, body) in order; sizes are filled in.
Bytes makeRiff(const char (&form)[5], const std::vector<std::pair<std::string, Bytes>>& chunks);

// B, G, R(, A) rows top to bottom.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 24;
    Bytes pixels; // width x height x bits / 8, top row first, no padding
};

// BI_RGB with a 40-byte header (or a BITMAPV5HEADER), rows bottom-up unless topDown.
Bytes makeBmp(const Picture& picture, bool topDown = false, bool v5Header = false);
// Type 2 true colour; bottom-left origin unless topLeft.
Bytes makeTga(const Picture& picture, bool topLeft);
// An 8-bit palette GIF of the indices (width x height, top row first).
Bytes makeGif(uint32_t width, uint32_t height, const std::vector<uint8_t>& palette, const Bytes& indices);

} // namespace TestMedia
