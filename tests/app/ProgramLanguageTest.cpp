// A change of language in the running program, the two ways a user makes it: the language dialog
// of the Settings menu, and a language file dropped on the preview. The menus, the windows'
// titles and the title bars of the colour, text and time-curve windows follow each change. A file
// dragged from another program is asked about and confirmed once the drop has returned, and the
// program takes input after the boxes.

#include "../dialog/RealKeys.h"
#include "DragSourceProgram.h"
#include "ProgramSteps.h"
#include "component/color/EffectColorSettingComponent.h"
#include "component/text/EffectTextSettingComponent.h"
#include "component/timecurve/EffectTimeSettingComponent.h"
#include "dialog/MessageBoxHook.h"
#include "support/DialogDriver.h"
#include "support/MessageBoxRecorder.h"
#include "system/Text.h"
#include "translate/TranslateService.h"
#include "window/WindowFloating.h"

#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ProgramTest;

// What the program shows in one language: the first and last menu-bar captions, the three
// title bars, and the caption of every floating window by its window's name.
struct ShownTexts {
    std::array<std::wstring, 2> menuBar;
    std::array<std::wstring, 3> titleBars;
    std::map<std::wstring, std::wstring> floatingCaptions;

    bool operator==(const ShownTexts&) const = default;
};

// UI thread.
ShownTexts shownTexts()
{
    ShownTexts shown;
    const HMENU bar = ::GetMenu(mainWindow());
    shown.menuBar = {WindowTest::itemText(bar, 0), WindowTest::itemText(bar, 4)};
    shown.titleBars = {System::Singleton<Component::EffectColorSettingComponent>::get().title.titleText.text,
                       System::Singleton<Component::EffectTextSettingComponent>::get().title.titleText.text,
                       System::Singleton<Component::EffectTimeSettingComponent>::get().title.titleText.text};
    for (const auto& [id, reference] : System::Singleton<Window::WindowService>::get().getClientIds()) {
        if (reference.client != nullptr && reference.client->floatingWindow) {
            shown.floatingCaptions[id] = DialogTest::windowText(reference.client->floatingWindow->getWindow());
        }
    }
    return shown;
}

using Texts = std::map<std::wstring, std::wstring>;

// The "Menu" section of a language file holding the translations.
std::string menuSection(const Texts& texts)
{
    std::string section = "[Menu]\r\n";
    for (const auto& [text, translation] : texts) {
        section += System::wideToUtf8(text) + "=" + System::wideToUtf8(translation) + "\r\n";
    }
    return section;
}

// What the program shows with the translations: the window names give the floating captions.
ShownTexts expectedTexts(const ShownTexts& builtIn, const Texts& texts)
{
    const auto shown = [&texts](const std::wstring& text) {
        const auto found = texts.find(text);
        return found != texts.end() ? found->second : text;
    };
    ShownTexts expected = builtIn;
    expected.menuBar = {shown(builtIn.menuBar[0]), shown(builtIn.menuBar[1])};
    expected.titleBars = {shown(builtIn.titleBars[0]), shown(builtIn.titleBars[1]), shown(builtIn.titleBars[2])};
    for (auto& [id, caption] : expected.floatingCaptions) {
        caption = shown(id);
    }
    return expected;
}

// Chooses the entry of the language dialog, opened from the Settings menu by real input.
bool chooseLanguage(const UiCalls& ui, int entry)
{
    const HWND main = mainWindow();
    const HMENU settings = ui.get<HMENU>([main] { return ::GetSubMenu(::GetMenu(main), 3); });
    if (!clickMenuItem(main, 3, settings, L"言語の設定")) {
        return false;
    }
    const HWND dialog = waitForDialog(main);
    if (dialog == nullptr) {
        ADD_FAILURE() << "no language dialog; the screen: " << keepScreen(L"language-no-dialog.png").string();
        return false;
    }
    const std::vector<HWND> lists = Support::DialogDriver::findChildren(dialog, L"ComboBox");
    if (lists.size() != 1) {
        ADD_FAILURE() << "the dialog has " << lists.size() << " lists";
        return false;
    }
    DialogTest::chooseInList(lists[0], entry);
    if (!waitFor([&] { return ::SendMessageW(lists[0], CB_GETCURSEL, 0, 0) == entry; })) {
        ADD_FAILURE() << "the entry was not chosen; the screen: " << keepScreen(L"language-list.png").string();
    }
    pressOk(dialog);
    return waitFor([main] { return openDialogs(main).empty(); });
}

