// The outputs a codec accepts are taken only when it writes them: codecs installed for the test
// (ICInstall of a driver function) answer and write as Wine's built-in ones do, or honestly. Their
// stream is raw B, G, R pixels, top row first.
#include "media/VideoDecompressor.h"
#include "support/AviFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// queryOutput refuses any output whose width or height differs from these.
constexpr int codecWidth = 8;
constexpr int codecHeight = 4;
// A YUY2 row stores each pair of pixels in four bytes: Y of the first, U, Y of the second, V.
constexpr uint32_t yuy2Fourcc = mmioFOURCC('Y', 'U', 'Y', '2');

// How a test codec answers and writes.
struct CodecBehaviour {
    const char* title;
    // The FOURCC the test codec is installed under and that the decompressor is opened with.
    DWORD handler;
    // The bits of the RGB output it names as its own.
    int ownBits;
    // Accepts any output of 16 bits, YUY2 too, and writes 16-bit RGB into it (Wine's MS Video 1
    // and Cinepak).
    bool sixteenBitsForAny;
    // Writes 24-bit RGB as R, G, B (Wine's MS Video 1).
    bool swaps24;
    // Whether a 32-bit BI_RGB output passes the query.
    bool accepts32;
    // What the decompressor should deliver.
    uint32_t deliveredCompression;
    int deliveredBits;
};

// testCodec ignores its driver id and reads the behaviour here, so only one test codec can be
// active at a time.
const CodecBehaviour* activeCodec = nullptr;

// The picture: every pixel its own colour.
std::array<uint8_t, 3> bgrAt(int x, int y)
{
    // For example, x=1, y=2 gives B=49, G=140, R=95; for x up to 7 and y up to 3 every level stays
    // within 0..255.
    return {uint8_t(20 + x * 29), uint8_t(240 - y * 50), uint8_t(x * 13 + y * 41)};
}

// Packed B, G, R, top row first and without padding, 8×4×3 = 96 bytes; it is fed as the compressed
// stream, which testCodec ignores, drawing bgrAt itself.
std::vector<uint8_t> makeFrame()
{
    std::vector<uint8_t> frame;
    for (int y = 0; y < codecHeight; ++y) {
        for (int x = 0; x < codecWidth; ++x) {
            const auto bgr = bgrAt(x, y);
            frame.insert(frame.end(), bgr.begin(), bgr.end());
        }
    }
    return frame;
}

uint8_t clampLevel(double value)
{
    // Adding 0.5 before the truncating cast rounds to the nearest level, and the clamp keeps
    // results within a byte.
    return uint8_t(std::clamp(value + 0.5, 0.0, 255.0));
}

// Studio-range BT.601, chroma of the pair's first pixel.
void writeYuy2(uint8_t* out)
{
    for (int y = 0; y < codecHeight; ++y) {
        for (int x = 0; x < codecWidth; ++x) {
            const auto [b, g, r] = bgrAt(x, y);
            // Each row is 16 bytes; pixel x lands in the four-byte group x/2, at byte 0 when even
            // and byte 2 when odd.
            uint8_t* pair = out + y * codecWidth * 2 + x / 2 * 4;
            pair[x % 2 * 2] = clampLevel(16 + 0.257 * r + 0.504 * g + 0.098 * b);
            // U and V are written only from the even pixel of each pair.
            if (x % 2 == 0) {
                pair[1] = clampLevel(128 - 0.148 * r - 0.291 * g + 0.439 * b);
                pair[3] = clampLevel(128 + 0.439 * r - 0.368 * g - 0.071 * b);
            }
        }
    }
}

