/*
 * Encodes 8-bit pixels into a complete baseline JPEG byte stream in memory. encode scales the
 * fixed quantisation tables by quality, builds code lookups from the fixed Huffman tables and
 * writes the header segments. It then walks the picture in 8×8 blocks, converts each to Y, Cb and
 * Cr, and passes every channel through forwardDct, quantisation and entropy coding in encodeBlock,
 * which feeds BitWriter. Each Component carries its channel's previous DC value across blocks, so
 * blocks must be coded in raster order, one Y, Cb, Cr triple at a time.
 */
#include "media/JpegEncoder.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace Media {

namespace {

// Maps scan position to natural row-major index: encodeBlock fills scan slot i from
// coefficients[zigzag[i]], and the quantisation segments are written through the same map.
constexpr uint8_t zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                                41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                                30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The example tables of the JPEG standard, in natural (row) order.
constexpr uint8_t lumaQuant[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t chromaQuant[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// counts[n] is the number of codes n + 1 bits long; values lists the symbols in code order,
// shortest codes first.
struct HuffmanTable {
    uint8_t counts[16];
    std::vector<uint8_t> values;
};

const HuffmanTable lumaDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable chromaDc = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanTable lumaAc = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
     0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
     0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
     0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanTable chromaAc = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
     0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
     0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
     0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
     0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

struct HuffmanCode {
    uint16_t code = 0;
    uint8_t length = 0;
};

// Canonical codes indexed by symbol: within one length the counter rises by one, and each step to
// the next length doubles it. For counts starting {0, 1, 2}, length 1 assigns nothing, the first
// value gets 00, and the next two get 010 and 011. Unlisted symbols keep length 0.
std::array<HuffmanCode, 256> buildCodes(const HuffmanTable& table)
{
    std::array<HuffmanCode, 256> codes{};
    uint16_t code = 0;
    size_t index = 0;
    for (uint8_t length = 1; length <= 16; ++length) {
        for (uint8_t i = 0; i < table.counts[length - 1]; ++i) {
            codes[table.values[index++]] = {code++, length};
        }
        code <<= 1;
    }
    return codes;
}

class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

    void put(uint32_t bits, uint32_t length)
    {
        // count_ is under 8 between calls, so pending bits plus up to 24 new ones fit in buffer_;
        // bits above the low count_ are stale and never read.
        buffer_ = (buffer_ << length) | (bits & ((1u << length) - 1));
        count_ += length;
        while (count_ >= 8) {
            const uint8_t byte = uint8_t(buffer_ >> (count_ - 8));
            out_.push_back(byte);
            // A data byte 0xFF would read as a marker.
            if (byte == 0xFF) {
                out_.push_back(0);
            }
            count_ -= 8;
        }
    }

    void flush()
    {
        if (count_ > 0) {
            // Pads the last partial byte with 1 bits: 0x7F masked to 8 - count_ bits is all ones,
            // e.g. five ones when 3 bits are pending.
            put(0x7F, 8 - count_);
        }
    }

private:
    std::vector<uint8_t>& out_;
    uint32_t buffer_ = 0;
    uint32_t count_ = 0;
};

struct Component {
    uint8_t quant[64];
    std::array<HuffmanCode, 256> dc;
    std::array<HuffmanCode, 256> ac;
    // DC is coded as the difference from this; it starts at 0 and carries across every block, as
    // no restart markers are written.
    int previousDc = 0;
};

// Rounds base * scale / 100 and keeps each entry in 1 to 255, so it fits a byte and never divides
// by zero. Scale 50 turns 16 into (800 + 50) / 100 = 8; scale 0 makes every entry 1.
void scaleQuant(const uint8_t (&base)[64], int scale, uint8_t (&out)[64])
{
    for (int i = 0; i < 64; ++i) {
        out[i] = uint8_t(std::clamp((base[i] * scale + 50) / 100, 1, 255));
    }
}

// cosines[x][u] = C(u) / 2 * cos((2x + 1) u pi / 16)
struct DctTable {
    float cosines[8][8];
    DctTable()
    {
        for (int x = 0; x < 8; ++x) {
            for (int u = 0; u < 8; ++u) {
                const double c = u == 0 ? std::sqrt(0.5) : 1.0;
                cosines[x][u] = float(c / 2.0 * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16.0));
            }
        }
    }
};

// Separable DCT by direct sums: rows first, then columns of the result, stored with vertical
// frequency v as the row. Each pass carries C/2, giving the usual C(u)C(v)/4 scaling. The table is
// built on the first call.
void forwardDct(const float (&block)[64], float (&out)[64])
{
    static const DctTable table;
    float rows[64];
    for (int y = 0; y < 8; ++y) {
        for (int u = 0; u < 8; ++u) {
            float sum = 0;
            for (int x = 0; x < 8; ++x) {
                sum += block[y * 8 + x] * table.cosines[x][u];
            }
            rows[y * 8 + u] = sum;
        }
    }
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
            float sum = 0;
            for (int y = 0; y < 8; ++y) {
                sum += rows[y * 8 + u] * table.cosines[y][v];
            }
            out[v * 8 + u] = sum;
        }
    }
}

