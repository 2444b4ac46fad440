/*
 * Paints the preview's current frame into this control, draws the anchor overlay over it, and
 * routes mouse, key and capture events into the AnchorControl base, which edits the anchored
 * objects. The nested Host answers the anchor code's requests for modifier keys, capture, undo,
 * selection, the clipping view and setting-window sections, using this control and singletons.
 * Each paint asks the picture control for the image rectangle, fills only the bars around it, and
 * draws the bitmap. It then passes a changed rectangle or width to setVideoRect and draws the
 * anchors through a canvas whose brush and bitmap lookups are built for that paint.
 */
#include "component/preview/PreviewVideoControl.h"

#include "anchor/RenderTargetCanvas.h"
#include "component/common/ClickSelection.h"
#include "component/preview/PreviewControl.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "media/StyleBrushList.h"
#include "render/context/DisplaySettings.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/KeyState.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <d2d1_1.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Component {

namespace {

// The background where the picture leaves pixels not wholly covered. Under Wine every pixel
// Direct2D fills costs about what a pixel of the picture does: the whole control filled under
// the picture was a third of the preview's drawing a shown frame.
void fillAround(Media::RenderTarget& target, ID2D1Brush* brush, const PreviewControl::ImageRect& image)
{
    const float width = static_cast<float>(target.drawRect.width);
    const float height = static_cast<float>(target.drawRect.height);
    // In float first: a zoomed picture's edges lie far outside the control.
    const auto whole = [](float value, float limit) {
        // Values that are negative or NaN become 0, and larger values are cut to the limit before
        // the cast, so the int conversion never sees a value out of range. For example, a left of
        // -5000.3 gives 0, and a right of 90000 in a 640-wide control gives 640.
        return static_cast<int32_t>(value > 0.0f ? std::min(value, limit) : 0.0f);
    };
    // ceil for left and top, and floor for right and bottom, count only wholly covered pixels as
    // covered, so a partly covered edge pixel still gets the background. With image.left = 10.4,
    // left becomes 11 and column 10 is filled.
    const int32_t left = whole(std::ceil(image.left), width);
    const int32_t top = whole(std::ceil(image.top), height);
    // The max keeps right at or past left, and bottom at or past top, so a picture narrower than a
    // pixel or lying wholly outside one side gives empty bars rather than inverted ones.
    const int32_t right = std::max(whole(std::floor(image.right), width), left);
    const int32_t bottom = std::max(whole(std::floor(image.bottom), height), top);
    const int32_t w = target.drawRect.width;
    const int32_t h = target.drawRect.height;
    // Each bar is {x0, y0, x1, y1}. The top and bottom bars span the full width, and the side bars
    // span only the rows between them, so no pixel is filled twice.
    const int32_t bars[4][4] = {{0, 0, w, top}, {0, bottom, w, h}, {0, top, left, bottom}, {right, top, w, bottom}};
    for (const auto& bar : bars) {
        // Empty bars are skipped, for example the top bar when the picture reaches the control's
        // top edge.
        if (bar[2] > bar[0] && bar[3] > bar[1]) {
            target.fillRectangle(bar[0], bar[1], bar[2], bar[3], brush);
        }
    }
}

// The brush of a style colour key: the lit element of a two-colour key.
ID2D1Brush* styleBrush(Media::StyleBrushList& brushes, const char* key)
{
    // A linear string search over the key table; the matching entry's index, cast to Brush, picks
    // the brush.
    const auto& entries = Media::StyleBrushList::entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (std::strcmp(entries[i].key, key) == 0) {
            return brushes.get(static_cast<Media::StyleBrushList::Brush>(i));
        }
    }
    // An unknown key falls back to the Anchor brush rather than returning null.
    return brushes.get(Media::StyleBrushList::Brush::Anchor);
}

} // namespace

// Carries out the anchor code's host callbacks on this control and on the singletons. For Shift,
// it reads keyStep_ to choose between the keyboard and the mouse move.
class PreviewVideoControl::Host final : public Anchor::AnchorHost {
public:
    explicit Host(PreviewVideoControl& video) : video_(video) {}

