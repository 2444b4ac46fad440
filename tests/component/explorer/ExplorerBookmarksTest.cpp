/*
 * Exercises ExplorerComponent's process-wide bookmark list through load, save, sort, put and
 * remove, checking the explorer.ini file it uses in the temp install's data folder. Loading reads
 * sections bookmark.0, bookmark.1 and so on until an index is missing. Saving writes the current
 * list back, numbered from 0 with name before path. The fixture clears the shared list before and
 * after each test so that no state leaks between tests. One test counts the ExplorerBookmarks
 * event notices that put and remove send through a singleton EventService.
 */
#include "../../support/LogCapture.h"
#include "../../support/TempInstall.h"

#include "component/explorer/ExplorerComponent.h"
#include "event/EventService.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Bookmark = Component::ExplorerComponent::Bookmark;
using Component::ExplorerComponent;

class ExplorerBookmarksTest : public ::testing::Test {
protected:
    ExplorerBookmarksTest() { ExplorerComponent::getBookmarks().clear(); }
    ~ExplorerBookmarksTest() override { ExplorerComponent::getBookmarks().clear(); }

    std::filesystem::path file() const { return install_.data() / L"explorer.ini"; }

    TempInstall install_;
};

TEST_F(ExplorerBookmarksTest, TheFileIsReadUpToTheFirstMissingIndexAndWrittenBackWithoutGaps)
{
    const struct {
        const char* name;
        std::string file;
        std::vector<Bookmark> read;
        std::string saved;
    } cases[] = {
        {"gap after 1",
         "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n[bookmark.1]\r\nname=b\r\npath=C:\\b\r\n"
         "[bookmark.3]\r\nname=d\r\npath=C:\\d\r\n",
         {{L"a", L"C:\\a"}, {L"b", L"C:\\b"}},
         "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n[bookmark.1]\r\nname=b\r\npath=C:\\b\r\n"},
        {"Japanese",
         "[bookmark.0]\r\nname=\xe7\xb4\xa0\xe6\x9d\x90\r\npath=%AppData%\\\xe5\x8b\x95\xe7\x94\xbb\r\n",
         {{L"素材", L"%AppData%\\動画"}},
         "[bookmark.0]\r\nname=\xe7\xb4\xa0\xe6\x9d\x90\r\npath=%AppData%\\\xe5\x8b\x95\xe7\x94\xbb\r\n"},
        {"other sections and keys ignored",
         "; note\r\n[other]\r\nname=x\r\n[bookmark.0]\r\npath=C:\\p\r\nname=n\r\nx=1\r\n",
         {{L"n", L"C:\\p"}},
         "[bookmark.0]\r\nname=n\r\npath=C:\\p\r\n"},
        {"signs kept",
         "[bookmark.0]\r\nname=a=b;[c]|d\r\npath=\\\\.\\NUL\r\n",
         {{L"a=b;[c]|d", L"\\\\.\\NUL"}},
         "[bookmark.0]\r\nname=a=b;[c]|d\r\npath=\\\\.\\NUL\r\n"},
        {"empty", "", {}, ""},
    };
    // In "gap after 1", the missing bookmark.2 stops reading, so bookmark.3 is never loaded and
    // the save writes only 0 and 1. In the third case, other sections, the comment line and the
    // key x are dropped, and name is written before path whatever order the file had.
    for (const auto& c : cases) {
        TempInstall::write(file(), c.file);
        ExplorerComponent::loadBookmarks();
        EXPECT_EQ(ExplorerComponent::getBookmarks(), c.read) << c.name;
        // The file is deleted before saving, so the saved text can only come from the list that
        // was loaded.
        std::filesystem::remove(file());
        ExplorerComponent::saveBookmarks();
        EXPECT_EQ(TempInstall::read(file()), c.saved) << c.name;
    }
}

TEST_F(ExplorerBookmarksTest, ABadSectionIsSkippedWithAWarningAndTheRestIsRead)
{
    const struct {
        const char* name;
        std::string section;
    } bad[] = {
        {"no name", "[bookmark.1]\r\npath=C:\\x\r\n"},
        {"no path", "[bookmark.1]\r\nname=x\r\n"},
    };
    // A bad section at index 1 is skipped with exactly one warning, and reading still continues to
    // index 2; only a missing index ends the read.
    for (const auto& c : bad) {
        TempInstall::write(file(), "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n" + c.section +
                                       "[bookmark.2]\r\nname=c\r\npath=C:\\c\r\n");
        const Support::LogCapture log;
        ExplorerComponent::loadBookmarks();
        const std::vector<Bookmark> expected{{L"a", L"C:\\a"}, {L"c", L"C:\\c"}};
        EXPECT_EQ(ExplorerComponent::getBookmarks(), expected) << c.name;
        EXPECT_EQ(log.of("WARN").size(), 1u) << c.name;
    }
}

