/*
 * Checks the small controls through pictures, hit tests and layout. TitleHeaderControl,
 * TextControl with its last argument set to 0, 1 and 2, and RectControl with a fill and a paint
 * callback are sampled against the style's named colours. A check follows that neither text nor
 * title is what a hit test returns. LayoutControl is then placed by fractions of its 20, 30, 200 x
 * 100 area.
 */
#include "ControlFixture.h"

#include "control/SmallControls.h"
#include "setting/Metric.h"

#include <vector>

namespace ControlTest {
namespace {

// Adds nothing; the fixture supplies the container, pictures and style colours.
class SmallControlsTest : public ControlFixture {};

TEST_F(SmallControlsTest, TextTitleAndRectControlsPaintTheirColours)
{
    Control::TitleHeaderControl title(container(), L"タイトル");
    title.secondText = L"second";
    Control::TextControl plain(container(), 10, 40, 200, 24, L"Left text", 0);
    Control::TextControl framed(container(), 10, 70, 200, 24, L"Centred in a frame", 1);
    framed.frameBrush = Window::WindowDrawTarget::Brush::Border;
    framed.backgroundBrush = Window::WindowDrawTarget::Brush::ButtonBody;
    Control::TextControl trimmed(container(), 10, 100, 60, 24, L"A text far too long to fit", 2);
    Control::RectControl fill(container(), 250, 40, 40, 40);
    fill.fillBrush = Window::WindowDrawTarget::Brush::Grouping;
    int callbacks = 0;
    fill.paintCallback = [&callbacks](Control::RectControl& rect) {
        ++callbacks;
        rect.fillRectangle(10, 10, 20, 20, rect.solidBrush(Window::WindowDrawTarget::Brush::Text));
    };

    const WindowTest::ClientPicture shot = picture();
    save(shot, L"control-small.png");
    // The title is two pixels taller than its header colour; the row at TitleHeaderHeight shows
    // the background.
    EXPECT_EQ(title.rect.height, Setting::Metric::TitleHeaderHeight + 2);
    EXPECT_EQ(shot.at(title.rect.x + title.rect.width - 5, title.rect.y + 3), styleColor("TitleHeader"));
    EXPECT_EQ(shot.at(title.rect.x + 5, title.rect.y + Setting::Metric::TitleHeaderHeight), styleColor("Background"));
    // The left edge at mid-height is the frame, and 3 pixels inside is the body fill.
    EXPECT_EQ(shot.at(framed.rect.x, framed.rect.y + 12), styleColor("Border"));
    EXPECT_EQ(shot.at(framed.rect.x + 3, framed.rect.y + 3), styleColor("ButtonBody"));
    // The last column of the unframed text, 199, shows the plain background.
    EXPECT_EQ(shot.at(plain.rect.x + 199, plain.rect.y + 2), styleColor("Background"));
    // The callback draws inside the control's own coordinates, over the fill.
    EXPECT_GE(callbacks, 1);
    EXPECT_EQ(shot.at(fill.rect.x + 5, fill.rect.y + 5), styleColor("Grouping"));
    // The callback fills 10..30 in the control's coordinates, so 15 is inside it and 5 is still
    // the Grouping fill.
    EXPECT_EQ(shot.at(fill.rect.x + 15, fill.rect.y + 15), styleColor("Text"));
}

TEST_F(SmallControlsTest, TextAndTitleNeverTakeTheMouse)
{
    Control::TextControl text(container(), 10, 40, 200, 24, L"text", 0);
    Control::TitleHeaderControl title(container(), L"title");
    auto& mouse = System::Singleton<Window::WindowMouseService>::get();
    // The panel beneath is what the point hits.
    EXPECT_NE(mouse.hitTest(mainWindow(), text.rect.x + 5, text.rect.y + 5), &text);
    mouse.releaseGuard();
    EXPECT_NE(mouse.hitTest(mainWindow(), title.rect.x + 5, title.rect.y + 5), &title);
    mouse.releaseGuard();
}

TEST_F(SmallControlsTest, ALayoutBoxPlacesItselfByFractionsAndItsChildrenInside)
{
    struct Case {
        float left, top, right, bottom;
        Window::Rect want;
    };
    // The box: layout 20, 30 with a 200 x 100 area.
    for (const Case& c : {Case{0, 0, 1, 1, {20, 30, 200, 100}}, Case{0.5f, 0, 1, 0.5f, {120, 30, 100, 50}},
                          Case{0.25f, 0.25f, 0.75f, 0.75f, {70, 55, 100, 50}},
                          Case{0.333f, 0, 0.666f, 1, {20 + 66, 30, 133 - 66, 100}}}) {
        Control::LayoutControl box(container(), 20, 30, 200, 100);
        box.leftRatio = c.left;
        box.topRatio = c.top;
        box.rightRatio = c.right;
        box.bottomRatio = c.bottom;
        box.procPlacement();
        // Positions are compared relative to the panel.
        const Window::Rect offset{box.rect.x - panel_->rect.x, box.rect.y - panel_->rect.y, box.rect.width,
                                  box.rect.height};
        EXPECT_EQ(offset.x, c.want.x) << c.left;
        EXPECT_EQ(offset.y, c.want.y) << c.top;
        EXPECT_EQ(offset.width, c.want.width) << c.right;
        EXPECT_EQ(offset.height, c.want.height) << c.bottom;
        // A child made with zero size takes the box's x and width.
        Control::RectControl child(box, 0, 0, 0, 0);
        EXPECT_EQ(child.rect.x, box.rect.x);
        EXPECT_EQ(child.rect.width, box.rect.width);
    }
}

} // namespace
} // namespace ControlTest
