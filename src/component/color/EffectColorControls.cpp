/*
 * Draws and drives the colour window's controls: the preview swatch, the hue ring with its
 * saturation/value square, and the RGB and HSV slider groups. Each control reads the colour from
 * its owning EffectColorSettingComponent and writes edits back through setColor or setHsv,
 * followed by applyColor. Ring and square drags and slider holds are bracketed by beginContinuous
 * and endContinuous. Drawing goes through the control's Direct2D target with local coordinates
 * shifted by the target's origin, and brushes for arbitrary colours are made during each paint by
 * makeColorBrush.
 */
#include "component/color/EffectColorControls.h"

#include "component/color/EffectColorSettingComponent.h"
#include "component/setting/SettingComponent.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <cmath>

namespace Component {

namespace {

// Converts control-local coordinates into the shared target's coordinates by adding the target's
// origin.
D2D1_POINT_2F at(const Media::RenderTarget& target, float x, float y)
{
    return {x + static_cast<float>(target.origin.x), y + static_cast<float>(target.origin.y)};
}

void drawRing(Media::RenderTarget& target, float x, float y, float radius, ID2D1Brush* brush, float width)
{
    // A circle of the given radius centred at (x, y); the stroke width straddles the radius.
    target.owner->target->DrawEllipse(D2D1_ELLIPSE{at(target, x, y), radius, radius}, brush, width, nullptr);
}

D2D1_COLOR_F toColor(const Media::RGBF& color)
{
    return {color.r, color.g, color.b, 1.0f};
}

} // namespace

Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> makeColorBrush(Media::RenderTarget& target, const D2D1_COLOR_F& color)
{
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
    const HRESULT result = target.owner->target->CreateSolidColorBrush(color, brush.GetAddressOf());
    // A failure throws, so callers never receive an empty brush.
    if (FAILED(result)) {
        throw System::Exception::fromHResult("CreateSolidColorBrush", "Component::makeColorBrush", result);
    }
    return brush;
}

void drawOutline(Media::RenderTarget& target, float left, float top, float right, float bottom, ID2D1Brush* brush,
                 float width)
{
    const D2D1_POINT_2F corner = at(target, left, top);
    // The size is taken from right - left and bottom - top, so the rectangle keeps its local size
    // after the origin shift.
    target.owner->target->DrawRectangle(
        D2D1::RectF(corner.x, corner.y, corner.x + right - left, corner.y + bottom - top), brush, width, nullptr);
}

D2D1_COLOR_F contrastGreyColor(const Media::RGBF& color)
{
    const float grey = ColorEdit::contrastGrey(color);
    return {grey, grey, grey, 1.0f};
}

EffectColorPreviewControl::EffectColorPreviewControl(Window::WindowControlContainer& container,
                                                     EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), owner_(owner)
{
}

void EffectColorPreviewControl::procMove()
{
    // The old colour takes the lower right quarter: a 40 x 40 control splits at 30, 30.
    splitX = rect.width * 3 / 4;
    splitY = rect.height * 3 / 4;
}

void EffectColorPreviewControl::procMouseMove(int x, int y)
{
    // Only a change between over and not over repaints, so moving within the quarter costs
    // nothing.
    const bool over = x >= splitX && y >= splitY;
    if (over != hoverOld) {
        hoverOld = over;
        procPaint();
    }
}

void EffectColorPreviewControl::procMouseLeave()
{
    if (hoverOld) {
        hoverOld = false;
        procPaint();
    }
}

void EffectColorPreviewControl::procLeftButtonDown(int, int)
{
    // The last mouse move decides, through hoverOld, and not the press position.
    if (hoverOld) {
        owner_.swapOldColor();
    }
}

void EffectColorPreviewControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const float w = static_cast<float>(rect.width);
    const float h = static_cast<float>(rect.height);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Grouping));
    const Media::RGBF current = owner_.getColor();
    const Media::RGBF old = owner_.getOldColor();
    // The current colour leaves a 3-pixel margin at the right and bottom where the background
    // shows; the old colour's quarter is painted over it afterwards.
    fillRectangle(0, 0, rect.width - 3, rect.height - 3, makeColorBrush(*this, toColor(current)).Get());
    drawOutline(*this, 0.0f, 0.0f, w - 3.0f, h - 3.0f, makeColorBrush(*this, contrastGreyColor(current)).Get(), 1.0f);
    fillRectangle(splitX, splitY, rect.width, rect.height, makeColorBrush(*this, toColor(old)).Get());
    // The old colour's outline is 1.5 wide, against 1 for the current colour.
    drawOutline(*this, static_cast<float>(splitX), static_cast<float>(splitY), w, h,
                makeColorBrush(*this, contrastGreyColor(old)).Get(), 1.5f);
    if (hoverOld) {
        const float left = static_cast<float>(splitX + 1);
        const float top = static_cast<float>(splitY + 1);
        // The wide edge outline goes first and the narrower hover outline over it, both one pixel
        // inside the quarter, so the highlight shows a border.
        drawOutline(*this, left, top, w - 1.0f, h - 1.0f, solidBrush(Brush::AnchorEdge), 3.0f);
        drawOutline(*this, left, top, w - 1.0f, h - 1.0f, solidBrush(Brush::AnchorHover), 2.0f);
    }
}

