// The timeline's object area in the running program, with the real effect registry and readers:
// its right-click menus driven by real clicks and keys, and files dropped through the messages
// the window's drop target sends.
#include "app/Application.h"

#include "../window/MenuItems.h"
#include "../window/MenuPopups.h"
#include "../window/RealInput.h"
#include "ProgramDriver.h"
#include "ProgramTestSupport.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "edit/AliasFile.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "event/EventCommand.h"
#include "support/EditHookScript.h"
#include "support/MediaFileWriter.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"
#include "window/WindowService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using WindowTest::RealInput;

// The running program's timeline at one pixel per frame from frame 0 and layer 0.
class Timeline {
public:
    Timeline()
        : edit(System::Singleton<Edit::EditService>::get()), window(System::Singleton<Component::EditComponent>::get()),
          area(*window.objectArea)
    {
        window.view().zoom.value = 10000;
        window.setZoom(window.view().zoom);
        window.setView(0, 0, 0);
        RealInput::bringToFront(System::Singleton<Window::WindowService>::get().getMainWindow());
    }

    // The screen point in the middle of the frame's cell on the layer's row.
    POINT at(int frame, int layer) const
    {
        const int x = static_cast<int>((window.px(frame) + window.px(frame + 1)) / 2);
        POINT point{area.rect.x + x,
                    area.rect.y + (layer - window.view().displayLayer) * window.layerHeight + window.layerHeight / 2};
        ::ClientToScreen(area.hwnd, &point);
        return point;
    }

    const std::vector<std::shared_ptr<Edit::Object>>& layer(int index) const
    {
        return window.scene().getLayer(index).objects;
    }

    // The drop target's messages: a drag over the point, then the drop; whether each accepted.
    // The files reach the timeline once the drop's answer is given, from the pumped messages.
    std::pair<bool, bool> drop(POINT point, std::vector<std::wstring> files) const
    {
        Window::DropInfo info;
        info.files = std::move(files);
        info.point = point;
        ::SendMessageW(area.hwnd, Window::DropTarget::dragOverMessage, 0, reinterpret_cast<LPARAM>(&info));
        const bool over = info.accepted;
        info.accepted = false;
        ::SendMessageW(area.hwnd, Window::DropTarget::dropMessage, 0, reinterpret_cast<LPARAM>(&info));
        const bool dropped = info.accepted;
        ::SendMessageW(area.hwnd, Window::DropTarget::dragEndMessage, 0, 0);
        RealInput::pump(100);
        return {over, dropped};
    }

    Edit::EditService& edit;
    Component::EditComponent& window;
    Component::EditLayerObjectControl& area;
};

// Runs the program with the shipped settings; the test body runs once it has started.
void runProgram(TempInstall& install, const std::function<void()>& body)
{
    for (const wchar_t* name : {L"system.conf", L"style.conf", L"effect.conf"}) {
        fs::copy_file(ProgramTest::exeFolder() / name, install.install() / name);
    }
    App::Lifecycle lifecycle = App::programLifecycle();
    lifecycle.start = [&](App::ServiceList& services) {
        App::startServices(services);
        body();
        // Closing asks nothing about the edits.
        System::Singleton<Edit::EditService>::get().getHooks().getUndo().setModified(false);
        ::PostMessageW(System::Singleton<Window::WindowService>::get().getMainWindow(), WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(App::runApplication(lifecycle), 0);
}

// The first item of the menu with a grey state: "text" or "text (grey)"; empty when absent.
std::wstring itemState(HMENU menu, const std::wstring& text)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (std::wstring found = itemState(sub, text); !found.empty()) {
                return found;
            }
        }
        if (WindowTest::itemText(menu, i) == text) {
            return text + ((::GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0 ? L" (grey)" : L"");
        }
    }
    return {};
}

// A real right click at the point; the chooser sees the menu and picks the command (0: none).
void rightClick(POINT point, const std::function<int32_t(HMENU)>& choose)
{
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(),
                                                                 [&choose](HMENU menu, POINT) { return choose(menu); });
    RealInput::clickAt(point, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    RealInput::pump(50);
}