const Texts english{{L"ファイル", L"File"},         {L"その他", L"Other"},        {L"色設定", L"Color"},
                    {L"テキスト編集", L"Text"},     {L"時間制御", L"Time curve"}, {L"レイヤー編集", L"Timeline"},
                    {L"プレビュー編集", L"Preview"}};
const Texts deutsch{{L"ファイル", L"Datei"},
                    {L"その他", L"Weiteres"},
                    {L"色設定", L"Farbe"},
                    {L"テキスト編集", L"Textfenster"},
                    {L"時間制御", L"Zeitkurve"}};

TEST(RealInputProgramLanguage, TheDialogAndADroppedFileSwitchEveryTitleAndDefaultGivesTheBuiltInTexts)
{
    TempInstall install;
    const std::filesystem::path dropped = install.data() / L"Deutsch.svl2";
    TempInstall::write(dropped,
                       menuSection(deutsch) + "[Message]\r\n言語ファイルを設定しました=Sprachdatei gesetzt\r\n");
    runDriven(
        install,
        [&install] {
            // After the first start chose its language: the dialog offers the file as a new one.
            TempInstall::write(install.data() / L"Language" / L"English.svl2", menuSection(english));
        },
        [&](const UiCalls& ui) {
            const ShownTexts builtIn = ui.get<ShownTexts>(shownTexts);
            ASSERT_EQ(builtIn.menuBar, (std::array<std::wstring, 2>{L"ファイル", L"その他"}));
            ASSERT_EQ(builtIn.titleBars, (std::array<std::wstring, 3>{L"色設定", L"テキスト編集", L"時間制御"}));

            // The dialog's list: "Default", then the language files.
            ASSERT_TRUE(chooseLanguage(ui, 1));
            const ShownTexts inEnglish = expectedTexts(builtIn, english);
            EXPECT_EQ(inEnglish.menuBar[0], L"File");
            EXPECT_TRUE(waitFor([&] { return ui.get<ShownTexts>(shownTexts) == inEnglish; }))
                << "the screen: " << keepScreen(L"language-english-failed.png").string();
            keepShot(ui, L"language-english.png");

            // A file dropped on the preview is installed, chosen, and the switch is told in its
            // own language.
            Support::MessageBoxRecorder::instance().takeBoxes();
            ASSERT_TRUE(ui.get<bool>([&dropped] {
                const RECT image = previewImage();
                return dropFiles({dropped}, screen({(image.left + image.right) / 2, (image.top + image.bottom) / 2}));
            }));
            const ShownTexts inDeutsch = expectedTexts(builtIn, deutsch);
            EXPECT_TRUE(waitFor([&] { return ui.get<ShownTexts>(shownTexts) == inDeutsch; }))
                << "the screen: " << keepScreen(L"language-deutsch-failed.png").string();
            const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, L"Sprachdatei gesetzt");
            EXPECT_EQ(boxes[0].caption, L"Sorvel Layrix2");
            EXPECT_EQ(boxes[0].type & MB_ICONINFORMATION, static_cast<UINT>(MB_ICONINFORMATION));
            EXPECT_EQ(
                ui.get<std::wstring>([] { return System::Singleton<Translate::TranslateService>::get().language; }),
                L"Deutsch");
            EXPECT_TRUE(std::filesystem::exists(install.data() / L"Language" / L"Deutsch.svl2"));
            keepShot(ui, L"language-deutsch.png");

            // "Default": the built-in texts again.
            ASSERT_TRUE(chooseLanguage(ui, 0));
            EXPECT_TRUE(waitFor([&] { return ui.get<ShownTexts>(shownTexts) == builtIn; }))
                << "the screen: " << keepScreen(L"language-default-failed.png").string();
        });
}

// The text of the UI thread's visible message box, or empty when none shows.
std::wstring shownBoxText(HWND box)
{
    std::wstring longest;
    for (HWND label : Support::DialogDriver::findChildren(box, L"Static")) {
        const std::wstring text = DialogTest::windowText(label);
        if (text.size() > longest.size()) {
            longest = text;
        }
    }
    return longest;
}

