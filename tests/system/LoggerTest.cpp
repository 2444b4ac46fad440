/*
 * Drives System::Logger with a temporary install and an IniFile store, checking where System::Log
 * lines go: the in-memory view lines, newest first, and a log file in the install's Log folder
 * that is opened only when a line reaches the file level. The fixture lists that folder to find
 * the file the logger made. The store holds the Logger section, read at construction and written
 * back on destruction.
 */
#include "system/Logger.h"

#include "../support/TempInstall.h"
#include "system/Exception.h"
#include "system/LogFilePruning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class LoggerTest : public ::testing::Test {
protected:
    std::filesystem::path logFolder() const { return install_.data() / L"Log"; }

    std::set<std::wstring> logFolderNames() const
    {
        std::set<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(logFolder())) {
            names.insert(entry.path().filename().wstring());
        }
        return names;
    }

    // Skips names containing "2000-", so the old logs seeded by the pruning test are not taken for
    // the new file; empty when no log was made.
    std::wstring ownLogFile() const
    {
        for (const std::wstring& name : logFolderNames()) {
            if (!System::LogFilePruning::getTimeStamp(name).empty() && name.find(L"2000-") == std::wstring::npos) {
                return name;
            }
        }
        return {};
    }

    TempInstall install_;
    System::IniFile store_;
};

} // namespace

TEST_F(LoggerTest, DefaultsSendInfoToTheViewAndCreateTheFileAtTheFirstError)
{
    System::Logger logger(store_);
    System::Log::info("Test::place", "first %d", 1);
    EXPECT_EQ(logger.getViewLines().size(), 1u);
    EXPECT_EQ(ownLogFile(), L"") << "no file before a line reaches the file threshold";

    // The first error opens the file; being newest, it is view entry 0, and the earlier info line
    // never reaches the file.
    System::Log::error("Test::place", "broken");
    ASSERT_EQ(logger.getViewLines().size(), 2u);
    EXPECT_EQ(logger.getViewLines()[0].type, &System::Log::typeError);
    EXPECT_NE(logger.getViewLines()[0].text.find("] [ERROR] [Test::place] broken"), std::string::npos);

    const std::wstring file = ownLogFile();
    ASSERT_FALSE(file.empty());
    const std::string text = TempInstall::read(logFolder() / file);
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("] [ERROR] [Test::place] broken\n"), std::string::npos) << text;

    // Verbose is below the default view level, so the view keeps two lines.
    System::Log::verbose("Test::place", "not shown");
    EXPECT_EQ(logger.getViewLines().size(), 2u);
}

TEST_F(LoggerTest, MultiLineMessagesBecomeOneViewLinePerNonEmptyRun)
{
    System::Logger logger(store_);
    logger.maxViewLine = 3;
    const int before = logger.getChangeCount();
    // The blank middle line is dropped, giving two lines and two changes; only the first run
    // carries the level and place prefix, and the later run, bottom, is listed first.
    System::Log::info("Test::place", "top\n\nbottom");
    EXPECT_EQ(logger.getChangeCount(), before + 2);
    ASSERT_EQ(logger.getViewLines().size(), 2u);
    EXPECT_EQ(logger.getViewLines()[0].text, "bottom");
    EXPECT_NE(logger.getViewLines()[1].text.find("[INFO] [Test::place] top"), std::string::npos);

    for (int i = 0; i < 5; ++i) {
        System::Log::warn("Test::place", "line %d", i);
    }
    // Seven lines went in against a cap of 3, so only warnings 2 to 4 remain.
    ASSERT_EQ(logger.getViewLines().size(), 3u);
    EXPECT_NE(logger.getViewLines()[0].text.find("line 4"), std::string::npos);
    EXPECT_NE(logger.getViewLines()[2].text.find("line 2"), std::string::npos);
}

TEST_F(LoggerTest, ZeroLevelsSwitchDestinationsOff)
{
    System::Logger logger(store_);
    // Level 0 turns a destination off even for errors.
    logger.viewLogLevel = 0;
    logger.fileLogLevel = 0;
    System::Log::error("Test::place", "nowhere");
    EXPECT_TRUE(logger.getViewLines().empty());
    EXPECT_EQ(ownLogFile(), L"");
}

TEST_F(LoggerTest, OpeningTheFilePrunesOnlyOwnOldLogsOldestFirst)
{
    // Written in an order unrelated to their age.
    const std::wstring old[] = {L"sorvel2_2000-03-01_00-00-00-000.log", L"sorvel2_2000-01-01_00-00-00-000.log",
                                L"sorvel2_2000-05-01_00-00-00-000.log", L"sorvel2_2000-02-01_00-00-00-000.log",
                                L"sorvel2_2000-04-01_00-00-00-000.log"};
    for (const std::wstring& name : old) {
        TempInstall::write(logFolder() / name, "old\r\n");
    }
    TempInstall::write(logFolder() / L"notes.log", "mine\r\n");
    TempInstall::write(logFolder() / L"sorvel2_backup.log", "mine\r\n");

    // Set before construction because the logger reads the section then. With the new file there
    // are six own logs, so keeping 3 removes the three oldest seeded ones; unstamped names stay.
    store_.getValue("Logger", "MaxFileNum").text = "3";
    System::Logger logger(store_);
    System::Log::error("Test::place", "first error");
    System::Log::error("Test::place", "second error"); // prunes once, at the open

    const std::wstring file = ownLogFile();
    ASSERT_FALSE(file.empty());
    const std::set<std::wstring> expected = {file, L"sorvel2_2000-05-01_00-00-00-000.log",
                                             L"sorvel2_2000-04-01_00-00-00-000.log", L"notes.log",
                                             L"sorvel2_backup.log"};
    EXPECT_EQ(logFolderNames(), expected);
}

TEST_F(LoggerTest, AFailedOpenNeitherRecursesNorStopsAndTheNextErrorRetries)
{
    System::Logger logger(store_);
    // With the folder gone the open fails, yet the view line still arrives.
    std::filesystem::remove_all(logFolder());
    System::Log::error("Test::place", "lost for the file");
    EXPECT_EQ(logger.getViewLines().size(), 1u) << "the open's own ERROR line is dropped";

    std::filesystem::create_directories(logFolder());
    // The next error retries the open once the folder exists; the lost line is not replayed.
    System::Log::error("Test::place", "reaches the file");
    const std::wstring file = ownLogFile();
    ASSERT_FALSE(file.empty());
    const std::string text = TempInstall::read(logFolder() / file);
    EXPECT_EQ(text.find("lost"), std::string::npos);
    EXPECT_NE(text.find("reaches the file"), std::string::npos);
}

TEST_F(LoggerTest, DestructionRestoresTheDefaultSinkAndWritesTheSectionBack)
{
    {
        System::Logger logger(store_);
        logger.maxFileNum = 9;
    }
    // The logger is gone, so errors no longer create a file, and the store holds the whole section
    // with the changed MaxFileNum.
    System::Log::error("Test::place", "after the logger");
    EXPECT_EQ(ownLogFile(), L"");
    const System::IniFile::SectionRef section = store_.getSection("Logger");
    const std::pair<const char*, const char*> expected[] = {{"MaxViewLine", "200"},
                                                            {"MaxFileNum", "9"},
                                                            {"ViewLogLevel", "2"},
                                                            {"FileLogLevel", "4"},
                                                            {"DebuggerLogLevel", "0"}};
    for (const auto& [key, text] : expected) {
        EXPECT_EQ(section.findValue(key).text, text) << key;
    }
}