TEST(RealInputProgramTimelineMenu, AFigureFromTheMenuLandsOnTheSnappedFrameAndOneUndoRemovesIt)
{
    TempInstall install;
    runProgram(install, [&] {
        Timeline timeline;
        Edit::EditCommand::createObject(L"図形", 0, 100);
        ASSERT_EQ(timeline.layer(0).size(), 1u);
        const int end = timeline.layer(0).front()->end;
        timeline.edit.getFocus().setFocusObject(nullptr);
        timeline.edit.settings.layerObjectMoveSnap = 0;

        // Six frames past the object's end + 1 on the layer below: the add menu snaps to it, with
        // object snapping off too.
        std::wstring paste;
        int32_t figure = 0;
        rightClick(timeline.at(end + 7, 1), [&](HMENU menu) {
            paste = itemState(menu, L"貼り付け");
            const HMENU add = ::GetSubMenu(menu, 0);
            EXPECT_EQ(WindowTest::itemText(menu, 0), L"オブジェクトを追加");
            figure = add ? WindowTest::findCommand(add, L"図形") : 0;
            return figure;
        });
        ASSERT_NE(figure, 0);
        EXPECT_EQ(paste, L"貼り付け (grey)") << "nothing copied yet";
        ASSERT_EQ(timeline.layer(1).size(), 1u);
        const auto created = timeline.layer(1).front();
        EXPECT_EQ(created->start, end + 1);
        EXPECT_EQ(std::wstring(created->effects.front()->name), L"図形");
        EXPECT_EQ(timeline.window.view().focusObject, created);

        RealInput::pressKeys({VK_CONTROL}, 'Z');
        EXPECT_TRUE(timeline.layer(1).empty()) << "one undo step";
        EXPECT_EQ(timeline.layer(0).size(), 1u);
    });
}

// The menu's own items with their grey state, separators and the window menu left out.
std::vector<std::wstring> topItems(HMENU menu, int count)
{
    std::vector<std::wstring> items;
    for (int i = 0; i < ::GetMenuItemCount(menu) && static_cast<int>(items.size()) < count; ++i) {
        const std::wstring text = WindowTest::itemText(menu, i);
        if (!text.empty()) {
            items.push_back(itemState(menu, text));
        }
    }
    return items;
}

TEST(RealInputProgramTimelineMenu, WithCtrlTheSelectSubmenuSelectsUntilCtrlIsReleased)
{
    TempInstall install;
    runProgram(install, [&] {
        Timeline timeline;
        Edit::EditCommand::createObject(L"図形", 0, 100);
        Edit::EditCommand::createObject(L"図形", 1, 300);
        Edit::EditCommand::createObject(L"図形", 2, 50);
        const auto early = timeline.layer(0).front();
        const auto late = timeline.layer(1).front();
        const auto locked = timeline.layer(2).front();
        timeline.window.scene().getLayer(2).layer->locked = true;
        timeline.edit.getFocus().setFocusObject(nullptr);
        timeline.edit.getFocus().setCursorFrame(early->end + 20);
        const POINT empty = timeline.at(early->end + 40, 3);

        std::vector<std::wstring> items;
        rightClick(empty, [&](HMENU menu) {
            items = topItems(menu, 5);
            return 0;
        });
        EXPECT_EQ(items, (std::vector<std::wstring>{L"オブジェクトを追加", L"フィルタ効果を追加", L"貼り付け (grey)",
                                                    L"空のフレームを挿入", L"オブジェクト選択 (grey)"}));

        struct Case {
            const wchar_t* item;
            bool early;
            bool late;
        };
        const Case cases[] = {
            {L"現在のフレーム以降に開始するオブジェクトを選択", false, true},
            {L"現在のフレーム以前に終了するオブジェクトを選択", true, false},
            {L"全てのオブジェクトを選択", true, true},
        };
        for (const Case& run : cases) {
            SCOPED_TRACE(testing::PrintToString(std::wstring(run.item)));
            RealInput::moveTo(empty);
            RealInput::key(VK_CONTROL, false);
            rightClick(empty, [&](HMENU menu) {
                items = topItems(menu, 5);
                return WindowTest::findCommand(menu, run.item);
            });
            EXPECT_EQ(items.back(), L"オブジェクト選択") << "Ctrl held";
            EXPECT_EQ(early->selected, run.early);
            EXPECT_EQ(late->selected, run.late);
            EXPECT_FALSE(locked->selected) << "a locked layer's object stays out";
            RealInput::key(VK_CONTROL, true);
            EXPECT_TRUE(timeline.window.view().selection.objects.empty()) << "the selection lasts while Ctrl is held";
        }
    });
}

