// The picture header checks on arbitrary bytes: a size refusal names a size beyond the limits,
// and nothing else names one.
#include "media/ImageLimits.h"
#include "media/PictureHeaderCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Media::MemoryByteSource source(data, size);
    const Media::PictureHeaderCheck check = Media::checkPictureHeader(source);
    const bool sized = check.width != 0 || check.height != 0;
    if (sized && (check.refusal == nullptr || Media::isImageSizeAllowed(check.width, check.height))) {
        __builtin_trap();
    }
    return 0;
}
