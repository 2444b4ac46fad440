// Faults a new user meets in the running program, each driven as that user drives it: the setting
// window following a drag in the preview, tips that go with the pointer or an opening menu, the
// menu bar painted after a dialog, the log panel giving its space back, and Japanese text in a
// family the system lacks.

#include "ProgramSteps.h"
#include "edit/EditCommand.h"
#include "media/ImageService.h"
#include "window/ToolTips.h"
#include "window/WindowClient.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using ProgramTest::edit;
using ProgramTest::keepShot;
using ProgramTest::mainWindow;
using ProgramTest::number;
using ProgramTest::panelRects;
using ProgramTest::previewCentre;
using ProgramTest::sameRects;
using ProgramTest::screen;
using ProgramTest::shownNumber;
using ProgramTest::waitFor;
using ProgramTest::window;
using WindowTest::RealInput;

// The mean position of the pixels unlike the top-left one (the background) in an exported
// picture, relative to its centre; far away when there are none.
std::pair<double, double> inkOffset(const fs::path& still)
{
    System::SingletonHolder<Media::ImageService> images;
    const auto frame = Media::ImageService::get().loadFromFile(still.wstring());
    double sumX = 0;
    double sumY = 0;
    double count = 0;
    for (uint32_t y = 0; frame && y < frame->height; ++y) {
        for (uint32_t x = 0; x < frame->width; ++x) {
            const uint8_t* pixel = frame->row(y) + x * 4;
            const uint8_t* background = frame->row(0);
            if (std::abs(pixel[0] - background[0]) + std::abs(pixel[1] - background[1]) +
                    std::abs(pixel[2] - background[2]) >
                60) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count == 0) {
        return {1e9, 1e9};
    }
    return {sumX / count - (frame->width - 1) / 2.0, sumY / count - (frame->height - 1) / 2.0};
}

// The preview's point is taken once the setting window shows the figure: showing it moves the
// preview's picture. A drag there moves the figure: its X and Y, the sliders and the export follow.
TEST(RealInputProgramFirstHour, ADragInThePreviewMovesTheFigureAndTheSettingWindowFollows)
{
    TempInstall install;
    const fs::path still = install.data() / L"dragged.png";
    std::vector<std::wstring> failures;
    bool shown = false;
    bool released = false;
    double itemX = 0;
    double itemY = 0;
    double shownX = -1;
    double shownY = -1;
    double scale = 0;
    ProgramTest::runDriven(
        install,
        [] {
            Edit::EditCommand::createObject(L"図形", 0, 0);
            edit().getFocus().setFocusObject(edit().getCurrentScene()->getLayer(0).objects.front());
        },
        [&](const ProgramTest::UiCalls& ui) {
            // Until the preview has drawn the figure, with its handle at the picture's centre.
            POINT from{};
            shown = waitFor([&] {
                return ui.get<bool>([&from] {
                    auto& video = System::Singleton<Component::PreviewEditComponent>::get().picture.video;
                    from = previewCentre();
                    POINT client = from;
                    ::ScreenToClient(mainWindow(), &client);
                    return shownNumber(L"X") != nullptr &&
                           video.findAnchorAt(static_cast<float>(client.x - video.rect.x),
                                              static_cast<float>(client.y - video.rect.y)) != nullptr;
                });
            });
            ASSERT_TRUE(shown) << "the figure in the preview";
            ProgramTest::drag(from, 40, 20);
            // Sent calls overtake the input still queued: the drag has ended once the capture goes.
            released = waitFor([&ui] {
                return ui.get<bool>([] {
                    const auto& figure = *edit().getCurrentScene()->getLayer(0).objects.front();
                    return ::GetCapture() == nullptr && number(figure, L"X").getKeyValue(0) != 0.0;
                });
            });
            ui.run([&] {
                const auto& figure = *edit().getCurrentScene()->getLayer(0).objects.front();
                itemX = number(figure, L"X").getKeyValue(0);
                itemY = number(figure, L"Y").getKeyValue(0);
                shownX = shownNumber(L"X")->startSlider.getValue();
                shownY = shownNumber(L"Y")->startSlider.getValue();
                auto& preview = System::Singleton<Component::PreviewEditComponent>::get();
                const Component::PreviewControl::ImageRect image = preview.picture.updateImageRect();
                scale = edit().getCurrentScene()->videoWidth / static_cast<double>(image.right - image.left);
            });
            keepShot(ui, L"first-hour-preview-drag.png");
            ui.run([&] {
                ProgramTest::exportTo(1, still, failures);
                edit().getHooks().getUndo().setModified(false);
            });
        });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(released) << "the drag moved the figure";
    ASSERT_TRUE(failures.empty());
    // 40 by 20 screen pixels, in the frame's pixels at the preview's scale.
    EXPECT_NEAR(itemX, 40 * scale, 2 * scale);
    EXPECT_NEAR(itemY, 20 * scale, 2 * scale);
    // The slider shows the value at its own step.
    EXPECT_NEAR(shownX, itemX, 1.0);
    EXPECT_NEAR(shownY, itemY, 1.0);
    const auto [inkX, inkY] = inkOffset(still);
    EXPECT_NEAR(inkX, itemX, 2.0);
    EXPECT_NEAR(inkY, itemY, 2.0);
}

// Hovers the point until a tip shows; whether one did.
bool hoverForTip(const ProgramTest::UiCalls& ui, POINT point)
{
    RealInput::moveTo({point.x + 1, point.y});
    RealInput::moveTo(point);
    return waitFor([&ui] { return ui.get<bool>([] { return Window::ToolTips::isShown(); }); }, 5000);
}

// The range end button of the preview's player row, which has a tip, in screen pixels.
POINT tippedButton()
{
    const Window::Rect& button =
        System::Singleton<Component::PreviewEditComponent>::get().playerBar.rangeEndButton.rect;
    return screen({button.x + button.width / 2, button.y + button.height / 2});
}

TEST(RealInputProgramFirstHour, ATipGoesWhenThePointerLeavesItsControlOrAMenuOpens)
{
    TempInstall install;
    bool shown = false;
    bool goneAfterLeaving = false;
    bool shownAgain = false;
    bool goneWithTheMenu = false;
    ProgramTest::runDriven(install, {}, [&](const ProgramTest::UiCalls& ui) {
        const POINT button = ui.get<POINT>(tippedButton);
        shown = hoverForTip(ui, button);
        keepShot(ui, L"first-hour-tip-shown.png");
        // Into the preview's picture, which shows no tip of its own.
        RealInput::moveTo(ui.get<POINT>(previewCentre));
        goneAfterLeaving = waitFor([&ui] { return !ui.get<bool>([] { return Window::ToolTips::isShown(); }); }, 5000);

        shownAgain = hoverForTip(ui, button);
        RealInput::clickAt(ProgramTest::barItemPoint(mainWindow(), 0));
        WindowTest::MenuPopups::waitForMenu(window().fileMenu.getHandle());
        goneWithTheMenu = !::IsWindowVisible(ui.get<HWND>([] { return Window::ToolTips::getWindow(); }));
        RealInput::pressKeys({}, VK_ESCAPE);
        RealInput::pressKeys({}, VK_ESCAPE);
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(goneAfterLeaving);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(goneWithTheMenu);
}

// The colours in the caption of the bar's first menu, as the screen shows them.
size_t captionColours(HWND main)
{
    RECT caption{};
    ::GetMenuItemRect(main, ::GetMenu(main), 0, &caption);
    const WindowTest::ScreenPicture bar(caption);
    std::set<uint32_t> colours;
    for (int y = 0; y < caption.bottom - caption.top; ++y) {
        for (int x = 0; x < caption.right - caption.left; ++x) {
            colours.insert(bar.at(x, y));
        }
    }
    return colours.size();
}

TEST(RealInputProgramFirstHour, TheMenuBarIsPaintedAgainWhenTheExportDialogCloses)
{
    TempInstall install;
    size_t before = 0;
    size_t after = 0;
    bool dialogShown = false;
    ProgramTest::runDriven(install, {}, [&](const ProgramTest::UiCalls& ui) {
        const HWND main = mainWindow();
        RealInput::moveTo({0, 0});
        ui.run([] {});
        before = captionColours(main);
        // File > ファイル出力 > the first writer: its save dialog, closed with Escape.
        const HMENU file = window().fileMenu.getHandle();
        const int output = ProgramTest::itemPosition(file, L"ファイル出力");
        ASSERT_TRUE(ProgramTest::clickMenuItem(main, 0, file, L"ファイル出力"));
        const HMENU writers = ::GetSubMenu(file, output);
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(writers));
        ASSERT_TRUE(ProgramTest::clickShownItem(writers, 0));
        const HWND dialog = ProgramTest::waitForDialog(main);
        dialogShown = dialog != nullptr;
        if (dialog != nullptr) {
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
        }
        waitFor([main] { return ProgramTest::openDialogs(main).empty(); });
        RealInput::moveTo({0, 0});
        ui.run([] {});
        after = captionColours(main);
        const RECT screenRect{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        WindowTest::ScreenPicture(screenRect).save(L"first-hour-menu-bar-after-dialog.png");
    });
    EXPECT_TRUE(dialogShown);
    // Wine draws the caption in two colours; a blank one has one.
    EXPECT_GT(before, 1u) << "the caption's text shows";
    EXPECT_GT(after, 1u) << "and shows again after the dialog";
}

// The pixel rectangles of the shown docked panels, by section name.
TEST(RealInputProgramFirstHour, HidingTheLogPanelGivesTheOthersTheirPlacesBack)
{
    TempInstall install;
    std::map<std::string, Window::Rect> before;
    std::map<std::string, Window::Rect> shown;
    std::map<std::string, Window::Rect> after;
    ProgramTest::runDriven(install, {}, [&](const ProgramTest::UiCalls& ui) {
        const HWND main = mainWindow();
        const HMENU display = window().displayMenu.getHandle();
        before = ui.get<std::map<std::string, Window::Rect>>(panelRects);
        keepShot(ui, L"first-hour-log-before.png");
        for (auto* rects : {&shown, &after}) {
            ASSERT_TRUE(ProgramTest::clickMenuItem(main, 2, display, L"ログ表示"));
            waitFor([&] {
                *rects = ui.get<std::map<std::string, Window::Rect>>(panelRects);
                return !sameRects(*rects, rects == &shown ? before : shown);
            });
            keepShot(ui, rects == &shown ? L"first-hour-log-shown.png" : L"first-hour-log-hidden.png");
        }
    });
    EXPECT_EQ(shown.size(), before.size() + 1) << "the log panel showed";
    EXPECT_TRUE(sameRects(after, before)) << "every panel back in its place";
}

// Pixels of the footer's left half that differ from its most common colour, as the window paints it.
int footerLeftInk()
{
    RECT client{};
    ::GetClientRect(mainWindow(), &client);
    const WindowTest::ClientPicture shot(mainWindow(), client.right, client.bottom);
    const int top = client.bottom - 24;
    std::map<uint32_t, int> counts;
    for (int y = top; y < client.bottom; ++y) {
        for (int x = 0; x < client.right / 2; ++x) {
            ++counts[shot.at(x, y)];
        }
    }
    int most = 0;
    int total = 0;
    for (const auto& [colour, count] : counts) {
        most = std::max(most, count);
        total += count;
    }
    return total - most;
}

TEST(RealInputProgramFirstHour, TheFooterKeepsTheSceneTextsAfterADeleteAndItsUndo)
{
    TempInstall install;
    int before = 0;
    int afterDelete = 0;
    int afterUndo = 0;
    size_t objects = 0;
    ProgramTest::runDriven(
        install,
        [] {
            Edit::EditCommand::createObject(L"図形", 0, 0);
            edit().getFocus().setFocusObject(edit().getCurrentScene()->getLayer(0).objects.front());
        },
        [&](const ProgramTest::UiCalls& ui) {
            before = ui.get<int>(footerLeftInk);
            keepShot(ui, L"first-hour-footer-before.png");
            RealInput::bringToFront(mainWindow());
            RealInput::pressKeys({}, VK_DELETE);
            waitFor(
                [&ui] { return ui.get<bool>([] { return edit().getCurrentScene()->getLayer(0).objects.empty(); }); });
            afterDelete = ui.get<int>(footerLeftInk);
            RealInput::pressKeys({VK_CONTROL}, 'Z');
            waitFor(
                [&ui] { return ui.get<bool>([] { return !edit().getCurrentScene()->getLayer(0).objects.empty(); }); });
            objects = ui.get<size_t>([] { return edit().getCurrentScene()->getLayer(0).objects.size(); });
            afterUndo = ui.get<int>(footerLeftInk);
            keepShot(ui, L"first-hour-footer-after-undo.png");
            ui.run([] { edit().getHooks().getUndo().setModified(false); });
        });
    EXPECT_EQ(objects, 1u) << "deleted and back";
    EXPECT_GT(before, 50) << "the project and scene texts show";
    EXPECT_GT(afterDelete, before / 2);
    EXPECT_GT(afterUndo, before / 2);
}

} // namespace
