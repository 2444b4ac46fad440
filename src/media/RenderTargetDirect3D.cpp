/*
 * Lets Direct2D draw into a GPU resource buffer by drawing into a premultiplied BGRA WIC bitmap,
 * then compositing that bitmap over the buffer's texture when the draw ends. Pixels placed with
 * drawPixels before any Direct2D target exists are blended into a CPU canvas instead. The first
 * call to get or drawGeometry creates the target and moves that canvas into it. A DrawScope
 * brackets each draw: beginDraw takes the Direct2D lock and clears the canvas and target. endDraw
 * turns the canvas, the bitmap or a block-averaged copy of a supersampled bitmap into a pooled
 * texture, draws it over the buffer with a premultiplied "over" blend, and releases the lock.
 */
#include "media/RenderTargetDirect3D.h"

#include "media/Direct2DService.h"

#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/Exception.h"

#include <algorithm>
#include <cstdint>
#include <exception>

namespace Media {

namespace {

// The shader endDraw copies the uploaded layer with; looked up from the resource service on each
// call.
const PixelShader& plainCopy()
{
    return System::Singleton<Resource::ResourceService>::get().shaders.general(Resource::ShaderList::PlainCopy);
}

} // namespace

namespace {

// Location text for the exceptions thrown by the constructor and by createTarget.
constexpr const char* place = "Media::ResourceBuffer::getSurface";

// Premultiplied BGRA source over destination, rounded as an 8-bit target blends.
uint32_t premultipliedOverPixel(uint32_t source, uint32_t destination)
{
    // keep is the share of the destination left visible: 255 minus the source alpha. For source
    // alpha 128, keep is 127.
    const uint32_t keep = 255 - (source >> 24);
    uint32_t result = 0;
    // All four bytes run through the same formula, alpha included, so the result alpha is a + d_a
    // * (255 - a) / 255.
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = (source >> shift) & 0xff, d = (destination >> shift) & 0xff;
        // The +127 rounds to nearest: s = 0, d = 255, keep = 127 gives (32385 + 127) / 255 = 127.
        // The min only matters when a source channel exceeds its own alpha, since otherwise s + d
        // * keep / 255 stays within 255.
        result |= std::min<uint32_t>(255, s + (d * keep + 127) / 255) << shift;
    }
    return result;
}

// One and InvSrcAlpha for both color and alpha give the same premultiplied "over" as
// premultipliedOverPixel, so CPU-placed and Direct2D-drawn layers composite alike. Static, so the
// state is built once.
const Gpu::BlendState& premultipliedOver()
{
    static const Gpu::BlendState state({1, Gpu::Blend::One, Gpu::Blend::InvSrcAlpha, Gpu::BlendOp::Add, Gpu::Blend::One,
                                        Gpu::Blend::InvSrcAlpha, Gpu::BlendOp::Add, 0xf});
    return state;
}

} // namespace

// Refuses a buffer without a texture. multiple_ stays 1 unless smoothed edges are asked for and
// the Direct2D service reports that it draws geometry aliased.
RenderTargetDirect3D::RenderTargetDirect3D(ResourceBuffer& buffer, Edges edges) : buffer(buffer)
{
    if (!buffer.hasTexture()) {
        throw System::Exception::fromMessage(place, "no texture.");
    }
    if (edges == Edges::smoothed && !System::Singleton<Media::Direct2DService>::get().antialiasesGeometry()) {
        multiple_ = smoothingMultiple(buffer.width, buffer.height);
    }
}

// Tries 4, then 3, then 2, in 64 bits so width * height * 16 cannot wrap. For 400 x 300: 4 gives
// 1,920,000 pixels and 3 gives 1,080,000, both above 1,048,576, so 2 (480,000) is returned. For
// 1000 x 500 even 2 is too many, so 1.
uint32_t RenderTargetDirect3D::smoothingMultiple(uint32_t width, uint32_t height)
{
    for (uint32_t multiple = maxMultiple; multiple > 1; --multiple) {
        const uint64_t side = uint64_t(std::max(width, height)) * multiple;
        if (side <= maxSmoothedSide && uint64_t(width) * height * multiple * multiple <= maxSmoothedPixels) {
            return multiple;
        }
    }
    return 1;
}

