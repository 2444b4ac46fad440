/*
 * Drives the colour window with real mouse and keyboard input, and directly through its methods,
 * against a setting window that shows a colour filter on the first two objects. The fixture docks
 * the colour window over the right 55 % of the main window, and the tests bind it to a filter's
 * colour item through selectTarget or the item controls. When input opens a modal menu or dialog,
 * driveWhilePumping moves the input to its own thread while the test thread runs the modal loop.
 * Helpers on that thread find popups and dialogs, choose items and answer dialogs. The tests check
 * the items' bytes, the number of undo steps, the window's current and old colours, the palette
 * file and the layout.
 */
#include "../setting/SettingFixture.h"
#include "window/ReplaceClient.h"

#include "../../app/ProgramDriver.h"
#include "../../dialog/RealKeys.h"
#include "../../window/ColourPatch.h"
#include "../../window/MenuItems.h"
#include "../../window/MenuPopups.h"
#include "component/color/EffectColorSettingComponent.h"
#include "component/item/EffectItemColorControl.h"
#include "dialog/DialogTemplate.h"
#include "effect/EffectBase.h"
#include "effect/Palette.h"
#include "effect/item/EffectItemColor.h"
#include "setting/Metric.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "system/Text.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// A filter with a colour and a colour that may be none.
class ColorFilter : public Effect::EffectBase {
public:
    // The filter exposes two colour items: a plain one starting at blue, and one that also allows
    // no colour, which starts black.
    ColorFilter() : EffectBase(L"色付け", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<ColorFilter>(); }

    Effect::EffectItemColor color{items, L"色", 0, 0, 255};
    Effect::EffectItemColor shadow{items, L"影色", 0, 0, 0, Effect::EffectItem::TypeColorOrNone};
};

// Both overloads reduce a colour to its three 8-bit channels, so items and window colours compare
// as equal arrays.
std::array<int, 3> bytes(const Effect::EffectItemColor& item)
{
    return {item.r, item.g, item.b};
}

std::array<int, 3> bytes(const Media::RGBF& color)
{
    const Media::RGB8 rgb = color.toRGB8();
    return {rgb.r, rgb.g, rgb.b};
}

// The setting window over the left 45 % with a colour filter at the end of the first two objects'
// chains, and the colour window docked over the rest, bound to nothing yet.
class ColorWindowFixture : public SettingFixture {
protected:
    ColorWindowFixture()
    {
        registry_->getPaletteManager().loadPalette();
        {
            // The update section groups both effect additions into one edit.
            Edit::UpdateSection section = edit().createUpdateSection();
            objectAt(0)->effects.push_back(filters[0]);
            objectAt(1)->effects.push_back(filters[1]);
        }
        window().layout.right = 0.45f;
        window().rebuildPanels();
        colorHolder_.emplace();
        Component::EffectColorSettingComponent& color = colorWindow();
        // The colour window takes the area from 45 % across to the right edge, next to the setting
        // window's left 45 %.
        color.layout.area = 1;
        color.layout.left = 0.45f;
        color.layout.top = 0.0f;
        color.layout.right = 1.0f;
        color.layout.bottom = 1.0f;
        color.setVisible(true);
        service().updateLayout();
    }
    // The colour window is destroyed before the base fixture tears down the edit and the windows.
    ~ColorWindowFixture() override { colorHolder_.reset(); }

    static Component::EffectColorSettingComponent& colorWindow()
    {
        return System::Singleton<Component::EffectColorSettingComponent>::get();
    }
    Component::EffectItemColorControl& itemControl(const Effect::EffectItem& item)
    {
        // The control is looked up in the last panel, so the tests first scroll the setting window
        // to the end, where the filter sits.
        return dynamic_cast<Component::EffectItemColorControl&>(*window().getPanels().back()->findItemControl(&item));
    }
    // A point of a control in screen coordinates, from its corner.
    POINT pointIn(const Window::WindowControl& control, int x, int y)
    {
        return screenPoint(control.rect.x + x, control.rect.y + y);
    }
    // The centre of palette swatch index.
    POINT swatchCentre(int index)
    {
        const auto& palette = colorWindow().palette;
        const int w = palette.rect.width;
        const int h = palette.rect.height;
        const int c = index % 8;
        const int r = index / 8;
        // Cell edges use the same integer split as the palette's columns and rows, so the point
        // lands inside the cell even when the size is not a multiple of 8. For a width of 100,
        // index 8 is column 0, row 1, centred at x (0 + 12) / 2 = 6.
        return pointIn(palette, (c * w / 8 + (c + 1) * w / 8) / 2, (r * h / 8 + (r + 1) * h / 8) / 2);
    }
    void bind(size_t object)
    {
        colorWindow().selectTarget(objectAt(static_cast<int>(object)), &filters[object]->color, false);
    }