EffectColorCircleControl::EffectColorCircleControl(Window::WindowControlContainer& container,
                                                   EffectColorSettingComponent& owner)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), owner_(owner)
{
}

void EffectColorCircleControl::procMove()
{
    // The geometry follows the size; updateImage then rebuilds the image only if something it
    // depends on changed.
    geometry = ColorEdit::circleGeometry(rect.width, rect.height);
    updateImage();
}

void EffectColorCircleControl::updateImage()
{
    const int s = geometry.s;
    if (s == 0) {
        return;
    }
    const float hue = owner_.getHsv().h;
    const bool sized = image.width == static_cast<uint32_t>(s) && image.height == static_cast<uint32_t>(s);
    // The image is reused only when hue, size and ring angle all match; invalidateImage sets
    // imageHue to -1 so that it no longer matches.
    if (imageHue == hue && sized && imageAngle == owner_.getCircleAngle()) {
        return;
    }
    imageHue = hue;
    imageAngle = owner_.getCircleAngle();
    ColorEdit::drawCircleImage(image, geometry, hue, imageAngle);
}

void EffectColorCircleControl::procMouseMove(int x, int y)
{
    // The position is kept so that endDrag can recompute the hover part where the pointer ends up.
    lastX_ = x;
    lastY_ = y;
    const ColorEdit::CirclePart part = ColorEdit::hitCircle(geometry, x, y);
    if (part != hoverPart) {
        hoverPart = part;
        procPaint();
    }
}

void EffectColorCircleControl::procMouseLeave()
{
    // During a drag the hover part is kept, so the dragged part stays highlighted when the pointer
    // leaves the control.
    if (dragPart != ColorEdit::CirclePart::None) {
        return;
    }
    hoverPart = ColorEdit::CirclePart::None;
    procPaint();
}

void EffectColorCircleControl::procLeftButtonDown(int x, int y)
{
    // A press starts a drag only over a part and only when none is running; the part comes from
    // the last mouse move.
    if (hoverPart == ColorEdit::CirclePart::None || dragPart != ColorEdit::CirclePart::None) {
        return;
    }
    dragPart = hoverPart;
    mouseService->getPress().beginDrag(0, 0, Window::Cursor::Arrow);
    // The continuous edit opens before dragTo applies the first value, so a plain click already
    // sets the colour within that edit.
    owner_.beginContinuous();
    dragTo(x, y);
}

void EffectColorCircleControl::procMouseDrag(int dx, int dy)
{
    if (dragPart != ColorEdit::CirclePart::None) {
        lastX_ = dx;
        lastY_ = dy;
        dragTo(dx, dy);
    }
}

void EffectColorCircleControl::procKeyRelease()
{
    endDrag();
}

void EffectColorCircleControl::procCaptureLost()
{
    endDrag();
}

void EffectColorCircleControl::endDrag()
{
    // Key release and capture loss may both arrive; this guard makes the second call do nothing,
    // so endContinuous runs once per drag.
    if (dragPart == ColorEdit::CirclePart::None) {
        return;
    }
    dragPart = ColorEdit::CirclePart::None;
    owner_.endContinuous();
    hoverPart = ColorEdit::hitCircle(geometry, lastX_, lastY_);
    procPaint();
}

void EffectColorCircleControl::dragTo(int x, int y)
{
    Media::HSVF hsv = owner_.getHsv();
    if (dragPart == ColorEdit::CirclePart::Ring) {
        const std::optional<float> hue =
            ColorEdit::hueAt(geometry, static_cast<float>(x), static_cast<float>(y), owner_.getCircleAngle());
        // hueAt gives none at the exact centre; the colour is then left unchanged.
        if (!hue) {
            return;
        }
        hsv.h = *hue;
    } else {
        // The square sets only saturation and value; the hue is kept.
        const Media::HSVF point = ColorEdit::squareValue(geometry, static_cast<float>(x), static_cast<float>(y), hsv.h);
        hsv.s = point.s;
        hsv.v = point.v;
    }
    owner_.setHsv(hsv);
    owner_.applyColor();
}

void EffectColorCircleControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Grouping));
    // A zero-size geometry paints only the background.
    const int s = geometry.s;
    if (s == 0) {
        return;
    }
    updateImage();
    // The CPU image is uploaded into a new bitmap on every paint.
    Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
    const D2D1_BITMAP_PROPERTIES properties =
        D2D1::BitmapProperties(D2D1::PixelFormat(image.format, D2D1_ALPHA_MODE_PREMULTIPLIED));
    const HRESULT made = owner->target->CreateBitmap(D2D1::SizeU(image.width, image.height), image.pixels.data(),
                                                     image.pitch, &properties, bitmap.GetAddressOf());
    if (FAILED(made)) {
        throw System::Exception::fromHResult("CreateBitmap", "Component::EffectColorCircleControl::procPaint", made);
    }
    drawBitmap(bitmap.Get(), geometry.x, geometry.y, geometry.x + s, geometry.y + s, 1.0f);
    const float cx = static_cast<float>(geometry.x) + static_cast<float>(s) / 2.0f;
    const float cy = static_cast<float>(geometry.y) + static_cast<float>(s) / 2.0f;
    const float ringWidth = static_cast<float>(geometry.r);
    if (hoverPart == ColorEdit::CirclePart::Ring) {
        // The outer edge has radius s / 2 and the inner edge (s - 2r) / 2: with s 200 and r 20,
        // radii 100 and 80.
        drawRing(*this, cx, cy, static_cast<float>(s) / 2.0f, solidBrush(Brush::AnchorHover), 1.5f);
        drawRing(*this, cx, cy, (static_cast<float>(s) - 2.0f * ringWidth) / 2.0f, solidBrush(Brush::AnchorHover),
                 1.5f);
    } else if (hoverPart == ColorEdit::CirclePart::Square) {
        // The outline lies half a pixel outside the square's side q, centred on the control's
        // centre.
        const float half = static_cast<float>(geometry.q) / 2.0f + 0.5f;
        drawOutline(*this, cx - half, cy - half, cx + half, cy + half, solidBrush(Brush::AnchorHover), 1.2f);
    }
    const Media::HSVF& hsv = owner_.getHsv();
    // phi runs clockwise from the top, so in y-down coordinates (sin phi, -cos phi) points from
    // the centre towards the hue on the ring and (-cos phi, -sin phi) is perpendicular to it.
    const float phi = ColorEdit::hueAngle(hsv.h, owner_.getCircleAngle());
    const float ux = std::sin(phi);
    const float uy = -std::cos(phi);
    const float nx = -std::cos(phi);
    const float ny = -std::sin(phi);
    // The marker sits at the ring's mid-radius (s - r) / 2; its long sides run radially, r - 2
    // long, and lie 1.5 pixels either side of the centre line.
    const float px = cx + ux * (static_cast<float>(s) - ringWidth) / 2.0f;
    const float py = cy + uy * (static_cast<float>(s) - ringWidth) / 2.0f;
    const float ax = ux * (ringWidth - 2.0f) / 2.0f;
    const float ay = uy * (ringWidth - 2.0f) / 2.0f;
    const float bx = nx * 1.5f;
    const float by = ny * 1.5f;
    ID2D1SolidColorBrush* anchor = solidBrush(Brush::Anchor);
    const auto line = [&](float x0, float y0, float x1, float y1) {
        owner->target->DrawLine(at(*this, x0, y0), at(*this, x1, y1), anchor, 2.0f, nullptr);
    };
    // The first two lines are the long sides, offset by plus and minus b; the last two close the
    // ends.
    line(px + ax + bx, py + ay + by, px - ax + bx, py - ay + by);
    line(px + ax - bx, py + ay - by, px - ax - bx, py - ay - by);
    line(px + ax + bx, py + ay + by, px + ax - bx, py + ay - by);
    line(px - ax + bx, py - ay + by, px - ax - bx, py - ay - by);
    const float q = static_cast<float>(geometry.q);
    // Saturation runs left to right and value bottom to top around the centre: s 0.5 and v 0.5 put
    // the marker at the centre, while s 1 and v 1 put it at cx + q/2, cy - q/2.
    const float mx = cx + (hsv.s - 0.5f) * q;
    const float my = cy + (0.5f - hsv.v) * q;
    // The edge ring is drawn wide first and the anchor ring narrower on top.
    drawRing(*this, mx, my, 3.5f, solidBrush(Brush::AnchorEdge), 4.0f);
    drawRing(*this, mx, my, 3.5f, anchor, 2.0f);
}

