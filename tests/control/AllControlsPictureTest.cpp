/*
 * Builds one panel with many kinds of control, forces their states through fields rather than real
 * input, saves a screenshot and compares sampled pixels with colours read from style.conf. Every
 * control is created on the fixture's container first, then the panel and list are laid out, the
 * scroll range is set, and only then is the picture taken, so the checks see final positions.
 * ButtonRow makes a text button usable as a list row by giving the list an index to read and
 * rewrite.
 */
#include "ControlFixture.h"

#include "control/ButtonControl.h"
#include "control/IconButtonControl.h"
#include "control/ListItemControl.h"
#include "control/ScrollBarControl.h"
#include "control/SmallControls.h"
#include "control/TrackBarControl.h"
#include "control/ZoomGaugeControl.h"
#include "media/VectorIcon.h"

#include <memory>

namespace ControlTest {
namespace {

using Brush = Window::WindowDrawTarget::Brush;

// A list row: a text button.
class ButtonRow : public Control::TextButtonControl, public Control::ListItemBase {
public:
    // The row is created with x, y and width 0 and height 24 on the list's item container; the
    // test calls list.updateItemLayout() only after all rows are added.
    ButtonRow(Control::ListItemControl& list, int index)
        : TextButtonControl(list.itemContainer, 0, 0, 0, 24), ListItemBase(list, *this), index(index)
    {
        caption = L"Row " + std::to_wstring(index);
    }
    // The index also numbers the caption, but only at construction: setIndex changes the stored
    // index and leaves the caption as it was.
    int getIndex() const override { return index; }
    void setIndex(int newIndex) override { index = newIndex; }
    bool isMovable() const override { return true; }

    int index;
};

class AllControlsPictureTest : public ControlFixture {};

TEST_F(AllControlsPictureTest, OneWindowShowsEveryControlInTheStyleColours)
{
    Control::TitleHeaderControl title(container(), L"コントロール");
    Control::TextButtonControl normal(container(), 10, 40, 100, 24);
    normal.caption = L"Normal";
    Control::TextButtonControl hover(container(), 120, 40, 100, 24);
    hover.caption = L"Hover";
    // Setting the flags directly shows the hover and press colours without moving the real
    // pointer.
    hover.hovered = true;
    Control::TextButtonControl pressed(container(), 230, 40, 100, 24);
    pressed.caption = L"Pressed";
    pressed.pressed = true;
    Control::TextButtonControl disabled(container(), 340, 40, 100, 24);
    disabled.caption = L"Disabled";
    // A button that refuses the mouse is drawn disabled; its body is expected in
    // "ButtonBodyDisable" below.
    disabled.acceptsMouse = false;
    Control::CheckTextButtonControl checkOn(container(), 450, 40, 60, 24);
    checkOn.caption = L"On";
    checkOn.checked = true;
    Control::CheckButtonControl checkOff(container(), 520, 40, 24, 24);
    // This constructor takes no rectangle, so the button is placed through its layout fields and
    // procPlacement().
    Control::RepeatClickButtonControl minus(container(), &Media::Icons::sliderMinus);
    minus.framed = true;
    minus.layoutX = 10;
    minus.layoutY = 74;
    minus.layoutWidth = 24;
    minus.layoutHeight = 24;
    minus.procPlacement();
    Control::IconButtonControl play(container(), 40, 74, 24, 24);
    play.icon = &Media::Icons::play;
    play.framed = true;
    Control::BitmapButtonControl gear(container(), 70, 70, 32, 32);
    gear.bitmap = Media::ResourceBitmapList::Bitmap::Gear;
    Control::TextControl label(container(), 110, 74, 200, 24, L"テキスト text", 0);

    Control::TrackBarControl track(container(), 10, 110, 300, 24);
    track.setMax(100);
    track.setValue(40);
    track.setFirstRange(10, 30);
    track.setSecondRange(60, 80);
    Edit::FrameZoom zoom{10000, {}};
    // With 19 segments lit, a pixel near the gauge's left end is expected lit and one 5 pixels
    // from its 260-pixel right end unlit.
    Control::ZoomGaugeControl gauge(container(), 320, 112, 260, 20, zoom, nullptr);
    gauge.litCount = 19;

    // A horizontal bar stretching to 320 pixels before the right edge, inside a layout box.
    Control::LayoutControl box(container(), 0, 0, 0, 0);
    // The zero-size box is taken off the mouse service, leaving only the scroll bar inside it
    // registered for the pointer.
    System::Singleton<Window::WindowMouseService>::get().removeMouse(&box);
    Control::ScrollBarControl horizontal(box, 10, 150, -320, 20);

    Control::ListItemControl list(container(), 10, 190);
    list.layoutWidth = 300;
    list.layoutHeight = 150;
    for (int i = 0; i < 10; ++i) {
        list.items.push_back(std::make_unique<ButtonRow>(list, i));
    }
    // Lays out the panel's controls before the list is sorted and laid out, then the list places
    // itself.
    panel_->procMove();
    list.sortItems();
    list.updateItemLayout();
    list.procMove();
    // The range and position are set after the layout step.
    horizontal.minimum = 0;
    horizontal.maximum = 99;
    horizontal.setPosition(20, 59);
    Control::RectControl swatch(container(), 330, 190, 60, 60);
    swatch.fillBrush = Brush::ObjectVideoSelect;

    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-all.png");
    // Reads the picture at a point given relative to a control's top-left corner.
    const auto at = [&shot](const Window::WindowControl& control, int x, int y) {
        return shot.at(control.rect.x + x, control.rect.y + y);
    };
    EXPECT_EQ(at(normal, 4, 4), styleColor("ButtonBody"));
    EXPECT_EQ(at(hover, 4, 4), styleColor("ButtonBodyHover"));
    EXPECT_EQ(at(pressed, 4, 4), styleColor("ButtonBodyPress"));
    EXPECT_EQ(at(disabled, 4, 4), styleColor("ButtonBodyDisable"));
    // A checked text check shows the normal body; an unchecked check button shows "Grouping".
    EXPECT_EQ(at(checkOn, 4, 4), styleColor("ButtonBody"));
    EXPECT_EQ(at(checkOff, 4, 4), styleColor("Grouping"));
    EXPECT_EQ(at(gauge, 5, 10), styleColor("ZoomGauge"));
    EXPECT_EQ(at(gauge, 255, 10), styleColor("ZoomGaugeOff"));
    EXPECT_EQ(at(swatch, 30, 30), styleColor("ObjectVideoSelect"));
    // Ten rows of 24 pixels need 240 pixels, more than the list's 150, so its scroll bar must
    // show.
    EXPECT_TRUE(list.isScrollBarShown());
    EXPECT_FALSE(horizontal.vertical);
}

} // namespace
} // namespace ControlTest
