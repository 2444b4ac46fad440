/*
 * Brings up the process's GPU device and keeps the renderer's state around it. Construction runs
 * in a fixed order: read system.conf [Config] through SystemConfig::read, load the "Direct3D"
 * settings through the binding, create the device and its immediate context, check
 * ShadowBufferSize, fill the YUV colour tables, log what the device supports, and build the shared
 * quad geometry last. After that the render threads bind through the pointer cache, so a state
 * object already bound is not sent to the context again, and they draw through drawVertexBuffer,
 * drawTriangle or drawQuad.
 */
#include "media/Direct3DService.h"

#include "media/YUVformat.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <vector>

namespace Media {

namespace {

// The place name that both the start-up log lines and the device-creation exception carry.
constexpr const char* deviceServicePlace = "Media::Direct3DService::Direct3DService";
constexpr unsigned featureLevel11_1 = 0xb100;

struct NamedFormat {
    const char* name;
    Gpu::Format format;
};

// Only these formats are queried and logged at start-up; nothing else in the service reads this
// table.
const NamedFormat loggedFormats[] = {
    {"DXGI_FORMAT_R8G8B8A8_UNORM", Gpu::Format::R8G8B8A8_UNORM},
    {"DXGI_FORMAT_B8G8R8A8_UNORM", Gpu::Format::B8G8R8A8_UNORM},
    {"DXGI_FORMAT_A8_UNORM", Gpu::Format::A8_UNORM},
    {"DXGI_FORMAT_R16G16B16A16_FLOAT", Gpu::Format::R16G16B16A16_FLOAT},
    {"DXGI_FORMAT_G8R8_G8B8_UNORM", Gpu::Format::G8R8_G8B8_UNORM},
    {"DXGI_FORMAT_R16G16B16A16_UNORM", Gpu::Format::R16G16B16A16_UNORM},
    {"DXGI_FORMAT_R16G16B16A16_SNORM", Gpu::Format::R16G16B16A16_SNORM},
};

Setting::SettingService& settings()
{
    return System::Singleton<Setting::SettingService>::get();
}

} // namespace

// Pixel and mask formats fall back to their defaults through toInt; ShadowBufferSize is read only
// when its text is non-empty, so a missing key leaves the optional empty and the constructor then
// throws.
Direct3DService::SystemConfig Direct3DService::SystemConfig::read(const System::IniFile::SectionRef& section)
{
    SystemConfig config;
    config.pixelFormat = section.findValue("PixelFormat").toInt(DXGI_FORMAT_R16G16B16A16_FLOAT);
    config.maskFormat = section.findValue("MaskFormat").toInt(DXGI_FORMAT_A8_UNORM);
    const System::IniFile::VALUE& shadow = section.findValue("ShadowBufferSize");
    if (!shadow.text.empty()) {
        config.shadowBufferSize = shadow.toInt();
    }
    return config;
}

namespace {

// Takes the [Config] section of the setting service's system configuration and also points at
// system.conf itself, so the constructor fills the YUV tables from it.
Direct3DService::SystemConfig startUpConfig()
{
    Direct3DService::SystemConfig config = Direct3DService::SystemConfig::read(settings().system.config.get());
    config.systemConf = &settings().system.getConf();
    return config;
}

} // namespace

// The warning handler is taken from the seam at construction, so a handler installed after the
// service is built does not get this service's ROV warning.
Direct3DService::Direct3DService() : Direct3DService(startUpConfig(), settings().getMainStore(), startUpWarning().get())
{
}

Direct3DService::Direct3DService(const SystemConfig& config, System::IniFile& mainStore, WarningHandler warning)
    : binding_(section_, mainStore)
{
    try {
        device = std::make_unique<Gpu::Device>();
    } catch (const System::Exception& e) {
        // Rewraps the device's exception under this service's place and message and keeps its text
        // as the detail.
        throw System::Exception::fromMessage(deviceServicePlace, "D3D11CreateDevice() failed.", e.what());
    }
    // The context belongs to the device and stays valid only while the device lives.
    context = &device->immediateContext();
    // The stand-in device offers everything feature level 11.1 does that the renderer uses.
    System::Log::info(deviceServicePlace, "D3D feature level : 0x%08x", featureLevel11_1);

    pixelFormat = config.pixelFormat;
    maskFormat = config.maskFormat;
    // Checked only after the device exists; on the throw, the members already built, the device
    // among them, are destroyed.
    if (!config.shadowBufferSize) {
        throw System::Exception::fromMessage("System::IniFile::VALUE::toInt",
                                             "ini file parameter invalid format(int) or undefined.",
                                             "system.conf [Config] ShadowBufferSize");
    }
    shadowBufferSize = *config.shadowBufferSize;
    if (config.systemConf != nullptr) {
        YUVformat::InitializeColorTable(*config.systemConf);
    }
    // One sample at quality 0, whatever MultiSampleCount holds.
    sampleDesc = {1, 0};

    const bool rovs = device->capabilities().rasterizerOrderedViews;
    System::Log::info(deviceServicePlace, "D3D ROVsSupported : %d", rovs ? 1 : 0);
    // A device without rasterizer-ordered views still starts: the text is logged first, then
    // passed to the handler when one is set.
    if (!rovs) {
        const std::wstring text = L"D3D ROVs not supported.\n\n一部の機能が正しく動作しない可能性があります";
        System::Log::warn(deviceServicePlace, "%s", System::wideToAnsi(text).c_str());
        if (warning) {
            warning(text);
        }
    }
    for (const NamedFormat& f : loggedFormats) {
        System::Log::info(deviceServicePlace, "D3D %s Texture2D Supported : %d", f.name,
                          device->supportsTexture2D(f.format) ? 1 : 0);
    }
    // Built last because it needs the finished device.
    quadGeometry = std::make_unique<Gpu::QuadGeometry>(*device);
}

Direct3DService::~Direct3DService()
{
    // The context finishes its work before the quad buffers are released; the device goes
    // afterwards, in the normal member destruction.
    if (context != nullptr) {
        context->finish();
    }
    quadGeometry.reset();
}

// A function-local static tied to the UI thread, starting with a handler that does nothing.
System::Seam<Direct3DService::WarningHandler>& Direct3DService::startUpWarning()
{
    // The warning is in the log before the handler runs; without a box there is nothing more.
    static System::Seam<WarningHandler> seam(System::SeamThread::Ui, [](const std::wstring&) {});
    return seam;
}

void Direct3DService::bindVertexShader(const Gpu::VertexShader* shader)
{
    // The cache compares pointers only: it stays right only while every bind of this stage goes
    // through these binders, since a direct context call leaves it stale and a later bind of the
    // cached object is then skipped.
    if (shader != currentVertexShader) {
        context->setVertexShader(shader);
        currentVertexShader = shader;
    }
}

void Direct3DService::bindPixelShader(const Gpu::PixelShader* shader)
{
    if (shader != currentPixelShader) {
        context->setPixelShader(shader);
        currentPixelShader = shader;
    }
}

void Direct3DService::bindComputeShader(const Gpu::ComputeShader* shader)
{
    if (shader != currentComputeShader) {
        context->setComputeShader(shader);
        currentComputeShader = shader;
    }
}

void Direct3DService::bindBlendState(const Gpu::BlendState* state, const float* blendFactor)
{
    // Blend factor values are not cached, so any call that passes a factor reaches the context
    // even when the state is unchanged.
    if (state != currentBlendState || blendFactor != nullptr) {
        context->setBlendState(state, blendFactor);
        currentBlendState = state;
    }
}

void Direct3DService::bindRasterizerState(const Gpu::RasterizerState* state)
{
    if (state != currentRasterizerState) {
        context->setRasterizerState(state);
        currentRasterizerState = state;
    }
}

void Direct3DService::bindSampler0(const Gpu::SamplerState* sampler)
{
    if (sampler != currentSampler) {
        context->setSampler(Gpu::ShaderStage::Pixel, 0, sampler);
        currentSampler = sampler;
    }
}

void Direct3DService::setRenderTarget(Gpu::Texture& target)
{
    context->setRenderTarget(&target);
}

void Direct3DService::setRenderTargetAndUnorderedAccessViews(Gpu::Texture& target, unsigned count,
                                                             Gpu::Texture* const* views)
{
    // The target takes render-target slot 0 and the views fill unordered-access slots 1 to count.
    context->setRenderTargetAndUnorderedAccessViews(&target, 1, count, views);
}

void Direct3DService::setComputeUnorderedAccessView(unsigned slot, Gpu::Texture& buffer)
{
    context->setComputeUnorderedAccessView(slot, &buffer);
}

void Direct3DService::drawVertexBuffer(const Gpu::Buffer& buffer, unsigned stride, unsigned count,
                                       Gpu::Topology topology)
{
    context->setPrimitiveTopology(topology);
    // Offset 0; the buffer stays bound to the context after the draw.
    context->setVertexBuffer(&buffer, stride, 0);
    context->draw(count, 0);
}

void Direct3DService::drawTriangle(const void* vertices)
{
    // 28 bytes is seven 4-byte floats, so the buffer is 3 × 28 = 84 bytes.
    constexpr unsigned stride = 28;
    const Gpu::Buffer buffer(Gpu::BufferKind::Vertex, 3 * stride, vertices);
    // A strip of three vertices is one triangle.
    drawVertexBuffer(buffer, stride, 3, Gpu::Topology::TriangleStrip);
    // The context copied the vertices at the draw; the buffer may go.
    context->setVertexBuffer(nullptr, 0, 0);
}

void Direct3DService::drawQuad(const Gpu::PixelShader& shader, const Gpu::RasterizerState* rasterizer,
                               const Gpu::BlendState* blend, const float* blendFactor)
{
    const Gpu::QuadKind kind = shader.quadKind();
    // A shader with no quad kind returns before any state is bound, so the cache is not touched.
    if (kind == Gpu::QuadKind::None) {
        return;
    }
    const bool texcoord = kind == Gpu::QuadKind::PositionTexcoord;
    bindRasterizerState(rasterizer);
    bindBlendState(blend, blendFactor);
    // The kind picks the vertex shader and its matching quad and stride together, so the two
    // always agree.
    bindVertexShader(texcoord ? &quadGeometry->texcoordShader() : &quadGeometry->positionShader());
    bindPixelShader(&shader);
    drawVertexBuffer(texcoord ? quadGeometry->texcoordQuad() : quadGeometry->positionQuad(),
                     texcoord ? Gpu::QuadGeometry::texcoordStride : Gpu::QuadGeometry::positionStride,
                     Gpu::QuadGeometry::vertexCount, Gpu::Topology::TriangleStrip);
}

} // namespace Media

namespace Media {

// The texture must already be B8G8R8A8_UNORM and the bitmap's exact size; any mismatch throws
// before anything is copied.
void Direct3DService::uploadBitmap(IWICBitmapSource* bitmap, Gpu::Texture& texture)
{
    constexpr const char* uploadPlace = "Media::Direct3DService::uploadBitmap";
    UINT width = 0, height = 0;
    HRESULT hr = bitmap->GetSize(&width, &height);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("bitmap->GetSize", uploadPlace, hr);
    }
    if (width != texture.width() || height != texture.height() || texture.format() != Gpu::Format::B8G8R8A8_UNORM) {
        throw System::Exception::fromMessageFormat(uploadPlace, "bitmap and texture differ.",
                                                   L"%u x %u, dxgi format = %d", width, height,
                                                   static_cast<int>(texture.format()));
    }
    // The rows are packed tightly at width × 4 bytes: a 100 × 50 bitmap gives a 400-byte stride
    // and 20000 bytes. The size_t cast keeps the product from being worked out in 32 bits.
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // A null rectangle copies the whole bitmap.
    hr = bitmap->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data());
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("bitmap->CopyPixels", uploadPlace, hr);
    }
    context->updateTexture(texture, pixels.data(), width * 4);
}

} // namespace Media