// The size category of a value: 0 for 0, 3 for 5 or -5, 8 for 255.
uint32_t magnitudeBits(int value)
{
    uint32_t bits = 0;
    for (int magnitude = std::abs(value); magnitude != 0; magnitude >>= 1) {
        ++bits;
    }
    return bits;
}

// Each coefficient is divided by the quantisation entry at its natural position, rounded, and
// stored in zigzag order so high-frequency zeros gather at the end.
void encodeBlock(BitWriter& writer, Component& component, const float (&block)[64])
{
    float coefficients[64];
    forwardDct(block, coefficients);
    int quantised[64];
    for (int i = 0; i < 64; ++i) {
        const int natural = zigzag[i];
        quantised[i] = int(std::lround(coefficients[natural] / component.quant[natural]));
    }

    const int difference = quantised[0] - component.previousDc;
    component.previousDc = quantised[0];
    const uint32_t dcBits = magnitudeBits(difference);
    writer.put(component.dc[dcBits].code, component.dc[dcBits].length);
    if (dcBits > 0) {
        // Negative values are sent as value - 1 in the low dcBits bits: -5 gives -6, whose low 3
        // bits are 010, the complement of 101.
        writer.put(uint32_t(difference < 0 ? difference - 1 : difference), dcBits);
    }

    int zeros = 0;
    for (int i = 1; i < 64; ++i) {
        if (quantised[i] == 0) {
            ++zeros;
            continue;
        }
        // Runs of 16 or more zeros before a non-zero value go out as 0xF0 symbols of 16 zeros
        // each, until the run fits the 4-bit run field.
        while (zeros >= 16) {
            writer.put(component.ac[0xF0].code, component.ac[0xF0].length);
            zeros -= 16;
        }
        const uint32_t bits = magnitudeBits(quantised[i]);
        // Two zeros followed by 3 give symbol 0x22.
        const uint8_t symbol = uint8_t(zeros << 4 | bits);
        writer.put(component.ac[symbol].code, component.ac[symbol].length);
        writer.put(uint32_t(quantised[i] < 0 ? quantised[i] - 1 : quantised[i]), bits);
        zeros = 0;
    }
    // Trailing zeros, however many, are closed by one 0x00 symbol and never by 0xF0 runs.
    if (zeros > 0) {
        writer.put(component.ac[0x00].code, component.ac[0x00].length);
    }
}

// The big-endian length counts its own two bytes plus the body.
void putMarker(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body)
{
    out.push_back(0xFF);
    out.push_back(marker);
    const size_t length = body.size() + 2;
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
    out.insert(out.end(), body.begin(), body.end());
}

