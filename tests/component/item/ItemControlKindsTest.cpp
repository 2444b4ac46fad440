// The setting window's controls for every kind of item, the hooks an effect installs on them while
// its panel is built, the slider options and the Tab order of a panel's text inputs.

#include "../setting/SettingFixture.h"

#include "component/item/EffectItemColorControl.h"
#include "component/item/EffectItemFileControl.h"
#include "component/item/EffectItemNumberControl.h"
#include "component/item/EffectItemTypedControls.h"
#include "effect/EffectBase.h"
#include "effect/SettingPanel.h"
#include "effect/item/EffectItemButton.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/item/EffectItemText.h"
#include "effect/item/EffectItemYUV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// Built once on the first call by the lambda and kept for the rest of the program, so every select
// item may point at it; it holds the values 1 and 2.
const Effect::EffectItemSelect::SharedList& choices()
{
    static const Effect::EffectItemSelect::SharedList list = [] {
        Effect::EffectItemSelect::SharedList made;
        made.append(1, L"一");
        made.append(2, L"二");
        return made;
    }();
    return list;
}

// One item of every kind a panel may hold, in one filter.
class EveryKindFilter : public Effect::EffectBase {
public:
    EveryKindFilter() : EffectBase(L"全種類", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<EveryKindFilter>(); }

    using Item = Effect::EffectItem;
    // Each member adds itself to items in declaration order; the first test pins the type code of
    // every one.
    Effect::EffectItemInteger integer{items, L"整数", 3, 0, 10};
    Effect::EffectItemNumber number{items, L"数値", 1, 0, 10, 0.1};
    Effect::EffectItemCheck check{items, L"チェック", true};
    Effect::EffectItemCheckButton checkButton{items, L"切替", false, 0.0f, 1.0f};
    Effect::EffectItemText text{items, L"本文", L"line"};
    Effect::EffectItemString string{items, L"名前", L"old"};
    Effect::EffectItemFile file{items, L"参照", L"All\0*.*\0", L""};
    Effect::EffectItemSelect select{items, L"選択", &choices(), 1};
    Effect::EffectItemSelectButton selectButton{items, L"方式", &choices(), 2, 0.0f, 1.0f};
    // Number and integer items given an explicit type: a play position and a layer range.
    Effect::EffectItemNumber position{items, L"再生位置", 0, 0, 100, 0.001, Item::TypePlayPosition};
    Effect::EffectItemInteger range{items, L"範囲", 0, 0, 100, Item::TypeLayerRange};
    Effect::EffectItemButton button{items, L"実行", nullptr, 0.0f, 1.0f};
    Effect::EffectItemYUV yuv{items, L"YUV", {}};
    // The group is built over number, another item of this filter.
    Effect::EffectItemNumberGroup group{items, L"組", {&number}, false};
    Effect::EffectItemString scriptString{items, L"値", L"s", Item::TypeScriptString};
    Effect::EffectItemString scriptText{items, L"文", L"t", Item::TypeScriptText};
    // An internal integer; like yuv and group it gets no control.
    Effect::EffectItemInteger own{items, L"内部", 0, 0, 1, Item::TypeInternalInteger};
};

class ItemControlKindsTest : public SettingFixture {
protected:
    // Derived fixtures pass their own filter, and by default one of every kind is used; it is
    // added to layer 0's object inside one edit section, then rebuildPanels makes its panel, the
    // last one in the window.
    explicit ItemControlKindsTest(std::shared_ptr<Effect::EffectBase> added = std::make_shared<EveryKindFilter>())
        : filter(std::move(added))
    {
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            objectAt(0)->effects.push_back(filter);
        }
        window().rebuildPanels();
    }

    Component::EffectSetting& lastPanel() { return *window().getPanels().back(); }
    // Null when the last panel made no control for the item.
    Component::EffectItemBaseControl* controlOf(const Effect::EffectItem& item)
    {
        return lastPanel().findItemControl(&item);
    }
    template <typename Control> Control& control(const Effect::EffectItem& item)
    {
        // A dynamic_cast to a reference throws std::bad_cast when the control is of another kind.
        return dynamic_cast<Control&>(*controlOf(item));
    }

    std::shared_ptr<Effect::EffectBase> filter;
};

