// The editor driven end to end as a user drives it, on an empty installation: a figure added from
// the timeline's menu, moved with the setting window's X slider, played and stopped, saved with
// Ctrl+S, and after a restart opened from the recent list with everything as it was. Screenshots
// are kept in %TEMP%\sorvel-window-shots.

#include "../window/ClientPicture.h"
#include "ProgramDriver.h"
#include "component/EditComponent.h"
#include "component/EditLayerObjectControl.h"
#include "component/EffectItemNumberControl.h"
#include "component/EffectSetting.h"
#include "component/PreviewEditComponent.h"
#include "component/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "render/PlaybackService.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using ProgramTest::mainWindow;
using ProgramTest::UiCalls;
using ProgramTest::waitFor;
using Support::MessageBoxRecorder;
using WindowTest::RealInput;

using ProgramTest::edit;
using ProgramTest::window;

POINT screen(POINT client)
{
    ::ClientToScreen(mainWindow(), &client);
    return client;
}

void keepShot(const UiCalls& ui, const wchar_t* name)
{
    ui.run([name] {
        RECT client{};
        ::GetClientRect(mainWindow(), &client);
        WindowTest::saveShot(WindowTest::ClientPicture(mainWindow(), client.right, client.bottom), name);
    });
}

// The screen point in the middle of the frame's cell on the layer's row of the timeline.
POINT timelineCell(int frame, int layer)
{
    auto& timeline = *System::Singleton<Component::EditComponent>::instance;
    const Component::EditLayerObjectControl& area = *timeline.objectArea;
    const int x = static_cast<int>((timeline.px(frame) + timeline.px(frame + 1)) / 2);
    POINT point{area.rect.x + x,
                area.rect.y + (layer - timeline.view().displayLayer) * timeline.layerHeight + timeline.layerHeight / 2};
    ::ClientToScreen(area.hwnd, &point);
    return point;
}

std::shared_ptr<Edit::Object> firstObject(int layer)
{
    const auto& objects = edit().getCurrentScene()->getLayer(layer).objects;
    return objects.empty() ? nullptr : objects.front();
}

Component::EffectItemNumberControl* shownNumber(const wchar_t* name)
{
    for (const auto& panel : System::Singleton<Component::SettingComponent>::instance->getPanels()) {
        for (const auto& control : panel->items) {
            const Effect::EffectItem* item = control->getItem();
            if (item != nullptr && item->name == std::wstring(name)) {
                return dynamic_cast<Component::EffectItemNumberControl*>(control.get());
            }
        }
    }
    return nullptr;
}

// Opens the popup shown last at an item, then its submenu's item, with clicks; false when either
// did not show.
bool clickPopupPath(const std::wstring& item, const std::wstring& subItem)
{
    HWND popup = nullptr;
    waitFor(
        [&] {
            const auto popups = WindowTest::MenuPopups::openPopups();
            popup = popups.empty() ? nullptr : popups.front();
            return popup != nullptr;
        },
        5000);
    const HMENU menu = popup != nullptr ? WindowTest::MenuPopups::shownMenu(popup) : nullptr;
    const int position = menu != nullptr ? ProgramTest::itemPosition(menu, item) : -1;
    RECT rect{};
    if (position < 0 || !::GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &rect)) {
        RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    RealInput::clickAt(WindowTest::centreOf(rect));
    const HMENU sub = ::GetSubMenu(menu, position);
    if (sub == nullptr || !WindowTest::MenuPopups::waitForMenu(sub)) {
        RealInput::pressKeys({}, VK_ESCAPE);
        RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    const int subPosition = ProgramTest::itemPosition(sub, subItem);
    if (subPosition < 0 || !::GetMenuItemRect(nullptr, sub, static_cast<UINT>(subPosition), &rect)) {
        RealInput::pressKeys({}, VK_ESCAPE);
        RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    RealInput::clickAt(WindowTest::centreOf(rect));
    return true;
}

// Presses on the point, moves by dx in four steps and releases.
void drag(POINT from, int dx)
{
    RealInput::moveTo(from);
    RealInput::moveTo({from.x + 1, from.y});
    RealInput::moveTo(from);
    RealInput::button(MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 4; ++step) {
        RealInput::moveTo({from.x + dx * step / 4, from.y});
    }
    RealInput::button(MOUSEEVENTF_LEFTUP);
}

// The preview's picture area as the window paints it.
struct PreviewPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool operator==(const PreviewPixels&) const = default;

    // The mean x of the pixels that differ from the top-left one (the frame's background);
    // negative when there are none.
    double inkCentreX() const
    {
        double sum = 0;
        size_t count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[static_cast<size_t>(y) * width + x] != pixels[0]) {
                    sum += x;
                    ++count;
                }
            }
        }
        return count > 0 ? sum / static_cast<double>(count) : -1.0;
    }
};

