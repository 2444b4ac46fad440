/*
 * Shows the preview frame in a layout holding the video surface and two scroll bars. Frames arrive
 * through copyRenderedFrame (a rendered preview, with anchors from the handover) or
 * showPlaybackFrame (playback, with anchors cleared), and both go through keepImage, which keeps
 * the shared pixels and reuses or rebuilds the Direct2D bitmap. updateImageRect turns the zoom,
 * frame size and view size into the drawn rectangle through the pure computeImageRect, showing the
 * scroll bars when the zoomed frame overflows an axis; their start positions then serve as the
 * scroll offsets. Scroll positions are carried across resizes and content changes as centre
 * ratios, so the view stays on the same part of the picture.
 */
#include "component/preview/PreviewControl.h"

#include "component/preview/PreviewFrameHandover.h"
#include "edit/EditService.h"
#include "media/ImageBuffer.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Component {

namespace {

int scrollBarSize()
{
    // A non-positive metric falls back to 20 pixels.
    return Setting::Metric::ScrollBarSize > 0 ? Setting::Metric::ScrollBarSize : 20;
}

// The relative centre of a bar's visible window within its range.
float centreOf(const Control::ScrollBarControl& bar)
{
    // Example: minimum 0, maximum 999, start 250, end 750 give a span of 1000 and a centre of (250
    // + 750 + 1) / 2 = 500.5, so a ratio of 0.5005.
    const float span = float(bar.maximum) - float(bar.minimum) + 1.0f;
    return ((float(bar.start) + float(bar.end) + 1.0f) / 2.0f - float(bar.minimum)) / span;
}

} // namespace

// scrollBarsShown_ starts true, so the hide call that ends the constructor gets past its early
// return and really lays out the video and hides both bars.
PreviewControl::PreviewControl(Window::WindowControlContainer& container, int* zoom, int32_t x, int32_t y,
                               int32_t width, int32_t height)
    : WindowControlRenderTarget(container, x, y, width, height), layout(children, 0, 0, 0, 0),
      video(*this, layout, System::Singleton<Edit::EditService>::get(), 0, 0, -scrollBarSize(), -scrollBarSize()),
      horizontalBar(layout, 0, -scrollBarSize(), -scrollBarSize(), scrollBarSize()),
      verticalBar(layout, -scrollBarSize(), 0, scrollBarSize(), -scrollBarSize()), zoom_(zoom)
{
    mouseService->removeMouse(&layout);
    // Each bar scrolls its own axis and passes the other bar's current start unchanged.
    horizontalBar.scrollCallback = [this](Control::ScrollBarControl&, int start) {
        scrollTo(start, verticalBar.start);
    };
    verticalBar.scrollCallback = [this](Control::ScrollBarControl&, int start) {
        scrollTo(horizontalBar.start, start);
    };
    // Hidden until a zoomed frame needs them.
    updateScrollBars(false, 0, 0);
}

PreviewControl::~PreviewControl() = default;

PreviewControl::ImageRect PreviewControl::computeImageRect(int zoom, int bw, int bh, int vw, int vh, int scrollX,
                                                           int scrollY)
{
    // A frame with no size yields an all-zero rectangle.
    if (bw <= 0 || bh <= 0) {
        return {};
    }
    // Fixed zoom: bw 1920 at 50 gives dw 960; in a view 800 wide, x = (800 - 960) / 2 = -80, so x
    // becomes -scrollX. With bh 1080 and vh 600, dh is 540 and y = 30, centred.
    if (zoom > 0) {
        const float dw = static_cast<float>(bw) * static_cast<float>(zoom) * 0.01f;
        const float dh = static_cast<float>(bh) * static_cast<float>(zoom) * 0.01f;
        int x = (vw - static_cast<int>(dw)) / 2;
        int y = (vh - static_cast<int>(dh)) / 2;
        if (x < 0) {
            x = -scrollX;
        }
        if (y < 0) {
            y = -scrollY;
        }
        return {float(x), float(y), float(x) + dw, float(y) + dh};
    }
    // 64-bit products: a frame of 2^31 pixels must not overflow the aspect test.
    if (int64_t(bw) * vh > int64_t(bh) * vw) {
        // Fitted view of a wider frame: 1920 x 1080 in 800 x 800 gives h = 1080 * 800 / 1920 = 450
        // (integer division) and top = 175, so the rectangle is 0, 175, 800, 625.
        const float h = static_cast<float>(int64_t(bh) * vw / bw);
        const float top = (static_cast<float>(vh) - h) * 0.5f;
        return {0.0f, top, float(vw), top + h};
    }
    // An equal or taller aspect fits the height and centres horizontally.
    const float w = static_cast<float>(int64_t(bw) * vh / bh);
    const float left = (static_cast<float>(vw) - w) * 0.5f;
    return {left, 0.0f, left + w, float(vh)};
}