// Bottom-up RGB rows of the bits.
void writeRgb(uint8_t* out, int bits, bool swapped)
{
    // Rows are padded to a multiple of 4 bytes; at 8 pixels the 16-, 24- and 32-bit rows take 16,
    // 24 and 32 bytes, so no padding is added here.
    const int stride = (codecWidth * bits / 8 + 3) & ~3;
    for (int y = 0; y < codecHeight; ++y) {
        // Picture row 0 is stored last, as bottom-up bitmaps require.
        uint8_t* row = out + (codecHeight - 1 - y) * stride;
        for (int x = 0; x < codecWidth; ++x) {
            auto [b, g, r] = bgrAt(x, y);
            if (bits == 16) {
                // Five bits per channel: R in bits 10–14, G in 5–9, B in 0–4, top bit clear.
                const uint16_t value = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
                std::memcpy(row + x * 2, &value, 2);
                continue;
            }
            if (swapped) {
                std::swap(b, r);
            }
            uint8_t* pixel = row + x * (bits / 8);
            pixel[0] = b;
            pixel[1] = g;
            pixel[2] = r;
            if (bits == 32) {
                pixel[3] = 0;
            }
        }
    }
}

// Any 16-bit output passes when sixteenBitsForAny is set and otherwise only YUY2 does; other
// depths must be BI_RGB, 24 bits always and 32 bits only with accepts32.
LRESULT queryOutput(const CodecBehaviour& codec, const BITMAPINFOHEADER& out)
{
    if (out.biWidth != codecWidth || out.biHeight != codecHeight) {
        return ICERR_BADFORMAT;
    }
    if (out.biBitCount == 16) {
        return codec.sixteenBitsForAny || out.biCompression == yuy2Fourcc ? ICERR_OK : ICERR_BADFORMAT;
    }
    if (out.biCompression != BI_RGB) {
        return ICERR_BADFORMAT;
    }
    return out.biBitCount == 24 || (out.biBitCount == 32 && codec.accepts32) ? ICERR_OK : ICERR_BADFORMAT;
}

LRESULT CALLBACK testCodec(DWORD_PTR, HDRVR, UINT message, LPARAM first, LPARAM second)
{
    const CodecBehaviour& codec = *activeCodec;
    switch (message) {
    case DRV_LOAD:
    case DRV_ENABLE:
    case DRV_OPEN:
    case DRV_CLOSE:
    case DRV_DISABLE:
    case DRV_FREE:
        // Driver load, open and close messages succeed with nothing to do.
        return 1;
    case ICM_DECOMPRESS_GET_FORMAT: {
        // A null output asks only for the size of the format; otherwise the input header is copied
        // and changed to BI_RGB at ownBits.
        if (second == 0) {
            return sizeof(BITMAPINFOHEADER);
        }
        auto* out = reinterpret_cast<BITMAPINFOHEADER*>(second);
        *out = *reinterpret_cast<const BITMAPINFOHEADER*>(first);
        out->biCompression = BI_RGB;
        out->biBitCount = WORD(codec.ownBits);
        return ICERR_OK;
    }
    case ICM_DECOMPRESS_QUERY:
        // A query without an output format is always accepted, because the codec draws its own
        // picture whatever the input.
        return second == 0 ? ICERR_OK : queryOutput(codec, *reinterpret_cast<const BITMAPINFOHEADER*>(second));
    case ICM_DECOMPRESS_BEGIN:
    case ICM_DECOMPRESS_END:
        return ICERR_OK;
    case ICM_DECOMPRESS: {
        const auto& decompress = *reinterpret_cast<const ICDECOMPRESS*>(first);
        auto* out = static_cast<uint8_t*>(decompress.lpOutput);
        const BITMAPINFOHEADER& header = *decompress.lpbiOutput;
        // Without sixteenBitsForAny a 16-bit output can only have passed the query as YUY2, so
        // YUY2 is written; otherwise RGB at the header's depth, with 24 bits swapped when swaps24
        // is set.
        if (header.biBitCount == 16 && !codec.sixteenBitsForAny) {
            writeYuy2(out);
        } else {
            writeRgb(out, header.biBitCount, codec.swaps24 && header.biBitCount == 24);
        }
        return ICERR_OK;
    }
    default:
        return ICERR_UNSUPPORTED;
    }
}