// Waits for the box with the text; null when it did not show.
HWND waitForBox(HWND main, const std::wstring& text)
{
    HWND found = nullptr;
    waitFor([&] {
        for (HWND box : openDialogs(main)) {
            if (shownBoxText(box).starts_with(text)) {
                found = box;
                return true;
            }
        }
        return false;
    });
    return found;
}

// The screen centre of the box's button.
POINT buttonCentre(HWND box, int id)
{
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(box, id), &rect);
    return WindowTest::centreOf(rect);
}

// The program takes a click: the File menu opens from the bar and closes again. The click waits
// until the closed box has given the main window back its input and the front.
bool takesClicks(HWND main)
{
    if (!waitFor([main] { return ::IsWindowEnabled(main) && ::GetForegroundWindow() == main; })) {
        return false;
    }
    WindowTest::RealInput::clickAt(barItemPoint(main, 0));
    const bool opened = WindowTest::MenuPopups::waitForMenu(window().fileMenu.getHandle()) != nullptr;
    WindowTest::RealInput::pressKeys({}, VK_ESCAPE);
    WindowTest::RealInput::pressKeys({}, VK_ESCAPE);
    return opened && waitFor([] { return WindowTest::MenuPopups::openPopups().empty(); });
}

TEST(RealInputProgramLanguageDrop, AFileFromAnotherProgramIsAskedAndConfirmedAfterTheDropAndTheProgramGoesOn)
{
    TempInstall install;
    const std::filesystem::path dropped = install.data() / L"Deutsch.svl2";
    TempInstall::write(dropped,
                       menuSection(deutsch) + "[Message]\r\n言語ファイルを設定しました=Sprachdatei gesetzt\r\n");
    // The boxes are the system's own, answered by real input.
    const System::SeamInstall<Dialog::MessageBoxHook> realBoxes{
        Dialog::messageBoxHook(), [](const Dialog::MessageBoxRequest& request) {
            const std::wstring text(request.text);
            const std::wstring caption(request.caption);
            return ::MessageBoxW(request.owner, text.c_str(), caption.c_str(), request.type);
        }};
    runDriven(install, {}, [&](const UiCalls& ui) {
        const HWND main = mainWindow();
        const std::wstring installed = (install.data() / L"Language" / L"Deutsch.svl2").wstring();
        // The first drop installs the file; the second finds its namesake and asks first.
        for (const bool namesake : {false, true}) {
            SCOPED_TRACE(namesake ? "the namesake's drop" : "the first drop");
            const DragSourceProgram source({dropped});
            ASSERT_TRUE(source.dragTo(ui.get<POINT>(previewCentre)))
                << "the source's drag did not begin; the screen: " << keepScreen(L"language-drag-begin.png").string();
            // The source's drag loop ends whatever the boxes wait for: copied, never moved.
            EXPECT_TRUE(waitFor([&source] { return source.caption().starts_with(L"dropped"); }))
                << "the drop did not return; the screen: " << keepScreen(L"language-drop-held.png").string();
            EXPECT_EQ(source.caption(), L"dropped 00040100 1");
            if (namesake) {
                const HWND question =
                    waitForBox(main, L"同じ名前の言語ファイルがあります。置き換えますか？\n" + installed);
                ASSERT_NE(question, nullptr) << "the screen: " << keepScreen(L"language-no-question.png").string();
                WindowTest::RealInput::clickAt(buttonCentre(question, IDOK));
                EXPECT_TRUE(waitFor([question] { return !::IsWindow(question); }))
                    << "the question took no click; the screen: " << keepScreen(L"language-question-held.png").string();
            }
            const HWND done = waitForBox(main, L"Sprachdatei gesetzt");
            ASSERT_NE(done, nullptr) << "the screen: " << keepScreen(L"language-no-confirmation.png").string();
            WindowTest::RealInput::pressKeys({}, VK_RETURN);
            EXPECT_TRUE(waitFor([done] { return !::IsWindow(done); }))
                << "the confirmation took no Enter; the screen: "
                << keepScreen(L"language-confirmation-held.png").string();
            EXPECT_TRUE(takesClicks(main)) << "the screen: " << keepScreen(L"language-after-drop.png").string();
            EXPECT_EQ(
                ui.get<std::wstring>([] { return System::Singleton<Translate::TranslateService>::get().language; }),
                L"Deutsch");
        }
        EXPECT_TRUE(std::filesystem::exists(install.data() / L"Language" / L"Deutsch.svl2"));
    });
}

} // namespace