    std::array<std::shared_ptr<ColorFilter>, 2> filters{std::make_shared<ColorFilter>(),
                                                        std::make_shared<ColorFilter>()};
    std::optional<System::SingletonHolder<Component::EffectColorSettingComponent>> colorHolder_;
};

class RealInputColorWindowTest : public ColorWindowFixture {
protected:
    RealInputColorWindowTest() { RealInput::bringToFront(mainWindow()); }

    // Runs `drive` on a thread of its own while this thread pumps, so that the menus and dialogs
    // its input opens run their loops here. What it leaves open is cancelled.
    void driveWhilePumping(const std::function<void()>& drive)
    {
        std::atomic<bool> done = false;
        std::thread driver([&] {
            drive();
            for (int i = 0; i < 3 && !WindowTest::MenuPopups::openPopups().empty(); ++i) {
                RealInput::pressKeys({}, VK_ESCAPE);
            }
            for (HWND dialog = findDialog(); dialog != nullptr; dialog = findDialog()) {
                Support::DialogDriver::command(dialog, IDCANCEL);
                // Closed, or a box over it cancelled first.
                ProgramTest::waitFor([this, dialog] { return findDialog() != dialog; }, 5000);
            }
            done = true;
            ::PostMessageW(mainWindow(), WM_NULL, 0, 0);
        });
        const ULONGLONG end = ::GetTickCount64() + 60000;
        while (!done && ::GetTickCount64() < end) {
            RealInput::pump(20);
        }
        driver.join();
        RealInput::pump(30);
    }

    // The dialog of the UI thread that takes the input, or null.
    HWND findDialog() { return Support::DialogDriver::findDialog(::GetWindowThreadProcessId(mainWindow(), nullptr)); }

    // Driver thread: the dialog once it shows, or null.
    HWND waitForDialog()
    {
        HWND dialog = nullptr;
        // dialog is assigned inside the condition, so it holds the window found when the wait
        // ends, or null on timeout.
        ProgramTest::waitFor([&] { return (dialog = findDialog()) != nullptr; });
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog";
        }
        return dialog;
    }

    // Driver thread: types the text into the dialog's first edit and submits it; whether it closed.
    bool answerDialog(HWND dialog, const std::wstring& text)
    {
        const std::vector<HWND> edits = Support::DialogDriver::findChildren(dialog, L"Edit");
        if (edits.empty()) {
            ADD_FAILURE() << "no edit in the dialog";
            return false;
        }
        DialogTest::replaceText(edits.front(), text);
        // A dialog of one item has no OK button: Enter submits it.
        if (const HWND ok = ::GetDlgItem(dialog, Dialog::DialogTemplate::okId)) {
            DialogTest::clickWindow(ok);
        } else {
            DialogTest::pressKey(VK_RETURN);
        }
        const bool closed = ProgramTest::waitFor([dialog] { return !::IsWindowVisible(dialog); }, 10000);
        if (!closed) {
            ADD_FAILURE() << "the dialog stayed open with \""
                          << System::wideToUtf8(DialogTest::windowText(edits.front())) << "\" typed";
        }
        return closed;
    }

    // Driver thread: clicks the item of the popup that shows, through its submenus; false when one
    // did not show or light up.
    static bool chooseFromPopup(std::initializer_list<const wchar_t*> path)
    {
        const HWND popup = WindowTest::MenuPopups::waitForAnyPopup();
        if (popup == nullptr) {
            ADD_FAILURE() << "no popup";
            return false;
        }
        HMENU menu = WindowTest::MenuPopups::shownMenu(popup);
        size_t step = 0;
        for (const wchar_t* text : path) {
            int position = -1;
            // The loop does not stop at the first match, so with duplicate texts the last item is
            // taken.
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                if (WindowTest::itemText(menu, i) == text) {
                    position = i;
                }
            }
            if (position < 0) {
                ADD_FAILURE() << "no item " << std::string(text, text + wcslen(text));
                return false;
            }
            // Only the last step of the path is clicked. Earlier steps are hovered to open their
            // submenu, and the next step searches that submenu.
            if (++step == path.size()) {
                return WindowTest::clickShownItem(menu, position);
            }
            const HMENU sub = ::GetSubMenu(menu, position);
            if (!WindowTest::hoverShownItem(menu, position) || WindowTest::MenuPopups::waitForMenu(sub) == nullptr) {
                ADD_FAILURE() << "the submenu did not open";
                return false;
            }
            menu = sub;
        }
        // Reached only with an empty path.
        return false;
    }

    Effect::PaletteManager& palettes() { return registry_->getPaletteManager(); }
};

