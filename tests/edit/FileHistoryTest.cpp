/*
 * Tests the recent-project list and the backup history, and the session backups driven by
 * EditService. ProjectHistory reads its keys in numeric order, renumbers them on save and keeps a
 * bounded most-recent-first list. BackupHistory runs on an injected clock, a scaled minute and a
 * save function; its timer is driven by pumping Windows messages, and it prunes files by the time
 * stamp in their names. BackupServiceTest restarts the service by building a new EditService on
 * the same install. It checks start-up pruning across both backup kinds, reopening the resume
 * project, and how an exception backup replaces or keeps the resume file.
 */
#include "edit/FileHistory.h"
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace EditTest;
using Edit::BackupHistory;
using Edit::EditService;

namespace {

namespace fs = std::filesystem;

// Gathers the plain file names directly in `folder` into a set, so comparisons ignore directory
// order.
std::set<std::wstring> namesIn(const fs::path& folder)
{
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().wstring());
    }
    return names;
}

std::wstring fileNameOf(const std::wstring& path)
{
    return fs::path(path).filename().wstring();
}

// A clock that moves one second on every reading, from 2024-05-06 07:08:00.000.
class StepClock {
public:
    // Each reading returns the next second and then advances it. Because the counter sits behind a
    // shared_ptr, copies of the clock share one sequence.
    SYSTEMTIME operator()()
    {
        SYSTEMTIME time{};
        time.wYear = 2024;
        time.wMonth = 5;
        time.wDay = 6;
        time.wHour = 7;
        time.wMinute = 8;
        time.wSecond = static_cast<WORD>((*seconds_)++);
        time.wMilliseconds = 9;
        return time;
    }

private:
    std::shared_ptr<int> seconds_ = std::make_shared<int>(0);
};

// Waits up to 20 ms for input, then dispatches every queued message so timer callbacks run on this
// thread. After 10 s it gives up, so a timer that never fires fails the later assertion instead of
// hanging the test.
void pumpMessagesUntil(const std::function<bool()>& done)
{
    const ULONGLONG deadline = ::GetTickCount64() + 10000;
    while (!done() && ::GetTickCount64() < deadline) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
}

class FileHistoryTest : public testing::Test {
protected:
    // Tests that write backups beforehand need the Backup folder to exist.
    FileHistoryTest() { fs::create_directories(backup); }

    TempInstall install;
    fs::path backup = install.data() / L"Backup";
};

TEST_F(FileHistoryTest, HistoryKeysLoadInOrderAndSaveBackRenumbered)
{
    // Keys 5, 1 and 2 come back ordered 1, 2, 5, and are saved as 1, 2, 3.
    TempInstall::write(install.data() / L"history.ini",
                       "[project]\r\n5=C:\\p\\five.svp2\r\n1=C:\\p\\one.svp2\r\n2=C:\\p\\two.svp2\r\n");
    Edit::ProjectHistory history;
    history.load();
    EXPECT_EQ(history.getFileList(),
              (std::vector<std::wstring>{L"C:\\p\\one.svp2", L"C:\\p\\two.svp2", L"C:\\p\\five.svp2"}));
    history.save();
    EXPECT_EQ(TempInstall::read(install.data() / L"history.ini"),
              "[project]\r\n1=C:\\p\\one.svp2\r\n2=C:\\p\\two.svp2\r\n3=C:\\p\\five.svp2\r\n");
}

TEST_F(FileHistoryTest, AddingMovesToTheFrontIgnoresFolderPathsAndTruncates)
{
    Edit::ProjectHistory history;
    // With a maximum of 2, the path ending in a backslash is ignored and re-adding a.svp2 only
    // moves it to the front. c.svp2 then pushes b.svp2 out, and an index past the end reads as an
    // empty string.
    history.setMaximum(2);
    history.addFile(L"C:\\a.svp2");
    history.addFile(L"C:\\b.svp2");
    history.addFile(L"C:\\folder\\");
    history.addFile(L"C:\\a.svp2");
    EXPECT_EQ(history.getFileList(), (std::vector<std::wstring>{L"C:\\a.svp2", L"C:\\b.svp2"}));
    history.addFile(L"C:\\c.svp2");
    EXPECT_EQ(history.getFileList(), (std::vector<std::wstring>{L"C:\\c.svp2", L"C:\\a.svp2"}));
    EXPECT_EQ(history.getFile(2), L"");
    // A maximum of 0 means nothing is kept at all.
    history.setMaximum(0);
    history.addFile(L"C:\\d.svp2");
    EXPECT_TRUE(history.getFileList().empty());
}