TEST_F(ItemControlKindsTest, EveryKindOfItemGetsItsControlOrNone)
{
    auto& every = static_cast<EveryKindFilter&>(*filter);
    // Each row pins an item's numeric type code and the exact control class made for it.
    struct Row {
        const Effect::EffectItem* item;
        uint8_t type;
        // Null: the item shows no control.
        const std::type_info* control;
    };
    const Row rows[] = {
        {&every.integer, 0, &typeid(Component::EffectItemIntegerControl)},
        {&every.number, 1, &typeid(Component::EffectItemNumberControl)},
        {&every.check, 2, &typeid(Component::EffectItemCheckControl)},
        {&every.checkButton, 3, &typeid(Component::EffectItemCheckButtonControl)},
        {&every.text, 4, &typeid(Component::EffectItemTextControl)},
        {&every.string, 5, &typeid(Component::EffectItemStringControl)},
        {&every.file, 6, &typeid(Component::EffectItemFileControl)},
        {&every.select, 8, &typeid(Component::EffectItemSelectControl)},
        {&every.selectButton, 9, &typeid(Component::EffectItemSelectButtonControl)},
        {&every.position, 10, &typeid(Component::EffectItemNumberControl)},
        {&every.range, 12, &typeid(Component::EffectItemLayerRangeControl)},
        {&every.button, 18, &typeid(Component::EffectItemButtonControl)},
        {&every.yuv, 19, nullptr},
        {&every.group, 20, nullptr},
        {&every.scriptString, 100, &typeid(Component::EffectItemStringControl)},
        {&every.scriptText, 101, &typeid(Component::EffectItemStringControl)},
        {&every.own, 200, nullptr},
    };
    size_t shown = 0;
    for (const Row& row : rows) {
        // Failures show the type code in question.
        SCOPED_TRACE(int(row.type));
        ASSERT_EQ(row.item->type, row.type);
        Component::EffectItemBaseControl* made = controlOf(*row.item);
        if (row.control == nullptr) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        // typeid of the dereferenced pointer gives the dynamic type, so even a subclass of the
        // expected control fails.
        EXPECT_EQ(typeid(*made), *row.control);
        ++shown;
    }
    // 17 rows, 3 of them without a control: the panel holds exactly the 14 controls made.
    EXPECT_EQ(lastPanel().items.size(), shown);
    save(picture(), L"setting-every-kind.png");
}

TEST_F(ItemControlKindsTest, TheSliderOptionsReachEverySliderAsTheirCaptionsSay)
{
    auto& every = static_cast<EveryKindFilter&>(*filter);
    struct Case {
        int cursorHidden;
        int mouseHidden;
        int buttonHidden;
    };
    // Each option on alone, all three on and all off, so a slider reading the wrong option is
    // caught.
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cursorHidden) + std::to_string(c.mouseHidden) + std::to_string(c.buttonHidden));
        window().settings.sliderCursorHidden = c.cursorHidden;
        window().settings.slideMouseHidden = c.mouseHidden;
        window().settings.sliderButtonHidden = c.buttonHidden;
        // Each round rebuilds the panels and only then looks up the controls, since the rebuild
        // replaces them.
        window().rebuildPanels();
        auto& number = control<Component::EffectItemNumberControl>(every.number);
        // Four sliders from three item kinds: the number's start and end, the integer's and the
        // layer range's.
        const Control::SliderInputControl* sliders[] = {
            &number.startSlider, &number.endSlider, &control<Component::EffectItemIntegerControl>(every.integer).slider,
            &control<Component::EffectItemLayerRangeControl>(every.range).slider};
        for (const Control::SliderInputControl* slider : sliders) {
            // "スライダーの値の位置を表示" is the marker; "スライド時にマウスを移動しない" hides the pointer.
            EXPECT_EQ(slider->showPosition, c.cursorHidden == 0);
            EXPECT_EQ(slider->hideCursor, c.mouseHidden != 0);
            EXPECT_EQ(slider->hideButtons, c.buttonHidden != 0);
        }
    }
}