TEST_F(RealInputColorWindowTest, TypedHexGoesToBothSelectedObjectsAsOneStep)
{
    select({0, 1});
    window().scrollTo(100000);
    auto& control = itemControl(filters[0]->color);
    EXPECT_EQ(control.input.text, L"0000ff");
    EXPECT_EQ(control.infoText.text, L"0,0,255");
    const size_t steps = undoSteps();
    RealInput::clickAt(centreOf(control.input));
    RealInput::pump(30);
    // A letter that is no hex digit never reaches the field.
    for (const WORD key : {'F', 'F', 'Z', '8', '0', '0', '0'}) {
        RealInput::pressKeys({}, key);
    }
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{255, 128, 0}));
    EXPECT_EQ(bytes(filters[1]->color), (std::array<int, 3>{255, 128, 0}));
    EXPECT_EQ(undoSteps(), steps) << "still typing";
    const POINT elsewhere = screenPoint(window().rect.x + 10, window().rect.y + window().rect.height - 4);
    // Clicking outside the field ends the typing and closes the undo group, turning all the edits
    // into one step.
    RealInput::clickAt(elsewhere);
    RealInput::pump(30);
    EXPECT_FALSE(undo().isGroupOpen());
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(itemControl(filters[0]->color).infoText.text, L"255,128,0");
    undo().undo();
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(bytes(filters[1]->color), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(RealInputColorWindowTest, ACancelledItemPickChangesNothing)
{
    window().scrollTo(100000);
    auto& control = itemControl(filters[0]->shadow);
    ASSERT_TRUE(filters[0]->shadow.none);
    const size_t steps = undoSteps();
    // Clicking the pick button starts a pick on the item that may have no colour, and that item
    // stays at no colour throughout.
    RealInput::clickAt(centreOf(control.pickButton));
    EXPECT_TRUE(control.picking);
    // A key cancels the pick.
    ::SendMessageW(mainWindow(), WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(control.picking);
    EXPECT_TRUE(filters[0]->shadow.none);
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_EQ(control.infoText.text, L"");
}

TEST_F(RealInputColorWindowTest, ASquareDragToBlackAndBackKeepsTheHue)
{
    filters[0]->color.r = 0;
    filters[0]->color.g = 128;
    filters[0]->color.b = 255;
    bind(0);
    const float hue = colorWindow().getHsv().h;
    // For 0, 128, 255, blue is the largest channel, so the hue is 60 * (4 - 128/255), about 209.9
    // degrees.
    ASSERT_NEAR(hue, 210.0f / 360.0f, 1e-3f);
    const auto& circle = colorWindow().circle;
    const auto& g = circle.geometry;
    ASSERT_GT(g.q, 10);
    const size_t steps = undoSteps();
    const int middle = g.x + g.m + g.q / 2;
    const POINT start = pointIn(circle, middle, g.y + g.m + g.q / 2);
    RealInput::moveTo(start);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    // Dragging 20 pixels below the square clamps the value to zero. Black would carry no hue, but
    // the window keeps 210.
    RealInput::moveTo(pointIn(circle, middle, g.y + g.m + g.q + 20));
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 0, 0})) << "value 0 below the square";
    EXPECT_NEAR(colorWindow().getHsv().h, hue, 1e-4f);
    // Back at the square's top edge the value is 1, so the same hue comes back as a bright blue.
    RealInput::moveTo(pointIn(circle, middle, g.y + g.m));
    RealInput::button(MOUSEEVENTF_LEFTUP);
    RealInput::pump(30);
    EXPECT_NEAR(colorWindow().getHsv().h, hue, 1e-4f);
    EXPECT_NEAR(colorWindow().getHsv().v, 1.0f, 1e-4f);
    const std::array<int, 3> after = bytes(filters[0]->color);
    EXPECT_EQ(after[2], 255);
    EXPECT_GT(after[1], after[0]) << "still a blue of hue 210";
    EXPECT_EQ(undoSteps(), steps + 1) << "one drag, one step";
    EXPECT_FALSE(undo().isGroupOpen());
}

