#include "../setting/SettingFixture.h"
#include "system/Singleton.h"

#include "../../window/MenuItems.h"

#include "component/item/EffectItemTypedControls.h"
#include "component/text/EffectTextSettingComponent.h"
#include "edit/EditCommand.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemText.h"
#include "media/Direct2DService.h"
#include "media/FontDefine.h"
#include "setting/SettingService.h"
#include "support/EditHookScript.h"
#include "system/Text.h"
#include "system/Timer.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"
#include "window/ShortcutService.h"

#include <gtest/gtest.h>

#include <imm.h>

#include <filesystem>
#include <fstream>

namespace ComponentTest {
namespace {

using WindowTest::RealInput;

// Stands for the text effect: the window knows it by its name and its text item.
class TextEffect : public Effect::EffectBase {
public:
    TextEffect() : EffectBase(L"テキスト", KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TextEffect>(); }

    Effect::EffectItemText text{items, L"テキスト", L"Hello"};
};

// The setting window over the left half; the text window docked over the right half. Object 0
// starts with the text effect, object 1 has one behind its picture.
class TextWindowFixture : public SettingFixture {
protected:
    TextWindowFixture()
    {
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            objectAt(0)->effects = {texts[0]};
            objectAt(1)->effects.push_back(texts[1]);
        }
        window().layout.right = 0.5f;
        window().rebuildPanels();
        shortcuts_.emplace();
        System::Singleton<Window::ShortcutService>::get().registerCommand(
            L"元に戻す", 'Z' | 0x4000, [] {}, nullptr, 0);
        System::Singleton<Window::ShortcutService>::get().registerCommand(
            L"やり直し", 'Z' | 0x6000, [] {}, nullptr, 0);
        textHolder_.emplace();
        Component::EffectTextSettingComponent& text = textWindow();
        text.layout.area = 1;
        text.layout.left = 0.5f;
        text.layout.top = 0.0f;
        text.layout.right = 1.0f;
        text.layout.bottom = 1.0f;
        text.setVisible(true);
        service().updateLayout();
        Support::scriptHooks(edit()).postError = [this](const std::wstring& text) { errors.push_back(text); };
    }
    ~TextWindowFixture() override
    {
        Support::scriptHooks(edit()).postError = nullptr;
        textHolder_.reset();
        shortcuts_.reset();
    }

    static Component::EffectTextSettingComponent& textWindow()
    {
        return System::Singleton<Component::EffectTextSettingComponent>::get();
    }
    static Component::EffectTextSettingControl& editor() { return textWindow().editor; }
    void focus(int layer) { edit().getFocus().setFocusObject(objectAt(layer)); }
    void clickEditor()
    {
        RealInput::clickAt(centreOf(editor()));
        RealInput::pump(30);
    }
    void type(const char* keys)
    {
        for (const char* key = keys; *key != '\0'; ++key) {
            RealInput::pressKeys({}, static_cast<WORD>(*key));
        }
    }
    // The file dragged over the editor and dropped: whether it was accepted over and at the drop.
    // The editor reads the file once the drop's answer is given, from the pumped messages.
    std::pair<bool, bool> dropOnEditor(const std::wstring& path)
    {
        Window::DropInfo info;
        info.files = {path};
        info.point = centreOf(editor());
        ::SendMessageW(mainWindow(), Window::DropTarget::dragOverMessage, 0, reinterpret_cast<LPARAM>(&info));
        const bool over = info.accepted;
        info.accepted = false;
        ::SendMessageW(mainWindow(), Window::DropTarget::dropMessage, 0, reinterpret_cast<LPARAM>(&info));
        const bool dropped = info.accepted;
        ::SendMessageW(mainWindow(), Window::DropTarget::dragEndMessage, 0, 0);
        RealInput::pump(0);
        return {over, dropped};
    }

