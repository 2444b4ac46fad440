#include "media/ResourceConvert.h"

#include "gpu/Context.h"
#include "media/GpuBuffers.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "system/Exception.h"

#include <algorithm>

namespace Media {

namespace {

constexpr const char* place = "Media::ResourceConvert::convert";
constexpr int formatHalf = 10;
constexpr int formatUnorm16 = 11;
constexpr int formatYc48 = 13;
constexpr int formatRgba8 = 28;
constexpr int formatPackedYuy2 = 69;
constexpr int formatBgra8 = 87;
constexpr int formatBgrx8 = 88;
constexpr int formatYuy2 = 107;

[[noreturn]] void unsupported(int from, int to)
{
    throw System::Exception::fromMessageFormat(place, "unsupported convert format.", L"DXGI format %d -> %d", from, to);
}

} // namespace

void ResourceConvert::convert(const ImageBuffer& image, ResourceBuffer& target, const int yuvSetting[2])
{
    const int sourceFormat = image.format == formatYuy2 ? formatPackedYuy2 : int(image.format);
    if (target.getFormat() != formatHalf) {
        unsupported(sourceFormat, target.getFormat());
    }
    size_t shader = 0;
    switch (sourceFormat) {
    case formatHalf:
    case formatUnorm16:
        shader = Resource::ShaderList::PlainCopy;
        break;
    case formatYc48:
    case formatPackedYuy2:
        shader = Resource::ShaderList::YuvToRgb;
        break;
    case formatRgba8:
    case formatBgra8:
        // 8-bit pictures carry straight alpha.
        shader = Resource::ShaderList::Premultiply;
        break;
    case formatBgrx8:
        shader = Resource::ShaderList::OpaqueCopy;
        break;
    default:
        unsupported(sourceFormat, target.getFormat());
    }
    const uint32_t width = std::min(image.width, ResourceBuffer::maxSize);
    const uint32_t height = std::min(image.height, ResourceBuffer::maxSize);
    if (!target.hasTexture() || target.width != width || target.height != height) {
        target.release();
        target.width = width;
        target.height = height;
        target.createTexture2D();
    }
    ResourceBuffer source;
    source.createFromImageBuffer(image);
    // The draw writes every texel: a new or pooled target skips its zero fill.
    Direct3DService::Get().context->discardResource(*target.getTexture());

    std::unique_ptr<Gpu::Buffer> constants;
    if (shader == Resource::ShaderList::YuvToRgb) {
        const auto& table = YUVformat::decodingTable();
        const YUVformat::ColorValues& entry =
            table[YUVformat::selectColorTable(table, yuvSetting[0], int(image.height))];
        const YUVformat::Matrix& matrix =
            sourceFormat == formatYc48 ? entry.yc48 : (yuvSetting[1] == 0 ? entry.limited : entry.full);
        ConstantBufferCommon::create(constants, &matrix, sizeof(matrix));
    }
    shaderList->general(shader).draw(target, source, constants.get(), nullptr);
    if (constants != nullptr) {
        // The buffer goes with this conversion: leave nothing bound that points at it.
        Direct3DService::Get().context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, nullptr);
    }
}

void ResourceConvert::convert(ImageBuffer& out, RenderBuffer& source, int format)
{
    if (source.getFormat() != formatHalf || (format != formatYc48 && format != formatYuy2)) {
        unsupported(source.getFormat(), format);
    }
    const auto& table = YUVformat::encodingTable();
    const YUVformat::ColorValues& entry = table[YUVformat::selectColorTable(
        table, YUVformat::findColorSpace(Direct3DService::Get().outputYuvColorSpace), int(source.height))];
    const YUVformat::Matrix& matrix =
        format == formatYc48 ? entry.yc48
                             : (Direct3DService::Get().outputYuvColorRange == 0 ? entry.limited : entry.full);
    std::unique_ptr<Gpu::Buffer> constants;
    ConstantBufferCommon::create(constants, &matrix, sizeof(matrix));

    RenderBuffer encoded(format == formatYc48 ? formatYc48 : formatRgba8, {1, 0});
    encoded.createTexture2D(source.width, source.height);
    Gpu::Context& context = *Direct3DService::Get().context;
    context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, constants.get());
    shaderList->general(Resource::ShaderList::RgbToYuv).draw(encoded, source.createShaderResourceView(), nullptr);
    context.setConstantBuffer(Gpu::ShaderStage::Pixel, 0, nullptr);
    std::shared_ptr<ImageBuffer> image =
        format == formatYc48 ? encoded.readImageBuffer() : encoded.readYuy2ImageBuffer();
    out = std::move(*image);
}

} // namespace Media
