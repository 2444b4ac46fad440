#pragma once

#include "media/Direct3DService.h"
#include "resource/ResourceService.h"

namespace Media {

class ImageBuffer;
class RenderBuffer;
class ResourceBuffer;

// Converts between CPU pictures and the working pixel format on the GPU: decodes uploads (with
// the YUV2RGB tables) and encodes frames to YC48 or YUY2 (with the RGB2YUV tables). Short-lived;
// used where GPU drawing is allowed.
class ResourceConvert : public Resource::ShaderResource, public Resource::ShaderStateResource {
public:
    // yuvSetting: {colour space (0 automatic, k: entry k - 1), range (0 limited, else full)}.
    void convert(const ImageBuffer& image, ResourceBuffer& target, const int yuvSetting[2]);
    // format 13 (YC48) or 107 (YUY2); out takes the picture.
    void convert(ImageBuffer& out, RenderBuffer& source, int format);
};

} // namespace Media
