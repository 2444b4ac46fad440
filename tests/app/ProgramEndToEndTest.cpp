// The editor driven end to end as a user drives it, on an empty installation: a figure added from
// the timeline's menu, moved with the setting window's X slider, played and stopped, saved with
// Ctrl+S, and after a restart opened from the recent list with everything as it was. Screenshots
// are kept in %TEMP%\sorvel-window-shots.

#include "ProgramSteps.h"
#include "render/PlaybackService.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
using ProgramTest::drag;
using ProgramTest::edit;
using ProgramTest::firstObject;
using ProgramTest::keepShot;
using ProgramTest::mainWindow;
using ProgramTest::screen;
using ProgramTest::settledPreview;
using ProgramTest::Shown;
using ProgramTest::shownNumber;
using ProgramTest::timelineCell;
using ProgramTest::UiCalls;
using ProgramTest::waitFor;
using ProgramTest::window;
using Support::MessageBoxRecorder;
using WindowTest::RealInput;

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
        ASSERT_TRUE(ProgramTest::addObjectFromTimeline(ui, 0, 0, L"図形")) << "the add menu";
        added = waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); });
        ASSERT_TRUE(added);
        ASSERT_TRUE(ProgramTest::focusObject(ui, 0)) << "the setting window shows the figure";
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
        stopped = waitFor([&ui] {
            return !ui.get<bool>([] { return System::Singleton<Render::PlaybackService>::get().isPlaying(); });
        });
        keepShot(ui, L"end-to-end-played.png");
        // Back to the first frame, where the figure was seen.
        RealInput::pressKeys({}, VK_HOME);
        const auto atFirstFrame = [&ui] {
            return ui.get<int>([] { return edit().getCurrentScene()->editState.cursorFrame; }) == 0;
        };
        // Sent calls overtake the queued key: it is waited for before a click is tried. Such a click
        // goes beside the cell, or with the click that focuses the object below it would make a
        // double click (which took the focus away on a loaded machine).
        if (!waitFor(atFirstFrame, 5000)) {
            RealInput::clickAt(RealInput::beside(ui.get<POINT>([] { return timelineCell(0, 0); })));
        }
        waitFor(atFirstFrame);

        // Ctrl+S on the untitled project asks for a name through the dialog's seam.
        RealInput::pressKeys({VK_CONTROL}, 'S');
        saved = waitFor([&ui, &project] {
            return ui.get<bool>([&project] { return edit().getProject().path == project.wstring(); });
        });
        if (!saved) {
            ADD_FAILURE() << "Ctrl+S saved nothing; the screen: "
                          << ProgramTest::keepScreen(L"end-to-end-not-saved.png").string();
        }
        ASSERT_TRUE(ProgramTest::focusObject(ui, 0));
        // The setting window may still be rebuilding its panels after the click: read it once it
        // shows the object again.
        EXPECT_TRUE(waitFor([&] {
            before = ui.get<Shown>(ProgramTest::readShown);
            return before.values.contains(L"X");
        })) << "the setting window shows the saved object";
        before.preview = settledPreview(ui);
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
    EXPECT_EQ(before.values[L"X"], xAfter);

    // Started again: the project from the recent list shows what it showed before closing.
    Shown reopened;
    bool sameAsBefore = false;
    ProgramTest::runDriven(install, {}, [&](const UiCalls& ui) {
        ASSERT_TRUE(ProgramTest::openRecentProject(mainWindow()));
        ASSERT_TRUE(waitFor([&ui] { return ui.get<bool>([] { return firstObject(0) != nullptr; }); }));
        ASSERT_TRUE(ProgramTest::focusObject(ui, 0));
        sameAsBefore = waitFor([&] {
            reopened = ui.get<Shown>(ProgramTest::readShown);
            return reopened.preview == before.preview && reopened.values.contains(L"X");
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
