/*
 * Converts CPU images into the convertHalf working format on the GPU, and convertHalf render
 * buffers back into YC48 or YUY2 images. For uploads, the source format picks one of four shaders
 * and the target is resized to the clamped image size. BGRX and BGRA rows are then written
 * straight into the target's upload memory, while every other format is uploaded into a temporary
 * buffer and drawn through the shader. YUV decoding and every encode pass a colour matrix in a
 * pixel-stage constant buffer, which is unbound once the draw is done.
 */
#include "media/ResourceConvert.h"

#include "gpu/Context.h"
#include "media/GpuBuffers.h"
#include "media/HalfRows.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "system/Exception.h"

#include <algorithm>

namespace Media {

namespace {

constexpr const char* convertPlace = "Media::ResourceConvert::convert";
constexpr int convertHalf = 10;
constexpr int convertUnorm16 = 11;
constexpr int convertYc48 = 13;
constexpr int convertRgba8 = 28;
constexpr int convertPackedYuy2 = 69;
constexpr int convertBgra8 = 87;
constexpr int convertBgrx8 = 88;
constexpr int convertYuy2 = 107;

[[noreturn]] void unsupported(int from, int to)
{
    throw System::Exception::fromMessageFormat(convertPlace, "unsupported convert format.", L"DXGI format %d -> %d",
                                               from, to);
}

} // namespace

void ResourceConvert::convert(const ImageBuffer& image, ResourceBuffer& target, const int yuvSetting[2])
{
    // YUY2 images are handled as the packed format, so the shader choice and any error text use
    // it: an image of format 107 is treated as 69.
    const int sourceFormat = image.format == convertYuy2 ? convertPackedYuy2 : int(image.format);
    // Only targets in the working half format are accepted, and any other target throws with both
    // formats in the message.
    if (target.getFormat() != convertHalf) {
        unsupported(sourceFormat, target.getFormat());
    }
    size_t shader = 0;
    switch (sourceFormat) {
    case convertHalf:
    case convertUnorm16:
        shader = Resource::ShaderList::PlainCopy;
        break;
    case convertYc48:
    case convertPackedYuy2:
        shader = Resource::ShaderList::YuvToRgb;
        break;
    case convertRgba8:
    case convertBgra8:
        // 8-bit pictures carry straight alpha.
        shader = Resource::ShaderList::Premultiply;
        break;
    case convertBgrx8:
        shader = Resource::ShaderList::OpaqueCopy;
        break;
    // The default case throws, so every path that gets past the switch has a shader set.
    default:
        unsupported(sourceFormat, target.getFormat());
    }
    // The clamp matches the one ResourceBuffer applies on construction: a 20000-wide image gives a
    // 16384-wide target.
    const uint32_t width = std::min(image.width, ResourceBuffer::maxSize);
    const uint32_t height = std::min(image.height, ResourceBuffer::maxSize);
    // A target that already has a texture of the right size keeps it. Otherwise the old texture is
    // released before the sizes change and a new one is made.
    if (!target.hasTexture() || target.width != width || target.height != height) {
        target.release();
        target.width = width;
        target.height = height;
        target.createTexture2D();
    }
    Gpu::Context& context = *System::Singleton<Media::Direct3DService>::get().context;
    if (sourceFormat == convertBgrx8 || sourceFormat == convertBgra8) {
        // A movie's 8-bit rows convert as they go into upload memory: no texture of their own and no
        // draw, which cost the software GPU's threads five times the CPU of the conversion.
        const auto write = sourceFormat == convertBgrx8 ? writeOpaqueHalfRows : writePremultipliedHalfRows;
        context.writeTexture(*target.getTexture(), [&](uint8_t* rows) { write(image, width, height, rows); });
        return;
    }
    // Formats that need a shader are uploaded into this temporary buffer, which lives only until
    // the draw is done.
    ResourceBuffer source;
    source.createFromImageBuffer(image);
    // The draw writes every texel: a new or pooled target skips its zero fill.
    context.discardResource(*target.getTexture());

    std::unique_ptr<Gpu::Buffer> constants;
    if (shader == Resource::ShaderList::YuvToRgb) {
        const auto& table = YUVformat::decodingTable();
        // The entry is chosen from the colour-space setting and the picture height. YC48 has a
        // matrix of its own, while YUY2 uses the limited matrix when yuvSetting[1] is 0 and the
        // full matrix otherwise.
        const YUVformat::ColorValues& entry =
            table[YUVformat::selectColorTable(table, yuvSetting[0], int(image.height))];
        const YUVformat::Matrix& matrix =
            sourceFormat == convertYc48 ? entry.yc48 : (yuvSetting[1] == 0 ? entry.limited : entry.full);
        ConstantBufferCommon::create(constants, &matrix, sizeof(matrix));
    }
    // Constants is null for every shader except YuvToRgb.
    shaderList->general(shader).draw(target, source, constants.get(), nullptr);
    if (constants != nullptr) {
        // The buffer goes with this conversion: leave nothing bound that points at it.
        context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, nullptr);
    }
}

void ResourceConvert::convert(ImageBuffer& out, RenderBuffer& source, int format)
{
    // Only a convertHalf source can be encoded, and only to YC48 or YUY2. Every other pair throws.
    if (source.getFormat() != convertHalf || (format != convertYc48 && format != convertYuy2)) {
        unsupported(source.getFormat(), format);
    }
    const auto& table = YUVformat::encodingTable();
    // The encoding matrix follows the service's output colour space, mapped through
    // findColorSpace, and the source height. For YUY2 the output range picks limited or full.
    const YUVformat::ColorValues& entry = table[YUVformat::selectColorTable(
        table, YUVformat::findColorSpace(System::Singleton<Media::Direct3DService>::get().outputYuvColorSpace),
        int(source.height))];
    const YUVformat::Matrix& matrix =
        format == convertYc48
            ? entry.yc48
            : (System::Singleton<Media::Direct3DService>::get().outputYuvColorRange == 0 ? entry.limited : entry.full);
    std::unique_ptr<Gpu::Buffer> constants;
    ConstantBufferCommon::create(constants, &matrix, sizeof(matrix));

    // YC48 is drawn in its own format, while YUY2 is drawn as RGBA8 and read back through
    // readYuy2ImageBuffer.
    RenderBuffer encoded(format == convertYc48 ? convertYc48 : convertRgba8, {1, 0});
    encoded.createTexture2D(source.width, source.height);
    Gpu::Context& context = *System::Singleton<Media::Direct3DService>::get().context;
    // This draw takes no constants argument, so the matrix is bound by hand and unbound right
    // after, before the buffer is destroyed.
    context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, constants.get());
    shaderList->general(Resource::ShaderList::RgbToYuv).draw(encoded, source.createShaderResourceView(), nullptr);
    context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, nullptr);
    std::shared_ptr<ImageBuffer> image =
        format == convertYc48 ? encoded.readImageBuffer() : encoded.readYuy2ImageBuffer();
    // The read-back picture is moved into out, replacing its old contents.
    out = std::move(*image);
}

} // namespace Media