PreviewControl::ImageRect PreviewControl::updateImageRect()
{
    const int bw = getBitmapWidth();
    const int bh = getBitmapHeight();
    const int vw = getViewWidth();
    const int vh = getViewHeight();
    const int zoom = getZoom();
    // Without a frame, or at the fitted zoom 0, the bars are hidden and the rectangle is computed
    // with no scroll offset.
    if (bw <= 0 || bh <= 0 || zoom == 0) {
        updateScrollBars(false, 0, 0);
        return computeImageRect(zoom, bw, bh, vw, vh, 0, 0);
    }
    const float dw = static_cast<float>(bw) * static_cast<float>(zoom) * 0.01f;
    const float dh = static_cast<float>(bh) * static_cast<float>(zoom) * 0.01f;
    // Uses the same truncated integer test as computeImageRect, so the bars are shown exactly when
    // computeImageRect applies a scroll position to at least one axis.
    const bool fits = (vw - static_cast<int>(dw)) / 2 >= 0 && (vh - static_cast<int>(dh)) / 2 >= 0;
    // The scroll range uses the rounded displayed size, while the rectangle's placement uses the
    // truncated one.
    updateScrollBars(!fits, static_cast<int>(std::lround(dw)), static_cast<int>(std::lround(dh)));
    return computeImageRect(zoom, bw, bh, vw, vh, horizontalBar.start, verticalBar.start);
}

void PreviewControl::rememberCentres(float& centreX, float& centreY) const
{
    centreX = centreOf(horizontalBar);
    centreY = centreOf(verticalBar);
}

void PreviewControl::updateScrollBars(bool show, int contentWidth, int contentHeight)
{
    const int size = scrollBarSize();
    if (!show) {
        // Hiding bars that are already hidden does nothing.
        if (!scrollBarsShown_) {
            return;
        }
        scrollBarsShown_ = false;
        for (Control::ScrollBarControl* bar : {&horizontalBar, &verticalBar}) {
            bar->layoutX = bar->layoutY = bar->layoutWidth = bar->layoutHeight = -1;
            bar->visible = false;
        }
        video.layoutX = video.layoutY = video.layoutWidth = video.layoutHeight = 0;
        for (Window::WindowControl* control :
             {static_cast<Window::WindowControl*>(&video), static_cast<Window::WindowControl*>(&horizontalBar),
              static_cast<Window::WindowControl*>(&verticalBar)}) {
            // Each of the three controls is re-placed and moved so the new layout values take
            // effect at once.
            control->procPlacement();
            control->procMove();
        }
        return;
    }
    // An unchanged content size on shown bars keeps the current scroll position untouched.
    if (scrollBarsShown_ && horizontalBar.minimum == std::min(contentWidth, 0) &&
        horizontalBar.maximum == std::max(contentWidth, 0) && verticalBar.minimum == std::min(contentHeight, 0) &&
        verticalBar.maximum == std::max(contentHeight, 0)) {
        return;
    }
    float centreX = 0.5f;
    float centreY = 0.5f;
    // Bars already shown keep their centres, so a zoom change stays on the same spot; newly shown
    // bars start centred at 0.5.
    if (scrollBarsShown_) {
        rememberCentres(centreX, centreY);
    } else {
        scrollBarsShown_ = true;
        horizontalBar.layoutX = 0;
        horizontalBar.layoutY = -size;
        horizontalBar.layoutWidth = -size;
        horizontalBar.layoutHeight = 0;
        verticalBar.layoutX = -size;
        verticalBar.layoutY = 0;
        verticalBar.layoutWidth = 0;
        verticalBar.layoutHeight = 0;
        video.layoutX = 0;
        video.layoutY = 0;
        video.layoutWidth = -size;
        video.layoutHeight = -size;
        horizontalBar.visible = verticalBar.visible = true;
        for (Window::WindowControl* control :
             {static_cast<Window::WindowControl*>(&video), static_cast<Window::WindowControl*>(&horizontalBar),
              static_cast<Window::WindowControl*>(&verticalBar)}) {
            control->procPlacement();
            control->procMove();
        }
    }
    // min and max keep minimum at or below maximum even for a negative content size.
    horizontalBar.minimum = std::min(contentWidth, 0);
    horizontalBar.maximum = std::max(contentWidth, 0);
    verticalBar.minimum = std::min(contentHeight, 0);
    verticalBar.maximum = std::max(contentHeight, 0);
    horizontalBar.setPosition(horizontalBar.start, horizontalBar.end);
    verticalBar.setPosition(verticalBar.start, verticalBar.end);
    // The visible window is as long as the video surface: a frame zoomed to 960 pixels wide in a
    // 780-pixel surface scrolls over 0 to 960 with a 780 window, and the centre ratio then places
    // that window.
    horizontalBar.setPosition(0, video.rect.width);
    verticalBar.setPosition(0, video.rect.height);
    horizontalBar.setCenterRatio(centreX);
    verticalBar.setCenterRatio(centreY);
    horizontalBar.procPaint();
    verticalBar.procPaint();
}