EffectColorInputBase::EffectColorInputBase(Window::WindowControlContainer& container,
                                           EffectColorSettingComponent& owner, std::array<const wchar_t*, 3> names)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), rows(children, 0, 2, 0, 0), owner_(owner)
{
    // The layout container only arranges the labels and sliders and is taken out of mouse
    // handling.
    mouseService->removeMouse(&rows);
    const int h = owner.getItemHeight();
    // Rows lie one item height plus 2 pixels apart; each label is a square of the item height, and
    // its slider starts right after it.
    const int pitch = h + 2;
    auto group = std::make_shared<Control::EditFocusGroup::Members>();
    for (size_t r = 0; r < 3; ++r) {
        const int y = static_cast<int>(r) * pitch;
        labels[r] = std::make_unique<Control::TextControl>(rows, 0, y, h, h, names[r], 1);
        sliders[r] = std::make_unique<Control::SliderInputControl>(rows, h, y, h);
        Control::SliderInputControl& slider = *sliders[r];
        slider.forceButtons = true;
        // The captured row index lets one valueChanged serve all three sliders.
        slider.changeCallback = [this, r](Control::SliderInputControl& changed) {
            valueChanged(r, changed.getValue());
        };
        slider.beginCallback = [this](Control::SliderInputControl&) { owner_.beginContinuous(); };
        slider.endCallback = [this](Control::SliderInputControl&) { owner_.endContinuous(); };
        // All three edits share one focus group, which is what moves Tab between them.
        Control::EditFocusGroup::setGroup(slider.edit, group);
    }
    applySliderOptions();
}

void EffectColorInputBase::applySliderOptions()
{
    // Without the setting component, the cursor is not hidden during slides and the position is
    // shown.
    const auto* setting = System::Singleton<SettingComponent>::find();
    for (const auto& slider : sliders) {
        slider->hideCursor = setting != nullptr && setting->settings.slideMouseHidden != 0;
        slider->showPosition = setting == nullptr || setting->settings.sliderCursorHidden == 0;
    }
}

void EffectColorInputBase::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::Grouping));
    // The children paint inside this control's paint scope, over the background just filled.
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
}

void EffectColorInputBase::procMove()
{
    children.updateLayout();
}

EffectColorInputRGBControl::EffectColorInputRGBControl(Window::WindowControlContainer& container,
                                                       EffectColorSettingComponent& owner)
    : EffectColorInputBase(container, owner, {L"R", L"G", L"B"})
{
    const Media::RGB8 color = owner.getColor().toRGB8();
    const uint8_t values[] = {color.r, color.g, color.b};
    for (size_t r = 0; r < 3; ++r) {
        // Whole steps from 0 to 255.
        sliders[r]->setRange(values[r], 0.0, 255.0, 1.0);
    }
}

void EffectColorInputRGBControl::updateColor()
{
    applySliderOptions();
    const Media::RGB8 color = owner_.getColor().toRGB8();
    const uint8_t values[] = {color.r, color.g, color.b};
    for (size_t r = 0; r < 3; ++r) {
        sliders[r]->setValue(values[r]);
    }
}

void EffectColorInputRGBControl::valueChanged(size_t row, double value)
{
    Media::RGBF color = owner_.getColor();
    float* channels[] = {&color.r, &color.g, &color.b};
    *channels[row] = static_cast<float>(static_cast<int>(value)) / 255.0f;
    owner_.setColor(color);
    owner_.applyColor();
}

EffectColorInputHSVControl::EffectColorInputHSVControl(Window::WindowControlContainer& container,
                                                       EffectColorSettingComponent& owner)
    : EffectColorInputBase(container, owner, {L"H", L"S", L"V"})
{
    const Media::HSVF hsv = owner.getColor().toHSV();
    // The fractions are shown as degrees and percent, in steps of 0.1.
    sliders[0]->setRange(hsv.h * 360.0, 0.0, 360.0, 0.1);
    sliders[1]->setRange(hsv.s * 100.0, 0.0, 100.0, 0.1);
    sliders[2]->setRange(hsv.v * 100.0, 0.0, 100.0, 0.1);
}

void EffectColorInputHSVControl::updateColor()
{
    applySliderOptions();
    // Reads the window's stored HSV, not a conversion of its colour as the constructor does.
    const Media::HSVF& hsv = owner_.getHsv();
    sliders[0]->setValue(hsv.h * 360.0);
    sliders[1]->setValue(hsv.s * 100.0);
    sliders[2]->setValue(hsv.v * 100.0);
}

void EffectColorInputHSVControl::valueChanged(size_t row, double value)
{
    Media::HSVF hsv = owner_.getHsv();
    const double scale = row == 0 ? 360.0 : 100.0;
    // Divides by the row's scale and clamps: 180 on row 0 gives hue 0.5, and 120 on row 1 gives
    // saturation 1.
    const float part = static_cast<float>(std::clamp(value / scale, 0.0, 1.0));
    (row == 0 ? hsv.h : row == 1 ? hsv.s : hsv.v) = part;
    owner_.setHsv(hsv);
    owner_.applyColor();
}

} // namespace Component