    std::array<std::shared_ptr<TextEffect>, 2> texts{std::make_shared<TextEffect>(), std::make_shared<TextEffect>()};
    std::vector<std::wstring> errors;
    std::optional<System::SingletonHolder<Window::ShortcutService>> shortcuts_;
    std::optional<System::SingletonHolder<Component::EffectTextSettingComponent>> textHolder_;
};

TEST_F(TextWindowFixture, TheWindowFollowsTheFocusedTextObject)
{
    focus(0);
    EXPECT_EQ(editor().item, &texts[0]->text);
    EXPECT_EQ(editor().text, L"Hello");
    EXPECT_TRUE(editor().acceptsMouse);
    // Again on the same object: caret and text stay as they are.
    editor().caret = 3;
    focus(0);
    EXPECT_EQ(editor().caret, 3);
    // Text effect not first in its chain: no text object.
    focus(1);
    EXPECT_EQ(editor().item, nullptr);
    EXPECT_EQ(editor().text, L"");
    EXPECT_FALSE(editor().acceptsMouse);
    // Hiding empties it; showing picks the focus up again.
    focus(0);
    textWindow().setVisible(false);
    EXPECT_EQ(editor().item, nullptr);
    textWindow().setVisible(true);
    EXPECT_EQ(editor().item, &texts[0]->text);
    // An outside change of the item comes back through the edit scope's refresh.
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        section.textWindowRefresh = true;
        texts[0]->text.text = L"World";
    }
    EXPECT_EQ(editor().text, L"World");
    // Deleting the object unbinds the editor when the delete closes.
    Edit::EditCommand::deleteObject();
    EXPECT_EQ(objectAt(0), nullptr);
    EXPECT_EQ(editor().item, nullptr);
}

TEST_F(TextWindowFixture, AHiddenWindowShowsItselfForATextObjectWhenAsked)
{
    EXPECT_EQ(textWindow().showWindowFocusTextObject, 0) << "off by default";
    // The window menu's option turns it on.
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(Window::PopupMenu::chooser(), [](HMENU menu, POINT) {
        return WindowTest::findCommand(menu, L"テキストオブジェクトのフォーカス時にウィンドウを表示");
    });
    textWindow().procContextMenu(0, 0);
    EXPECT_EQ(textWindow().showWindowFocusTextObject, 1);
    textWindow().showWindowFocusTextObject = 0;
    textWindow().setVisible(false);
    focus(0);
    EXPECT_TRUE(textWindow().isHidden());
    textWindow().showWindowFocusTextObject = 1;
    focus(1);
    EXPECT_TRUE(textWindow().isHidden()) << "not a text object";
    focus(0);
    EXPECT_FALSE(textWindow().isHidden());
    EXPECT_EQ(editor().item, &texts[0]->text);
}

class RealInputTextWindowTest : public TextWindowFixture {
protected:
    RealInputTextWindowTest()
    {
        RealInput::bringToFront(mainWindow());
        focus(0);
        clickEditor();
        RealInput::pressKeys({}, VK_END);
    }
};

TEST_F(RealInputTextWindowTest, TypingIsOneStepThatCtrlZTakesBack)
{
    const size_t steps = undoSteps();
    type("ABC");
    EXPECT_EQ(texts[0]->text.text, L"Helloabc");
    EXPECT_EQ(undoSteps(), steps) << "still typing";
    ASSERT_FALSE(window().getPanels().empty());
    auto* row =
        dynamic_cast<Component::EffectItemTextControl*>(window().getPanels().front()->findItemControl(&texts[0]->text));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->edit.text, L"Helloabc") << "the setting window's row of the same item";
    save(picture(), L"text-window.png");
    RealInput::pressKeys({VK_CONTROL}, 'Z');
    EXPECT_EQ(texts[0]->text.text, L"Hello");
    EXPECT_EQ(editor().text, L"Hello");
    EXPECT_FALSE(undo().isGroupOpen());
    RealInput::pressKeys({VK_CONTROL, VK_SHIFT}, 'Z');
    EXPECT_EQ(texts[0]->text.text, L"Helloabc");
    EXPECT_EQ(editor().text, L"Helloabc");
}

TEST_F(RealInputTextWindowTest, CtrlZOnAStepOfAnotherKindIsTheProgramsUndo)
{
    type("X");
    // The focus leaves: the typing is a step.
    RealInput::clickAt(screenPoint(window().rect.x + 10, window().rect.y + window().rect.height - 4));
    RealInput::pump(30);
    // A later edit of another object is the newest step.
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        section.beginUndo();
        undo().pushEffectUpdate(texts[1]);
        texts[1]->text.text = L"other";
    }
    clickEditor();
    RealInput::pressKeys({VK_CONTROL}, 'Z');
    EXPECT_EQ(texts[1]->text.text, L"Hello");
    EXPECT_EQ(texts[0]->text.text, L"Hellox");
    RealInput::pressKeys({VK_CONTROL}, 'Z');
    EXPECT_EQ(texts[0]->text.text, L"Hello");
}