TEST_F(ExplorerBookmarksTest, AFileThatCannotBeReadIsNotReplacedByTheEmptyList)
{
    const std::string kept = "[bookmark.0]\r\nname=a\r\npath=C:\\a\r\n";
    TempInstall::write(file(), kept);
    {
        // Share mode 0 denies every other open while this handle lives, so the load's read of the
        // file fails.
        const HANDLE locked = ::CreateFileW(file().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(locked, INVALID_HANDLE_VALUE);
        const Support::LogCapture log;
        ExplorerComponent::loadBookmarks();
        ::CloseHandle(locked);
        EXPECT_TRUE(ExplorerComponent::getBookmarks().empty());
        EXPECT_EQ(log.of("WARN").size(), 1u);
    }
    // After a failed read the save leaves the file alone: the bookmark b put here is not written,
    // and the file still holds kept.
    ExplorerComponent::putBookmark({L"b", L"C:\\b"});
    ExplorerComponent::saveBookmarks();
    EXPECT_EQ(TempInstall::read(file()), kept);
}

TEST_F(ExplorerBookmarksTest, ThousandsOfSectionsAreReadAndWrittenInOrder)
{
    std::string text;
    // Five thousand sections check that nothing caps the count, that order holds from 0 to 4999,
    // and that a load and save round trip reproduces the file exactly.
    for (int i = 0; i < 5000; ++i) {
        text += "[bookmark." + std::to_string(i) + "]\r\nname=n" + std::to_string(i) + "\r\npath=C:\\" +
                std::to_string(i) + "\r\n";
    }
    TempInstall::write(file(), text);
    ExplorerComponent::loadBookmarks();
    ASSERT_EQ(ExplorerComponent::getBookmarks().size(), 5000u);
    EXPECT_EQ(ExplorerComponent::getBookmarks()[4999].path, L"C:\\4999");
    ExplorerComponent::saveBookmarks();
    EXPECT_EQ(TempInstall::read(file()), text);
}

TEST_F(ExplorerBookmarksTest, NamesSortNaturallyIgnoringCase)
{
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    } pairs[] = {
        {L"clip2", L"clip10", -1}, {L"clip10", L"clip2", 1}, {L"Clip", L"clip", 0},
        {L"a", L"b", -1},          {L"", L"a", -1},          {L"ｃｌｉｐ", L"clip", 0},
    };
    // Digit runs compare as numbers (clip2 before clip10), case is ignored, and fullwidth letters
    // equal their ASCII forms; the results are -1, 0 or 1.
    for (const auto& p : pairs) {
        EXPECT_EQ(System::compareLogical(p.a, p.b), p.expected)
            << System::wideToUtf8(p.a) << " " << System::wideToUtf8(p.b);
    }
    auto& bookmarks = ExplorerComponent::getBookmarks();
    bookmarks = {{L"clip10", L"1"}, {L"Clip", L"2"}, {L"clip2", L"3"}, {L"clip", L"4"}, {L"b", L"5"}};
    ExplorerComponent::sortBookmarks();
    std::vector<std::wstring> names;
    for (const Bookmark& bookmark : bookmarks) {
        names.push_back(bookmark.name);
    }
    // Clip and clip compare equal, so only positions 0, 3 and 4 are checked; the order of the
    // equal pair between them is left open.
    EXPECT_EQ(names[0], L"b");
    EXPECT_EQ(names[3], L"clip2");
    EXPECT_EQ(names[4], L"clip10");
    // The sorted order is what the next save writes.
    ExplorerComponent::saveBookmarks();
    const std::string saved = TempInstall::read(file());
    EXPECT_LT(saved.find("name=clip2"), saved.find("name=clip10"));
}

TEST_F(ExplorerBookmarksTest, AddingUnderATakenNameReplacesThatBookmarkAndTellsTheWindows)
{
    // The holder provides the EventService singleton for this test's scope, and the counter
    // listens on it.
    const System::SingletonHolder<Event::EventService> events;
    struct Counter : Event::EventInstance {
        explicit Counter(Event::EventService& events) : EventInstance(events)
        {
            addListener<Event::ListenerType::ExplorerBookmarks>([this] { ++calls; });
        }
        int calls = 0;
    } counter(System::Singleton<Event::EventService>::get());

    ExplorerComponent::getBookmarks() = {{L"a", L"C:\\a"}, {L"b", L"C:\\b"}, {L"a", L"C:\\old"}};
    // Every entry already named a is removed, both of them here, and the new bookmark is appended
    // at the end.
    ExplorerComponent::putBookmark({L"a", L"D:\\new"});
    const std::vector<Bookmark> replaced{{L"b", L"C:\\b"}, {L"a", L"D:\\new"}};
    EXPECT_EQ(ExplorerComponent::getBookmarks(), replaced);
    // Names are case-sensitive here.
    ExplorerComponent::putBookmark({L"A", L"C:\\b"});
    EXPECT_EQ(ExplorerComponent::getBookmarks().size(), 3u);
    // Removing by path takes every bookmark of the folder.
    ExplorerComponent::removeBookmarks([](const Bookmark& bookmark) { return bookmark.path == L"C:\\b"; });
    const std::vector<Bookmark> left{{L"a", L"D:\\new"}};
    EXPECT_EQ(ExplorerComponent::getBookmarks(), left);
    // One notice for each put and one for the removal.
    EXPECT_EQ(counter.calls, 3);
}

TEST(ExplorerBookmarkName, TheDefaultNameIsTheFolderNameWithoutItsLastExtension)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\Videos\\clips", L"clips"},
        {L"C:\\a\\b.c.d", L"b.c"},
        {L"C:\\a.b\\c", L"c"},
        {L"C:\\", L""},
        {L"desktop", L"desktop"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // Only the last path part counts, with only its final extension dropped: b.c.d gives b.c,
        // a dot in an earlier folder is ignored, and a drive root or an empty path gives an empty
        // name.
        EXPECT_EQ(ExplorerComponent::defaultBookmarkName(c.folder), c.name) << System::wideToUtf8(c.folder);
    }
}

} // namespace