TEST_F(RealInputColorWindowTest, ASwatchClickAppliesAndTheOldSwatchSwapsBack)
{
    bind(0);
    const size_t steps = undoSteps();
    // Row 1 of the first palette: red at full strength.
    RealInput::clickAt(swatchCentre(8));
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(bytes(colorWindow().getOldColor()), (std::array<int, 3>{0, 0, 255}));

    const auto& preview = colorWindow().preview;
    // The preview's bottom-right corner is where the old colour is clicked. Each click swaps the
    // current and old colours and applies the result.
    const POINT old = pointIn(preview, preview.rect.width - 4, preview.rect.height - 4);
    RealInput::moveTo(pointIn(preview, 4, 4));
    RealInput::clickAt(old);
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(bytes(colorWindow().getOldColor()), (std::array<int, 3>{255, 0, 0}));
    RealInput::clickAt(old);
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(bytes(colorWindow().getColor()), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(bytes(colorWindow().getOldColor()), (std::array<int, 3>{0, 0, 255}));
    // One step for the swatch and one for each of the two swaps.
    EXPECT_EQ(undoSteps(), steps + 3);
    // Undoing one swap puts back the item and both colours of the window.
    undo().undo();
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(bytes(colorWindow().getColor()), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(bytes(colorWindow().getOldColor()), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(RealInputColorWindowTest, AScreenPickSetsThePixelUnderThePointer)
{
    bind(0);
    const size_t steps = undoSteps();
    // The patch is placed 40 pixels to the right of the client area, outside the program's window.
    const POINT corner = screenPoint(width + 40, 100);
    const WindowTest::ColourPatch patch({corner.x, corner.y, corner.x + 60, corner.y + 60}, RGB(0x12, 0xA4, 0x5C));
    RealInput::pump(50);
    // The title's second button starts the pick.
    auto& title = colorWindow().title;
    const POINT button =
        screenPoint(title.rect.x + title.rect.width - 2 * title.rect.height + 2, title.rect.y + title.rect.height / 2);
    RealInput::clickAt(button);
    EXPECT_NE(title.titleText.text.find(L"マウスクリックで色を取得"), std::wstring::npos);
    RealInput::moveTo({corner.x + 30, corner.y + 30});
    // The user clicks into the other window: the program loses the activation.
    ::SendMessageW(mainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0x12, 0xA4, 0x5C}));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(title.titleText.text, colorWindow().getTarget().getText());
}

TEST_F(RealInputColorWindowTest, TheDockedWindowAndItsTitleBarButtons)
{
    filters[0]->color.r = 230;
    filters[0]->color.g = 120;
    filters[0]->color.b = 30;
    bind(0);
    auto& title = colorWindow().title;
    const int h = title.rect.height;
    const int right = title.rect.x + title.rect.width;
    // The button row is three title heights wide. Each button fills its h-wide slot minus 4
    // pixels.
    ASSERT_EQ(title.buttonArea.rect.width, 3 * h);
    // The first button added is the leftmost; the hide button ends the row.
    std::vector<Window::WindowControl*> buttons;
    for (Window::WindowControl* control : title.children.controls) {
        if (control->parentRect == &title.buttonArea.rect) {
            buttons.push_back(control);
        }
    }
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Button i's slot starts (3 - i) * h from the right end, so the first button added sits
        // leftmost.
        EXPECT_EQ(buttons[i]->rect.x, right - static_cast<int>(3 - i) * h) << i;
        EXPECT_EQ(buttons[i]->rect.width, h - 4) << i;
    }
    EXPECT_EQ(title.titleText.text, L"色付け [色]");
    RealInput::moveTo(pointIn(title, h + 10, h / 2));
    RealInput::pump(30);
    const WindowTest::ClientPicture shot = picture();
    save(shot, L"colour-window-docked.png");
    // The hovered bar of a clickable title, the swatch in the item's colour, and the ring.
    const auto& preview = colorWindow().preview;
    // 0xE6781E is the bound item's 230, 120, 30 read as RGB.
    EXPECT_EQ(shot.at(preview.rect.x + 5, preview.rect.y + 5), 0xE6781Eu);
    const auto& circle = colorWindow().circle;
    const int ringX = circle.rect.x + circle.geometry.x + circle.geometry.s / 2;
    const int ringY = circle.rect.y + circle.geometry.y + circle.geometry.r / 2;
    const uint32_t ring = shot.at(ringX, ringY);
    EXPECT_GT((ring >> 16) & 0xFF, 240u) << std::hex << ring << ": yellow at the top with the default angle";
    EXPECT_GT((ring >> 8) & 0xFF, 240u) << std::hex << ring;
    EXPECT_LT(ring & 0xFF, 16u) << std::hex << ring;
}

TEST_F(RealInputColorWindowTest, TheItemRowsPresetMenuAndIcon)
{
    Effect::Palette& palette = *colorWindow().palette.palette;
    // Naming swatch 9 and reloading the presets makes the name appear as an item in the caption's
    // popup.
    ASSERT_TRUE(palettes().setColorName(palette, 9, std::wstring(L"Leaf")));
    palettes().reloadPresetColor();
    const Effect::PaletteColor leaf = palette.entries.at(9);
    window().scrollTo(100000);
    const POINT caption = centreOf(itemControl(filters[0]->color).caption);
    driveWhilePumping([&] {
        RealInput::clickAt(caption);
        chooseFromPopup({L"Leaf"});
    });
    // Palette entries hold floats, so they are scaled to bytes the same way before comparing.
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{static_cast<int>(std::lround(leaf.r * 255)),
                                                            static_cast<int>(std::lround(leaf.g * 255)),
                                                            static_cast<int>(std::lround(leaf.b * 255))}));

    // The icon at the caption's right end binds the colour window to the row's item.
    const auto& row = itemControl(filters[0]->shadow).caption;
    // The point is half a caption height in from the right end of the caption's clipped rectangle.
    RealInput::clickAt(screenPoint(row.clippedRect.x + row.clippedRect.width - row.clippedRect.height / 2,
                                   row.clippedRect.y + row.clippedRect.height / 2));
    RealInput::pump(30);
    ASSERT_TRUE(colorWindow().isBound());
    EXPECT_EQ(colorWindow().getTarget().item, &filters[0]->shadow);
}