TEST_F(FileHistoryTest, AutomaticBackupsAppearOnTheTimerAndArePrunedByTimeStamp)
{
    // Neither file counts as a backup: the list stays empty after load, and both still exist at
    // the end.
    TempInstall::write(backup / L"mine.svp2", "user file");
    TempInstall::write(backup / L"AutoBackup_notes.svp2", "user file too");
    BackupHistory history;
    history.load();
    EXPECT_TRUE(history.getFileList().empty());
    history.setClock(StepClock());
    // A 10 ms "minute" lets the one-minute interval below fire about every 10 ms.
    history.setMillisecondsPerMinute(10);
    history.setMaximum(2);
    int saves = 0;
    history.setSaveFunction([&](const std::wstring& path) {
        TempInstall::write(path, "[project]\r\n");
        ++saves;
        return true;
    });
    // The arguments are enabled, interval and file maximum, in that order, as
    // TimerSettingsThatDisableAutoBackup also relies on.
    history.startAutoBackup(1, 1, 2);
    ASSERT_TRUE(history.isAutoBackupRunning());
    pumpMessagesUntil([&] { return saves >= 3; });
    history.stopAutoBackup();
    ASSERT_GE(saves, 3);

    const auto& list = history.getFileList();
    ASSERT_EQ(list.size(), 2u);
    // The test expects one clock reading per save, so save n (from 0) is named with second n. For
    // 3 saves, second 2 gives to_wstring(102).substr(1) = "02", and the milliseconds 9 give "009".
    const std::wstring newest =
        L"AutoBackup_2024-05-06_07-08-" + std::to_wstring(saves - 1 + 100).substr(1) + L"-009.svp2";
    EXPECT_EQ(fileNameOf(list[0]), newest);
    // Only the two newest backups remain beside the two user files; older ones were deleted from
    // disk.
    EXPECT_EQ(namesIn(backup), (std::set<std::wstring>{L"mine.svp2", L"AutoBackup_notes.svp2", fileNameOf(list[0]),
                                                       fileNameOf(list[1])}));
}

TEST_F(FileHistoryTest, AFailedBackupIsNeverEnteredAndPushesNothingOut)
{
    TempInstall::write(backup / L"AutoBackup_2020-01-01_00-00-00-000.svp2", "old");
    BackupHistory history;
    history.load();
    history.setMaximum(1);
    // Every save fails, so the old backup stays listed and on disk even with a maximum of 1.
    history.setSaveFunction([](const std::wstring&) { return false; });
    history.autoBackupProject();
    ASSERT_EQ(history.getFileList().size(), 1u);
    EXPECT_TRUE(fs::exists(backup / L"AutoBackup_2020-01-01_00-00-00-000.svp2"));
}

TEST_F(FileHistoryTest, TimerSettingsThatDisableAutoBackup)
{
    struct Case {
        int enabled, interval, fileMax;
        bool running;
    };
    BackupHistory history;
    // Enabled 0, interval 0 or file maximum 0 each keep the timer off. The same history is reused,
    // so a disabling call after the running case must also stop that running timer.
    for (const Case& c : {Case{1, 5, 10, true}, Case{1, 0, 10, false}, Case{0, 5, 10, false}, Case{1, 5, 0, false}}) {
        history.startAutoBackup(c.enabled, c.interval, c.fileMax);
        EXPECT_EQ(history.isAutoBackupRunning(), c.running) << c.enabled << c.interval << c.fileMax;
    }
    history.stopAutoBackup();
}

class BackupServiceTest : public FileHistoryTest {
protected:
    BackupServiceTest() { service = makeService(); }