RenderTargetDirect3D::~RenderTargetDirect3D() = default;

uint32_t RenderTargetDirect3D::width() const
{
    return buffer.width;
}

uint32_t RenderTargetDirect3D::height() const
{
    return buffer.height;
}

// Creates the target lazily; drawGeometry calls this too, so the first Direct2D draw of any kind
// brings it up.
ID2D1RenderTarget* RenderTargetDirect3D::get()
{
    if (!target) {
        createTarget();
    }
    return target.Get();
}

// Made at the first Direct2D draw only: under Wine a Direct2D target brings up a device of its
// own, tens of megabytes, which pixels placed by drawPixels do not need.
void RenderTargetDirect3D::createTarget()
{
    // The bitmap is the buffer's size times multiple_ on each axis; for multiple 2 a 400 x 300
    // buffer draws into 800 x 600.
    bitmap = ImageService::get().createBitmap(buffer.width * multiple_, buffer.height * multiple_);
    // A 96 DPI target makes one device-independent unit one bitmap pixel, which the scale
    // transform and drawBitmap's rectangles rely on.
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    // Checked, unlike a target left without a bitmap, which would fail at the first draw.
    const HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreateWicBitmapRenderTarget(
        bitmap.Get(), &properties, &target);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("CreateBitmapFromDxgiSurface", place, hr);
    }
    // Per-primitive antialiasing for geometry and ClearType for text.
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
    // The target may be created in the middle of a scope whose beginDraw ran while there was no
    // target, so it enters the drawing state here itself. beginDraw only begins a target that
    // already exists.
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    // Maps buffer pixels onto multiple_ x multiple_ blocks of the bitmap, so callers keep drawing
    // in buffer coordinates.
    target->SetTransform(D2D1::Matrix3x2F::Scale(float(multiple_), float(multiple_)));
    // Pixels placed before the target existed move into the bitmap, scaled up by drawBitmap. The
    // canvas is then emptied, so endDraw takes the bitmap path and does not upload them twice.
    if (!canvas.empty()) {
        // What was placed before goes under what Direct2D draws next.
        drawBitmap(0, 0, buffer.width, buffer.height, canvas.data());
        canvas = {};
    }
}

// The lock taken here is held until endDraw. The canvas is discarded so pixels from the previous
// draw do not come back.
void RenderTargetDirect3D::beginDraw()
{
    direct2DDrawLock().lock();
    canvas = {};
    if (target) {
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0, 0, 0, 0));
        target->SetTransform(D2D1::Matrix3x2F::Scale(float(multiple_), float(multiple_)));
    }
}