// A filter that shows its "秒" item in frames of 30 per second, counted from 1, once the window
// shows play positions as frames; its file row asks it for a tooltip and carries its button.
class HookedFilter : public Effect::EffectBase {
public:
    HookedFilter() : EffectBase(L"フック", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<HookedFilter>(); }

    bool openFileItemControl(Effect::SettingPanel& panel) override
    {
        // Called while the panel is built; opened counts the calls.
        ++opened;
        // Only with frames shown: 2 s becomes round(2 × 30) + 1 = 61, and 91 typed back becomes
        // (91 − 1) / 30 = 3 s; a difference gets no +1 either way.
        if (panel.showsPlayPositionAsFrame()) {
            panel.findItemControl(seconds)->setValueConversion(
                [](double value, bool difference) { return std::round(value * 30.0) + (difference ? 0.0 : 1.0); },
                [](double value, bool difference) { return (value - (difference ? 0.0 : 1.0)) / 30.0; }, 1.0);
        }
        Effect::ItemControl* row = panel.findItemControl(file);
        // True only when both the event hook and the extra button succeed; with && the button is
        // not added when the hook fails.
        return row->setItemEventHook() && row->addExtraButton(L"設定メニュー", [this] { ++buttonClicks; });
    }
    bool procItemEvent(const Effect::ItemEvent& event) override
    {
        // Counts file information requests; every event, counted or not, returns true.
        if (event.type == Effect::ItemEvent::ShowFileInformation) {
            ++tooltipRequests;
        }
        return true;
    }

    // A play position item, so the hook above may show it in frames.
    Effect::EffectItemNumber seconds{items, L"秒", 0, 0, 100, 0.001, Effect::EffectItem::TypePlayPosition};
    Effect::EffectItemFile file{items, L"参照", L"All\0*.*\0", L"C:\\media\\clip.avi"};
    Effect::EffectItemString name{items, L"名前", L"old"};
    Effect::EffectItemText text{items, L"本文", L"line"};
    Effect::EffectItemColor colour{items, L"色", 0x12, 0x34, 0x56};
    Effect::EffectItemInteger count{items, L"個数", 3, 0, 10};
    int opened = 0;
    int tooltipRequests = 0;
    int buttonClicks = 0;
};

class RealInputItemHookTest : public ItemControlKindsTest {
protected:
    // Builds with the hooked filter, brings the main window to the front so real input reaches it,
    // and pumps the pending messages.
    RealInputItemHookTest() : ItemControlKindsTest(std::make_shared<HookedFilter>())
    {
        RealInput::bringToFront(mainWindow());
        RealInput::pump(50);
    }

    // The fixture's filter, which the constructor made a HookedFilter.
    HookedFilter& hooked() { return static_cast<HookedFilter&>(*filter); }
    // Scrolled until the control stands whole in the window.
    void reveal(const Window::WindowControl& control)
    {
        // Steps the scroll 10 pixels at a time from the top, stopping once the control is whole
        // (clipped height above 0 and equal to its full height) or the total height is passed; a
        // control already whole is not scrolled.
        for (int position = 0; position < window().getTotalHeight(); position += 10) {
            if (control.clippedRect.height > 0 && control.clippedRect.height == control.rect.height) {
                break;
            }
            window().scrollTo(position);
        }
        RealInput::pump(30);
    }
    // Runs the messages until the condition holds (the system's hover time passes), or 5 s.
    template <typename Condition> static bool pumpUntil(Condition condition)
    {
        // 250 rounds of 20 ms, about 5 s, after which the condition's last value is returned.
        for (int i = 0; i < 250 && !condition(); ++i) {
            RealInput::pump(20);
        }
        return condition();
    }
    void typeInto(Control::SliderInputControl& slider, const wchar_t* text)
    {
        // Revealed first so that the click lands on a shown slider.
        reveal(slider);
        // The slider's button is clicked, Ctrl+A selects its text, and the typed text replaces it.
        const POINT inside = centreOf(slider.button);
        RealInput::moveTo(inside);
        RealInput::clickAt(inside);
        RealInput::pump(30);
        RealInput::pressKeys({VK_CONTROL}, 'A');
        for (const wchar_t* c = text; *c != L'\0'; ++c) {
            // Only digits and '.' are expected: a digit's character code equals its virtual key,
            // and '.' is sent as VK_OEM_PERIOD.
            RealInput::pressKeys({}, *c == L'.' ? WORD(VK_OEM_PERIOD) : WORD(*c));
        }
        // Enter commits the text to the item.
        RealInput::pressKeys({}, VK_RETURN);
        RealInput::pump(30);
    }
};