TEST_F(RealInputColorWindowTest, TheSwatchMenuStoresCopiesPastesAndNamesSwatches)
{
    bind(0);
    const std::shared_ptr<Effect::Palette> palette = colorWindow().palette.palette;
    ASSERT_TRUE(palette);
    const auto entry = [&palette](int index) {
        const Effect::PaletteColor& e = palette->entries.at(static_cast<size_t>(index));
        return std::array<int, 3>{static_cast<int>(std::lround(e.r * 255)), static_cast<int>(std::lround(e.g * 255)),
                                  static_cast<int>(std::lround(e.b * 255))};
    };
    // A right click opens the swatch's menu, and the item is chosen on the driver thread while
    // this thread pumps.
    const auto swatchMenu = [&](int index, const wchar_t* item) {
        const POINT at = swatchCentre(index);
        driveWhilePumping([&] {
            RealInput::clickAt(at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            chooseFromPopup({item});
        });
    };
    const std::array<int, 3> red = entry(8);
    ASSERT_EQ(red, (std::array<int, 3>{255, 0, 0}));
    const size_t steps = undoSteps();
    // The window's colour into swatch 3; swatch 8 copied into swatch 4.
    swatchMenu(3, L"現在の色を登録");
    EXPECT_EQ(entry(3), (std::array<int, 3>{0, 0, 255}));
    swatchMenu(8, L"コピー");
    swatchMenu(4, L"貼り付け");
    EXPECT_EQ(entry(4), red);
    // The undo count stays the same through the palette edits, and the bound item keeps its
    // colour.
    EXPECT_EQ(undoSteps(), steps) << "palette edits are no undo steps";
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 0, 255})) << "the menu applies no colour";

    // A preset name through its dialog, then taken away again.
    const POINT named = swatchCentre(5);
    driveWhilePumping([&] {
        RealInput::clickAt(named, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        if (chooseFromPopup({L"プリセット名を設定"})) {
            if (const HWND dialog = waitForDialog()) {
                EXPECT_TRUE(answerDialog(dialog, L"Sky"));
            }
        }
    });
    EXPECT_EQ(palette->entries.at(5).name, L"Sky");
    EXPECT_NE(palettes().findPresetColor(L"Sky"), nullptr);
    swatchMenu(5, L"プリセット名を解除");
    EXPECT_EQ(palette->entries.at(5).name, L"");
    EXPECT_EQ(palettes().findPresetColor(L"Sky"), nullptr);

    // What the menu stored is in the palette's file.
    const std::vector<Effect::PaletteColor> saved =
        Effect::PaletteDefine::loadPaletteFile(Effect::PaletteManager::makePaletteFilePath(palette->name));
    ASSERT_EQ(saved.size(), palette->entries.size());
    EXPECT_FLOAT_EQ(saved[3].b, 1.0f);
    EXPECT_FLOAT_EQ(saved[4].r, 1.0f);
    EXPECT_EQ(saved[5].name, L"");
}

