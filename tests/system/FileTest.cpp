/*
 * Tests System::File, a wrapper of Windows file handles, and its static helpers for listing files,
 * sorting them and creating folders. A failure throws System::Exception, whose text names the path
 * and the method; the tests catch it through errorOf and read the log through LogCapture.
 * openIfExists returns false for a missing file instead of throwing.
 */
#include "system/File.h"

#include "TestFiles.h"
#include "support/LogCapture.h"
#include "system/Exception.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Support::LogCapture;
using System::File;
using TestFiles::TempFolder;

namespace {

// Runs the action and returns the text of any System::Exception it throws, or "(no error)"; other
// exception types pass through.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const System::Exception& e) {
        return e.what();
    }
    return "(no error)";
}

// The names are sorted so a listing can be compared without depending on the order the system
// returns.
std::vector<std::wstring> names(const std::vector<File::FileInfo>& list)
{
    std::vector<std::wstring> result;
    for (const File::FileInfo& info : list) {
        result.push_back(info.name);
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

TEST(File, MissingFileNamesThePathAndLogsTheSystemError)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"missing.svp2");
    LogCapture log;
    File file;
    EXPECT_EQ(errorOf([&] { file.open(path, File::Mode::read); }),
              "failed to open file.\n\n[Note]\n" + System::wideToAnsi(path) + "\n\n[Place]\nSystem::File::open()");
    // There are two ERROR lines, and the first comes from the failing CreateFileW call with its
    // HRESULT. 0x80070002 is the HRESULT form of ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(log.of("ERROR").size(), 2u);
    EXPECT_EQ(log.of("ERROR")[0].rfind("Exception|CreateFileW() failed in System::File::open() [", 0), 0u)
        << log.of("ERROR")[0];
    EXPECT_NE(log.of("ERROR")[0].find("(HRESULT: 0x80070002)"), std::string::npos) << log.of("ERROR")[0];

    EXPECT_FALSE(file.openIfExists(path, File::Mode::read));
    // A missing folder also gives false rather than an exception.
    EXPECT_FALSE(file.openIfExists(folder.file(L"none\\missing.svp2"), File::Mode::read));
}

TEST(File, SharingFollowsTheMode)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"shared.bin");
    File writer;
    writer.open(path, File::Mode::writeShareRead);
    File reader;
    // The reader's share-write mode lets it open beside a writer that shares read.
    EXPECT_TRUE(reader.openIfExists(path, File::Mode::readShareWrite));
    reader.close();
    writer.open(path, File::Mode::write);
    // Once the writer reopens without sharing, the reader's open throws: a sharing violation is
    // not treated as a missing file.
    EXPECT_NE(errorOf([&] { reader.openIfExists(path, File::Mode::readShareWrite); }), "(no error)");
}

TEST(File, ExactReadsAndWrites)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"data.bin");
    {
        File file;
        file.open(path, File::Mode::write);
        file.write("0123456789abcd", 14);
    }
    File file;
    file.open(path, File::Mode::read);
    char buffer[10];
    file.readBlock(buffer, 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // Four bytes before the end a read of ten is a read fault.
    const std::string error = errorOf([&] { file.readBlock(buffer, 10); });
    // The place text is 35 characters long, so it must end the error exactly, and a read fault
    // carries no note.
    EXPECT_EQ(error.rfind("\n\n[Place]\nSystem::File::readBlock()"), error.size() - 35) << error;
    EXPECT_EQ(error.find("[Note]"), std::string::npos) << error;

    // Reopening starts again at position 0, so readAll returns all 14 bytes.
    file.open(path, File::Mode::read);
    EXPECT_EQ(file.readAll(), "0123456789abcd");
}

