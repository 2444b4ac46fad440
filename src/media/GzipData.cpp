/*
 * isGzip checks only the two leading gzip magic bytes. gunzip feeds the whole input to zlib at
 * once and inflates into a growing string, at most 64 KB per step and never past maxSize. When one
 * member ends and input remains, it resets the stream and unpacks the next member. The result is
 * empty unless the final status is the end of a stream.
 */
#include "media/GzipData.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace Media {

bool isGzip(std::string_view bytes)
{
    return bytes.size() >= 2 && uint8_t(bytes[0]) == 0x1F && uint8_t(bytes[1]) == 0x8B;
}

std::optional<std::string> gunzip(std::string_view bytes, size_t maxSize)
{
    // zlib's avail_in is a uInt, so a larger input could not be passed in one go.
    if (bytes.size() > UINT_MAX) {
        return std::nullopt;
    }
    z_stream stream{};
    // 16 + 15: gzip framing around a window of up to 32 KB.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    std::string out;
    int status = Z_OK;
    // Keeps going until a member has ended and no input is left, so trailing bytes must form
    // further members.
    while (status != Z_STREAM_END || stream.avail_in > 0) {
        if (status == Z_STREAM_END) {
            // Concatenated members unpack one after the other.
            if (inflateReset(&stream) != Z_OK) {
                break;
            }
        }
        if (out.size() >= maxSize) {
            status = Z_BUF_ERROR;
            break;
        }
        // With maxSize 100000 and 70000 bytes already out, the step is 30000 bytes.
        const size_t chunk = std::min<size_t>(maxSize - out.size(), 64 * 1024);
        const size_t before = out.size();
        out.resize(before + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = uInt(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(before + (chunk - stream.avail_out));
        if (status != Z_OK && status != Z_STREAM_END) {
            break;
        }
        // Room was left and no input remains, yet the stream has not ended, so more input would be
        // needed and none exists.
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0) {
            // Cut short: nothing more will come.
            status = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

} // namespace Media
