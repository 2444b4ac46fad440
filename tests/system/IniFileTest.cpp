/*
 * Tests IniFile, a store of named sections that hold key=text pairs, read from and written to
 * files. loadFile splits each line at its first equals sign and logs lines it cannot place as
 * warnings with their line number. It keeps the first of duplicate keys, can merge a second file,
 * and turns the bytes of a given code page into UTF-8. saveFile writes sections and keys in
 * creation order with CR LF line ends, through a temporary file that replaces the target only at
 * the end, and refuses keys the reader could not give back. SectionRef gives read access to a
 * section that may be absent.
 */
#include "system/IniFile.h"

#include "TestFiles.h"
#include "support/LogCapture.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using Support::LogCapture;
using System::IniFile;
using TestFiles::TempFolder;

namespace {

// "[section]key=text;..." in store order.
std::string dump(const IniFile& ini, const std::vector<std::string>& sections)
{
    std::string text;
    for (const std::string& name : sections) {
        // An absent section gives an empty name, so "[]" in an expected dump can mean the section
        // was never created.
        const IniFile::SectionRef section = ini.getSection(name);
        text += "[" + section.getName() + "]";
        for (const IniFile::KeyTable::Entry& entry : section.getValues()) {
            text += entry.key + "=" + entry.value.text + ";";
        }
    }
    return text;
}

std::string ansi(const std::wstring& text)
{
    return System::wideToAnsi(text);
}

int countFiles(const std::wstring& folder)
{
    // Counts the entries in the folder, to show that a save left no temporary file behind.
    const std::filesystem::directory_iterator files(folder);
    return static_cast<int>(std::distance(begin(files), end(files)));
}

} // namespace

TEST(IniFile, ReaderRules)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> sections;
        std::string expected;
        std::vector<int> illegalLines;
    };
    // Each case gives the file bytes, the sections to dump, the expected dump and the 1-based
    // lines that must be warned about. Keys before any header or under "[]" are dropped. "[abc" is
    // illegal, but "[a=b" becomes key "[a". Only a semicolon at the first byte starts a comment. A
    // repeated header reopens its section, and the first key wins. A trailing CR is cut but an
    // inner one is kept. Ctrl-Z ends the read, so b=2 and [t] are never seen.
    const Case cases[] = {
        {"spaces around equals stay", "[s]\nkey = value\n", {"s"}, "[s]key = value;", {}},
        {"empty key and further equals", "[s]\n=x\na=b=c", {"s"}, "[s]=x;a=b=c;", {}},
        {"keys before any header", "a=1\n[s]\nb=2\n", {"s"}, "[s]b=2;", {1}},
        {"header with empty name", "[]\na=1\n[s]\nb=2", {"", "s"}, "[][s]b=2;", {2}},
        {"bracket without close", "[s]\n[abc\n[a=b\n", {"s"}, "[s][a=b;", {2}},
        {"spaces only and CR only", "[s]\n   \n\r\r\na=1\n", {"s"}, "[s]a=1;", {2}},
        {"comment only at first byte", "[s]\n;a=1\n ;b=2\n", {"s"}, "[s] ;b=2;", {}},
        {"same header twice, first key wins",
         "[s]\na=1\n[t]\nx=0\n[s]\na=2\nb=3\n",
         {"s", "t"},
         "[s]a=1;b=3;[t]x=0;",
         {}},
        {"case matters", "[s]\nKey=1\nkey=2\n[S]\nk=3", {"s", "S"}, "[s]Key=1;key=2;[S]k=3;", {}},
        {"byte-order mark hides the first header", "\xEF\xBB\xBF[s]\na=1\n", {"s"}, "[]", {1, 2}},
        {"CR LF and a CR inside a value", "[s]\r\na=1\r2\r\nb=3\r\n", {"s"}, "[s]a=1\r2;b=3;", {}},
        {"Ctrl-Z ends the file", "[s]\na=1\x1A\nb=2\n[t]\n", {"s", "t"}, "[s]a=1;[]", {}},
        {"last line without line end", "[s]\na=1", {"s"}, "[s]a=1;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::wstring path = folder.file(L"a.ini");
        TestFiles::writeBytes(path, c.content);
        LogCapture log;
        IniFile ini;
        ini.loadFile(path);
        EXPECT_EQ(dump(ini, c.sections), c.expected);

        std::vector<std::string> expectedWarnings;
        for (const int line : c.illegalLines) {
            // Each expected warning names the reading method, the file and the line.
            expectedWarnings.push_back("System::IniFile::loadFile|ini file line illegal format. file=" + ansi(path) +
                                       "(line " + std::to_string(line) + ")");
        }
        std::vector<std::string> warnings = log.of("WARN");
        // Duplicate-key warnings are dropped here, since the repeated-header case raises one;
        // another test checks them.
        std::erase_if(warnings, [](const std::string& line) { return line.find("duplicate") != std::string::npos; });
        EXPECT_EQ(warnings, expectedWarnings);
    }
}