    // Builds a service on the shared events with resume on and automatic backup off, so no timer
    // runs. Errors are collected in `errors`. Calling it again simulates a restart on the same
    // install.
    std::unique_ptr<EditService> makeService()
    {
        auto made = std::make_unique<EditService>(events);
        auto& hooks = Support::scriptHooks(*made);
        hooks.postError = [this](const std::wstring& text) { errors.push_back(text); };
        hooks.getCommandLine = [] { return std::wstring(L"sorvel2.exe"); };
        made->settings.editResume = 1;
        made->settings.autoBackup = 0;
        return made;
    }

    // Adds one object on layer 0 covering frames 0 to 99, inside an update section flagged for
    // layer changes.
    void addObject()
    {
        auto section = service->createUpdateSection();
        section.layersChanged = true;
        section.getScene().createObject(blurName, 0, 0, 99);
    }

    int objectCount() { return static_cast<int>(service->getCurrentScene()->getLayer(0).objects.size()); }

    TestLookup lookup;
    Event::EventService events;
    std::unique_ptr<EditService> service;
    std::vector<std::wstring> errors;
    fs::path resume = install.data() / L"resume.svp2";
};

// With a maximum of 3 over five backups, the two oldest by name stamp go, whichever kind they are.
// keep.svp2 is untouched, and the newest comes first in the list.
TEST_F(BackupServiceTest, StartUpMaximaPruneSurplusBackupsOldestFirstAcrossBothKinds)
{
    const std::vector<std::wstring> names{
        L"AutoBackup_2024-01-01_00-00-00-000.svp2", L"ExceptionBackup_2024-01-02_00-00-00-000.svp2",
        L"AutoBackup_2024-01-03_00-00-00-000.svp2", L"ExceptionBackup_2024-01-04_00-00-00-000.svp2",
        L"AutoBackup_2024-01-05_00-00-00-000.svp2",
    };
    for (const auto& name : names) {
        TempInstall::write(backup / name, "[project]\r\n");
    }
    TempInstall::write(backup / L"keep.svp2", "user file");
    service = makeService();
    service->settings.autoBackupFileMax = 3;
    service->getSessionFiles().applySettings();
    EXPECT_EQ(namesIn(backup), (std::set<std::wstring>{names[2], names[3], names[4], L"keep.svp2"}));
    EXPECT_EQ(fileNameOf(service->getSessionFiles().getBackupHistory().getFile(0)), names[4]);
}

TEST_F(BackupServiceTest, TheResumeProjectReopensAtTheNextStart)
{
    addObject();
    service->getSessionFiles().saveResume();
    // The restarted service is empty until startup reopens the resume project.
    service = makeService();
    ASSERT_EQ(objectCount(), 0);
    service->getSessionFiles().startup();
    EXPECT_EQ(objectCount(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(BackupServiceTest, AnExceptionBackupReplacesTheResumeFile)
{
    addObject();
    service->getSessionFiles().saveResume();
    ASSERT_TRUE(fs::exists(resume));

    // The exception backup writes one ExceptionBackup_ file, deletes the resume file and shows one
    // message box.
    service->getSessionFiles().applicationException(System::Exception::fromMessage("test", "boom."));
    EXPECT_FALSE(fs::exists(resume));
    const auto names = namesIn(backup);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names.begin()->starts_with(L"ExceptionBackup_"));
    EXPECT_EQ(Support::MessageBoxRecorder::instance().takeBoxes().size(), 1u);
    // An exit after the exception backup writes no new resume file.
    service->getSessionFiles().saveResume();
    EXPECT_FALSE(fs::exists(resume));
}

TEST_F(BackupServiceTest, AFailedExceptionBackupKeepsTheResumeFile)
{
    service->getSessionFiles().saveResume();
    ASSERT_TRUE(fs::exists(resume));
    // Replacing the Backup folder with a plain file makes the exception backup fail. The resume
    // file is then kept and one save error is posted.
    fs::remove_all(backup);
    TempInstall::write(backup, "a file where the folder should be");
    service->getSessionFiles().applicationException(System::Exception::fromMessage("test", "boom."));
    EXPECT_TRUE(fs::exists(resume));
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"}));
}

} // namespace