TEST_F(RealInputItemHookTest, ThePlayPositionShowsFramesOnlyWhileTheOptionIsOn)
{
    // Stored in thousandths of a second: 2000 is 2 s, which shows as frame 61.
    hooked().seconds.values = {2000, 2000};
    struct Case {
        int asFrames;
        const wchar_t* shown;
        const wchar_t* typed;
        int stored;
    };
    // 2 s is frame 61; frame 91 is 3 s. In seconds the slider steps by a thousandth.
    const Case cases[] = {{1, L"61", L"91", 3000}, {0, L"3.000", L"4.5", 4500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asFrames);
        // Switches the window between frames and seconds before the panels are rebuilt.
        window().settings.displayPositionByFrame = c.asFrames;
        window().settings.sectionViewMode = 0;
        window().rebuildPanels();
        auto& number = control<Component::EffectItemNumberControl>(hooked().seconds);
        EXPECT_EQ(number.startSlider.text, c.shown);
        typeInto(number.startSlider, c.typed);
        EXPECT_EQ(hooked().seconds.values.at(0), c.stored);
    }
    // The hook runs at every build: the fixture's and each case's rebuild.
    EXPECT_GE(hooked().opened, 2);
}

TEST_F(RealInputItemHookTest, TheFileRowAsksTheEffectForItsTooltipAndCarriesItsButton)
{
    auto& file = control<Component::EffectItemFileControl>(hooked().file);
    // Only the file name of C:\media\clip.avi is shown.
    EXPECT_EQ(file.value.text, L"clip.avi");
    // The extra button added by the hook shows as an icon with its tooltip on the caption button.
    ASSERT_TRUE(file.captionButton.iconBitmap.has_value());
    EXPECT_EQ(file.captionButton.iconToolTipText, L"設定メニュー");
    reveal(file);
    RealInput::pump(50);
    save(picture(), L"setting-file-row.png");
    // The icon square at the caption button's right end.
    const Window::Rect& caption = file.captionButton.clippedRect;
    // The icon is a square as high as the caption at its right end, so its centre is half a height
    // in from the right: x 0, width 200 and height 20 give (190, 10).
    const POINT icon = screenPoint(caption.x + caption.width - caption.height / 2, caption.y + caption.height / 2);
    RealInput::moveTo(icon);
    RealInput::clickAt(icon);
    RealInput::pump(50);
    // Exactly one click reached the effect's callback.
    EXPECT_EQ(hooked().buttonClicks, 1);
    // Resting on the file's name asks the effect for its information.
    const POINT name = centreOf(file.value);
    RealInput::moveTo(name);
    // Hovering must last the system's hover time; pumpUntil allows up to 5 s.
    EXPECT_TRUE(pumpUntil([&] { return hooked().tooltipRequests > 0; }));
}

