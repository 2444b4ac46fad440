/*
 * Checks how TrustModuleService decides whether a plugin or module file may load. It asks a
 * question callback and stores each yes in module.ini in the install's data folder, with the
 * file's path, size, last write time and SHA-256 hash. On a later start, a file whose entry still
 * matches is trusted without a question. Each test builds a store, which reads module.ini on
 * construction, gives it a User's question, calls checkTrust or checkTrustInFolder and then
 * saveFile. The ini text is compared byte for byte with entries rebuilt by section, and LogCapture
 * shows when nothing was written.
 */
#include "plugin/filter/TrustModuleService.h"

#include "support/LogCapture.h"
#include "support/TempInstall.h"
#include "system/Text.h"
#include "system/UniqueHandle.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The user, answering the trust questions from a queue.
struct User {
    // Every key the store asked about, in order; tests compare it to see which files needed a
    // question.
    std::vector<std::wstring> asked;
    // Answers for coming questions, taken from the front; a question with none left fails the test
    // and is answered no.
    std::deque<bool> answers;

    Plugin::TrustModuleService::Question question()
    {
        // Captures this, so the User must outlive every store it is given to, as it does in each
        // test.
        return [this](const std::wstring& key) {
            asked.push_back(key);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question";
                return false;
            }
            const bool answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

class TrustModuleServiceTest : public ::testing::Test {
protected:
    std::wstring addFile(const std::wstring& relative, const std::string& bytes)
    {
        // Writing an existing relative path again replaces that file, which the change cases rely
        // on.
        const std::filesystem::path path = install.data() / relative;
        TempInstall::write(path, bytes);
        return path.wstring();
    }

    std::filesystem::path moduleIni() const { return install.data() / L"module.ini"; }

    // Counts log lines naming both saveFile and module.ini, that is the writes of the ini; zero
    // means saveFile wrote nothing.
    int saveCount(const Support::LogCapture& log) const
    {
        int count = 0;
        for (const std::string& line : log.lines()) {
            count += line.find("saveFile : ") != std::string::npos && line.find("module.ini") != std::string::npos;
        }
        return count;
    }

    TempInstall install;
};

// Builds the exact text the store writes for one entry, CRLF after each line, from the file's
// current fingerprint; for key "blur.svf2" and trust 1 it begins
// "[blur.svf2]\r\ntrust=1\r\npath=", so it must be called while the file holds the content being
// compared.
std::string section(const std::wstring& key, int trust, const std::wstring& path)
{
    Plugin::TrustModuleService::Fingerprint print;
    EXPECT_TRUE(Plugin::TrustModuleService::readFingerprint(path, print));
    return "[" + System::wideToUtf8(key) + "]\r\ntrust=" + std::to_string(trust) +
           "\r\npath=" + System::wideToUtf8(path) + "\r\nsize=" + std::to_string(print.size) +
           "\r\ntime=" + std::to_string(print.lastWriteTime) + "\r\nhash=" + print.hash + "\r\n";
}

} // namespace

TEST_F(TrustModuleServiceTest, AYesIsRememberedAcrossRunsAndANoIsAskedAgain)
{
    const std::wstring filter = addFile(L"Plugin\\blur.svf2", "filter");
    const std::wstring input = addFile(L"Plugin\\blur.svi2", "input");
    // checkTrustInFolder keys the file as folder plus name, here "tools\\blur.mod2", while
    // checkTrust uses the bare name.
    const std::wstring module = addFile(L"Script\\tools\\blur.mod2", "module");
    User user;
    {
        Plugin::TrustModuleService store;
        store.setQuestion(user.question());
        // Four answers for four questions: filter yes, input no, module yes, and input asked again
        // and refused; the second filter check uses no answer.
        user.answers = {true, false, true, false};
        EXPECT_TRUE(store.checkTrust(filter));
        EXPECT_FALSE(store.checkTrust(input));
        EXPECT_TRUE(store.checkTrustInFolder(module, L"tools"));
        // A yes holds for the run; a no records nothing, so a later scan asks again.
        EXPECT_TRUE(store.checkTrust(filter));
        EXPECT_FALSE(store.checkTrust(input));
        store.saveFile();
    }
    EXPECT_EQ(user.asked, (std::vector<std::wstring>{L"blur.svf2", L"blur.svi2", L"tools\\blur.mod2", L"blur.svi2"}));
    // Only the two accepted files are written; the refused input has no entry.
    EXPECT_EQ(TempInstall::read(moduleIni()),
              section(L"blur.svf2", 1, filter) + section(L"tools\\blur.mod2", 1, module));

    // The next start asks only about the refused file; refused again, the file stays untouched.
    user.asked.clear();
    // Captured only for the second run, so saveCount sees only its writes.
    Support::LogCapture log;
    Plugin::TrustModuleService store;
    store.setQuestion(user.question());
    user.answers = {false};
    // Trusted from module.ini without a question.
    EXPECT_TRUE(store.checkTrust(filter));
    EXPECT_FALSE(store.checkTrust(input));
    EXPECT_TRUE(store.checkTrustInFolder(module, L"tools"));
    store.saveFile();
    EXPECT_EQ(user.asked, (std::vector<std::wstring>{L"blur.svi2"}));
    // Nothing changed in this run, so saveFile writes nothing.
    EXPECT_EQ(saveCount(log), 0);
}

TEST_F(TrustModuleServiceTest, AStoredZeroIsAskedAboutAtEveryStart)
{
    const std::wstring filter = addFile(L"Plugin\\edge.svf2", "filter");
    // An entry stored with trust=0, written before any store runs.
    const std::string refused = section(L"edge.svf2", 0, filter);
    TempInstall::write(moduleIni(), refused);
    User user;
    // Each of two runs asks again and is refused, and the ini stays byte for byte as it was.
    for (int run = 0; run < 2; ++run) {
        Plugin::TrustModuleService store;
        store.setQuestion(user.question());
        user.answers = {false};
        EXPECT_FALSE(store.checkTrust(filter));
        store.saveFile();
        // Refusing keeps the entry as it was.
        EXPECT_EQ(TempInstall::read(moduleIni()), refused);
    }
    Plugin::TrustModuleService store;
    store.setQuestion(user.question());
    user.answers = {true};
    EXPECT_TRUE(store.checkTrust(filter));
    store.saveFile();
    // Three questions: two refusals and the final yes, so a stored zero never stands in for an
    // answer.
    EXPECT_EQ(user.asked, (std::vector<std::wstring>(3, L"edge.svf2")));
    // The yes rewrites the entry with trust 1.
    EXPECT_EQ(TempInstall::read(moduleIni()), section(L"edge.svf2", 1, filter));
}

TEST_F(TrustModuleServiceTest, AReplacedOrMovedFileIsAskedAboutAgain)
{
    // Every case checks this path first; the loop puts "original" back before each case.
    const std::wstring trusted = addFile(L"Plugin\\fx.svf2", "original");
    const struct {
        const char* name;
        std::function<std::wstring()> change;
    } cases[] = {
        {"other content, other size", [&] { return addFile(L"Plugin\\fx.svf2", "replaced by something larger"); }},
        {"same size, other time",
         [&] {
             // "ORIGINAL" has the same 8 bytes of length as "original", so only the time and hash
             // differ.
             const std::wstring path = addFile(L"Plugin\\fx.svf2", "ORIGINAL");
             const HANDLE file =
                 ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             FILETIME time{0x12345678, 0x01D00000};
             ::SetFileTime(file, nullptr, nullptr, &time);
             ::CloseHandle(file);
             return path;
         }},
        {"same size, old time put back",
         [&] {
             // The trusted file's last write time is copied before the rewrite and set on the new
             // file, so size and time match and only the hash reveals the change.
             FILETIME time{};
             {
                 const System::KernelHandle original(
                     ::CreateFileW(trusted.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
                 ::GetFileTime(original.get(), nullptr, nullptr, &time);
             }
             const std::wstring path = addFile(L"Plugin\\fx.svf2", "ORIGINAL");
             const System::KernelHandle file(
                 ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
             ::SetFileTime(file.get(), nullptr, nullptr, &time);
             return path;
         }},
        {"same name in another folder", [&] { return addFile(L"Script\\fx.svf2", "original"); }},
    };
    for (const auto& c : cases) {
        // Restores the trusted content and removes the ini, so each case starts with no stored
        // entry.
        addFile(L"Plugin\\fx.svf2", "original");
        std::filesystem::remove(moduleIni());
        User user;
        {
            Plugin::TrustModuleService store;
            store.setQuestion(user.question());
            user.answers = {true};
            EXPECT_TRUE(store.checkTrust(trusted)) << c.name;
            store.saveFile();
        }
        const std::wstring changed = c.change();
        Plugin::TrustModuleService store;
        store.setQuestion(user.question());
        user.answers = {false};
        EXPECT_FALSE(store.checkTrust(changed)) << c.name;
        // Two questions in all: the yes before the change and one after it, so the stored entry
        // did not cover the changed file.
        EXPECT_EQ(user.asked.size(), 2u) << c.name;
    }
}

TEST_F(TrustModuleServiceTest, AnEntryWithoutAContentHashIsAskedAboutAgainOnce)
{
    const std::wstring filter = addFile(L"Plugin\\old.svf2", "trusted before hashes");
    Plugin::TrustModuleService::Fingerprint print;
    ASSERT_TRUE(Plugin::TrustModuleService::readFingerprint(filter, print));
    // 64 hex characters, one pair for each of the 32 digest bytes.
    EXPECT_EQ(print.hash.size(), 64u);
    std::string old = section(L"old.svf2", 1, filter);
    // Cuts the text at "hash=", leaving an entry with trust, path, size and time but no hash line.
    old.erase(old.find("hash="));
    TempInstall::write(moduleIni(), old);

    User user;
    // The first run asks once and its yes rewrites the entry with a hash; the second run must not
    // ask, so the answers are cleared and any question fails the test.
    for (int run = 0; run < 2; ++run) {
        Plugin::TrustModuleService store;
        store.setQuestion(user.question());
        user.answers = {true};
        EXPECT_TRUE(store.checkTrust(filter));
        store.saveFile();
        user.answers.clear();
    }
    EXPECT_EQ(user.asked, (std::vector<std::wstring>{L"old.svf2"}));
    EXPECT_EQ(TempInstall::read(moduleIni()), section(L"old.svf2", 1, filter));
}

// The platform's SHA-256 against the published test vectors.
TEST_F(TrustModuleServiceTest, TheContentHashIsSha256)
{
    const struct {
        std::string content;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // The same path is rewritten for each case.
        const std::wstring path = addFile(L"Plugin\\vector.svf2", c.content);
        Plugin::TrustModuleService::Fingerprint print;
        ASSERT_TRUE(Plugin::TrustModuleService::readFingerprint(path, print));
        EXPECT_EQ(print.hash, c.digest);
    }
}

TEST_F(TrustModuleServiceTest, APreSeededStoreLetsAHeadlessStartRunWithoutQuestions)
{
    const std::wstring input = addFile(L"Plugin\\reader.svi2", "reader");
    const std::wstring script = addFile(L"Script\\fx\\glow.anm2", "--script");
    const std::wstring unknown = addFile(L"Plugin\\unknown.svo2", "unknown");
    const std::wstring legacy = addFile(L"Plugin\\legacy.svf2", "trusted by name only");
    const std::string seeded =
        section(L"reader.svi2", 1, input) + section(L"fx\\glow.anm2", 1, script) + "[legacy.svf2]\r\ntrust=1\r\n";
    TempInstall::write(moduleIni(), seeded);

    Support::LogCapture log;
    Plugin::TrustModuleService store; // no question: nobody is there to answer
    // Full matching entries are trusted although no question was set.
    EXPECT_TRUE(store.checkTrust(input));
    EXPECT_TRUE(store.checkTrustInFolder(script, L"fx"));
    // Files the store cannot vouch for are skipped, not asked about.
    EXPECT_FALSE(store.checkTrust(unknown));
    // A name-only entry does not vouch for the file, and with no question set the answer is no.
    EXPECT_FALSE(store.checkTrust(legacy));
    store.saveFile();
    EXPECT_EQ(saveCount(log), 0);
    // Nothing is written, so the seeded text, legacy entry included, is left as it was.
    EXPECT_EQ(TempInstall::read(moduleIni()), seeded);
}

TEST_F(TrustModuleServiceTest, EntriesOfVanishedFilesAreDroppedAndBadEntriesEndTheLoading)
{
    const std::wstring kept = addFile(L"Plugin\\kept.svf2", "kept");
    const std::wstring gone = addFile(L"Plugin\\gone.svf2", "gone");
    const std::wstring late = addFile(L"Plugin\\late.svf2", "late");
    TempInstall::write(moduleIni(), section(L"kept.svf2", 1, kept) + section(L"gone.svf2", 1, gone) +
                                        "[broken]\r\ntrust=yes\r\n" + section(L"late.svf2", 1, late));
    // Removed after the ini was written, so its entry names a file that no longer exists.
    std::filesystem::remove(gone);

    Plugin::TrustModuleService store;
    // Loading stops at the broken entry, so only the two entries before it are read and late's is
    // lost.
    EXPECT_EQ(store.getEntries().size(), 2u);
    EXPECT_TRUE(store.checkTrust(kept));
    EXPECT_FALSE(store.checkTrust(gone));
    // Read after the broken entry: lost, so asked about again (refused here: no question).
    EXPECT_FALSE(store.checkTrust(late));
    store.saveFile();
    // The entry of the vanished file is not written back, and late, refused, gets none, so only
    // kept remains.
    EXPECT_EQ(TempInstall::read(moduleIni()), section(L"kept.svf2", 1, kept));
}