// Read as the UTF-8 text of another program, the byte-order mark at the very start of the file is
// skipped; elsewhere, and in another code page, it stays.
TEST(IniFile, UTF8OfOtherProgramsSkipsTheByteOrderMark)
{
    const struct {
        const char* name;
        std::string content;
        unsigned codePage;
        std::string expected;
    } cases[] = {
        {"mark before the first header", "\xEF\xBB\xBF[s]\na=\xE3\x81\x82\n", CP_UTF8, "[s]a=\xE3\x81\x82;"},
        {"mark alone", "\xEF\xBB\xBF", CP_UTF8, "[]"},
        {"mark of a later line stays", "[s]\n\xEF\xBB\xBF=1\n", CP_UTF8, "[s]\xEF\xBB\xBF=1;"},
        {"plain UTF-8 keeps it", "\xEF\xBB\xBF[s]\na=1\n", 0, "[]"},
        {"read in another code page", "\xEF\xBB\xBF[s]\na=1\n", 932, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::wstring path = folder.file(L"a.ini");
        TestFiles::writeBytes(path, c.content);
        IniFile ini;
        // The third argument is the code page, and only CP_UTF8 skips the mark. Elsewhere the mark
        // stays in the first line, which then is illegal, so s is absent and the dump reads "[]".
        ini.loadFile(path, false, c.codePage);
        EXPECT_EQ(dump(ini, {"s"}), c.expected);
    }
}

TEST(IniFile, DuplicateKeyIsLoggedWithBothPlacesUnlessMerging)
{
    TempFolder folder;
    const std::wstring first = folder.file(L"first.ini");
    const std::wstring second = folder.file(L"second.ini");
    TestFiles::writeBytes(first, "[s]\na=1\n\na=2\n");
    TestFiles::writeBytes(second, "[s]\na=9\nb=8\n[t]\nc=7\n");

    LogCapture log;
    IniFile ini;
    ini.loadFile(first);
    ASSERT_EQ(log.of("WARN").size(), 1u);
    EXPECT_EQ(log.of("WARN")[0], "System::IniFile::loadFile|ini file parameter duplicate key? file=" + ansi(first) +
                                     "(line 4) section=s key=a");
    // The last VERBOSE line reports the file and how many sections it held.
    EXPECT_EQ(log.of("VERBOSE").back(), "System::IniFile::loadFile|load ini file : " + ansi(first) + " (section=1)");

    // Loading with true merges: no duplicate is warned about, a=1 stays over a=9, b and section t
    // are added, and the store keeps the first file's path.
    ini.loadFile(second, true);
    EXPECT_EQ(log.of("WARN").size(), 1u);
    EXPECT_EQ(dump(ini, {"s", "t"}), "[s]a=1;b=8;[t]c=7;");
    EXPECT_EQ(ini.getPath(), first);
    EXPECT_EQ(ini.getSection("t").findValue("c").getPlaceText(), L"file=" + first + L"(line 5) section=t key=c");
}

TEST(IniFile, CodePageFileIsReadAsUtf8)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"legacy.lro");
    // The header and key are written as ANSI bytes and read back with code page 932 as UTF-8. So
    // the lookups convert their names with wideToUtf8, and toString gives wide text again.
    TestFiles::writeBytes(path, ansi(L"[効果]\r\n名前=ぼかし\r\n"));
    IniFile ini;
    ini.loadFile(path, false, 932);
    EXPECT_EQ(ini.getSection(System::wideToUtf8(L"効果")).findValue(System::wideToUtf8(L"名前")).toString(), L"ぼかし");
}

