#pragma once

#include "component/color/ColorEditMath.h"
#include "control/SliderInputControl.h"
#include "control/SmallControls.h"
#include "media/ImageBuffer.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <d2d1.h>
#include <wrl/client.h>

#include <array>
#include <memory>

namespace Component {

class EffectColorSettingComponent;

// The colour window's swatch: the current colour over most of it and the old colour in its
// lower right quarter, which a click swaps with the current one.
class EffectColorPreviewControl : public Window::WindowControlRenderTarget {
public:
    EffectColorPreviewControl(Window::WindowControlContainer& container, EffectColorSettingComponent& owner);

    void procMouseMove(int x, int y) override;
    void procLeftButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procPaint() override;
    void procMove() override;

    int splitX = 0;
    int splitY = 0;
    bool hoverOld = false;

private:
    EffectColorSettingComponent& owner_;
};

// The hue ring around the saturation/value square, drawn from a CPU image that is rebuilt only
// when the hue or the size changes. A drag on either part is one undo step.
class EffectColorCircleControl : public Window::WindowControlRenderTarget {
public:
    EffectColorCircleControl(Window::WindowControlContainer& container, EffectColorSettingComponent& owner);

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procKeyRelease() override;
    void procLeftButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procCaptureLost() override;
    void procPaint() override;
    void procMove() override;

    // Makes the next paint rebuild the image (the ring's angle changed).
    void invalidateImage() { imageHue = -1.0f; }
    // Rebuilds the image when the window's hue or the size changed.
    void updateImage();

    ColorEdit::CircleGeometry geometry;
    Media::ImageBuffer image{DXGI_FORMAT_R8G8B8A8_UNORM};
    float imageHue = -1.0f;
    int imageAngle = 0;
    ColorEdit::CirclePart dragPart = ColorEdit::CirclePart::None;
    ColorEdit::CirclePart hoverPart = ColorEdit::CirclePart::None;

private:
    void dragTo(int x, int y);
    void endDrag();

    EffectColorSettingComponent& owner_;
    int lastX_ = 0;
    int lastY_ = 0;
};

// Three labelled sliders of the colour window; Tab moves between their fields.
class EffectColorInputBase : public Window::WindowControlRenderTarget {
public:
    EffectColorInputBase(Window::WindowControlContainer& container, EffectColorSettingComponent& owner,
                         std::array<const wchar_t*, 3> labels);

    void procPaint() override;
    void procMove() override;
    // Loads the sliders from the window's colour.
    virtual void updateColor() = 0;
    // The slider options of the object setting window.
    void applySliderOptions();

    Window::WindowControlContainer children{*this};
    Control::LayoutControl rows;
    std::array<std::unique_ptr<Control::TextControl>, 3> labels;
    std::array<std::unique_ptr<Control::SliderInputControl>, 3> sliders;

protected:
    virtual void valueChanged(size_t row, double value) = 0;

    EffectColorSettingComponent& owner_;
};

// Red, green and blue in 0..255.
class EffectColorInputRGBControl : public EffectColorInputBase {
public:
    EffectColorInputRGBControl(Window::WindowControlContainer& container, EffectColorSettingComponent& owner);

    void updateColor() override;

protected:
    void valueChanged(size_t row, double value) override;
};

// Hue in degrees, saturation and value in percent, in tenths.
class EffectColorInputHSVControl : public EffectColorInputBase {
public:
    EffectColorInputHSVControl(Window::WindowControlContainer& container, EffectColorSettingComponent& owner);

    void updateColor() override;

protected:
    void valueChanged(size_t row, double value) override;
};

// A solid brush of a colour of our own on the control's current target.
Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> makeColorBrush(Media::RenderTarget& target, const D2D1_COLOR_F& color);
// A rectangle outline in float coordinates relative to the target's origin.
void drawOutline(Media::RenderTarget& target, float left, float top, float right, float bottom, ID2D1Brush* brush,
                 float width);
// The grey outline colour of a colour (ColorEdit::contrastGrey).
D2D1_COLOR_F contrastGreyColor(const Media::RGBF& color);

} // namespace Component