PreviewPixels previewPixels()
{
    auto& preview = *System::Singleton<Component::PreviewEditComponent>::instance;
    const Component::PreviewControl::ImageRect image = preview.picture.updateImageRect();
    RECT client{};
    ::GetClientRect(mainWindow(), &client);
    const WindowTest::ClientPicture shot(mainWindow(), client.right, client.bottom);
    PreviewPixels result;
    const int left = preview.picture.video.rect.x + static_cast<int>(image.left);
    const int top = preview.picture.video.rect.y + static_cast<int>(image.top);
    result.width = static_cast<int>(image.right - image.left);
    result.height = static_cast<int>(image.bottom - image.top);
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            result.pixels.push_back(shot.at(left + x, top + y));
        }
    }
    return result;
}

// What the timeline, the setting window and the preview show of the project.
struct Shown {
    // Per layer with objects: start, end and effect names of each object.
    std::map<int, std::vector<std::wstring>> rows;
    // Every number the setting window shows of the focused figure, by item name.
    std::map<std::wstring, double> values;
    PreviewPixels preview;
};

Shown readShown()
{
    Shown shown;
    const Edit::Scene& scene = *edit().getCurrentScene();
    for (int layer = 0; layer < scene.getLayerCount(); ++layer) {
        for (const auto& object : scene.getLayer(layer).objects) {
            std::wstring row = std::to_wstring(object->start) + L"-" + std::to_wstring(object->end);
            for (const auto& effect : object->effects) {
                row += L" ";
                row += effect->name;
            }
            shown.rows[layer].push_back(row);
        }
    }
    for (const auto& panel : System::Singleton<Component::SettingComponent>::instance->getPanels()) {
        for (const auto& control : panel->items) {
            if (auto* number = dynamic_cast<Component::EffectItemNumberControl*>(control.get())) {
                shown.values[number->getItem()->name] = number->startSlider.getValue();
            }
        }
    }
    shown.preview = previewPixels();
    return shown;
}

// A left click on the figure's cell: the figure gets the focus and the setting window shows it.
bool focusFigure(const UiCalls& ui)
{
    RealInput::clickAt(ui.get<POINT>([] { return timelineCell(0, 0); }));
    return waitFor([&ui] {
        return ui.get<bool>([] {
            const auto figure = firstObject(0);
            return figure && edit().getCurrentScene()->editState.focusObject == figure && shownNumber(L"X");
        });
    });
}

// Waits until the preview shows the same picture twice in a row, after the renders it asked for.
PreviewPixels settledPreview(const UiCalls& ui)
{
    PreviewPixels last = ui.get<PreviewPixels>(previewPixels);
    waitFor([&] {
        const PreviewPixels next = ui.get<PreviewPixels>(previewPixels);
        const bool same = next == last && last.inkCentreX() >= 0;
        last = next;
        return same;
    });
    return last;
}

