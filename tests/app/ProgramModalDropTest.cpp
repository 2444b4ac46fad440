// A file dragged from another program while a modal dialog is up: the dialog has disabled the
// program's windows, so the drag is refused there (the source is told no effect, no object, no
// edit), and the same drag once the dialog is answered becomes an object.

#include "../dialog/RealKeys.h"
#include "DragSourceProgram.h"
#include "ProgramSteps.h"
#include "edit/Scene.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace ProgramTest;

// UI thread.
size_t objectsInScene()
{
    const Edit::Scene& scene = *edit().getCurrentScene();
    size_t count = 0;
    for (int layer = 0; layer < scene.getLayerCount(); ++layer) {
        count += scene.getLayer(layer).objects.size();
    }
    return count;
}

// A screen point on the timeline's first rows that no window of the list covers; UI thread.
std::optional<POINT> timelinePointBeside(const std::vector<RECT>& covers)
{
    const auto& area = *System::Singleton<Component::EditComponent>::get().objectArea;
    POINT right{area.rect.x + area.rect.width, 0};
    ::ClientToScreen(area.hwnd, &right);
    for (int layer = 0; layer < 3; ++layer) {
        for (POINT point = timelineCell(0, layer); point.x < right.x - 8; point.x += 8) {
            if (std::none_of(covers.begin(), covers.end(),
                             [point](const RECT& cover) { return ::PtInRect(&cover, point) != FALSE; })) {
                return point;
            }
        }
    }
    return std::nullopt;
}

TEST(RealInputProgramModalDrop, AFileDroppedWhileTheNewProjectDialogIsUpIsRefusedAndTakenOnceItIsCancelled)
{
    TempInstall install;
    const std::filesystem::path figure = Support::testDataFolder() / L"svg" / L"figure.svg";
    runDriven(
        install, [] { edit().getHooks().getUndo().setModified(false); },
        [&](const UiCalls& ui) {
            const HWND main = mainWindow();
            WindowTest::RealInput::pressKeys({VK_CONTROL}, 'N');
            const HWND dialog = waitForDialog(main);
            ASSERT_NE(dialog, nullptr) << "no dialog; the screen: " << keepScreen(L"modal-drop-no-dialog.png").string();
            EXPECT_EQ(DialogTest::windowText(dialog), L"プロジェクトを新規作成");
            const DragSourceProgram source({figure});
            RECT dialogRect{};
            ::GetWindowRect(dialog, &dialogRect);
            const std::optional<POINT> point = ui.get<std::optional<POINT>>([&] {
                return timelinePointBeside({dialogRect, source.windowRect()});
            });
            ASSERT_TRUE(point) << "the dialog covers the timeline; the screen: "
                               << keepScreen(L"modal-drop-covered.png").string();

            ASSERT_TRUE(source.dragTo(*point))
                << "the source's drag did not begin; the screen: " << keepScreen(L"modal-drop-begin.png").string();
            ASSERT_TRUE(waitFor([&source] { return source.caption().starts_with(L"dropped"); }))
                << "the drop did not return; the screen: " << keepScreen(L"modal-drop-held.png").string();
            // Whatever the drop posted to the program is handled before the project is read.
            ui.drainPosted();
            EXPECT_EQ(source.caption(), L"dropped 00040100 0") << "the drop behind the dialog had an effect";
            EXPECT_EQ(ui.get<size_t>(objectsInScene), 0u)
                << "the screen: " << keepScreen(L"modal-drop-taken-behind-dialog.png").string();
            EXPECT_FALSE(ui.get<bool>(projectModified));
            ASSERT_TRUE(::IsWindow(dialog)) << "the drop ended the dialog";
            keepScreen(L"modal-drop-refused.png");

            // The source's drag took the front: a click on the dialog's bare corner brings it back
            // for the Escape that cancels it.
            RECT client{};
            ::GetClientRect(dialog, &client);
            POINT corner{client.left + 6, client.bottom - 6};
            ::ClientToScreen(dialog, &corner);
            WindowTest::RealInput::clickAt(corner);
            ASSERT_TRUE(waitFor([dialog] { return ::GetForegroundWindow() == dialog; }))
                << "the dialog did not come to the front; the screen: " << keepScreen(L"modal-drop-front.png").string();
            WindowTest::RealInput::pressKeys({}, VK_ESCAPE);
            ASSERT_TRUE(waitFor([main] {
                return openDialogs(main).empty() && ::IsWindowEnabled(main) && ::GetForegroundWindow() == main;
            })) << "the dialog took no Escape; the screen: "
                << keepScreen(L"modal-drop-cancel.png").string();

            ASSERT_TRUE(source.dragTo(*point))
                << "the second drag did not begin; the screen: " << keepScreen(L"modal-drop-begin-again.png").string();
            ASSERT_TRUE(waitFor([&source] { return source.caption().starts_with(L"dropped"); }))
                << "the second drop did not return; the screen: " << keepScreen(L"modal-drop-held-again.png").string();
            EXPECT_EQ(source.caption(), L"dropped 00040100 1");
            EXPECT_TRUE(waitFor([&ui] { return ui.get<size_t>(objectsInScene) == 1; }))
                << "the screen: " << keepScreen(L"modal-drop-not-taken.png").string();
            EXPECT_TRUE(ui.get<bool>(projectModified));
            keepShot(ui, L"modal-drop-taken.png");
        });
}

} // namespace