TEST_F(RealInputColorWindowTest, ThePaletteButtonCreatesAPaletteAndRefusesAnUnsafeName)
{
    auto& title = colorWindow().title;
    // The first of the title's three buttons.
    const POINT button = screenPoint(title.rect.x + title.rect.width - 3 * title.rect.height + title.rect.height / 2,
                                     title.rect.y + title.rect.height / 2);
    const std::wstring first = colorWindow().selectPalette;
    const auto create = [&](const std::wstring& name) {
        driveWhilePumping([&] {
            RealInput::clickAt(button);
            if (chooseFromPopup({L"新しいパレットを作成"})) {
                if (const HWND dialog = waitForDialog()) {
                    EXPECT_TRUE(answerDialog(dialog, name));
                }
            }
        });
    };
    // Boxes left from earlier steps are cleared, so only the box raised by the device name is
    // counted below.
    Support::MessageBoxRecorder::instance().takeBoxes();
    create(L"Mine");
    EXPECT_EQ(colorWindow().selectPalette, L"Mine");
    ASSERT_NE(palettes().findPalette(L"Mine"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Effect::PaletteManager::makePaletteFilePath(L"Mine")));
    EXPECT_EQ(colorWindow().palette.palette->entries.at(8).r, palettes().findPalette(first)->entries.at(8).r)
        << "the new palette starts as a copy of the shown one";

    // A device name never reaches the file system: a box says why and nothing changes.
    const size_t count = palettes().getPaletteList().size();
    // CON is a reserved device name on Windows, so the creation is refused even though the name
    // has no odd characters.
    create(L"CON");
    const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.starts_with(L"パレット名に使用できない文字が含まれています"))
        << System::wideToUtf8(boxes[0].text);
    EXPECT_EQ(palettes().getPaletteList().size(), count);
    EXPECT_EQ(colorWindow().selectPalette, L"Mine");

    // The menu shows the first palette again.
    driveWhilePumping([&] {
        RealInput::clickAt(button);
        // The palette menu lists the palettes by name, so the first one is chosen by its own text.
        chooseFromPopup({first.c_str()});
    });
    EXPECT_EQ(colorWindow().selectPalette, first);
}