TEST(IniFile, MissingFileReadsEmptyButLockedFileThrows)
{
    TempFolder folder;
    LogCapture log;
    IniFile ini;
    ini.getValue("old", "k").text = "v";
    // A missing file empties the store, dropping the old section, and writes no log line.
    ini.loadFile(folder.file(L"missing.ini"));
    EXPECT_FALSE(ini.hasSection("old"));
    ini.loadFile(folder.file(L"no folder\\missing.ini"));
    EXPECT_TRUE(log.lines().empty());

    const std::wstring path = folder.file(L"locked.svp2");
    TestFiles::writeBytes(path, "[project]\nversion=1\n");
    System::File lock;
    // While this handle holds the file open for writing, loadFile cannot open it and throws rather
    // than reading it as empty.
    lock.open(path, System::File::Mode::write);
    try {
        ini.loadFile(path);
        FAIL() << "a locked file read as empty";
    } catch (const System::Exception& e) {
        // The note holds the path and, on its second line, the system's reason.
        const std::string text = e.what();
        const std::string prefix = "failed to open file.\n\n[Note]\n" + ansi(path) + "\n";
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
        EXPECT_GT(text.find("\n\n[Place]\nSystem::File::open()"), prefix.size()) << text;
    }
}

TEST(IniFile, SaveWritesCreationOrderWithCrLf)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"a.ini");
    TestFiles::writeBytes(path, "[s]\na=1\n");
    IniFile ini;
    ini.loadFile(path);
    ini.saveFile(path);
    // Lines read with LF alone are written back with CR LF.
    EXPECT_EQ(TestFiles::readBytes(path), "[s]\r\na=1\r\n");

    IniFile created;
    created.getValue("z", "b").text = "2";
    // getValue creates the key with an empty text, written as "c=".
    created.getValue("a", "c");
    created.getValue("z", "a").text = "1";
    // getSectionValues creates a section without keys, written as a header alone.
    created.getSectionValues("empty");
    LogCapture log;
    created.saveFile(path);
    // Sections come out in creation order, and so do keys within a section, so b comes before a in
    // z.
    EXPECT_EQ(TestFiles::readBytes(path), "[z]\r\nb=2\r\na=1\r\n[a]\r\nc=\r\n[empty]\r\n");
    EXPECT_EQ(log.of("VERBOSE"), std::vector<std::string>{"System::IniFile::Save::Save|saveFile : " + ansi(path)});
    EXPECT_FALSE(TestFiles::exists(path + L".tmp"));
}

TEST(IniFile, ControlCharactersNeverForgeLinesOrEndTheFile)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"a.ini");
    IniFile ini;
    // Both the section name and the value hold CR LF followed by a header-like line.
    ini.getValue("Effect.x\r\n[evil]", "label").text = "a\r\n[Window]\r\nx=9";
    ini.getValue("s", "text").text = std::string("before\x1A") + "after\ttab";
    ini.getValue("s", "next").text = "1";
    LogCapture log;
    ini.saveFile(path);
    EXPECT_EQ(TestFiles::readBytes(path),
              "[Effect.x  [evil]]\r\nlabel=a  [Window]  x=9\r\n[s]\r\ntext=before after\ttab\r\nnext=1\r\n");
    EXPECT_EQ(log.of("WARN").size(), 3u);

    IniFile reread;
    reread.loadFile(path);
    // Read back, no extra section appears, and the line after the replaced Ctrl-Z is still read.
    EXPECT_FALSE(reread.hasSection("Window"));
    EXPECT_EQ(reread.getSection("s").findValue("next").text, "1");
}