TEST_F(RealInputTextWindowTest, CtrlArrowsWrapTheSelectionInPositionTags)
{
    for (int i = 0; i < 3; ++i) {
        RealInput::pressKeys({VK_SHIFT}, VK_LEFT);
    }
    const size_t steps = undoSteps();
    RealInput::pressKeys({VK_CONTROL}, VK_RIGHT);
    RealInput::pressKeys({VK_CONTROL}, VK_RIGHT);
    EXPECT_EQ(texts[0]->text.text, L"He<p+2,+0>llo<p-2,+0>");
    EXPECT_EQ(editor().text.substr(editor().selectStart, editor().selectEnd - editor().selectStart), L"llo");
    EXPECT_EQ(undoSteps(), steps + 2);
    RealInput::pressKeys({VK_CONTROL}, VK_ADD);
    RealInput::pressKeys({VK_CONTROL}, VK_SUBTRACT);
    EXPECT_EQ(texts[0]->text.text, L"He<p+2,+0><s+0>llo<s+0><p-2,+0>");
    // The text's own undo steps back one insertion at a time.
    RealInput::pressKeys({VK_CONTROL}, 'Z');
    EXPECT_EQ(texts[0]->text.text, L"He<p+2,+0><s+1>llo<s-1><p-2,+0>");
}

TEST_F(RealInputTextWindowTest, ADroppedTextFileGoesInAtTheCaret)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"text-window-drop";
    std::filesystem::create_directories(folder);
    const std::filesystem::path note = folder / L"NOTE.TXT";
    std::ofstream(note, std::ios::binary) << "\xef\xbb\xbf\xe3\x81\x82 one\r\ntwo";
    const std::filesystem::path other = folder / L"note.text";
    std::ofstream(other, std::ios::binary) << "no";
    const std::filesystem::path large = folder / L"large.txt";
    std::ofstream(large, std::ios::binary) << std::string(Component::EffectTextSettingControl::maxDropBytes + 1, 'a');

    EXPECT_EQ(dropOnEditor(other.wstring()), std::make_pair(false, false));
    EXPECT_EQ(dropOnEditor(note.wstring()), std::make_pair(true, true));
    EXPECT_EQ(texts[0]->text.text, L"Helloあ one\ntwo");
    // A text file is taken at the drop; one that cannot be read is told after it.
    EXPECT_EQ(dropOnEditor(large.wstring()), std::make_pair(true, true));
    EXPECT_EQ(dropOnEditor((folder / L"missing.txt").wstring()), std::make_pair(true, true));
    EXPECT_EQ(texts[0]->text.text, L"Helloあ one\ntwo");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], L"ファイルの読み込みに失敗しました");
    std::filesystem::remove_all(folder);
}

// The first command of a menu or of its submenus, depth first.
int32_t firstCommand(HMENU menu)
{
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            if (const int32_t found = firstCommand(sub)) {
                return found;
            }
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        if (id != 0 && id != static_cast<UINT>(-1)) {
            return static_cast<int32_t>(id);
        }
    }
    return 0;
}

TEST_F(RealInputTextWindowTest, TheWordMenuAndTheColourPickerInsertTags)
{
    registry_->getPaletteManager().loadPalette();
    // "%Default%" is the Default folder of the test installation's data.
    std::ofstream(install_.data() / L"Default" / L"default.word", std::ios::binary)
        << "; tags\r\n\xe8\x89\xb2|<#ff0000>|<#>\r\nbreak|a\\nb\r\n";
    std::vector<std::wstring> captions;
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
        Window::PopupMenu::chooser(), [&captions](HMENU menu, POINT) -> int32_t {
            captions.clear();
            wchar_t caption[256];
            for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                ::GetMenuStringW(menu, static_cast<UINT>(i), caption, 256, MF_BYPOSITION);
                captions.emplace_back(caption);
            }
            return firstCommand(menu);
        });
    for (int i = 0; i < 5; ++i) {
        RealInput::pressKeys({VK_SHIFT}, VK_LEFT);
    }
    RealInput::pressKeys({VK_CONTROL}, VK_SPACE);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], L"色\t<#ff0000>");
    EXPECT_EQ(texts[0]->text.text, L"<#ff0000>Hello<#>");
    EXPECT_EQ(editor().text.substr(editor().selectStart, editor().selectEnd - editor().selectStart), L"ff0000");
    // In the tag's field the colour picker opens; the chosen colour replaces the field.
    captions.clear();
    RealInput::pressKeys({VK_CONTROL}, VK_SPACE);
    EXPECT_FALSE(captions.empty());
    const std::wstring& text = texts[0]->text.text;
    ASSERT_EQ(text.size(), std::wstring(L"<#ff0000>Hello<#>").size());
    EXPECT_EQ(text.substr(0, 2), L"<#");
    EXPECT_EQ(text.substr(8), L">Hello<#>");
    EXPECT_EQ(text.substr(2, 6).find_first_not_of(L"0123456789abcdef"), std::wstring::npos) << System::wideToUtf8(text);
}

