#pragma once

#include "control/ButtonControl.h"
#include "control/IconButtonControl.h"
#include "control/TypingFieldEdit.h"
#include "setting/Defaults.h"
#include "system/Seam.h"
#include "window/WindowControlContainer.h"
#include "window/WindowControlRenderTarget.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Control {

// What a drag of the whole value button spans: a fixed number of steps, the range over the screen's
// width or the range over the slider's width. Stored as its number.
enum class SliderMoveMode { FixedStep = 0, ScreenWidth = 1, SliderWidth = 2 };

// The object setting window's slider options: "SliderMoveMode", "SliderMoveRatio" (percent) and
// "SliderDirectMove", as stored.
struct SliderOptions {
    int moveMode = Setting::Defaults::sliderMoveMode;
    int moveRatio = Setting::Defaults::sliderMoveRatio;
    int directMove = Setting::Defaults::sliderDirectMove;

    // The stored mode: any number but 0 and 1 measures by the slider's width, as 2 does.
    SliderMoveMode getMoveMode() const;
};

// One number edited by dragging a value button (Shift fine, Alt or the direct option jumping to
// the pointer), by repeating decrement and increment buttons, or by typing after a click. The
// number is held as a count of the smallest step.
class SliderInputControl : public Window::WindowControlRenderTarget {
public:
    // The setting window installs where the options come from; the default reads the defaults.
    using OptionsReader = std::function<SliderOptions()>;
    static System::Seam<OptionsReader>& optionsReader();
    static SliderOptions readOptions();

    // At x, y with the given height, to the parent's right edge.
    SliderInputControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t height);

    void procPaint() override;
    void procMove() override;

    // (value, whether it is a difference rather than a position) -> the value in the other units.
    using Conversion = std::function<double(double value, bool difference)>;

    // Values are given and read in the stored units; with a conversion the slider steps through
    // the shown units.
    void setRange(double initial, double minimumValue, double maximumValue, double step);
    void setValue(double stored);
    double getValue() const;
    // Shows the value in other units with its own step; call setRange again afterwards.
    void setConversion(Conversion toShown, Conversion fromShown, double shownStep);
    // A typed text, moved by offset steps; an empty text gives the initial value.
    void setText(const std::wstring& typed, int offset);
    void setEditFocus(bool gain);
    void updateDragRatio();
    void updateText();
    // Raises or lowers by units, clamped; true when the value changed.
    bool stepValue(int units);

    int value = 2147483647;
    int initialValue = 0;
    int minimum = 0;
    int maximum = 0;
    int scale = 1;
    int decimals = 0;
    float dragRatio = 1.0f;
    int coarseUnit = 1;
    int fineUnit = 1;
    bool hideCursor = false;
    bool hideButtons = false;
    bool forceButtons = false;
    std::wstring text;
    std::wstring zeroText;
    bool leftMark = false;
    bool rightMark = false;
    bool showPosition = false;
    bool editing = false;
    std::function<void(SliderInputControl&)> changeCallback;
    std::function<void(SliderInputControl&)> beginCallback;
    std::function<void(SliderInputControl&)> endCallback;

    // The value button: dragged, or clicked to type.
    class SliderButton : public ButtonControl {
    public:
        SliderButton(SliderInputControl& owner, Window::WindowControlContainer& container);

        void procLeftButtonDown(int x, int y) override;
        void procLeftButtonUp(int x, int y) override;
        void procMouseDrag(int dx, int dy) override;
        bool procDragKeyDown(int key) override;
        void procCaptureLost() override;
        void procMouseMove(int x, int y) override;
        void procPaint() override;

        int dragStartValue = 0;
        int dragStartX = 0;
        bool fine = false;
        bool direct = false;
        bool moved = false;

    private:
        // Re-reads Shift and Alt; a change restarts the drag from the current point.
        bool readModifiers();
        SliderInputControl& owner_;
    };

    // The typing field.
    class SliderEdit : public TypingFieldEdit<SliderInputControl> {
    public:
        using TypingFieldEdit::TypingFieldEdit;

        void procMouseWheel(int x, int y, int delta) override;
        void setFocus(bool gain) override;
    };

    Window::WindowControlContainer children{*this};
    RepeatClickButtonControl decrement{children, &Media::Icons::sliderMinus};
    RepeatClickButtonControl increment{children, &Media::Icons::sliderPlus};
    SliderButton button{*this, children};
    SliderEdit edit{*this, children};

private:
    void begin();
    void end();
    // Stores a new value: text, typing field, repaint; the callback when asked.
    void changeTo(int newValue, bool notify);
    void placeChild(Window::WindowControl& child, int32_t x, int32_t width);

    int textWidth_ = 0;
    Conversion toShown_;
    Conversion fromShown_;
    double shownStep_ = 1.0;
};

} // namespace Control