TEST(IniFile, FailedSaveLeavesTheOldFile)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"project.svp2");
    const std::string old = "[project]\r\nversion=1\r\n";
    TestFiles::writeBytes(path, old);

    // A writer that fails half-way (an exception before commit).
    try {
        // Save writes to a temporary file first. Leaving the scope without a commit must discard
        // that file and keep the target as it was.
        IniFile::Save save(path);
        save.writeSection("project");
        save.writeValue("version", L"2");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(TestFiles::readBytes(path), old);
    EXPECT_FALSE(TestFiles::exists(path + L".tmp"));

    // A target that cannot be replaced: another program has it open without delete sharing.
    auto holder = std::make_unique<System::File>();
    // An open handle without delete sharing keeps the file from being replaced.
    holder->open(path, System::File::Mode::read);
    IniFile ini;
    ini.getValue("project", "version").text = "3";
    try {
        ini.saveFile(path);
        ADD_FAILURE() << "replaced a file in use";
    } catch (const System::Exception& e) {
        // The replace error carries the path as its note.
        EXPECT_EQ(std::string(e.what()).rfind("failed to replace file.\n\n[Note]\n" + ansi(path) + "\n", 0), 0u)
            << e.what();
    }
    holder.reset();
    // After the holder closes, the old contents are still there and no temporary file remains.
    EXPECT_EQ(TestFiles::readBytes(path), old);
    EXPECT_FALSE(TestFiles::exists(path + L".tmp"));

    // A folder that does not exist: the error of File::open.
    const std::wstring missing = folder.file(L"none\\a.ini");
    try {
        ini.saveFile(missing);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const System::Exception& e) {
        // The error names path + ".tmp", the temporary file Save opens beside the target.
        EXPECT_EQ(std::string(e.what()),
                  "failed to open file.\n\n[Note]\n" + ansi(missing) + ".tmp\n\n[Place]\nSystem::File::open()");
    }
}

