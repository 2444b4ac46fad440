#pragma once

#include "../../edit/EditTestSupport.h"
#include "../../window/ClientPicture.h"
#include "../../window/RealInput.h"
#include "../../window/WindowFixture.h"

#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "control/ControlFonts.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "media/ImageService.h"
#include "support/EditHookScript.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace ComponentTest {

// The main window with the model, undo and the timeline over the whole docking space, the
// timeline's view at zoom 10000 from frame 0 and layer 0.
class TimelineFixture : public WindowTest::WindowFixture {
protected:
    static constexpr int width = 1000;
    static constexpr int height = 600;

    TimelineFixture()
    {
        fonts_.emplace(L"IPAGothic");
        undo_.emplace();
        edit_.emplace();
        undo().connect(edit());
        resizeClient(width, height);
        timeline_.emplace();
        timeline().layout.left = 0.0f;
        timeline().layout.top = 0.0f;
        timeline().layout.right = 1.0f;
        timeline().layout.bottom = 1.0f;
        service().updateLayout();
    }

    ~TimelineFixture() override
    {
        timeline_.reset();
        edit_.reset();
        undo_.reset();
        fonts_.reset();
    }

    Edit::EditService& edit() { return System::Singleton<Edit::EditService>::get(); }
    Undo::UndoService& undo() { return System::Singleton<Undo::UndoService>::get(); }
    Component::EditComponent& timeline() { return System::Singleton<Component::EditComponent>::get(); }
    Component::EditLayerObjectControl& area() { return *timeline().objectArea; }
    Edit::SceneEditState& view() { return timeline().view(); }

    std::shared_ptr<Edit::Object> add(const wchar_t* effect, int layer, int start, int end)
    {
        std::shared_ptr<Edit::Object> object;
        {
            auto section = edit().createUpdateSection();
            section.layersChanged = true;
            object = section.getScene().createObject(effect, layer, start, end);
        }
        timeline().refreshView(-1);
        return object;
    }

    // Under Wine an injected pointer move grabs and releases the X pointer; the window's X events
    // that follow set the modifiers to the X server's, which never saw the injected key, so the
    // key comes up. They arrive whenever the UI thread next reads X events: on a loaded machine
    // after a key pressed again at once, which the press then missed. So the key is held over the
    // move, its drop awaited, and only then pressed again. A reset still on its way from a move
    // made without the key cannot be told apart; the steps of the test between gestures give it
    // time to come first.
    void moveHolding(POINT point, WORD key)
    {
        if (key == 0) {
            WindowTest::RealInput::moveTo(point);
            return;
        }
        holdKey(key);
        POINT before{};
        ::GetCursorPos(&before);
        WindowTest::RealInput::moveTo(point);
        POINT after{};
        ::GetCursorPos(&after);
        if (after.x != before.x || after.y != before.y) {
            EXPECT_TRUE(pumpUntil([key] { return ::GetKeyState(key) >= 0; })) << "the move's reset of the key";
        }
        holdKey(key);
    }

    // The key goes down and the window has seen it.
    static void holdKey(WORD key)
    {
        if (::GetKeyState(key) >= 0) {
            WindowTest::RealInput::key(key, false);
            EXPECT_TRUE(pumpUntil([key] { return ::GetKeyState(key) < 0; })) << "the key goes down";
        }
    }

    // Runs the messages until the condition holds or five seconds pass; whether it holds.
    template <typename Condition> static bool pumpUntil(Condition condition)
    {
        const ULONGLONG deadline = ::GetTickCount64() + 5000;
        while (!condition() && ::GetTickCount64() < deadline) {
            WindowTest::RealInput::pump(5);
        }
        return condition();
    }

    // A point of the object area (area coordinates) on the screen.
    POINT areaPoint(int x, int y)
    {
        POINT point{area().rect.x + x, area().rect.y + y};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }
    // The middle of a layer's row in area coordinates, and a frame's left edge on it on the screen.
    int rowY(int layer) { return (layer - view().displayLayer) * timeline().layerHeight + timeline().layerHeight / 2; }
    POINT at(int frame, int layer) { return areaPoint(static_cast<int>(timeline().px(frame)), rowY(layer)); }
    POINT clientPoint(int x, int y)
    {
        POINT point{x, y};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }

    // A press, moves in steps and the release, with real input.
    void drag(POINT from, POINT to, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP)
    {
        using WindowTest::RealInput;
        RealInput::moveTo(from);
        RealInput::button(down);
        for (int step = 1; step <= 5; ++step) {
            RealInput::moveTo({from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5});
        }
        RealInput::button(up);
        RealInput::pump(50);
    }

    WindowTest::ClientPicture picture() { return WindowTest::ClientPicture(mainWindow(), width, height); }

    // Kept after the test, in %TEMP%\sorvel-window-shots.
    static std::filesystem::path save(const WindowTest::ClientPicture& shot, const wchar_t* name)
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        const std::filesystem::path folder = std::filesystem::path(temp) / L"sorvel-window-shots";
        std::filesystem::create_directories(folder);
        shot.savePng(folder / name);
        return folder / name;
    }

    EditTest::TestLookup lookup_;
    System::SingletonHolder<Media::ImageService> images_;
    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::optional<System::SingletonHolder<Undo::UndoService>> undo_;
    std::optional<System::SingletonHolder<Edit::EditService>> edit_;
    std::optional<System::SingletonHolder<Component::EditComponent>> timeline_;
};

} // namespace ComponentTest
