/*
 * Paints text buttons in each state, check buttons, a row of icon buttons and one bitmap button
 * per resource bitmap on one panel, saves the picture and compares sampled pixels with style.conf
 * colours. A second test places a button past the panel's right edge and checks that it gets an
 * empty clipped rectangle and leaves the panel's background in place. The controls live in locals
 * or in vectors of unique_ptr, so they all exist until the picture is taken.
 */
#include "ControlFixture.h"

#include "control/ButtonControl.h"
#include "control/IconButtonControl.h"
#include "media/ResourceBitmapList.h"
#include "media/VectorIcon.h"

#include <memory>
#include <vector>

namespace ControlTest {
namespace {

using Bitmap = Media::ResourceBitmapList::Bitmap;

class ButtonPictureTest : public ControlFixture {};

// Pixels of a body away from the caption and the frame.
constexpr int bodyX = 5;
constexpr int bodyY = 5;

TEST_F(ButtonPictureTest, ButtonsShowTheirStateColoursAndChecksTheirState)
{
    struct StateCase {
        const char* name;
        bool hovered;
        bool pressed;
        bool enabled;
        const char* key;
    };
    // Each case sets its flags directly; a disabled button is made by refusing the mouse.
    const StateCase cases[] = {
        {"normal", false, false, true, "ButtonBody"},
        {"hover", true, false, true, "ButtonBodyHover"},
        {"pressed", true, true, true, "ButtonBodyPress"},
        // Disabled wins over every other state.
        {"disabled", true, true, false, "ButtonBodyDisable"},
    };
    std::vector<std::unique_ptr<Control::TextButtonControl>> buttons;
    // Rows step 30 pixels: the four state buttons sit at y 10, 40, 70 and 100, the drop-down at
    // 130 and the trimmed one at 160.
    int y = 10;
    for (const StateCase& state : cases) {
        auto button = std::make_unique<Control::TextButtonControl>(container(), 10, y, 120, 24);
        button->caption = L"Button";
        button->hovered = state.hovered;
        button->pressed = state.pressed;
        button->acceptsMouse = state.enabled;
        buttons.push_back(std::move(button));
        y += 30;
    }
    // The drop-down and trimmed buttons are only painted and saved, not checked.
    Control::TextButtonControl dropDown(container(), 10, y, 120, 24, 1);
    dropDown.caption = L"Menu";
    Control::TextButtonControl trimmed(container(), 10, y + 30, 60, 24, 2);
    trimmed.caption = L"A caption far too long for the button";

    // The checks start at x 150, clear of the 120-pixel buttons that end at 130.
    Control::CheckButtonControl on(container(), 150, 10, 24, 24);
    on.checked = true;
    Control::CheckButtonControl off(container(), 150, 40, 24, 24);
    Control::CheckButtonControl unframedOn(container(), 150, 70, 24, 24);
    unframedOn.checked = true;
    unframedOn.framed = false;
    Control::CheckTextButtonControl textOn(container(), 180, 10, 60, 24);
    textOn.caption = L"On";
    textOn.checked = true;
    Control::CheckTextButtonControl textOff(container(), 180, 40, 60, 24);
    textOff.caption = L"Off";

    std::vector<std::unique_ptr<Control::IconButtonControl>> icons;
    const Media::VectorIcon* iconSet[] = {&Media::Icons::doubleLeftChevron,
                                          &Media::Icons::doubleRightChevron,
                                          &Media::Icons::barLeftTriangleLine,
                                          &Media::Icons::lineRightTriangleBar,
                                          &Media::Icons::pause,
                                          &Media::Icons::plus,
                                          &Media::Icons::leftArrow,
                                          &Media::Icons::rightArrow,
                                          &Media::Icons::upArrow,
                                          &Media::Icons::folder,
                                          &Media::Icons::list,
                                          &Media::Icons::sliderPlus,
                                          &Media::Icons::sliderMinus,
                                          &Media::Icons::cross,
                                          &Media::Icons::triangleDown,
                                          &Media::Icons::triangleUp,
                                          &Media::Icons::triangleLeft,
                                          &Media::Icons::play,
                                          &Media::Icons::stop,
                                          &Media::Icons::barRightTriangle,
                                          &Media::Icons::leftTriangleBar};
    // 21 icons 29 pixels apart: the last starts at 10 + 20 × 29 = 590 and ends at 618, inside the
    // 640-pixel panel.
    int x = 10;
    for (const Media::VectorIcon* icon : iconSet) {
        auto button = std::make_unique<Control::IconButtonControl>(container(), x, 260, 28, 28);
        button->icon = icon;
        button->framed = true;
        icons.push_back(std::move(button));
        x += 29;
    }
    Control::IconButtonControl unframed(container(), 10, 300, 40, 40);
    unframed.icon = &Media::Icons::stop;

    std::vector<std::unique_ptr<Control::BitmapButtonControl>> bitmaps;
    // Sixteen per row, 34 pixels apart across and 36 down: bitmap 17 sits at x 44, y 396.
    for (size_t i = 0; i < Media::ResourceBitmapList::count; ++i) {
        auto button = std::make_unique<Control::BitmapButtonControl>(container(), 10 + int(i % 16) * 34,
                                                                     360 + int(i / 16) * 36, 32, 32);
        button->bitmap = Bitmap(i);
        bitmaps.push_back(std::move(button));
    }

    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-buttons.png");

    // Window pixels at a point of a control.
    const auto at = [&shot](const Window::WindowControl& control, int x, int y) {
        return shot.at(control.rect.x + x, control.rect.y + y);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // 5,5 lies inside the 2-pixel frame and away from the caption.
        EXPECT_EQ(at(*buttons[i], bodyX, bodyY), styleColor(cases[i].key)) << cases[i].name;
        // The 2-pixel frame in "Border", its outer pixel whole.
        EXPECT_EQ(at(*buttons[i], 0, 12), styleColor("Border")) << cases[i].name;
        // 119 is the last column of the 120-pixel buttons, so both sides of the frame are checked.
        EXPECT_EQ(at(*buttons[i], 119, 12), styleColor("Border")) << cases[i].name;
    }
    // A framed check shows the body when checked, "Grouping" when not; the tick is in "Text".
    EXPECT_EQ(at(on, 4, 20), styleColor("ButtonBody"));
    EXPECT_EQ(at(off, 4, 20), styleColor("Grouping"));
    EXPECT_EQ(at(on, 9, 17), styleColor("Text"));
    EXPECT_EQ(at(off, 9, 17), styleColor("Grouping"));
    // Unframed and checked: the off background under the tick.
    EXPECT_EQ(at(unframedOn, 4, 20), styleColor("Grouping"));
    EXPECT_EQ(at(unframedOn, 9, 17), styleColor("Text"));
    // An unframed icon button shows its state in the icon: the stop square in "ButtonBody" on
    // the panel's background.
    EXPECT_EQ(at(unframed, 20, 20), styleColor("ButtonBody"));
    EXPECT_EQ(at(unframed, 3, 3), styleColor("Background"));
    // A framed icon is drawn in "Text" on the body: the stop square's centre and corner.
    EXPECT_EQ(at(*icons[18], 14, 14), styleColor("Text"));
    EXPECT_EQ(at(*icons[18], 4, 4), styleColor("ButtonBody"));
    // Icons from the executable's resources: the green camera's body, the picture's sky.
    const uint32_t camera = at(*bitmaps[0], 12, 20);
    // Pixels are 0xRRGGBB like styleColor's values: bits 8 to 15 are green, 16 to 23 red and 0 to
    // 7 blue.
    EXPECT_GT((camera >> 8) & 0xFF, 150u);
    EXPECT_LT((camera >> 16) & 0xFF, 120u);
    const uint32_t sky = at(*bitmaps[15], 8, 10);
    EXPECT_GT(sky & 0xFF, 180u);
    EXPECT_LT((sky >> 16) & 0xFF, 150u);
}

TEST_F(ButtonPictureTest, AButtonOutsideItsPanelPaintsNothing)
{
    // At x 690 the button starts beyond the 640-pixel panel.
    Control::TextButtonControl hidden(container(), width + 50, 10, 80, 24);
    hidden.caption = L"Out";
    // Nothing of the button lies inside the panel, so its clipped width is 0.
    EXPECT_EQ(hidden.clippedRect.width, 0);
    // Painting it alone opens no draw at all.
    hidden.procPaint();
    const WindowTest::ClientPicture shot = picture();
    // x 637, just inside the panel's right edge, still shows the background.
    EXPECT_EQ(shot.at(width - 3, 20), styleColor("Background"));
}

} // namespace
} // namespace ControlTest