    // Ctrl as the keyboard has it (the default). A mouse step reads Shift from its own move, an
    // arrow-key step from the keyboard.
    bool isShiftDown() override
    {
        // keyStep_ is true only while procDragKeyDown runs dragByKey.
        return video_.keyStep_ ? Window::isKeyDown(VK_SHIFT) : video_.mouseService->isShiftHeldForMouse();
    }
    void beginCapture(int x, int y, bool sizeAll) override
    {
        using Cursor = Window::Cursor;
        // The drag uses the size-all cursor when the caller asks for it or an anchor is hovered,
        // and the arrow cursor otherwise.
        video_.mouseService->getPress().beginDrag(x, y,
                                                  sizeAll || video_.getHovered() ? Cursor::SizeAll : Cursor::Arrow);
    }
    void releaseCapture() override { video_.mouseService->getPress().cancelDrag(); }
    void pushEffectUndo(const Anchor::ObjectPtr&, const Anchor::EffectPtr& effect) override
    {
        // Only the effect's state is pushed; with no undo service or no effect, nothing is
        // recorded.
        if (video_.undoService && effect) {
            video_.undoService->pushEffectUpdate(effect);
        }
    }
    void clickSelectObject(const Anchor::ObjectPtr& object, bool withGroup) override
    {
        Component::clickSelectObject(video_.edit_, video_, object, withGroup);
    }
    void toggleClippingView() override
    {
        if (const auto* display = System::Singleton<Render::DisplaySettings>::find()) {
            // Flips the clipping-object view: true is passed when the current setting is 0.
            Edit::EditCommand::setVisibleClippingObjectView(display->visibleClippingObject == 0);
        }
    }
    // The section anchors belong to the object the setting window shows.
    void showSettingSection(const Anchor::ObjectPtr& object, int frame) override
    {
        auto* setting = System::Singleton<SettingComponent>::find();
        if (setting && object && setting->getObject() == object) {
            setting->showSectionAt(frame);
        }
    }
    int currentSection() override
    {
        const auto* setting = System::Singleton<SettingComponent>::find();
        // -1 when the setting window is absent or shows no object.
        return setting && setting->getObject() ? setting->sectionIndex : -1;
    }
    bool nextSectionShown() override
    {
        const auto* setting = System::Singleton<SettingComponent>::find();
        return setting && setting->showsNextSection();
    }

private:
    PreviewVideoControl& video_;
};

PreviewVideoControl::PreviewVideoControl(PreviewControl& picture, Window::WindowControl& parent,
                                         Edit::EditService& edit, int32_t x, int32_t y, int32_t width, int32_t height)
    : AnchorControl(edit.getAnchorDocument(), std::make_unique<Host>(*this)),
      WindowControlRenderTarget(parent, x, y, width, height), picture_(picture), edit_(edit)
{
    // Lets right presses reach procRightButtonDown and, from there, pressRight.
    acceptsRightButton = true;
}

void PreviewVideoControl::procMouseMove(int x, int y)
{
    // During a drag the hover stays on the dragged anchor; only a free move hit-tests again.
    if (getDragState() != DragNone) {
        return;
    }
    Anchor::AnchorItem* anchor = findAnchorAt(static_cast<float>(x), static_cast<float>(y));
    // Repaints only when updateHover returns true.
    if (updateHover(anchor)) {
        procPaint();
    }
    if (anchor) {
        // Leave tracking is requested only over an anchor, so that procMouseLeave can clear the
        // hover.
        trackMouseLeave();
    }
}

void PreviewVideoControl::procMouseDrag(int dx, int dy)
{
    dragAnchors(dx, dy);
}

void PreviewVideoControl::procDragCancel()
{
    endDrag();
}

bool PreviewVideoControl::procDragKeyDown(int key)
{
    // The flag brackets this single step, so Host::isShiftDown reads the keyboard for it alone.
    keyStep_ = true;
    const bool handled = dragByKey(key);
    keyStep_ = false;
    return handled;
}

void PreviewVideoControl::procKeyRelease()
{
    // Releasing the key ends any key-driven drag and the click selection together.
    endDrag();
    clearClickSelection();
}

void PreviewVideoControl::clearClickSelection()
{
    clickClearSelection(edit_, *this);
}

void PreviewVideoControl::procLeftButtonDown(int x, int y)
{
    // The press service reports whether this press completes a double click.
    pressLeft(x, y, mouseService->getPress().isDoubleClick());
}

void PreviewVideoControl::procRightButtonDown(int x, int y)
{
    pressRight(x, y);
}

void PreviewVideoControl::procMouseLeave()
{
    // Repaints only if an anchor was hovered.
    if (getHovered()) {
        clearHover();
        procPaint();
    }
}

void PreviewVideoControl::procCaptureLost()
{
    endDrag();
    clearClickSelection();
    // The hover follows the pointer again from where the drag left it.
    POINT point{};
    // The screen point is converted to client coordinates, then shifted by the control's origin
    // into the coordinates procMouseMove takes.
    if (::GetCursorPos(&point) && ::ScreenToClient(hwnd, &point)) {
        procMouseMove(point.x - originX(), point.y - originY());
    }
}