void RenderTargetDirect3D::endDraw(bool upload)
{
    // The guard releases the lock on every way out of endDraw, including the throws below.
    struct Unlock {
        ~Unlock() { direct2DDrawLock().unlock(); }
    } unlock;
    // EndDraw runs whenever a target exists, even when nothing is uploaded, so the target leaves
    // the drawing state and the next BeginDraw pairs with it.
    const HRESULT hr = target ? target->EndDraw() : S_OK;
    // Nothing reaches the buffer when unwinding (upload false) or when nothing was drawn or
    // placed.
    if (!upload || (!target && canvas.empty())) {
        return;
    }
    // A failed Direct2D draw is reported only when uploading; while unwinding, its HRESULT is
    // dropped.
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("EndDraw", "Media::RenderTargetDirect3D::endDraw", hr);
    }
    // The layer is always buffer-sized: a supersampled bitmap is averaged down first.
    const Gpu::TextureDesc desc{buffer.width, buffer.height, Gpu::Format::B8G8R8A8_UNORM};
    constexpr const char* uploadPlace = "Media::RenderTargetDirect3D::endDraw";
    Gpu::PooledTexture layer;
    if (target && multiple_ > 1) {
        const std::vector<uint32_t> averaged = averagedBitmap();
        layer = createTexture(System::Singleton<Media::Direct3DService>::get(), desc, averaged.data(), buffer.width * 4,
                              uploadPlace);
    } else if (target) {
        // A texture is acquired without initial data and filled from the WIC bitmap by
        // uploadBitmap.
        layer = createTexture(System::Singleton<Media::Direct3DService>::get(), desc, nullptr, 0, uploadPlace);
        System::Singleton<Media::Direct3DService>::get().uploadBitmap(bitmap.Get(), *layer);
    } else {
        layer = createTexture(System::Singleton<Media::Direct3DService>::get(), desc, canvas.data(), buffer.width * 4,
                              uploadPlace);
        // The CPU canvas is freed once its pixels are in the layer.
        canvas = {};
    }
    // A render target view makes a buffer that shares another buffer's texture take one of its own
    // first, so the shared source is left untouched.
    Gpu::Texture& destination = buffer.createRenderTargetView();
    System::Singleton<Media::Direct3DService>::get().setRenderTarget(destination);
    System::Singleton<Media::Direct3DService>::get().context->setShaderResource(Gpu::ShaderStage::Pixel, 0,
                                                                                layer.get());
    // The plain copy shader with the premultiplied "over" blend lays the layer over what the
    // buffer already holds instead of replacing it.
    System::Singleton<Media::Direct3DService>::get().drawQuad(
        *plainCopy().get(), System::Singleton<Resource::ResourceService>::get().rasterizerStates.get(0),
        &premultipliedOver(), nullptr);
    // The layer and the render target are unbound again so no later draw finds them bound.
    System::Singleton<Media::Direct3DService>::get().context->setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    System::Singleton<Media::Direct3DService>::get().context->setRenderTarget(nullptr);
}

// Records how many exceptions are in flight at construction, so the destructor can tell whether it
// runs because the drawing threw.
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
    // A normal exit composites the draw; this may throw, hence noexcept(false).
    target.endDraw(true);
}

// The offset goes into a transformed geometry rather than the target's transform, so the
// buffer-to-bitmap scale set at begin stays in force.
void RenderTargetDirect3D::drawGeometry(ID2D1Geometry* geometry, ID2D1Brush* fillBrush, float dx, float dy,
                                        ID2D1Brush* strokeBrush, float strokeWidth, ID2D1StrokeStyle* strokeStyle)
{
    get();
    Microsoft::WRL::ComPtr<ID2D1TransformedGeometry> moved;
    const HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreateTransformedGeometry(
        geometry, D2D1::Matrix3x2F(1, 0, 0, 1, dx, dy), &moved);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult(
            "System::Singleton<Media::Direct2DService>::get().factory->CreateTransformedGeometry",
            "Media::RenderTargetDirect3D::drawGeometry", hr);
    }
    if (strokeBrush != nullptr && strokeWidth > 0) {
        target->DrawGeometry(moved.Get(), strokeBrush, strokeWidth, strokeStyle);
    }
    if (fillBrush != nullptr) {
        target->FillGeometry(moved.Get(), fillBrush, nullptr);
    }
}

void RenderTargetDirect3D::drawPixels(int x, int y, uint32_t width, uint32_t height, const uint32_t* pixels)
{
    // An empty rectangle places nothing and does not allocate the canvas.
    if (width == 0 || height == 0) {
        return;
    }
    // Once the target exists, pixels go through Direct2D so they stay in order with the geometry
    // drawn before and after them.
    if (target) {
        drawBitmap(x, y, width, height, pixels);
        return;
    }
    if (canvas.empty()) {
        // The canvas starts fully transparent (all zero) at the first placement of a draw.
        canvas.assign(size_t(buffer.width) * buffer.height, 0);
    }
    // The rectangle is clipped to the buffer in 64 bits. With x = -3, width 10 and buffer width 5:
    // left 0, right min(7, 5) = 5, and reading starts at source column 3.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = int(std::min<int64_t>(int64_t(x) + width, buffer.width));
    const int bottom = int(std::min<int64_t>(int64_t(y) + height, buffer.height));
    for (int row = top; row < bottom; ++row) {
        // Source rows are width pixels apart; the offset skips the rows and columns clipped off
        // above and to the left.
        const uint32_t* from = pixels + size_t(row - y) * width + size_t(left - x);
        uint32_t* to = canvas.data() + size_t(row) * buffer.width + size_t(left);
        for (int column = left; column < right; ++column, ++from, ++to) {
            to[0] = premultipliedOverPixel(*from, *to);
        }
    }
}