// Where the editor last put the input-method window, in main-window client pixels.
POINT compositionPoint(HWND window)
{
    const HIMC context = ::ImmGetContext(window);
    COMPOSITIONFORM form{};
    if (context != nullptr) {
        ::ImmGetCompositionWindow(context, &form);
        ::ImmReleaseContext(window, context);
    }
    return form.ptCurrentPos;
}

TEST_F(RealInputTextWindowTest, AnInsertionShowsTheCaretWithItsBlinkRestartedAndTheInputMethodWindowAtIt)
{
    for (int i = 0; i < 3; ++i) {
        RealInput::pressKeys({VK_SHIFT}, VK_LEFT);
    }
    const POINT beforeInsertion = compositionPoint(mainWindow());
    // The blink armed by the keys has the system's period; the insertion arms it again with this one.
    Setting::SettingService& settings = System::Singleton<Setting::SettingService>::get();
    const int period = settings.system.caretBlinkTimeMs;
    settings.system.caretBlinkTimeMs = 3600000;
    RealInput::pressKeys({VK_CONTROL}, VK_RIGHT);
    ASSERT_EQ(texts[0]->text.text, L"He<p+1,+0>llo<p-1,+0>");
    const int caret = editor().caret;
    const POINT afterInsertion = compositionPoint(mainWindow());

    // A blink still running at the old period would hide the caret at one of two ticks of a timer
    // with the same period.
    std::vector<bool> shown;
    System::Timer sampler;
    sampler.set(static_cast<UINT>(period), [&shown] { shown.push_back(editor().caretVisible); });
    for (int i = 0; i < 500 && shown.size() < 3; ++i) {
        RealInput::pump(20);
    }
    sampler.clear();
    settings.system.caretBlinkTimeMs = period;
    EXPECT_EQ(shown, std::vector<bool>(3, true));

    // The same caret reached by keys puts the window where the insertion did.
    RealInput::pressKeys({VK_SHIFT}, VK_RIGHT);
    RealInput::pressKeys({VK_SHIFT}, VK_LEFT);
    ASSERT_EQ(editor().caret, caret);
    const POINT byKeys = compositionPoint(mainWindow());
    EXPECT_EQ(afterInsertion.x, byKeys.x);
    EXPECT_EQ(afterInsertion.y, byKeys.y);
    EXPECT_NE(afterInsertion.x, beforeInsertion.x) << "the caret moved right by the inserted tag";
}

TEST_F(RealInputTextWindowTest, TheFontPickerPutsTheChosenFamilyIntoTheFontField)
{
    const System::SingletonHolder<Media::Direct2DService> direct2D(nullptr, L"IPAGothic");
    const Media::FontDefine* wanted = nullptr;
    for (const Media::FontDefine* font :
         System::Singleton<Media::Direct2DService>::get().fontManager.getFontListByOrder()) {
        if (font->hide == 0 && font->name != L"Arial") {
            wanted = font;
        }
    }
    ASSERT_NE(wanted, nullptr) << "the prefix has a family to offer";
    bool fontMenu = false;
    const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
        Window::PopupMenu::chooser(), [&](HMENU menu, POINT) -> int32_t {
            const int32_t command = WindowTest::findCommand(menu, wanted->getDisplayName());
            fontMenu = command != 0;
            return command;
        });

    struct Case {
        const wchar_t* text;
        int caret;
        bool picker;
        std::wstring chosen;
    };
    // "@" names the family in its only field, "s" in its second; the size field has no picker.
    const Case cases[] = {
        {L"<@Arial>Hi", 4, true, L"<@" + wanted->name + L">Hi"},
        {L"<s40,Arial>Hi", 7, true, L"<s40," + wanted->name + L">Hi"},
        {L"<s40,Arial>Hi", 3, false, L"<s40,Arial>Hi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(System::wideToUtf8(c.text) + " at " + std::to_string(c.caret));
        {
            Edit::UpdateSection section = edit().createUpdateSection();
            section.textWindowRefresh = true;
            texts[0]->text.text = c.text;
        }
        RealInput::pressKeys({}, VK_HOME);
        for (int i = 0; i < c.caret; ++i) {
            RealInput::pressKeys({}, VK_RIGHT);
        }
        const size_t steps = undoSteps();
        fontMenu = false;
        RealInput::pressKeys({VK_CONTROL}, VK_SPACE);
        EXPECT_EQ(fontMenu, c.picker);
        EXPECT_EQ(texts[0]->text.text, c.chosen);
        if (c.picker) {
            EXPECT_EQ(editor().text.substr(editor().selectStart, editor().selectEnd - editor().selectStart),
                      wanted->name);
            EXPECT_EQ(undoSteps(), steps + 1);
        }
    }
}

} // namespace
} // namespace ComponentTest