TEST(RealInputProgramTimelineMenu, TrimIsGreyUntilARangeIsSetAndTheMenuEndsTheClickSelection)
{
    TempInstall install;
    runProgram(install, [&] {
        Timeline timeline;
        Edit::EditCommand::createObject(L"図形", 0, 100);
        const auto object = timeline.layer(0).front();
        const int end = object->end;
        std::vector<std::wstring> seen;
        const auto look = [&](HMENU menu) {
            seen = {itemState(menu, L"切り出し"), itemState(menu, L"分割"), itemState(menu, L"中間点を追加"),
                    itemState(menu, L"オブジェクトを追加")};
            EXPECT_TRUE(object->selected) << "the right click selects the clicked object";
            return 0;
        };
        rightClick(timeline.at(150, 0), look);
        EXPECT_EQ(seen, (std::vector<std::wstring>{L"切り出し (grey)", L"分割", L"中間点を追加", L""}));
        EXPECT_FALSE(object->selected) << "the selection ends with the menu";

        timeline.window.view().rangeStart = 120;
        timeline.window.view().rangeEnd = 160;
        rightClick(timeline.at(150, 0), look);
        EXPECT_EQ(seen.front(), L"切り出し");
        // The split lands on the clicked frame.
        rightClick(timeline.at(150, 0), [](HMENU menu) { return WindowTest::findCommand(menu, L"分割"); });
        ASSERT_EQ(timeline.layer(0).size(), 2u);
        EXPECT_EQ(timeline.layer(0)[0]->end, 149);
        EXPECT_EQ(timeline.layer(0)[1]->start, 150);
        EXPECT_EQ(timeline.layer(0)[1]->end, end);
    });
}

TEST(RealInputProgramTimelineMenu, DroppedFilesBecomeObjectsOnConsecutiveLayersAndAnAliasLoads)
{
    TempInstall install;
    const fs::path folder = install.data();
    const TestMedia::Picture red{2, 2, 24, TestMedia::Bytes(12, 0x40)};
    TempInstall::write(folder / L"a.bmp", TestMedia::toString(TestMedia::makeBmp(red)));
    TempInstall::write(folder / L"b.wav", TestMedia::toString(TestMedia::makeWave({}, TestMedia::Bytes(4 * 4800))));
    TempInstall::write(folder / L"c.BMP", TestMedia::toString(TestMedia::makeBmp(red)));
    TempInstall::write(folder / L"d.xyz", "not a medium");
    runProgram(install, [&] {
        Timeline timeline;
        const auto files = [&](std::initializer_list<const wchar_t*> names) {
            std::vector<std::wstring> paths;
            for (const wchar_t* name : names) {
                paths.push_back((folder / name).wstring());
            }
            return paths;
        };
        EXPECT_EQ(timeline.drop(timeline.at(200, 2), files({L"a.bmp", L"b.wav", L"c.BMP"})),
                  std::make_pair(true, true));
        const wchar_t* names[] = {L"画像ファイル", L"音声ファイル", L"画像ファイル"};
        for (int layer = 2; layer <= 4; ++layer) {
            SCOPED_TRACE(layer);
            ASSERT_EQ(timeline.layer(layer).size(), 1u);
            const Edit::Object& object = *timeline.layer(layer).front();
            EXPECT_EQ(object.start, 200);
            EXPECT_EQ(std::wstring(object.effects.front()->name), names[layer - 2]);
        }
        // The wave's 0.1 s at 30 fps: the reader gave the object its length.
        EXPECT_EQ(timeline.layer(3).front()->end, 202);

        // An alias with its extension in capitals, from the object on layer 2.
        const fs::path alias = folder / L"X.OBJECT";
        Edit::AliasFile::saveObjectAlias(alias.wstring(), {timeline.layer(2).front()}, false);
        EXPECT_EQ(timeline.drop(timeline.at(500, 0), {alias.wstring()}), std::make_pair(true, true));
        ASSERT_EQ(timeline.layer(0).size(), 1u);
        EXPECT_EQ(timeline.layer(0).front()->start, 500);
        EXPECT_EQ(std::wstring(timeline.layer(0).front()->effects.front()->name), L"画像ファイル");

        // An unsupported file stops the drop after the files before it, with the message.
        Support::MessageBoxRecorder::instance().takeBoxes();
        size_t placedWhenShown = 0;
        auto& hooks = Support::scriptHooks(timeline.edit);
        const auto post = hooks.postError;
        hooks.postError = [&](const std::wstring& text) {
            placedWhenShown = timeline.layer(1).size();
            post ? post(text) : void(Event::postErrorText(text));
        };
        // The drop is answered from the file leading the drag; the unsupported one is told after.
        EXPECT_EQ(timeline.drop(timeline.at(400, 1), files({L"a.bmp", L"d.xyz", L"c.BMP"})),
                  std::make_pair(true, true));
        hooks.postError = post;
        EXPECT_EQ(placedWhenShown, 1u);
        EXPECT_EQ(timeline.layer(1).size(), 1u);
        EXPECT_TRUE(timeline.layer(2).size() == 1u) << "nothing after the unsupported file";
        bool shown = false;
        for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
            shown = shown || box.text.find(L"このファイルには対応していません") != std::wstring::npos;
        }
        EXPECT_TRUE(shown);

        // A drag led by an unsupported file is refused at once.
        EXPECT_EQ(timeline.drop(timeline.at(100, 1), files({L"d.xyz", L"a.bmp"})), std::make_pair(false, false));
        EXPECT_EQ(timeline.layer(1).size(), 1u);
    });
}