TEST_F(RealInputColorWindowTest, TheRgbAndHsvSlidersSetTheColourOneStepATyping)
{
    filters[0]->color.r = 0;
    filters[0]->color.g = 0;
    filters[0]->color.b = 255;
    bind(0);
    const auto typeInto = [&](Control::SliderInputControl& slider, const wchar_t* text) {
        const POINT inside = centreOf(slider.button);
        RealInput::moveTo(inside);
        RealInput::clickAt(inside);
        RealInput::pump(30);
        // Ctrl+A selects the slider's text so the typed digits replace it. Enter commits the value
        // as one undo step.
        RealInput::pressKeys({VK_CONTROL}, 'A');
        for (const wchar_t* c = text; *c != L'\0'; ++c) {
            RealInput::pressKeys({}, WORD(*c));
        }
        RealInput::pressKeys({}, VK_RETURN);
        RealInput::pump(30);
    };
    const size_t steps = undoSteps();
    typeInto(*colorWindow().rgbInput.sliders[0], L"128");
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{128, 0, 255}));
    EXPECT_EQ(undoSteps(), steps + 1);
    // Hue 120 keeps saturation and value: full green.
    typeInto(*colorWindow().hsvInput.sliders[0], L"120");
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(undoSteps(), steps + 2);
    // Each input shows what the other set.
    EXPECT_DOUBLE_EQ(colorWindow().rgbInput.sliders[1]->getValue(), 255.0);
    EXPECT_NEAR(colorWindow().hsvInput.sliders[0]->getValue(), 120.0, 0.05);
    // One undo reverts only the hue entry, leaving the red set before it.
    undo().undo();
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{128, 0, 255}));
}

TEST_F(RealInputColorWindowTest, TheAngleDialogTurnsTheRing)
{
    bind(0);
    ASSERT_EQ(colorWindow().getCircleAngle(), 60);
    // The band under the title is no swatch: its context menu is the window menu.
    const POINT band =
        pointIn(colorWindow().band, colorWindow().band.rect.width / 2, colorWindow().band.rect.height / 2);
    driveWhilePumping([&] {
        RealInput::clickAt(band, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
        // The angle item lives in a submenu, so the path goes through the submenu item first.
        if (chooseFromPopup({L"オプション", L"カラーサークルの基準角度"})) {
            if (const HWND dialog = waitForDialog()) {
                EXPECT_TRUE(answerDialog(dialog, L"0"));
            }
        }
    });
    EXPECT_EQ(colorWindow().getCircleAngle(), 0);
    RealInput::pump(30);
    // Red now lies at the top of the ring.
    const WindowTest::ClientPicture shot = picture();
    const auto& circle = colorWindow().circle;
    // The same point read as the ring's top in the docked test, which now must be red.
    const uint32_t top = shot.at(circle.rect.x + circle.geometry.x + circle.geometry.s / 2,
                                 circle.rect.y + circle.geometry.y + circle.geometry.r / 2);
    EXPECT_GT((top >> 16) & 0xFF, 240u) << std::hex << top;
    EXPECT_LT((top >> 8) & 0xFF, 16u) << std::hex << top;
    EXPECT_LT(top & 0xFF, 16u) << std::hex << top;
}

TEST_F(RealInputColorWindowTest, TheTitlesHideButtonHidesTheWindowAndClosesItsGap)
{
    auto& title = colorWindow().title;
    // The point is half a height plus 2 pixels in from the title's right end, inside the last
    // button.
    const POINT close =
        screenPoint(title.rect.x + title.rect.width - title.rect.height / 2 - 2, title.rect.y + title.rect.height / 2);
    const int before = window().rect.x + window().rect.width;
    ASSERT_LT(before, width / 2);
    RealInput::moveTo(close);
    RealInput::clickAt(close);
    RealInput::pump(30);
    EXPECT_TRUE(colorWindow().isHidden());
    // The setting window takes the freed room, up to the window's edge.
    EXPECT_GE(window().rect.x + window().rect.width, width - 2);
}

TEST_F(ColorWindowFixture, TheFocusBindsTheFirstColourAndTheTitleMenuOffersTheRest)
{
    // The first effect of the objects has no colour item: the focus leaves the window unbound.
    colorWindow().updateFocusTarget(objectAt(0));
    EXPECT_FALSE(colorWindow().isBound());
    EXPECT_EQ(colorWindow().title.titleText.text, L"色設定");
    // The scripted chooser picks the shadow entry, the second colour item the target menu lists.
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(), [](HMENU menu, POINT) {
        return WindowTest::findCommand(menu, L"色付け [影色]");
    });
    colorWindow().showTargetMenu();
    ASSERT_TRUE(colorWindow().isBound());
    EXPECT_EQ(colorWindow().getTarget().item, &filters[0]->shadow);
    // The first change clears the no-colour state.
    colorWindow().setColor({1.0f, 1.0f, 0.0f, 1.0f});
    colorWindow().applyColor();
    EXPECT_FALSE(filters[0]->shadow.none);
    EXPECT_EQ(bytes(filters[0]->shadow), (std::array<int, 3>{255, 255, 0}));
}