void PreviewControl::scrollTo(int x, int y)
{
    // Starts from 0 to maximum minus window length are allowed: with maximum 960 and length 780,
    // asking for 300 gives 180. The check against the current start is made before clamping, so a
    // clamped result equal to it is still set and repainted.
    auto scrollBar = [this](Control::ScrollBarControl& bar, int position) {
        if (position == bar.start) {
            return;
        }
        const int length = bar.end - bar.start;
        position = std::max(std::min(position, bar.maximum - length), bar.minimum);
        bar.setPosition(position, position + length);
        bar.procPaint();
        video.procPaint();
    };
    scrollBar(horizontalBar, x);
    scrollBar(verticalBar, y);
}

void PreviewControl::procMove()
{
    // Centres are read before the relayout and reapplied after it, with the window length taken
    // from the video's new size.
    float centreX = 0.5f;
    float centreY = 0.5f;
    if (scrollBarsShown_) {
        rememberCentres(centreX, centreY);
    }
    children.updateLayout();
    if (scrollBarsShown_) {
        horizontalBar.setPosition(0, video.rect.width);
        verticalBar.setPosition(0, video.rect.height);
        horizontalBar.setCenterRatio(centreX);
        verticalBar.setCenterRatio(centreY);
    }
}

void PreviewControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    for (Window::WindowControl* control : children.controls) {
        control->procPaint();
    }
}

namespace {

Microsoft::WRL::ComPtr<ID2D1Bitmap> createBitmap(ID2D1RenderTarget& target, const Media::ImageBuffer& image)
{
    // A failed creation throws a System::Exception carrying the HRESULT; nothing is returned.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> made;
    // The picture is opaque: its alpha is ignored.
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(image.format, D2D1_ALPHA_MODE_IGNORE));
    const HRESULT result = target.CreateBitmap(D2D1::SizeU(image.width, image.height), image.pixels.data(), image.pitch,
                                               &properties, made.GetAddressOf());
    if (FAILED(result)) {
        throw System::Exception::fromHResult("target->CreateBitmap", "Media::ImageBuffer::createRenderTargetBitmap",
                                             result);
    }
    return made;
}

// Copies the picture a band of rows at a time. Wine's Direct3D stages each copy in memory of its
// own, and a stage the size of a whole picture is fresh pages every frame, each one faulted in:
// bands stay small enough for memory that is reused.
void copyInBands(ID2D1Bitmap& bitmap, const Media::ImageBuffer& image)
{
    constexpr uint32_t bandBytes = 64 * 1024;
    // Rows per band are 64 KiB over the pitch, at least 1, with a zero pitch read as 1: a pitch of
    // 7680 bytes gives 8 rows, so 1080 rows take 135 copies.
    const uint32_t rows = std::max<uint32_t>(1, bandBytes / std::max<uint32_t>(image.pitch, 1));
    for (uint32_t top = 0; top < image.height; top += rows) {
        // The last band is cut at the image height.
        const D2D1_RECT_U band{0, top, image.width, std::min(top + rows, image.height)};
        const HRESULT result = bitmap.CopyFromMemory(&band, image.row(top), image.pitch);
        if (FAILED(result)) {
            throw System::Exception::fromHResult("bitmap->CopyFromMemory", "Component::PreviewControl::keepImage",
                                                 result);
        }
    }
}

} // namespace

void PreviewControl::keepImage(const Media::ImageBufferCapture::Frame& frame)
{
    const Media::ImageBuffer& image = *frame.image;
    // Fast path: a bitmap on the current target with the image's pixel size is overwritten in
    // place rather than rebuilt.
    if (owner->target && bitmap_ && bitmapTarget_ == owner->target) {
        const D2D1_SIZE_U size = bitmap_->GetPixelSize();
        // Compared with the image's size, not the frame's: a read-back smaller than the frame
        // still reuses a bitmap of that smaller size.
        if (size.width == image.width && size.height == image.height) {
            copyInBands(*bitmap_.Get(), image);
            image_ = frame.image;
            frameWidth_ = static_cast<int>(frame.frameWidth);
            frameHeight_ = static_cast<int>(frame.frameHeight);
            return;
        }
    }
    Microsoft::WRL::ComPtr<ID2D1Bitmap> made;
    // With no target, bitmap_ and bitmapTarget_ end up null and getBitmap builds the bitmap later
    // from the kept pixels.
    if (owner->target) {
        made = createBitmap(*owner->target, image);
    }
    // The old picture goes only once the new bitmap exists.
    image_ = frame.image;
    frameWidth_ = static_cast<int>(frame.frameWidth);
    frameHeight_ = static_cast<int>(frame.frameHeight);
    bitmap_ = std::move(made);
    bitmapTarget_ = owner->target;
}

