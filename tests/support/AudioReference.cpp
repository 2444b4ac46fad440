/*
 * Decodes IMA ADPCM as the reference for the audio reader tests. Each block is walked channel by
 * channel. The channel's header gives the first sample and step index, and each nibble then moves
 * the sample and the index. The result always has two channel vectors; mono input is copied into
 * the second.
 */
#include "support/AudioReference.h"

#include <algorithm>

namespace TestMedia {

int16_t clamp16(int value)
{
    // Saturates to the 16-bit range, e.g. 40000 becomes 32767.
    return int16_t(std::clamp(value, -32768, 32767));
}

Channels decodeIma(const Bytes& data, size_t blockAlign, size_t channels)
{
    static const int steps[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static const int indexChange[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
    Channels out(2);
    // Only whole blocks are decoded; trailing bytes shorter than blockAlign are ignored.
    for (size_t block = 0; block + blockAlign <= data.size(); block += blockAlign) {
        for (size_t c = 0; c < channels; ++c) {
            const size_t header = block + 4 * c;
            // The header holds a little-endian signed first sample, then the step index byte,
            // clamped to the table's range.
            int sample = int16_t(data[header] | data[header + 1] << 8);
            int index = std::clamp(int(data[header + 2]), 0, 88);
            out[c].push_back(float(sample) / 32768.0f);
            // Channel c's words start 4 * c bytes after the headers and repeat every 4 * channels
            // bytes. In stereo, the left words sit at block offsets 8, 16, … and the right words
            // at 12, 20, ….
            for (size_t word = block + 4 * channels + 4 * c; word < block + blockAlign; word += 4 * channels) {
                for (size_t i = word; i < word + 4; ++i) {
                    for (const int nibble : {data[i] & 0xF, data[i] >> 4}) {
                        const int step = steps[index];
                        // The difference is step / 8, plus step, step / 2 and step / 4 for nibble
                        // bits 2, 1 and 0, and bit 3 subtracts it. With a step of 16, nibble 5
                        // adds 2 + 16 + 4 = 22.
                        int diff = step >> 3;
                        diff += (nibble & 4) ? step : 0;
                        diff += (nibble & 2) ? step >> 1 : 0;
                        diff += (nibble & 1) ? step >> 2 : 0;
                        sample = clamp16((nibble & 8) ? sample - diff : sample + diff);
                        index = std::clamp(index + indexChange[nibble], 0, 88);
                        out[c].push_back(float(sample) / 32768.0f);
                    }
                }
            }
        }
    }
    // Mono fills both outputs with the same samples.
    if (channels == 1) {
        out[1] = out[0];
    }
    return out;
}

} // namespace TestMedia
