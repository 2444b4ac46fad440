#pragma once

#include "media/ByteSource.h"

namespace Media {

struct PictureHeaderCheck {
    // Why the file is refused ("image size not supported." and the like); null when nothing in
    // the header speaks against it.
    const char* refusal = nullptr;
    // The size the header states, when it is refused for its size.
    uint64_t width = 0;
    uint64_t height = 0;
};

// Looks at a picture file's header before a system decoder gets it: some decoders decode every
// pixel, or allocate a chunk's stated length, before anyone can ask for the size. PNG, JPEG, GIF
// and BMP headers are read; other files pass. Reads a few bytes a chunk or segment; built without
// Windows so that it can be fuzzed.
PictureHeaderCheck checkPictureHeader(ByteSource& source);

} // namespace Media
