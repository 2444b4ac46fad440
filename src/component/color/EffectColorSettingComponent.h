#pragma once

#include "component/color/ColorSetting.h"
#include "component/color/EffectColorControls.h"
#include "component/color/EffectColorPaletteControl.h"
#include "component/common/WindowTitleControl.h"
#include "control/SmallControls.h"
#include "event/EventInstance.h"
#include "media/Color.h"
#include "system/Config.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemColor;
} // namespace Effect
namespace Window {
class BaseMenu;
}

namespace Component {

// The colour item a window edits: the object and effect are held, so a deleted object stays valid
// while bound; others are the same effects of the other selected objects.
struct ColorTarget {
    // "effect [item]", the input effect's name for an output effect, " (複数)" with others.
    std::wstring getText() const;

    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemColor* item = nullptr;
    std::vector<std::shared_ptr<Effect::EffectBase>> others;
};

// The colour setting window "色設定": edits one colour item of the focused object (or, handed
// over by the item control, of every selected object) on a hue ring with a saturation/value
// square, RGB and HSV sliders, a palette and a screen pick; every change is written at once and a
// whole drag is one undo step. It keeps an HSV triple beside the colour so that greys and black
// keep their hue. A process-wide singleton; UI thread only.
class EffectColorSettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
    // Declared first: the controls read the metrics when they are built.
    int itemHeight_;
    int margin_;
    int circleAngle_ = 60;
    Media::HSVF hsv_;
    // Shared with the undo steps of the swatch swap, and kept over a rebuild of the window.
    std::shared_ptr<ColorSetting> colors_;
    ColorTarget target_;

public:
public:
    EffectColorSettingComponent();
    ~EffectColorSettingComponent() override;

    void procPaint() override;
    void procMove() override;
    void createWindowMenu(Window::BaseMenu& menu) override;
    void recreateClient() override;

    // Binds the item of the object; withSelection also edits the same items of the other selected
    // objects. A hidden window is shown. An item that none of the object's effects holds does
    // nothing.
    void selectTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemColor* item, bool withSelection);
    // The first colour item of the object's first effect, while the window is shown; else unbinds.
    void updateFocusTarget(const std::shared_ptr<Edit::Object>& object);
    // Nothing when the colour is the current one in 8 bits; black keeps hue and saturation, grey
    // the hue.
    void setColor(const Media::RGBF& color);
    // The current colour into the target, one undo step unless a drag holds the group open.
    void applyColor();
    // The HSV triple as it is, and the colour made from it (the circle and the HSV sliders).
    void setHsv(const Media::HSVF& hsv);
    void pushTargetUndo();
    // A drag or slide opens one undo group at its start and commits it at its end.
    void beginContinuous();
    void endContinuous();
    // Shows the bound item's colour again.
    void updateColor();
    void updateTitle();
    void showTargetMenu();
    void repaintControls();
    void startPick();
    // The old colour swatch: swaps the old and the current colour, one undo step.
    void swapOldColor();

    bool isBound() const { return target_.item != nullptr; }
    const ColorTarget& getTarget() const { return target_; }
    Media::RGBF getColor() const;
    Media::RGBF getOldColor() const;
    const Media::HSVF& getHsv() const { return hsv_; }
    int getCircleAngle() const { return circleAngle_; }
    int getItemHeight() const { return itemHeight_; }
    void setCircleAngle(int angle);

    Media::RGBF clipboard{0.0f, 0.0f, 0.0f, 1.0f};
    std::wstring selectPalette;

    Window::WindowControlContainer container{*this};
    WindowTitleControl title;
    Control::RectControl band;
    EffectColorPreviewControl preview;
    EffectColorInputRGBControl rgbInput;
    EffectColorCircleControl circle;
    EffectColorInputHSVControl hsvInput;
    EffectColorPaletteControl palette;

private:
    void reloadInputs();
    void showAngleDialog();
    void unbind();

    System::Config::Section section_{"Window.setting.color"};
    System::Config::Int circleAngleSetting_{section_, "ColorCircleAngle", &circleAngle_};
    System::Config::String selectPaletteSetting_{section_, "SelectPalette", &selectPalette};
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Component