TEST(RealInputProgramEndToEnd, AFigureAddedMovedPlayedAndSavedComesBackAfterARestart)
{
    TempInstall install;
    const fs::path project = install.data() / L"first.svp2";
    MessageBoxRecorder::instance().takeBoxes();
    const auto setSaveSeam = [&project] {
        Support::scriptHooks(edit()).showSaveFileDialog =
            [project](const std::wstring&) -> std::optional<std::wstring> { return project.wstring(); };
    };

    bool added = false;
    double xBefore = 0;
    double xAfter = 0;
    double inkBefore = -1;
    double inkAfter = -1;
    int furthestFrame = 0;
    bool stopped = false;
    bool saved = false;
    Shown before;
    ProgramTest::runDriven(install, setSaveSeam, [&](const UiCalls& ui) {
        // A figure from the timeline's menu on layer 0.
        RealInput::clickAt(ui.get<POINT>([] { return timelineCell(0, 0); }), MOUSEEVENTF_RIGHTDOWN,
                           MOUSEEVENTF_RIGHTUP);
        ASSERT_TRUE(clickPopupPath(L"オブジェクトを追加", L"図形")) << "the add menu";
        added = waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); });
        ASSERT_TRUE(added);
        ASSERT_TRUE(focusFigure(ui)) << "the setting window shows the figure";
        inkBefore = settledPreview(ui).inkCentreX();
        keepShot(ui, L"end-to-end-added.png");

        // The X slider dragged to the right: the value and the figure in the preview move.
        xBefore = ui.get<double>([] { return shownNumber(L"X")->startSlider.getValue(); });
        const POINT slider = ui.get<POINT>([] {
            const Window::Rect& rect = shownNumber(L"X")->startSlider.rect;
            return screen({rect.x + rect.width / 2, rect.y + rect.height / 2});
        });
        drag(slider, 40);
        // Sent calls overtake the input still queued: the drag has ended once the capture goes.
        waitFor([&] {
            return ui.get<bool>([xBefore] {
                return ::GetCapture() == nullptr && shownNumber(L"X")->startSlider.getValue() != xBefore;
            });
        });
        waitFor([&] { return settledPreview(ui).inkCentreX() > inkBefore; });
        inkAfter = settledPreview(ui).inkCentreX();
        xAfter = ui.get<double>([] { return shownNumber(L"X")->startSlider.getValue(); });
        keepShot(ui, L"end-to-end-moved.png");

        // Space plays and stops; the cursor follows the playback.
        RealInput::bringToFront(mainWindow());
        RealInput::pressKeys({}, VK_SPACE);
        waitFor([&] {
            furthestFrame =
                std::max(furthestFrame, ui.get<int>([] { return edit().getCurrentScene()->editState.cursorFrame; }));
            return furthestFrame >= 3;
        });
        RealInput::pressKeys({}, VK_SPACE);
        stopped = waitFor([&ui] { return !ui.get<bool>([] { return Render::PlaybackService::Get().isPlaying(); }); });
        keepShot(ui, L"end-to-end-played.png");
        // Back to the first frame, where the figure was seen.
        RealInput::pressKeys({}, VK_HOME);
        if (ui.get<int>([] { return edit().getCurrentScene()->editState.cursorFrame; }) != 0) {
            RealInput::clickAt(ui.get<POINT>([] { return timelineCell(0, 0); }));
        }
        waitFor([&ui] { return ui.get<int>([] { return edit().getCurrentScene()->editState.cursorFrame; }) == 0; });

        // Ctrl+S on the untitled project asks for a name through the dialog's seam.
        RealInput::pressKeys({VK_CONTROL}, 'S');
        saved = waitFor([&ui, &project] {
            return ui.get<bool>([&project] { return edit().getProject().path == project.wstring(); });
        });
        ASSERT_TRUE(focusFigure(ui));
        settledPreview(ui);
        before = ui.get<Shown>(readShown);
        keepShot(ui, L"end-to-end-saved.png");
    });
    EXPECT_TRUE(added);
    EXPECT_GT(xAfter, xBefore) << "the slider dragged right";
    EXPECT_GT(inkAfter, inkBefore) << "the figure moved right in the preview";
    EXPECT_GE(furthestFrame, 3) << "frames advanced while playing";
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(saved);
    ASSERT_TRUE(fs::exists(project));
    ASSERT_EQ(before.rows.size(), 1u);
    EXPECT_EQ(before.values.at(L"X"), xAfter);

    // Started again: the project from the recent list shows what it showed before closing.
    Shown reopened;
    bool sameAsBefore = false;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        const HWND main = mainWindow();
        const HMENU file = window().fileMenu.getHandle();
        const int position = ProgramTest::itemPosition(file, L"最近使ったプロジェクト");
        ASSERT_GE(position, 0);
        RealInput::clickAt(ProgramTest::barItemPoint(main, 0));
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(file));
        RECT item{};
        ::GetMenuItemRect(nullptr, file, static_cast<UINT>(position), &item);
        RealInput::clickAt(WindowTest::centreOf(item));
        ASSERT_TRUE(WindowTest::MenuPopups::waitForMenu(::GetSubMenu(file, position)));
        RealInput::pressKeys({}, '1');
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); }));
        ASSERT_TRUE(focusFigure(ui));
        sameAsBefore = waitFor([&] {
            reopened = ui.get<Shown>(readShown);
            return reopened.preview == before.preview;
        });
        keepShot(ui, L"end-to-end-reopened.png");
    });
    EXPECT_EQ(reopened.rows, before.rows);
    EXPECT_EQ(reopened.values, before.values);
    EXPECT_TRUE(sameAsBefore) << "the preview's pixels";
    for (const auto& box : MessageBoxRecorder::instance().takeBoxes()) {
        ADD_FAILURE() << "box shown: " << System::wideToUtf8(box.text);
    }
}

// Every panel of the main window shown at once, each saved as a picture of its own.
TEST(RealInputProgramPanels, EveryPanelOfTheMainWindowIsSavedAsAPicture)
{
    TempInstall install;
    std::vector<std::wstring> saved;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        ui.run([] {
            for (const auto& [id, reference] : window().getClientIds()) {
                if (reference.client != nullptr && reference.client->isHidden()) {
                    reference.client->setVisible(true);
                }
            }
            window().updateLayout();
        });
        RealInput::bringToFront(mainWindow());
        ui.run(
            [] { ::RedrawWindow(mainWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); });
        keepShot(ui, L"panels-all.png");
        const auto panels = ui.get<std::vector<std::pair<std::wstring, RECT>>>([] {
            std::vector<std::pair<std::wstring, RECT>> list;
            for (const Window::WindowClient* client : window().getDockedClients()) {
                RECT rect{client->rect.x, client->rect.y, client->rect.x + client->rect.width,
                          client->rect.y + client->rect.height};
                ::MapWindowPoints(mainWindow(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
                list.emplace_back(client->windowId, rect);
            }
            return list;
        });
        for (const auto& [id, rect] : panels) {
            if (rect.right <= rect.left || rect.bottom <= rect.top) {
                continue;
            }
            const std::wstring name = L"panel-" + std::wstring(id).substr(0, std::wstring(id).find(L':')) + L".png";
            WindowTest::ScreenPicture(rect).save(name.c_str());
            saved.push_back(id);
        }
    });
    // The timeline, the preview, the setting window, the colour window and the log at least.
    for (const wchar_t* id : {L"レイヤー編集", L"プレビュー編集", L"オブジェクト設定", L"色設定", L"ログ表示"}) {
        EXPECT_NE(std::find(saved.begin(), saved.end(), id), saved.end()) << System::wideToUtf8(id);
    }
}

} // namespace
