#pragma once

#include "support/MediaFileWriter.h"

#include <cstdint>
#include <vector>

// Independent decoders the audio reader tests compare the codecs' output with.
namespace TestMedia {

// The samples of a whole file, one vector per channel, as the blocks must deliver them.
using Channels = std::vector<std::vector<float>>;

int16_t clamp16(int value);
// Reference IMA ADPCM decoder: per block a 4-byte header (sample, step index) for each channel,
// then 4-byte words of 8 nibbles taking turns between the channels, low nibble first.
Channels decodeIma(const Bytes& data, size_t blockAlign, size_t channels);

} // namespace TestMedia