TEST_F(RealInputItemHookTest, UntickingTheValuePositionHidesTheMarkerNotThePointer)
{
    // The pixels of the pressed slider and whether the pointer showed while it was held.
    const auto press = [&](int cursorHidden) {
        // Each press rebuilds with the marker option, holds the left button on the count slider
        // without moving, captures the client area while held, then releases.
        window().settings.sliderCursorHidden = cursorHidden;
        window().settings.slideMouseHidden = 0;
        window().rebuildPanels();
        auto& count = control<Component::EffectItemIntegerControl>(hooked().count);
        reveal(count);
        const POINT inside = centreOf(count.slider.button);
        RealInput::moveTo(inside);
        RealInput::pump(30);
        RealInput::button(MOUSEEVENTF_LEFTDOWN);
        RealInput::pump(50);
        const WindowTest::ClientPicture shot = picture();
        save(shot, cursorHidden == 0 ? L"setting-slider-marker.png" : L"setting-slider-no-marker.png");
        // GetCursor is non-null while a pointer shape is set, so the pointer was showing during
        // the hold.
        const bool pointerShown = ::GetCursor() != nullptr;
        RealInput::button(MOUSEEVENTF_LEFTUP);
        RealInput::pump(50);
        // Only the pixels inside the slider button's shown area are kept.
        const Window::Rect& area = count.slider.button.clippedRect;
        std::vector<uint32_t> pixels;
        for (int y = area.y; y < area.y + area.height; ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                pixels.push_back(shot.at(x, y));
            }
        }
        return std::make_pair(pixels, pointerShown);
    };
    // Both presses use the same panel layout, so the two pixel lists cover the same area.
    const auto [marked, shownWithMarker] = press(0);
    const auto [plain, shownWithoutMarker] = press(1);
    ASSERT_EQ(marked.size(), plain.size());
    // The marker is the difference expected between the two captures.
    EXPECT_NE(marked, plain) << "the marker at the value's position";
    EXPECT_TRUE(shownWithMarker);
    EXPECT_TRUE(shownWithoutMarker);
    // Neither press moved the mouse, so count keeps its 3.
    EXPECT_EQ(hooked().count.value, 3) << "a press without a move changes nothing";
}

TEST_F(RealInputItemHookTest, TabStepsThroughThePanelsTextInputsAndBack)
{
    auto& name = control<Component::EffectItemStringControl>(hooked().name);
    auto& text = control<Component::EffectItemTextControl>(hooked().text);
    auto& colour = control<Component::EffectItemColorControl>(hooked().colour);
    auto& count = control<Component::EffectItemIntegerControl>(hooked().count);
    auto& seconds = control<Component::EffectItemNumberControl>(hooked().seconds);
    // The name's edit is revealed and clicked, which gives it the keyboard focus that the checks
    // below read from the mouse service's keyboard.
    reveal(name);
    const POINT inside = centreOf(name.edit);
    RealInput::moveTo(inside);
    RealInput::clickAt(inside);
    RealInput::pump(30);
    Window::WindowMouseService& mouse = *name.mouseService;
    ASSERT_EQ(mouse.getKeyboard().getFocus(), &name.edit);
    RealInput::pressKeys({}, VK_TAB);
    RealInput::pump(30);
    EXPECT_EQ(mouse.getKeyboard().getFocus(), &text.edit);
    RealInput::pressKeys({}, VK_TAB);
    RealInput::pump(30);
    // The colour item takes part through its hexadecimal input, which is shown once focused.
    EXPECT_EQ(mouse.getKeyboard().getFocus(), &colour.input.edit) << "the colour's hexadecimal input";
    EXPECT_TRUE(colour.input.edit.visible);
    RealInput::pressKeys({}, VK_TAB);
    RealInput::pump(30);
    // The integer's slider shows its edit once Tab lands on it.
    EXPECT_EQ(mouse.getKeyboard().getFocus(), &count.slider.edit);
    EXPECT_TRUE(count.slider.edit.visible);
    // Past the last input: the first of the panel, the play position's slider.
    RealInput::pressKeys({}, VK_TAB);
    RealInput::pump(30);
    // The order wraps round to the panel's first input.
    EXPECT_EQ(mouse.getKeyboard().getFocus(), &seconds.startSlider.edit);
    // Shift+Tab from the first input goes back to the last one, the count slider.
    RealInput::pressKeys({VK_SHIFT}, VK_TAB);
    RealInput::pump(30);
    EXPECT_EQ(mouse.getKeyboard().getFocus(), &count.slider.edit);
    // Another panel's inputs are not in this order.
    for (const auto& panel : window().getPanels()) {
        if (panel.get() == &lastPanel()) {
            continue;
        }
        for (const auto& item : panel->items) {
            if (auto* other = dynamic_cast<Component::EffectItemNumberControl*>(item.get())) {
                EXPECT_NE(other->startSlider.edit.group, seconds.startSlider.edit.group);
            }
        }
    }
}

} // namespace
} // namespace ComponentTest