// Draws the pixels unscaled in buffer units. With x = 2, width 3 and multiple 4, the rectangle
// spans bitmap columns 8 to 20, and nearest-neighbour sampling turns each pixel into a solid 4 x 4
// block.
void RenderTargetDirect3D::drawBitmap(int x, int y, uint32_t width, uint32_t height, const uint32_t* pixels)
{
    Microsoft::WRL::ComPtr<ID2D1Bitmap> picture;
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    const HRESULT hr = target->CreateBitmap(D2D1::SizeU(width, height), pixels, width * 4, properties, &picture);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("target->CreateBitmap", "Media::RenderTargetDirect3D::drawPixels", hr);
    }
    // Whole buffer pixels, whatever transform the drawing set.
    const float k = float(multiple_);
    const D2D1_RECT_F place =
        D2D1::RectF(float(x) * k, float(y) * k, (float(x) + float(width)) * k, (float(y) + float(height)) * k);
    // The caller's transform is saved, replaced by identity so the rectangle is in bitmap pixels,
    // and put back afterwards.
    D2D1_MATRIX_3X2_F transform;
    target->GetTransform(&transform);
    target->SetTransform(D2D1::Matrix3x2F::Identity());
    target->DrawBitmap(picture.Get(), place, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
    target->SetTransform(transform);
}

std::vector<uint32_t> RenderTargetDirect3D::averagedBitmap() const
{
    constexpr const char* averagePlace = "Media::RenderTargetDirect3D::endDraw";
    const uint32_t k = multiple_;
    // Locks the whole supersampled bitmap for reading.
    const WICRect all{0, 0, INT(buffer.width * k), INT(buffer.height * k)};
    Microsoft::WRL::ComPtr<IWICBitmapLock> lock;
    UINT stride = 0, size = 0;
    BYTE* pixels = nullptr;
    HRESULT hr = bitmap->Lock(&all, WICBitmapLockRead, &lock);
    if (SUCCEEDED(hr)) {
        hr = lock->GetStride(&stride);
    }
    if (SUCCEEDED(hr)) {
        hr = lock->GetDataPointer(&size, &pixels);
    }
    // The last row needs only width * k * 4 bytes, the others a full stride. For a 100 x 50 buffer
    // at k = 2, that is stride * 99 + 800 bytes.
    if (FAILED(hr) || uint64_t(size) < uint64_t(stride) * (buffer.height * k - 1) + uint64_t(buffer.width) * k * 4) {
        throw System::Exception::fromHResult("bitmap->Lock", averagePlace, FAILED(hr) ? hr : E_UNEXPECTED);
    }
    const uint32_t samples = k * k;
    std::vector<uint32_t> averaged(size_t(buffer.width) * buffer.height);
    // One running sum per channel for each output pixel of the current output row, reset for every
    // row.
    std::vector<uint32_t> sums(size_t(buffer.width) * 4);
    for (uint32_t y = 0; y < buffer.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        // Adds the k source rows of one output row. x / k sends each source column to its output
        // column, and a sum reaches at most 16 * 255.
        for (uint32_t row = y * k; row < (y + 1) * k; ++row) {
            const BYTE* from = pixels + size_t(row) * stride;
            for (uint32_t x = 0; x < buffer.width * k; ++x) {
                uint32_t* sum = &sums[size_t(x / k) * 4];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += from[size_t(x) * 4 + c];
                }
            }
        }
        uint32_t* to = averaged.data() + size_t(y) * buffer.width;
        for (uint32_t x = 0; x < buffer.width; ++x) {
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                // Adding samples / 2 rounds to nearest: at k = 2, channel values 255, 255, 0 and 0
                // give (510 + 2) / 4 = 128.
                pixel |= ((sums[size_t(x) * 4 + c] + samples / 2) / samples) << (8 * c);
            }
            to[x] = pixel;
        }
    }
    return averaged;
}

} // namespace Media