TEST(File, SeekAndSizeBeyond32Bits)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"sparse.bin");
    // 2^32 + 5 = 4294967301, so the file ends four bytes later, at 4294967305.
    const uint64_t beyond4G = (uint64_t(1) << 32) + 5;
    {
        File file;
        file.open(path, File::Mode::write);
        file.write("head", 4);
        // Past 4 GiB: the sizes and positions must not wrap at 32 bits.
        file.seek(beyond4G);
        file.write("tail", 4);
    }
    File file;
    file.open(path, File::Mode::read);
    EXPECT_EQ(file.getSize(), beyond4G + 4);
    char buffer[4];
    file.seek(beyond4G);
    file.readBlock(buffer, 4);
    EXPECT_EQ(std::string(buffer, 4), "tail");
    file.seek(1);
    file.readBlock(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "ead");
    // A position past the end reads short; one beyond the signed range is refused.
    file.seek(beyond4G + 100);
    EXPECT_NE(errorOf([&] { file.readBlock(buffer, 1); }).find("System::File::readBlock"), std::string::npos);
    EXPECT_NE(errorOf([&] { file.seek(~uint64_t(0)); }).find("System::File::seek"), std::string::npos);

    const auto list = File::getFileList(folder.file(L"*.bin"));
    ASSERT_EQ(list.size(), 1u);
    // The listing's size holds the full 64-bit length too.
    EXPECT_EQ(list[0].size, beyond4G + 4);
}

TEST(File, ListingsKeepOnlyMatchingFiles)
{
    TempFolder folder;
    for (const wchar_t* name : {L"a.htm", L"b.html", L"C.HTM", L"d.txt", L"noext"}) {
        TestFiles::writeBytes(folder.file(name), "x");
    }
    ::CreateDirectoryW(folder.file(L"sub.htm").c_str(), nullptr);
    ::CreateDirectoryW(folder.file(L"Sub").c_str(), nullptr);
    ::CreateDirectoryW(folder.file(L".git").c_str(), nullptr);

    // "b.html" and the folder "sub.htm" are left out. Only files whose extension matches are
    // listed, in either case.
    EXPECT_EQ(names(File::getFileList(folder.file(L"*.htm"))), (std::vector<std::wstring>{L"C.HTM", L"a.htm"}));
    // With a folder argument, the names come back joined to that folder.
    EXPECT_EQ(names(File::getFileList(folder.file(L"*.htm"), folder.path)),
              (std::vector<std::wstring>{folder.file(L"C.HTM"), folder.file(L"a.htm")}));
    EXPECT_EQ(names(File::getFilePathList(folder.file(L"*.txt"))), std::vector<std::wstring>{folder.file(L"d.txt")});
    EXPECT_TRUE(File::getFileList(folder.file(L"*.*")).empty());
    // The patterns "*.*" and "*" have no literal extension and give an empty list, even though
    // files are present.
    EXPECT_TRUE(File::getFileList(folder.file(L"*")).empty());
    EXPECT_TRUE(File::getFileList(folder.file(L"none\\*.htm")).empty());

    const std::vector<File::FileInfo> list = File::getFileList(folder.file(L"*.htm"));
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].size, 1u);
    // The size is the one byte written, and the last write time is set.
    EXPECT_NE(list[0].lastWriteTime, 0u);

    std::vector<std::wstring> folders = File::getDirectoryList(folder.file(L"*"));
    std::sort(folders.begin(), folders.end());
    // Only the two ordinary folders come back; ".git" is left out, as are "." and "..".
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"Sub", L"sub.htm"}));
}

TEST(File, SortByCodeUnits)
{
    // sortFileList returns pointers into list, so list must outlive them.
    const std::vector<File::FileInfo> list = {{L"b", 0, 0}, {L"a2", 0, 0}, {L"B", 0, 0}, {L"a10", 0, 0}, {L"あ", 0, 0}};
    std::vector<std::wstring> sorted;
    for (const File::FileInfo* info : File::sortFileList(list)) {
        sorted.push_back(info->name);
    }
    // Names are ordered by UTF-16 code unit: "B" (0x42) comes before "a", "a10" before "a2", and
    // the Japanese letter last.
    EXPECT_EQ(sorted, (std::vector<std::wstring>{L"B", L"a10", L"a2", L"b", L"あ"}));
}

TEST(File, CreateDirectoryMakesParentsAndAcceptsExisting)
{
    TempFolder folder;
    const std::wstring deep = folder.file(L"a\\b\\c");
    File::createDirectory(deep);
    // A second call on an existing folder does not throw.
    File::createDirectory(deep);
    EXPECT_TRUE(TestFiles::exists(deep));

    TestFiles::writeBytes(folder.file(L"file"), "x");
    LogCapture log;
    // A path that runs through a file cannot become a folder, so the call fails with the
    // SHCreateDirectory text.
    EXPECT_EQ(
        errorOf([&] { File::createDirectory(folder.file(L"file\\sub")); }).rfind("SHCreateDirectory() failed.", 0), 0u);
}