TEST(RealInputProgramTimelineMenu, TheAddMenuOpensOverTheTimeline)
{
    TempInstall install;
    runProgram(install, [&] {
        Timeline timeline;
        Edit::EditCommand::createObject(L"図形", 0, 100);
        const POINT click = timeline.at(300, 2);
        std::atomic<bool> done = false;
        bool opened = false;
        std::string failedStep;
        std::thread driver([&] {
            RealInput::clickAt(click, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            const HWND popup = WindowTest::MenuPopups::waitForAnyPopup();
            HMENU menu = nullptr;
            if (popup == nullptr) {
                failedStep = "no popup menu showed";
            } else if (!ProgramTest::waitFor(
                           [&] { return (menu = WindowTest::MenuPopups::shownMenu(popup)) != nullptr; }, 5000)) {
                failedStep = "the popup never named its menu";
            } else if (!ProgramTest::hoverShownItem(menu, 0)) {
                failedStep = "the first item never lit up under the pointer";
            } else {
                // The popup opened under the pointer of the X server, which stays where the right
                // click was while the menu holds the pointer: the window system's move to it may
                // come after ours and take the pointer off the item again, so it goes back on.
                opened = ProgramTest::waitFor(
                    [&] {
                        if (WindowTest::MenuPopups::openPopups().size() >= 2) {
                            return true;
                        }
                        if ((::GetMenuState(menu, 0, MF_BYPOSITION) & MF_HILITE) == 0) {
                            ProgramTest::hoverShownItem(menu, 0);
                        }
                        return false;
                    },
                    20000);
                failedStep = opened ? "" : "the lit item opened no submenu";
            }
            if (!opened) {
                ProgramTest::keepScreen(L"timeline-add-menu-failed.png");
            }
            RECT shot{};
            ::GetWindowRect(System::Singleton<Window::WindowService>::get().getMainWindow(), &shot);
            WindowTest::ScreenPicture(shot).save(L"timeline-add-menu.png");
            RealInput::pressKeys({}, VK_ESCAPE);
            RealInput::pressKeys({}, VK_ESCAPE);
            done = true;
        });
        // The driver's own waits end it.
        ProgramTest::pumpUntil([&] { return done.load(); }, 60000);
        driver.join();
        EXPECT_TRUE(opened) << "the add submenu opens from the menu: " << failedStep;
        EXPECT_EQ(timeline.layer(2).size(), 0u);
    });
}

} // namespace