// The first byte holds the table class in the high nibble and the id in the low one.
void appendHuffman(std::vector<uint8_t>& body, uint8_t tableClassAndId, const HuffmanTable& table)
{
    body.push_back(tableClassAndId);
    body.insert(body.end(), table.counts, table.counts + 16);
    body.insert(body.end(), table.values.begin(), table.values.end());
}

} // namespace

std::vector<uint8_t> JpegEncoder::encode(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                                         float quality)
{
    // Only the assert checks the sides, and pitch must cover width * 4 bytes.
    assert(width > 0 && height > 0 && width <= maxSide && height <= maxSide);
    // The quality scale of the common JPEG libraries: 50 keeps the standard tables.
    const int percent = std::clamp(int(std::lround(quality * 100.0f)), 1, 100);
    // Quality 0.75 gives percent 75 and scale 50, halving the tables; quality 0.1 gives percent 10
    // and scale 500, five times the tables.
    const int scale = percent < 50 ? 5000 / percent : 200 - percent * 2;
    Component components[3];
    scaleQuant(lumaQuant, scale, components[0].quant);
    scaleQuant(chromaQuant, scale, components[1].quant);
    scaleQuant(chromaQuant, scale, components[2].quant);
    components[0].dc = buildCodes(lumaDc);
    components[0].ac = buildCodes(lumaAc);
    for (int c = 1; c < 3; ++c) {
        components[c].dc = buildCodes(chromaDc);
        components[c].ac = buildCodes(chromaAc);
    }

    std::vector<uint8_t> out = {0xFF, 0xD8};
    putMarker(out, 0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 72, 0, 72, 0, 0});
    // Only ids 0 and 1 are written; component 2 refers to id 1, which holds the same values.
    // Entries go out in zigzag order.
    for (uint8_t id = 0; id < 2; ++id) {
        std::vector<uint8_t> body = {id};
        for (int i = 0; i < 64; ++i) {
            body.push_back(components[id].quant[zigzag[i]]);
        }
        putMarker(out, 0xDB, body);
    }
    // Height and width are stored in 16 bits each; every component samples 1×1 and names table 0
    // for the first and 1 for the others.
    putMarker(out, 0xC0,
              {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 3, 1, 0x11, 0, 2, 0x11, 1,
               3, 0x11, 1});
    std::vector<uint8_t> tables;
    appendHuffman(tables, 0x00, lumaDc);
    appendHuffman(tables, 0x10, lumaAc);
    appendHuffman(tables, 0x01, chromaDc);
    appendHuffman(tables, 0x11, chromaAc);
    putMarker(out, 0xC4, tables);
    // The first component uses DC and AC tables 0, the others tables 1, matching the table segment
    // just written.
    putMarker(out, 0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});

    BitWriter writer(out);
    float blocks[3][64];
    // A 10-pixel width gives blocks at x 0 and 8; the second repeats column 9 for its last six
    // columns.
    for (uint32_t blockY = 0; blockY < height; blockY += 8) {
        for (uint32_t blockX = 0; blockX < width; blockX += 8) {
            for (uint32_t y = 0; y < 8; ++y) {
                // Edge blocks repeat the last row and column.
                const uint8_t* row = pixels + size_t(std::min(blockY + y, height - 1)) * pitch;
                for (uint32_t x = 0; x < 8; ++x) {
                    const uint8_t* pixel = row + size_t(std::min(blockX + x, width - 1)) * 4;
                    const float b = pixel[0];
                    const float g = pixel[1];
                    const float r = pixel[2];
                    // Luma is shifted down by 128 to centre on zero; the chroma formulas are
                    // already centred. The fourth byte of each pixel is not read.
                    blocks[0][y * 8 + x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
                    blocks[1][y * 8 + x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
                    blocks[2][y * 8 + x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
                }
            }
            for (int c = 0; c < 3; ++c) {
                encodeBlock(writer, components[c], blocks[c]);
            }
        }
    }
    // Must run before the end marker, or the last partial byte is lost.
    writer.flush();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

} // namespace Media
