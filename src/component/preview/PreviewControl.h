#pragma once

#include "component/preview/PreviewVideoControl.h"
#include "control/ScrollBarControl.h"
#include "control/SmallControls.h"
#include "media/ImageBufferCapture.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <d2d1.h>
#include <wrl/client.h>

#include "system/IniFile.h"

#include <memory>
#include <vector>

namespace Window {
class BaseMenu;
}

namespace Component {

class PreviewFrameHandover;

// The preview's picture area: the shown frame at the preview zoom ("DisplayZoom": 0 fits the
// frame, otherwise percent), the scroll bars while the zoomed frame does not fit, and the video
// surface that draws it with its anchors. UI thread only.
class PreviewControl : public Window::WindowControlRenderTarget {
public:
    struct ImageRect {
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        bool operator==(const ImageRect&) const = default;
    };

    PreviewControl(Window::WindowControlContainer& container, int* zoom, int32_t x, int32_t y, int32_t width,
                   int32_t height);
    ~PreviewControl() override;

    void procPaint() override;
    void procMove() override;

    // Where the image lies in the video surface for the current zoom; shows or hides the scroll
    // bars on the way.
    ImageRect updateImageRect();
    // The rectangle for a bitmap of bw x bh in a view of vw x vh; scroll positions apply to an
    // axis that does not fit. Pure: the scroll bars are not touched.
    static ImageRect computeImageRect(int zoom, int bitmapWidth, int bitmapHeight, int viewWidth, int viewHeight,
                                      int scrollX, int scrollY);
    void updateScrollBars(bool show, int contentWidth, int contentHeight);
    void scrollTo(int x, int y);

    // The zoom list of system.conf "PreviewZoom" as radio items; 0 is the fitted view.
    void insertZoomMenu(Window::BaseMenu& menu);
    // The zooms of a "PreviewZoom" value: empty parts and negative values are skipped.
    static std::vector<int> parseZoomList(const System::IniFile::VALUE& value);

    // A new preview frame: the bitmap from the capture, then the anchors when new ones arrived.
    void copyRenderedFrame(const Media::ImageBufferCapture& capture, PreviewFrameHandover& handover);
    // A frame of playback: the bitmap from the picture, no anchors.
    void showPlaybackFrame(const Media::ImageBufferCapture::Frame& frame);
    // The box a frame of the size is shown in at the current zoom and view, for a read-back of
    // no more pixels than are shown: 0 x 0 when it is shown at its own size or larger.
    void frameFit(int frameWidth, int frameHeight, int& fitWidth, int& fitHeight) const;

    // The shown frame's size, 0 x 0 before the first frame (its bitmap may be smaller: a played
    // frame is read back at the size it is shown at).
    int getBitmapWidth() const { return frameWidth_; }
    int getBitmapHeight() const { return frameHeight_; }
    // The bitmap for the window's current target (a picture of the window draws on another one).
    ID2D1Bitmap* getBitmap();
    int getZoom() const { return *zoom_ > 0 ? *zoom_ : 0; }
    bool areScrollBarsShown() const { return scrollBarsShown_; }
    int getViewWidth() const { return layout.rect.width; }
    int getViewHeight() const { return layout.rect.height; }

    Window::WindowControlContainer children{*this};
    Control::LayoutControl layout;
    PreviewVideoControl video;
    Control::ScrollBarControl horizontalBar;
    Control::ScrollBarControl verticalBar;

private:
    void keepImage(const Media::ImageBufferCapture::Frame& frame);
    void rememberCentres(float& centreX, float& centreY) const;

    int* zoom_;
    bool scrollBarsShown_ = true;
    // The shown frame's pixels, kept so that a picture of the window can draw it on its own target.
    // Shared with the capture, never written again.
    std::shared_ptr<const Media::ImageBuffer> image_;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    // One bitmap, the frames copied into it while their size stays the same.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap_;
    ID2D1RenderTarget* bitmapTarget_ = nullptr;
};

} // namespace Component
