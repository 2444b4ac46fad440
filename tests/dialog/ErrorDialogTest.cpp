/*
 * Checks the error, exception and confirm boxes through a message box recorder. Each test calls a
 * Dialog function, takes the recorded boxes, and compares text, caption, owner and style. Without
 * a main window the boxes have no owner and are task-modal. FakeMainWindow installs a modal box
 * runner that counts each call and passes its handle to the box. A log capture shows that each
 * error and exception box writes exactly one log line.
 */
#include "dialog/ErrorDialog.h"

#include "dialog/MessageBoxHook.h"
#include "support/LogCapture.h"
#include "support/MessageBoxRecorder.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

Support::MessageBoxRecorder& boxes()
{
    return Support::MessageBoxRecorder::instance();
}

const std::wstring exceptionCaption = L"Sorvel Layrix2 [2.0.16] : Application Exception";

// Stands in for the window service: boxes are owned by a "main window" and counted.
class FakeMainWindow {
public:
    FakeMainWindow()
    {
        // Each box routed through the runner increments sections and is shown with window as
        // owner; the runner returns whatever the box returns.
        boxRunner_.emplace(Dialog::modalBoxRunner(), [this](const std::function<int(HWND)>& show) {
            ++sections;
            return show(window);
        });
    }
    ~FakeMainWindow() { boxRunner_.reset(); }

    HWND window = reinterpret_cast<HWND>(0x1234);
    int sections = 0;
    std::optional<System::SeamInstall<Dialog::ModalBoxRunner>> boxRunner_;
};

} // namespace

TEST(ErrorDialog, BoxesShowTheirTextCaptionAndIcon)
{
    Support::LogCapture log;
    // One message with a bracketed place section, shared by the two exception cases.
    const std::runtime_error error("failed to open file.\n\n[Place]\nA::b()");
    struct Case {
        const char* name;
        void (*show)(const std::runtime_error&);
        std::wstring text;
        std::wstring caption;
        std::string logLine;
    };
    // The first two cases format printf-style arguments, narrow and wide. The closing case appends
    // a fixed sentence after a blank line.
    const Case cases[] = {
        {"narrow error", [](const std::runtime_error&) { Dialog::showError("%s=%d", "key", 5); }, L"key=5",
         L"Sorvel Layrix2", "ERROR|Dialog::showError|show error dialog.\nkey=5"},
        {"wide error", [](const std::runtime_error&) { Dialog::showError(L"%sを開けません", L"a.svp2"); },
         L"a.svp2を開けません", L"Sorvel Layrix2",
         "ERROR|Dialog::showError|show error dialog.\na.svp2\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1"},
        {"exception", [](const std::runtime_error& e) { Dialog::showException(e); },
         L"failed to open file.\n\n[Place]\nA::b()", exceptionCaption,
         "ERROR|Dialog::showException|show exception dialog.\nfailed to open file.\n\n[Place]\nA::b()"},
        {"closing exception", [](const std::runtime_error& e) { Dialog::showException(e, Dialog::closingApplication); },
         L"failed to open file.\n\n[Place]\nA::b()\n\n"
         L"プロジェクトをバックアップしてアプリケーションを終了します",
         exceptionCaption, ""},
    };
    for (const Case& c : cases) {
        // Cleared each case so that the one-line check counts only this case's output.
        log.clear();
        c.show(error);
        const std::vector<Support::RecordedBox> shown = boxes().takeBoxes();
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].text, c.text) << c.name;
        EXPECT_EQ(shown[0].caption, c.caption) << c.name;
        // No main window yet: task-modal without owner.
        EXPECT_EQ(shown[0].owner, nullptr) << c.name;
        EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONERROR | MB_TASKMODAL)) << c.name;
        ASSERT_EQ(log.lines().size(), 1u) << c.name;
        // An empty logLine skips the exact text check, but the case still needs exactly one log
        // line.
        if (!c.logLine.empty()) {
            EXPECT_EQ(log.lines()[0], c.logLine) << c.name;
        }
    }
}

TEST(ErrorDialog, LongErrorsAreCutAt1023Characters)
{
    // The narrow and the wide formatting path both take 2000 characters and both come out cut to
    // the same 1023.
    const std::string narrow(2000, 'n');
    Dialog::showError("%s", narrow.c_str());
    const std::wstring wide(2000, L'w');
    Dialog::showError(L"%s", wide.c_str());
    const std::vector<Support::RecordedBox> shown = boxes().takeBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, std::wstring(1023, L'n'));
    EXPECT_EQ(shown[1].text, std::wstring(1023, L'w'));
}

TEST(ErrorDialog, ExceptionTextInTheAnsiCodePageIsShownAsWritten)
{
    // What a System::Exception carries: the ANSI code page (932 in the tests).
    const System::Exception error =
        System::Exception::fromMessage("A::b", "failed to open file.", "C:\\\x8c\xf8\x89\xca.svp2");
    // The note bytes come back as the expected wide characters, in a Note section placed between
    // the message and the Place section.
    Dialog::showException(error);
    const std::vector<Support::RecordedBox> shown = boxes().takeBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"failed to open file.\n\n[Note]\nC:\\\x52B9\x679C.svp2\n\n[Place]\nA::b()");
}

TEST(ErrorDialog, WithAMainWindowBoxesAreOwnedInsideAModalSection)
{
    FakeMainWindow mainWindow;
    // With the runner installed both calls go through it. So both boxes are owned by window,
    // neither carries MB_TASKMODAL, and sections ends at 2.
    Dialog::showError("x");
    Dialog::showException(std::runtime_error("y"));
    const std::vector<Support::RecordedBox> shown = boxes().takeBoxes();
    ASSERT_EQ(shown.size(), 2u);
    for (const Support::RecordedBox& box : shown) {
        EXPECT_EQ(box.owner, mainWindow.window);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
    }
    EXPECT_EQ(mainWindow.sections, 2);
}

TEST(ErrorDialog, ConfirmIsTrueOnlyForOk)
{
    struct Case {
        int answer;
        bool expected;
    };
    const Case cases[] = {{IDOK, true}, {IDCANCEL, false}, {0, false}}; // 0: the box could not be shown
    for (const Case& c : cases) {
        boxes().queueAnswer(c.answer);
        // Only IDOK gives true. The box adds MB_OKCANCEL and a warning icon to the task-modal
        // flag.
        EXPECT_EQ(Dialog::showConfirm(L"overwrite?"), c.expected) << c.answer;
        const std::vector<Support::RecordedBox> shown = boxes().takeBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, L"overwrite?");
        EXPECT_EQ(shown[0].caption, L"Sorvel Layrix2");
        EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONWARNING | MB_OKCANCEL | MB_TASKMODAL));
    }
}