// The delivered RGB32 picture's B, G, R, top row first.
std::vector<std::array<uint8_t, 3>> deliveredPicture(const Media::VideoDecompressor& codec)
{
    std::vector<std::array<uint8_t, 3>> pixels;
    for (int y = 0; y < codecHeight; ++y) {
        // Reads the bottom-up 32-bit rows, 32 bytes each, keeping B, G, R and skipping the fourth
        // byte.
        const uint8_t* row = codec.getOutput() + (codecHeight - 1 - y) * codecWidth * 4;
        for (int x = 0; x < codecWidth; ++x) {
            pixels.push_back({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]});
        }
    }
    return pixels;
}

uint8_t fiveBits(uint8_t level)
{
    const int kept = level >> 3;
    // Keeps the top five bits and repeats their top three below them; for example, 95 keeps 11 and
    // becomes 88 | 2 = 90.
    return uint8_t(kept << 3 | kept >> 2);
}

TEST(VideoDecompressorTest, AnOutputIsTakenOnlyWhenTheCodecWritesIt)
{
    // Expected deliveries: YUY2 at 16 bits for the first codec, 32-bit RGB for the other two, the
    // third although it refuses 32-bit output.
    const CodecBehaviour behaviours[] = {
        {"an honest codec keeps its YUY2", mmioFOURCC('t', 's', 't', '1'), 24, false, false, true, yuy2Fourcc, 16},
        {"16-bit RGB in every 16-bit output, as Wine's Cinepak", mmioFOURCC('t', 's', 't', '2'), 24, true, false, true,
         BI_RGB, 32},
        {"16-bit RGB in YUY2, 24 bits swapped, no 32 bits, as Wine's MS Video 1", mmioFOURCC('t', 's', 't', '3'), 16,
         true, true, false, BI_RGB, 32},
    };
    const std::vector<uint8_t> frame = makeFrame();
    for (const CodecBehaviour& behaviour : behaviours) {
        SCOPED_TRACE(behaviour.title);
        activeCodec = &behaviour;
        // ICINSTALL_FUNCTION registers testCodec itself as the driver procedure under the handler
        // FOURCC.
        ASSERT_TRUE(ICInstall(ICTYPE_VIDEO, behaviour.handler, LPARAM(&testCodec), nullptr, ICINSTALL_FUNCTION));
        {
            Media::VideoDecompressor codec;
            // A 24-bit input header with four extra bytes; testCodec copies it in the get-format
            // reply but never reads the extra bytes.
            const TestMedia::Bytes format = TestMedia::makeBitmapInfo(codecWidth, codecHeight, 24, std::string(4, 'x'));
            ASSERT_TRUE(codec.open(format, behaviour.handler, frame));
            ASSERT_TRUE(codec.hasCodec());
            EXPECT_EQ(codec.getOutputHeader().biCompression, behaviour.deliveredCompression);
            EXPECT_EQ(codec.getOutputHeader().biBitCount, behaviour.deliveredBits);
            ASSERT_TRUE(codec.decode(frame.data(), uint32_t(frame.size()), false));
            // Pixels are compared only for RGB deliveries; for YUY2 the header checks above are
            // the whole test.
            if (behaviour.deliveredCompression == BI_RGB) {
                // Only the codec whose own format is 16 bits yields a picture that went through
                // five bits per channel, so its expected levels pass through fiveBits.
                const bool quantized = behaviour.ownBits == 16;
                const auto delivered = deliveredPicture(codec);
                for (int y = 0; y < codecHeight; ++y) {
                    for (int x = 0; x < codecWidth; ++x) {
                        auto expected = bgrAt(x, y);
                        if (quantized) {
                            std::transform(expected.begin(), expected.end(), expected.begin(), fiveBits);
                        }
                        EXPECT_EQ(delivered[size_t(y * codecWidth + x)], expected) << "at " << x << "," << y;
                    }
                }
            }
        }
        // Runs after the inner scope has destroyed the decompressor, so the handler is removed
        // before the next behaviour installs its own.
        ICRemove(ICTYPE_VIDEO, behaviour.handler, 0);
    }
    activeCodec = nullptr;
}

} // namespace