ID2D1Bitmap* PreviewControl::getBitmap()
{
    // Null when there are no pixels, they are empty, or the window has no target.
    if (!image_ || image_->width == 0 || image_->height == 0 || !owner->target) {
        return nullptr;
    }
    // A bitmap made for another target is replaced by one built from the kept pixels; this can
    // throw like createBitmap.
    if (bitmap_ && bitmapTarget_ == owner->target) {
        return bitmap_.Get();
    }
    // Bitmaps belong to one target: a picture of the window draws on one of its own.
    bitmap_ = createBitmap(*owner->target, *image_);
    bitmapTarget_ = owner->target;
    return bitmap_.Get();
}

void PreviewControl::copyRenderedFrame(const Media::ImageBufferCapture& capture, PreviewFrameHandover& handover)
{
    const Media::ImageBufferCapture::Frame frame = capture.share();
    // A completion meant for a preview that was rebuilt finds nothing here.
    if (!frame.image || frame.image->width == 0 || frame.image->height == 0) {
        return;
    }
    keepImage(frame);
    Anchor::AnchorList taken;
    // Anchors handed over with this frame replace the video's; without new ones the video's
    // current anchors go through updateScreenAnchors.
    if (handover.takeAnchors(taken)) {
        video.setAnchors(std::move(taken));
    } else {
        video.updateScreenAnchors();
    }
    video.procPaint();
}

void PreviewControl::showPlaybackFrame(const Media::ImageBufferCapture::Frame& frame)
{
    if (!frame.image || frame.image->width == 0 || frame.image->height == 0) {
        return;
    }
    keepImage(frame);
    // Playback frames carry no anchors, so any shown ones are cleared.
    video.setAnchors({});
    video.procPaint();
}

void PreviewControl::frameFit(int frameWidth, int frameHeight, int& fitWidth, int& fitHeight) const
{
    fitWidth = fitHeight = 0;
    const int zoom = getZoom();
    // Zooms of 100 and above give 0 x 0; the fitted zoom 0 and smaller zooms are computed.
    if (zoom >= 100 || frameWidth <= 0 || frameHeight <= 0) {
        return;
    }
    // Example: 1920 x 1080 in an 800 x 600 view at zoom 0 gives 800 x 450, and at zoom 50 gives
    // 960 x 540. A 320 x 240 frame fitted to 800 x 600 gives 800 x 600, larger than the frame, so
    // 0 x 0.
    const ImageRect shown = computeImageRect(zoom, frameWidth, frameHeight, getViewWidth(), getViewHeight(), 0, 0);
    const int width = static_cast<int>(std::ceil(shown.right - shown.left));
    const int height = static_cast<int>(std::ceil(shown.bottom - shown.top));
    if (width <= 0 || height <= 0 || (width >= frameWidth && height >= frameHeight)) {
        return;
    }
    fitWidth = width;
    fitHeight = height;
}

std::vector<int> PreviewControl::parseZoomList(const System::IniFile::VALUE& value)
{
    std::vector<int> zooms;
    if (value.text.empty()) {
        return zooms;
    }
    // "0,50,100,200" gives 0, 50, 100 and 200 in order; parts whose toInt value is negative,
    // including its -1 default, are dropped, and duplicates are kept.
    for (const System::IniFile::VALUE& part : value.split(",")) {
        const int zoom = part.toInt(-1);
        if (zoom >= 0) {
            zooms.push_back(zoom);
        }
    }
    return zooms;
}

void PreviewControl::insertZoomMenu(Window::BaseMenu& menu)
{
    // Without a setting service the menu gets no zoom items.
    const auto* setting = System::Singleton<Setting::SettingService>::find();
    if (!setting) {
        return;
    }
    for (const int zoom : parseZoomList(setting->system.config.getValue("PreviewZoom"))) {
        // 0 is the fitted view and takes a caption of its own; the others show as a percentage.
        const std::wstring caption = zoom == 0 ? L"WindowSize" : std::to_wstring(zoom) + L"%";
        // Choosing sets the shared zoom value and repaints the video; nothing else is told of the
        // change here.
        const Window::MenuItem item = menu.insertItem(caption.c_str(), [this, zoom] {
            *zoom_ = zoom;
            video.procPaint();
        });
        item.setRadioCheck();
        // The current zoom is checked; a value listed twice is checked twice.
        if (zoom == *zoom_) {
            ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_CHECKED);
        }
    }
}

} // namespace Component