TEST(IniFile, WriterKeepsWhatTheReaderGivesBackAndRefusesKeysItCannotHold)
{
    struct Case {
        const char* name;
        std::string key;
        std::string value;
        bool storable;
        std::string readBack;
    };
    // Each case gives a key and value, whether saving must succeed, and the text read back. A key
    // holding an equals sign, a leading semicolon, a line break or Ctrl-Z is refused. So is a "["
    // key whose value ends in "]", because that line would read as a header. A CR at the end of a
    // value becomes a space, since the reader would cut it, so "v]\r" reads back as "v] ".
    const Case cases[] = {
        {"CR inside a value", "a", "1\r2", true, "1\r2"},
        {"other control bytes", "a", std::string("x\x01\x7F\x1By", 5), true, std::string("x\x01\x7F\x1By", 5)},
        {"CR at the end of a value", "a", "x\r", true, "x "},
        {"bracket key, value not ending in bracket", "[k", "v", true, "v"},
        {"bracket key, bracket value", "[k", "v]", false, ""},
        {"bracket key, value ending in CR and bracket", "[k", "v]\r", true, "v] "},
        {"equals in a key", "a=b", "1", false, ""},
        {"leading semicolon", ";a", "1", false, ""},
        {"semicolon later", "a;", "1", true, "1"},
        {"line break in a key", "a\nb", "1", false, ""},
        {"Ctrl-Z in a key", "a\x1A", "1", false, ""},
        {"CR inside a key", "a\rb", "1", true, "1"},
        {"empty key", "", "1", true, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::wstring path = folder.file(L"a.ini");
        TestFiles::writeBytes(path, "[old]\r\n");
        IniFile ini;
        ini.getValue("s", c.key).text = c.value;
        LogCapture log;
        if (!c.storable) {
            try {
                ini.saveFile(path);
                ADD_FAILURE() << "stored a key the reader cannot give back";
            } catch (const System::Exception& e) {
                EXPECT_EQ(std::string(e.what()).rfind("ini file key cannot be stored.", 0), 0u) << e.what();
            }
            // A refused save leaves the old file, and the count of one shows no temporary file
            // remains.
            EXPECT_EQ(TestFiles::readBytes(path), "[old]\r\n");
            EXPECT_EQ(countFiles(folder.path), 1);
            continue;
        }
        ini.saveFile(path);
        IniFile reread;
        reread.loadFile(path);
        const auto* value = reread.getSection("s").getValues().find(c.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->text, c.readBack);
        // Only section s is read back: the save replaced "[old]", and no value forged another
        // section.
        EXPECT_EQ(reread.getSections().size(), 1u);
    }
}

TEST(IniFile, SaveLeavesAFileNamedLikeTheTemporaryFileAlone)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"project.svp2");
    TestFiles::writeBytes(path + L".tmp", "the user's own file");
    IniFile ini;
    ini.getValue("project", "version").text = "1";
    ini.saveFile(path);
    EXPECT_EQ(TestFiles::readBytes(path), "[project]\r\nversion=1\r\n");
    // A file already named path + ".tmp" is left as it was. With only two files left, the save
    // used and then removed some other temporary name.
    EXPECT_EQ(TestFiles::readBytes(path + L".tmp"), "the user's own file");
    EXPECT_EQ(countFiles(folder.path), 2);
}

TEST(IniFile, SaveOnDestroySwallowsItsFailure)
{
    TempFolder folder;
    const std::wstring path = folder.file(L"sorvel2.ini");
    {
        auto ini = std::make_unique<IniFile>();
        ini->loadFile(path);
        ini->getValue("Undo", "UndoMax").text = "100";
        // Destroying the store saves it to the path it was loaded from, even though that file was
        // missing at load time.
        ini->setSaveOnDestroy(true);
    }
    EXPECT_EQ(TestFiles::readBytes(path), "[Undo]\r\nUndoMax=100\r\n");

    LogCapture log;
    {
        IniFile ini;
        ini.loadFile(folder.file(L"gone\\sorvel2.ini"));
        ini.setSaveOnDestroy(true);
    }
    // A save that fails in the destructor is logged as an error instead of being thrown.
    EXPECT_FALSE(log.of("ERROR").empty());
}

TEST(IniFile, SectionReferences)
{
    IniFile ini;
    ini.getValue("scene.2", "name").text = "x";
    // getIndexedSection joins name and index with a dot, so "scene" and 2 give "scene.2".
    EXPECT_TRUE(ini.getIndexedSection("scene", 2).exists());
    EXPECT_EQ(ini.getIndexedSection("scene", 2).findValue("name").text, "x");

    const IniFile::SectionRef absent = ini.getSection("none");
    EXPECT_FALSE(absent.exists());
    EXPECT_EQ(absent.getName(), "");
    // findValue on an absent section gives an empty value with no file instead of throwing.
    EXPECT_EQ(absent.findValue("k").text, "");
    EXPECT_EQ(absent.findValue("k").getFile(), nullptr);
    EXPECT_FALSE(ini.hasSection("none"));

    try {
        ini.getSection("scene.2").getValue("width");
        FAIL();
    } catch (const System::Exception& e) {
        // getValue throws for a missing key, and its note names the section and the key.
        EXPECT_STREQ(e.what(), "ini file parameter undefined.\n\n[Note]\n section=scene.2 key=width\n\n[Place]\n"
                               "System::IniFile::SectionRef::getValue()");
    }
}
