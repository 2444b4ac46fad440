// The output service without its windows: each dialog, box and menu of the default is logged once
// and answers as if cancelled, so an export asks for nothing it cannot show and never starts.
#include "plugin/output/OutputUi.h"
#include "plugin/ExportFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts every captured line that contains part anywhere, so a warning still matches whatever the
// log capture puts in front of it.
size_t countLines(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

} // namespace

// Each dialog is asked twice against one log, so a count of exactly one warning per dialog proves
// that the second ask is silent.
TEST(OutputUiTest, EachMissingDialogAnswersCancelledAndIsLoggedOnce)
{
    struct Case {
        const char* dialog;
        std::function<bool(Plugin::OutputUi&)> ask; // true when the dialog answered OK
    };
    const std::vector<Case> cases = {
        {"save dialog",
         [](Plugin::OutputUi& ui) {
             std::wstring path = L"C:\\a.avi";
             // The answer counts as cancelled only if the call returns false and the path also
             // comes back unchanged.
             const bool chosen = ui.showSaveFileDialog(path, L"*.avi", L"AVIファイル出力", nullptr, true, 0);
             return chosen || path != L"C:\\a.avi";
         }},
        {"message box",
         [](Plugin::OutputUi& ui) {
             return ui.showMessageBox(L"ファイル出力を中断しますか？", MB_ICONWARNING | MB_OKCANCEL) != IDCANCEL;
         }},
        {"error box",
         [](Plugin::OutputUi& ui) {
             ui.showError(L"ファイル出力に失敗しました");
             return false;
         }},
        {"AVI setting dialog",
         [](Plugin::OutputUi& ui) {
             std::wstring video = L"v";
             std::wstring audio = L"a";
             // Both in/out strings must keep their values, since a dialog could answer by filling
             // them without returning true.
             return ui.showAviSetting(nullptr, video, audio) || video != L"v" || audio != L"a";
         }},
        {"JPEG setting dialog",
         [](Plugin::OutputUi& ui) {
             int quality = 90;
             return ui.showJpegSetting(nullptr, L"JPEGファイル出力", quality) || quality != 90;
         }},
        {"sequence setting dialog",
         [](Plugin::OutputUi& ui) {
             int transparent = 1;
             int quality = 90;
             return ui.showSequenceSetting(nullptr, L"連番ファイル出力", transparent, quality) || transparent != 1 ||
                    quality != 90;
         }},
        {"PNG menu",
         [](Plugin::OutputUi& ui) {
             int transparent = 1;
             return ui.showPngMenu(nullptr, transparent) || transparent != 1;
         }},
    };
    Support::LogCapture log;
    Plugin::OutputUi ui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Both asks must answer false every time, not just the first time.
        EXPECT_FALSE(c.ask(ui));
        EXPECT_FALSE(c.ask(ui));
        // The expected warning text is built from the case name, so each case name must match the
        // wording the service logs.
        EXPECT_EQ(countLines(log.of("WARN"), std::string("no ") + c.dialog + " installed"), 1u);
    }
    // Nothing to lock, show or loop on: silent.
    ui.setInputLock(false, {});
    ui.setProgressText(L"ファイル出力中", L"", 0.5f);
    ui.showBalloon();
    EXPECT_EQ(ui.getLoop(), nullptr);
    // The warning total equals the number of cases, which proves that the lock, progress, balloon
    // and loop calls above logged nothing.
    EXPECT_EQ(log.of("WARN").size(), cases.size());
}

TEST(OutputUiTest, AnExportWithoutWindowsIsLoggedAndNeverStartsUntilOneIsInstalledAgain)
{
    ExportTest::ServiceHarness harness(ExportTest::smallScene());
    Support::LogCapture log;
    // `setUi(nullptr)` hands back the installed scripted UI; it is kept here so it can be put back
    // below.
    auto scripted = harness.service.setUi(nullptr);
    // This queued name would answer the save dialog if it were ever asked; it must stay unused.
    harness.names = {L"C:\\never.avi"};
    harness.service.outputFile(0);
    // No export starts, the input stays unlocked and the scripted UI records no dialog, so the
    // missing save dialog ended the export before anything else.
    EXPECT_FALSE(harness.service.isOutputting());
    EXPECT_FALSE(harness.locked);
    EXPECT_TRUE(harness.dialogs.empty());
    EXPECT_EQ(countLines(log.of("WARN"), "no save dialog installed"), 1u);

    // The object put back answers again.
    harness.service.setUi(std::move(scripted));
    // With no name queued, the restored UI still records the save dialog it was asked for, which
    // shows it is in use again.
    harness.names = {};
    harness.service.outputFile(0);
    EXPECT_EQ(harness.dialogs.size(), 1u);
}