TEST_F(ColorWindowFixture, TheItemControlsIconBindsEverySelectedObject)
{
    select({0, 1});
    window().scrollTo(100000);
    itemControl(filters[0]->color).openColorWindow();
    ASSERT_TRUE(colorWindow().isBound());
    // The second selected object is bound alongside the first as the one other target.
    EXPECT_EQ(colorWindow().getTarget().others.size(), 1u);
    EXPECT_EQ(colorWindow().title.titleText.text, L"色付け [色] (複数)");
    const size_t steps = undoSteps();
    colorWindow().setColor({0.0f, 1.0f, 0.0f, 1.0f});
    colorWindow().applyColor();
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(bytes(filters[1]->color), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(undoSteps(), steps + 1);
    // An unchanged 8-bit colour keeps the window's own floats.
    colorWindow().setHsv({0.3334f, 1.0f, 1.0f});
    ASSERT_EQ(bytes(colorWindow().getColor()), (std::array<int, 3>{0, 255, 0}));
    colorWindow().updateColor();
    EXPECT_FLOAT_EQ(colorWindow().getHsv().h, 0.3334f);
}

TEST_F(ColorWindowFixture, AnOldColourSwapUndoneAfterARebuildReachesTheNewWindow)
{
    bind(0);
    colorWindow().setColor({1.0f, 0.0f, 0.0f, 1.0f});
    colorWindow().applyColor();
    colorWindow().swapOldColor();
    EXPECT_EQ(bytes(colorWindow().getColor()), (std::array<int, 3>{0, 0, 255}));
    // After the window is rebuilt, undoing the swap still restores the item and sets both colours
    // in the new window.
    Window::replaceClient<Component::EffectColorSettingComponent>();
    undo().undo();
    EXPECT_EQ(bytes(filters[0]->color), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(bytes(colorWindow().getColor()), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(bytes(colorWindow().getOldColor()), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(ColorWindowFixture, TheDockedMenuFloatsTheWindowAndTheWindowMenuDocksIt)
{
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(), [](HMENU menu, POINT) {
        return WindowTest::findCommand(menu, L"個別ウィンドウ");
    });
    // The menu button's callback is called directly, and the seam picks the item that floats the
    // window. Up to 100 pumps of 20 ms wait for the window to float.
    colorWindow().title.menuButton.clickCallback(colorWindow().title.menuButton);
    for (int i = 0; i < 100 && !colorWindow().isFloating(); ++i) {
        RealInput::pump(20);
    }
    ASSERT_TRUE(colorWindow().isFloating());
    EXPECT_FALSE(colorWindow().isHidden());
    // merge docks the window again, with the same wait for it to stop floating.
    colorWindow().merge();
    for (int i = 0; i < 100 && colorWindow().isFloating(); ++i) {
        RealInput::pump(20);
    }
    EXPECT_FALSE(colorWindow().isFloating());
}

TEST_F(ColorWindowFixture, ANarrowWindowHidesTheHsvSliders)
{
    Component::EffectColorSettingComponent& color = colorWindow();
    EXPECT_GT(color.hsvInput.rect.width, 0);
    EXPECT_EQ(color.rgbInput.rect.width, color.hsvInput.rect.width);
    // Starting at 80 % across leaves too little width, so the HSV sliders are clipped to nothing.
    // The RGB sliders then reach the window's right edge less one band height.
    color.layout.left = 0.8f;
    service().updateLayout();
    EXPECT_EQ(color.hsvInput.clippedRect.width, 0);
    const int margin = color.band.rect.height;
    EXPECT_EQ(color.rgbInput.rect.x + color.rgbInput.rect.width, color.rect.x + color.rect.width - margin);
}

} // namespace
} // namespace ComponentTest
