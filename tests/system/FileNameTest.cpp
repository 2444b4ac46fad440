/*
 * Tests FileName. It covers the table of %Name% variables set up by initializeVariableList, the
 * expansion of a leading variable, time-stamped names, splitting paths, dialog filter texts and
 * the check of names typed by the user. initializeVariableList must run before any expansion. It
 * picks a "data" folder inside the install folder when one exists, else a "sorvel2" folder in the
 * user's roaming AppData, and creates the named sub-folders there.
 */
#include "system/FileName.h"

#include "TestFiles.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <regex>
#include <string>
#include <vector>

using namespace System;
using TestFiles::TempFolder;

namespace {

// Each name is both a variable and a sub-folder that initializeVariableList creates in the data
// folder.
constexpr const wchar_t* createdFolders[] = {L"Plugin",     L"Script",   L"Default", L"Alias", L"Figure",
                                             L"Transition", L"Language", L"Backup",  L"Log"};

std::wstring userDataFolder()
{
    // The shell allocates the folder text; it is copied into a std::wstring and then released with
    // CoTaskMemFree.
    PWSTR folder = nullptr;
    ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    std::wstring path(folder);
    ::CoTaskMemFree(folder);
    return path;
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Checks that %AppInstall% and %AppData% expand to the two folders, and that each name in
// createdFolders expands to a sub-folder of data that exists.
void expectTable(const std::wstring& install, const std::wstring& data)
{
    EXPECT_EQ(FileName::makeExpandedPath(L"%AppInstall%\\system.conf"), install + L"\\system.conf");
    EXPECT_EQ(FileName::makeExpandedPath(L"%AppData%\\sorvel2.ini"), data + L"\\sorvel2.ini");
    EXPECT_TRUE(isFolder(data));
    for (const wchar_t* name : createdFolders) {
        const std::wstring folder = data + L"\\" + name;
        EXPECT_EQ(FileName::makeExpandedPath(L"%" + std::wstring(name) + L"%"), folder);
        EXPECT_TRUE(isFolder(folder)) << testing::PrintToString(folder);
    }
}

} // namespace

TEST(FileName, DataFolderBesideTheExecutableHoldsEverything)
{
    TempFolder install;
    ::CreateDirectoryW(install.file(L"data").c_str(), nullptr);
    FileName::initializeVariableList(install.path);
    expectTable(install.path, install.file(L"data"));
}

TEST(FileName, WithoutDataFolderTheUsersOwnFolderIsUsed)
{
    TempFolder install;
    FileName::initializeVariableList(install.path);
    expectTable(install.path, userDataFolder() + L"\\sorvel2");
    // Falling back to the user's folder must not create a data folder in the install folder.
    EXPECT_FALSE(isFolder(install.file(L"data")));
}

TEST(FileName, OnlyTheLeadingKnownVariableExpands)
{
    TempFolder install;
    ::CreateDirectoryW(install.file(L"data").c_str(), nullptr);
    FileName::initializeVariableList(install.path);
    const std::wstring log = install.file(L"data\\Log");
    struct Case {
        std::wstring path;
        std::wstring expected;
    };
    // A leading known variable is replaced wherever it occurs, so both %Log% expand, while other
    // variables stay, as %AppData% does in the second case. Nothing expands unless the text begins
    // with an exact, case-matching known name, which rules out "x%Log%", "%%Log%" and "%log%".
    const Case cases[] = {
        {L"%Log%\\a\\%Log%\\b", log + L"\\a\\" + log + L"\\b"},
        {L"%Log%\\a\\%AppData%", log + L"\\a\\%AppData%"},
        {L"%Foo%\\x.ini", L"%Foo%\\x.ini"},
        {L"x%Log%\\y", L"x%Log%\\y"},
        {L"%%Log%", L"%%Log%"},
        {L"%log%\\x", L"%log%\\x"},
        {L"C:\\plain\\path", L"C:\\plain\\path"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring path = c.path;
        FileName::expandVariable(path);
        EXPECT_EQ(path, c.expected) << testing::PrintToString(c.path);
    }
}

TEST(FileName, TimeStampFileName)
{
    TempFolder install;
    ::CreateDirectoryW(install.file(L"data").c_str(), nullptr);
    FileName::initializeVariableList(install.path);
    const std::wstring name = FileName::makeTimeStampFileName(L"%Backup%\\", L"AutoBackup", L"svp2");
    const std::wstring prefix = install.file(L"data\\Backup\\AutoBackup_");
    ASSERT_EQ(name.rfind(prefix, 0), 0u) << testing::PrintToString(name);
    // The stamp is the date, an underscore, then hour, minute, second and three-digit milliseconds
    // joined by hyphens.
    EXPECT_TRUE(std::regex_match(name.substr(prefix.size()),
                                 std::wregex(L"\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d-\\d{3}\\.svp2")))
        << testing::PrintToString(name);
}

TEST(FileName, PathParts)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
        const wchar_t* title;
        const wchar_t* extension;
    };
    // The directory ends before the last backslash, and the title ends before the last dot after
    // it. The extension is lowercased but the title keeps its case. So ".hidden" gives an empty
    // title, and a trailing backslash gives an empty title and extension.
    const Case cases[] = {
        {L"C:\\x.y\\name.tar.gz", L"C:\\x.y", L"name.tar", L"gz"}, {L"C:\\x.y\\name", L"C:\\x.y", L"name", L""},
        {L"C:\\A\\Movie.MP4", L"C:\\A", L"Movie", L"mp4"},         {L"file.Ä.TXT", L"", L"file.Ä", L"txt"},
        {L"C:\\dir\\.hidden", L"C:\\dir", L"", L"hidden"},         {L"C:\\dir\\", L"C:\\dir", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(FileName::getDirectory(c.path), c.directory);
        EXPECT_EQ(FileName::getTitle(c.path), c.title);
        EXPECT_EQ(FileName::getExtension(c.path), c.extension);
    }
}

TEST(FileName, FilterTexts)
{
    // A filter text is pairs of description and pattern, each ended by a null, with one more null
    // at the end.
    constexpr wchar_t media[] = L"Media (*.mp4;*.AVI)\0*.mp4;*.AVI\0Image\0*.png;*.jpeg\0AllFile (*.*)\0*.*\0";
    // Extensions come lowercased in filter order, and the "*.*" of the all-files pair adds none.
    EXPECT_EQ(FileName::getFilterExtensionList(media), (std::vector<std::wstring>{L"mp4", L"avi", L"png", L"jpeg"}));
    EXPECT_EQ(FileName::getFilterExtensionList(FileName::projectFileFilter), std::vector<std::wstring>{L"svp2"});
    EXPECT_EQ(FileName::getFilterExtension(media, 0), L"mp4");
    EXPECT_EQ(FileName::getFilterExtension(media, 1), L"png");
    // Index 2 is the all-files pair, which has no extension, and index 3 is past the end; both
    // give "".
    EXPECT_EQ(FileName::getFilterExtension(media, 2), L"");
    EXPECT_EQ(FileName::getFilterExtension(media, 3), L"");

    struct Case {
        const wchar_t* filter;
        const wchar_t* file;
        int index;
    };
    // findFilterIndex counts filters from 1 and matches extensions without case, so "photo.JPEG"
    // finds the second pair. 0 means no filter lists the extension.
    const Case cases[] = {
        {FileName::projectFileFilter, L"C:\\p\\WORK.SVP2", 1},
        {FileName::projectFileFilter, L"C:\\p\\notes.txt", 0},
        {FileName::projectFileFilter, L"C:\\p\\noext", 0},
        {media, L"clip.avi", 1},
        {media, L"photo.JPEG", 2},
        {FileName::pngFileFilter, L"a.png", 1},
        {FileName::anyFileFilter, L"a.png", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileName::findFilterIndex(c.filter, c.file), c.index) << testing::PrintToString(std::wstring(c.file));
    }
}

TEST(FileName, SafeFileNamesForTypedNames)
{
    struct Case {
        const wchar_t* name;
        bool safe;
    };
    // Rejected names: empty ones, ones of only dots and spaces, path separators, colons,
    // wildcards, quotes, angle brackets, pipes, control characters including DEL, and reserved
    // device names. A device name is rejected even with an extension, a space before the dot or a
    // superscript digit. " CON", COM10 and longer words such as "console" pass.
    const Case cases[] = {
        {L"My alias", true},     {L"ぼかし 2", true},     {L"a..b", true},         {L"Wait...", true},
        {L"console", true},      {L"COM10", true},        {L" CON", true},         {L"", false},
        {L".", false},           {L"..", false},          {L". .", false},         {L"..\\..\\x", false},
        {L"a/b", false},         {L"C:x", false},         {L"name:stream", false}, {L"a*b", false},
        {L"a?b", false},         {L"a\"b", false},        {L"a<b>", false},        {L"a|b", false},
        {L"line\nbreak", false}, {L"tab\tname", false},   {L"del\x7F", false},     {L"CON", false},
        {L"con.object", false},  {L"Nul .txt", false},    {L"AUX", false},         {L"prn", false},
        {L"COM1", false},        {L"lpt9.effect", false}, {L"COM\u00B9", false},   {L"CONOUT$", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileName::isSafeFileName(c.name), c.safe) << testing::PrintToString(std::wstring(c.name));
    }
}