std::wstring PreviewVideoControl::hoverText() const
{
    const Anchor::AnchorItem* anchor = getHovered();
    // No tooltip for an anchor that is not projected, lacks an object or effect, or whose object's
    // layer is negative.
    if (!anchor || !anchor->flags.test(Anchor::AnchorItem::Flag::projected) || !anchor->object ||
        anchor->object->layer < 0 || !anchor->effect) {
        return {};
    }
    // The two buttons have fixed texts of their own.
    if (anchor->id == Anchor::AnchorItem::clippingButtonId) {
        return L"クリッピングオブジェクトの視覚化";
    }
    if (anchor->id == Anchor::AnchorItem::cameraButtonId) {
        return L"カメラ制御の視点モードを切り替え\n緑色:カメラ視点\n白色:カメラ視点(編集不可)\n灰色:編集用視点("
               L"自由移動)";
    }
    if (anchor->flags.test(Anchor::AnchorItem::Flag::sizeHandle)) {
        // The size handle's text depends on the firstEffectUndo flag.
        return anchor->flags.test(Anchor::AnchorItem::Flag::firstEffectUndo) ? L"サイズの変更" : L"拡大率の変更";
    }
    const Effect::EffectBase* named = anchor->effect.get();
    // An output effect is named by the object's first effect, so the text reads as the layer name,
    // " : ", then that effect's display name.
    if (named->kind == Effect::EffectBase::KindOutput && !anchor->object->effects.empty()) {
        named = anchor->object->effects.front().get();
    }
    return edit_.getLayerName(anchor->object->layer) + L" : " + named->getDisplayName();
}

void PreviewVideoControl::procHover()
{
    const Anchor::AnchorItem* anchor = getHovered();
    const std::wstring text = hoverText();
    if (!anchor || text.empty()) {
        return;
    }
    // Fixed-text anchors put the tooltip one cursor height below the pointer; the others use
    // showAtCursor.
    const bool fixedText = anchor->id == Anchor::AnchorItem::clippingButtonId ||
                           anchor->id == Anchor::AnchorItem::cameraButtonId ||
                           anchor->flags.test(Anchor::AnchorItem::Flag::sizeHandle);
    if (fixedText) {
        POINT point{};
        ::GetCursorPos(&point);
        point.y += ::GetSystemMetrics(SM_CYCURSOR);
        Window::ToolTips::show(point, text.c_str(), 0);
    } else {
        Window::ToolTips::showAtCursor(text.c_str(), 0);
    }
}

void PreviewVideoControl::drawImage(ID2D1Bitmap* bitmap, const D2D1_RECT_F& at, bool smooth)
{
    ID2D1RenderTarget* target = owner->target;
    if (!smooth) {
        // Enlarged pixels stay square.
        target->DrawBitmap(bitmap, at, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
        return;
    }
    // The multi-sample linear mode needs ID2D1DeviceContext; a failed query throws instead of
    // drawing.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
    const HRESULT result = target->QueryInterface(IID_PPV_ARGS(context.GetAddressOf()));
    if (FAILED(result)) {
        throw System::Exception::fromHResult("getRenderTarget()->QueryInterface",
                                             "Component::PreviewVideoControl::procPaint", result);
    }
    context->DrawBitmap(bitmap, &at, 1.0f, D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR, nullptr, nullptr);
}

void PreviewVideoControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    // The rectangle is updated before the paint scope opens, and it feeds both the background bars
    // and the anchors' video rect.
    const PreviewControl::ImageRect image = picture_.updateImageRect();
    const PaintScope scope(*this);
    ID2D1Bitmap* bitmap = picture_.getBitmap();
    if (!bitmap) {
        // With no frame bitmap, the whole control gets the outside colour and no anchors are
        // drawn.
        fillBackground(solidBrush(Brush::OutsideDisplay));
        return;
    }
    fillAround(*this, solidBrush(Brush::OutsideDisplay), image);
    // image is relative to the control; the render target's origin moves the bitmap's rectangle
    // into target coordinates.
    const float x = static_cast<float>(Media::RenderTarget::origin.x);
    const float y = static_cast<float>(Media::RenderTarget::origin.y);
    drawImage(bitmap, D2D1::RectF(x + image.left, y + image.top, x + image.right, y + image.bottom),
              picture_.getZoom() == 0 || picture_.getZoom() < 100);
    const Anchor::VideoRect shown{image.left, image.top, image.right, image.bottom};
    // setVideoRect runs only when the rectangle or the control width changed since the last call.
    if (shown.left != videoRect.left || shown.top != videoRect.top || shown.right != videoRect.right ||
        shown.bottom != videoRect.bottom || controlWidth != static_cast<float>(rect.width)) {
        setVideoRect(shown, static_cast<float>(rect.width));
    }
    Anchor::RenderTargetCanvas::Resources resources;
    // drawAnchors calls these lookups while it draws; a bitmap index outside the resource list
    // gives null.
    resources.brush = [this](const char* key) { return styleBrush(*styleBrushes, key); };
    resources.bitmap = [this](int index) -> ID2D1Bitmap* {
        if (index < 0 || static_cast<size_t>(index) >= Media::ResourceBitmapList::count) {
            return nullptr;
        }
        return bitmaps->get(static_cast<Media::ResourceBitmapList::Bitmap>(index));
    };
    // Section marks are drawn with the first stroke style.
    resources.sectionStyle = strokeStyleList->get(0);
    Anchor::RenderTargetCanvas canvas(*this, std::move(resources));
    drawAnchors(canvas);
}

} // namespace Component
