#include "component/common/ClickSelection.h"

#include "../../edit/EditTestSupport.h"
#include "edit/EditService.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "event/EventInstance.h"
#include "event/EventService.h"
#include "support/TempInstall.h"
#include "window/WindowMouse.h"
#include "window/WindowMouseService.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

// A control that ends its click selection when the key it waits for goes up, as the timeline's
// object area does.
class ClickingControl : public Window::WindowMouse {
public:
    explicit ClickingControl(Edit::EditService& edit) : WindowMouse(nullptr, &area_, 0), edit_(edit) {}
    void procKeyRelease() override { Component::clickClearSelection(edit_, *this); }

private:
    Window::Rect area_{};
    Edit::EditService& edit_;
};

class SelectionListener : public Event::EventInstance {
public:
    explicit SelectionListener(Event::EventService& events) : EventInstance(events)
    {
        addListener<Event::ListenerType::SelectionChanged>([this] { ++notices; });
    }
    int notices = 0;
};

class ClickSelectionTest : public testing::Test {
protected:
    ~ClickSelectionTest() override
    {
        setCtrl(false);
        mouse_.getKeyboard().releaseFocus(nullptr);
    }

    // The UI thread's key state, which the click selection reads as the real keyboard's.
    static void setCtrl(bool down)
    {
        std::array<BYTE, 256> keys{};
        ASSERT_TRUE(::GetKeyboardState(keys.data()));
        keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
        ASSERT_TRUE(::SetKeyboardState(keys.data()));
        ASSERT_EQ(::GetKeyState(VK_CONTROL) < 0, down);
    }

    // Two grouped objects on a layer of their own.
    std::array<std::shared_ptr<Edit::Object>, 2> addGroup(int layer)
    {
        auto section = edit_.createUpdateSection();
        section.layersChanged = true;
        auto a = section.getScene().createObject(EditTest::blurName, layer, 0, 9);
        auto b = section.getScene().createObject(EditTest::blurName, layer, 20, 29);
        Edit::Group::join(std::make_shared<Edit::Group>(), *a);
        Edit::Group::join(a->group, *b);
        return {a, b};
    }

    EditTest::TestLookup lookup_;
    TempInstall install_;
    Event::EventService events_;
    Edit::EditService edit_{events_};
    Window::WindowMouseService mouse_;
};

// A click selection lives while Ctrl is held: the clicking control waits for the Ctrl release,
// and ending the click keeps the selection only while Ctrl (or a keyboard focus) holds it.
TEST_F(ClickSelectionTest, ASelectionLastsWhileCtrlOrFocusHoldsIt)
{
    struct Case {
        const char* name;
        bool withMouseService;
        bool ctrlDown;
        int heldBefore; // the key a control already waits for when the click ends
        bool focus;
        bool kept;
        int heldAfter;
    };
    constexpr int focusHold = Window::KeyboardFocus::keyHoldFocus;
    const Case cases[] = {
        {"plain click ends the selection", true, false, 0, false, false, 0},
        {"Ctrl still down keeps it and waits for Ctrl", true, true, 0, false, true, VK_CONTROL},
        {"Ctrl already awaited keeps it", true, true, VK_CONTROL, false, true, VK_CONTROL},
        {"a keyboard focus keeps it until the focus goes", true, false, 0, true, true, focusHold},
        {"focus already awaited keeps it", true, false, focusHold, true, true, focusHold},
        {"another key awaited: cleared", true, false, VK_SHIFT, true, false, VK_SHIFT},
        {"no mouse service: nothing waits, the click ends it", false, true, 0, false, false, 0},
    };
    int layer = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCtrl(false);
        mouse_.getKeyboard().releaseFocus(nullptr);
        mouse_.getKeyboard().setKeyHold(nullptr, 0);
        edit_.getFocus().clearSelection();
        const auto [a, b] = addGroup(++layer);
        auto& selection = edit_.getCurrentScene()->editState.selection;
        SelectionListener listener(events_);
        ClickingControl control(edit_);
        ClickingControl focusHolder(edit_);
        // The test's own service, not the process's: set by hand.
        control.mouseService = c.withMouseService ? &mouse_ : nullptr;

        Component::clickSelectObject(edit_, control, a, true);
        ASSERT_EQ(selection.objects.size(), 2u) << "the group comes along";
        EXPECT_EQ(mouse_.getKeyboard().getKeyHold(), c.withMouseService ? VK_CONTROL : 0);
        EXPECT_EQ(listener.notices, 1);
        Component::clickSelectObject(edit_, control, b, true);
        EXPECT_EQ(listener.notices, 1) << "an object already selected adds nothing";

        if (c.focus) {
            mouse_.getKeyboard().takeFocus(&focusHolder);
        }
        mouse_.getKeyboard().setKeyHold(c.heldBefore != 0 ? &control : nullptr, c.heldBefore);
        setCtrl(c.ctrlDown);
        Component::clickClearSelection(edit_, control);
        EXPECT_EQ(!selection.objects.empty(), c.kept);
        EXPECT_EQ(a->selected, c.kept);
        EXPECT_EQ(mouse_.getKeyboard().getKeyHold(), c.heldAfter);
        EXPECT_EQ(listener.notices, c.kept ? 1 : 2);

        // The awaited release ends a kept selection through the control.
        if (c.kept) {
            setCtrl(false);
            mouse_.getKeyboard().releaseFocus(nullptr);
            mouse_.getKeyboard().checkKeyRelease();
            EXPECT_TRUE(selection.objects.empty());
            EXPECT_FALSE(b->selected);
            EXPECT_EQ(mouse_.getKeyboard().getKeyHold(), 0);
            EXPECT_EQ(listener.notices, 2);
        }
        mouse_.getKeyboard().setKeyHold(nullptr, 0);
        mouse_.getKeyboard().releaseFocus(nullptr);
    }
}

} // namespace
