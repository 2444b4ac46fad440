#include "media/RenderTargetDirect3D.h"

#include "media/Direct2DService.h"

#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <exception>

namespace Media {

namespace {

const PixelShader& plainCopy()
{
    return Resource::ResourceService::Get().shaders.general(Resource::ShaderList::PlainCopy);
}

} // namespace

namespace {

constexpr const char* place = "Media::ResourceBuffer::getSurface";

const Gpu::BlendState& premultipliedOver()
{
    static const Gpu::BlendState state({1, Gpu::Blend::One, Gpu::Blend::InvSrcAlpha, Gpu::BlendOp::Add, Gpu::Blend::One,
                                        Gpu::Blend::InvSrcAlpha, Gpu::BlendOp::Add, 0xf});
    return state;
}

} // namespace

RenderTargetDirect3D::RenderTargetDirect3D(ResourceBuffer& buffer) : buffer(buffer)
{
    if (!buffer.hasTexture()) {
        throw System::Exception::fromMessage(place, "no texture.");
    }
    bitmap = ImageService::get().createBitmap(buffer.width, buffer.height);
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    // Checked, unlike a target left without a bitmap, which would fail at the first draw.
    const HRESULT hr = Direct2DService::Get().factory->CreateWicBitmapRenderTarget(bitmap.Get(), &properties, &target);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("CreateBitmapFromDxgiSurface", place, hr);
    }
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
}

RenderTargetDirect3D::~RenderTargetDirect3D() = default;

void RenderTargetDirect3D::beginDraw()
{
    direct2DDrawLock().lock();
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
}

void RenderTargetDirect3D::endDraw(bool upload)
{
    struct Unlock {
        ~Unlock() { direct2DDrawLock().unlock(); }
    } unlock;
    const HRESULT hr = target->EndDraw();
    if (!upload) {
        return;
    }
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("EndDraw", "Media::RenderTargetDirect3D::endDraw", hr);
    }
    const auto layer = createTexture(Direct3DService::Get(), {buffer.width, buffer.height, Gpu::Format::B8G8R8A8_UNORM},
                                     nullptr, 0, "Media::RenderTargetDirect3D::endDraw");
    Direct3DService::Get().uploadBitmap(bitmap.Get(), *layer);
    Gpu::Texture& destination = buffer.createRenderTargetView();
    Direct3DService::Get().setRenderTarget(destination);
    Direct3DService::Get().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, layer.get());
    Direct3DService::Get().drawQuad(*plainCopy().get(), Resource::ResourceService::Get().rasterizerStates.get(0),
                                    &premultipliedOver(), nullptr);
    Direct3DService::Get().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    Direct3DService::Get().context->setRenderTarget(nullptr);
}

RenderTargetDirect3D::DrawScope::DrawScope(RenderTargetDirect3D& target)
    : target(target), uncaught(std::uncaught_exceptions())
{
    target.beginDraw();
}

RenderTargetDirect3D::DrawScope::~DrawScope() noexcept(false)
{
    // While unwinding only the draw is ended and the lock left: a second throw would terminate.
    if (std::uncaught_exceptions() > uncaught) {
        target.endDraw(false);
        return;
    }
    target.endDraw(true);
}

void RenderTargetDirect3D::drawGeometry(ID2D1Geometry* geometry, ID2D1Brush* fillBrush, float dx, float dy,
                                        ID2D1Brush* strokeBrush, float strokeWidth, ID2D1StrokeStyle* strokeStyle)
{
    Microsoft::WRL::ComPtr<ID2D1TransformedGeometry> moved;
    const HRESULT hr = Direct2DService::Get().factory->CreateTransformedGeometry(
        geometry, D2D1::Matrix3x2F(1, 0, 0, 1, dx, dy), &moved);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("Direct2DService::Get().factory->CreateTransformedGeometry",
                                             "Media::RenderTargetDirect3D::drawGeometry", hr);
    }
    if (strokeBrush != nullptr && strokeWidth > 0) {
        target->DrawGeometry(moved.Get(), strokeBrush, strokeWidth, strokeStyle);
    }
    if (fillBrush != nullptr) {
        target->FillGeometry(moved.Get(), fillBrush, nullptr);
    }
}

} // namespace Media
