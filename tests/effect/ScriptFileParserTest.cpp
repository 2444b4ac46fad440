#include "effect/script/ScriptFileParser.h"

#include "support/LogCapture.h"
#include "support/TempInstall.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using Effect::ScriptEntry;
using Effect::ScriptFileParser;

namespace {

std::vector<std::pair<std::wstring, std::string>> flatten(const std::vector<ScriptEntry>& entries)
{
    std::vector<std::pair<std::wstring, std::string>> flat;
    for (const ScriptEntry& entry : entries) {
        flat.emplace_back(entry.name, entry.text);
    }
    return flat;
}

TEST(ScriptFileParserTest, FilesBecomeEntries)
{
    using Flat = std::vector<std::pair<std::wstring, std::string>>;
    struct Case {
        const wchar_t* fileName;
        bool builtIn;
        std::string bytes;
        Flat entries;
    };
    const Case cases[] = {
        // One script: the whole text under the title, marker lines included.
        {L"揺れ.anm2", false, "--track0:Size\r\n@not a marker\r\n", {{L"揺れ", "--track0:Size\r\n@not a marker\r\n"}}},
        // A collection: names get the title; CR LF, lone CR and lone LF end lines.
        {L"@Pack.anm2",
         false,
         "dropped\n@ Shake \r\nshake()\r\n@Fade\rfade()\n@Blink\n",
         {{L"Shake@Pack", "shake()\r\n"}, {L"Fade@Pack", "fade()\n"}, {L"Blink@Pack", ""}}},
        // A built-in collection keeps the bare names; empty names drop their text.
        {L"script.obj2",
         true,
         "@Circle\ncircle()\n@\nlost()\n@   \nlost too\n@Box\nbox()",
         {{L"Circle", "circle()\n"}, {L"Box", "box()"}}},
        {L"@Empty.obj2", false, "no marker\nat all\n", {}},
        // Same names twice: both kept, the registry refuses the second.
        {L"@Twice.obj2", false, "@A\n1\n@A\n2\n", {{L"A@Twice", "1\n"}, {L"A@Twice", "2\n"}}},
        // A NUL ends the collection.
        {L"@Nul.obj2", false, std::string("@A\nkept\n") + '\0' + "@B\nignored\n", {{L"A@Nul", "kept\n"}}},
        // A byte-order mark is dropped, so the first marker is still seen.
        {L"@Bom.anm2", false, "\xEF\xBB\xBF@First\nfirst()\n", {{L"First@Bom", "first()\n"}}},
        {L"Bom.anm2", false, "\xEF\xBB\xBF-- text\n", {{L"Bom", "-- text\n"}}},
    };
    TempInstall install;
    for (const Case& test : cases) {
        const std::filesystem::path path = install.data() / L"Script" / test.fileName;
        TempInstall::write(path, test.bytes);
        EXPECT_EQ(flatten(ScriptFileParser::readScriptFile(path.wstring(), {.builtIn = test.builtIn})), test.entries)
            << System::wideToUtf8(test.fileName);
    }
}

TEST(ScriptFileParserTest, LegacyFilesAreDecodedInTheirCodePage)
{
    TempInstall install;
    const std::string utf8 = "@円\n--track0:半径,0,100,50\n";
    // The same text in code page 932.
    const std::string shiftJis = "@\x89\x7e\n--track0:\x94\xbc\x8c\x61,0,100,50\n";
    TempInstall::write(install.data() / L"@Legacy.obj", shiftJis);
    TempInstall::write(install.data() / L"@Legacy.obj2", utf8);
    const auto legacy = ScriptFileParser::readScriptFile((install.data() / L"@Legacy.obj").wstring(), {.legacy = true});
    const auto current = ScriptFileParser::readScriptFile((install.data() / L"@Legacy.obj2").wstring(), {});
    EXPECT_EQ(flatten(legacy), flatten(current));
    ASSERT_EQ(legacy.size(), 1u);
    EXPECT_EQ(legacy[0].name, L"円@Legacy");
}

// A lead byte of code page 932 cut from its second half, before a line end, a space or the end of
// the file: the byte is read alone as what it is ("・"), and the bytes after it stay what they are,
// so the next entry survives.
TEST(ScriptFileParserTest, ALegacyLeadByteWithoutItsSecondHalfKeepsTheBytesAfterIt)
{
    using Flat = std::vector<std::pair<std::wstring, std::string>>;
    struct Case {
        const char* where;
        std::string bytes;
        Flat entries;
    };
    const Case cases[] = {
        {"before CR LF", "@A\r\na()\x82\r\n@B\r\nb()\r\n", {{L"A@Cut", "a()・\r\n"}, {L"B@Cut", "b()\r\n"}}},
        {"before LF", "@A\na()\x82\n@B\nb()\n", {{L"A@Cut", "a()・\n"}, {L"B@Cut", "b()\n"}}},
        {"before CR", "@A\ra()\x82\r@B\rb()\r", {{L"A@Cut", "a()・\r"}, {L"B@Cut", "b()\r"}}},
        {"ending a marker line", "@A\x82\r\na()\r\n@B\r\nb()\r\n", {{L"A・@Cut", "a()\r\n"}, {L"B@Cut", "b()\r\n"}}},
        {"before a space", "@A\na\x82 ()\n@B\nb()\n", {{L"A@Cut", "a・ ()\n"}, {L"B@Cut", "b()\n"}}},
        {"at the end of the file", "@A\na()\n@B\nb()\x82", {{L"A@Cut", "a()\n"}, {L"B@Cut", "b()・"}}},
        // A whole character beside the cut one stays whole.
        {"after a whole character", "@A\n\x89\x7e\x82\n@B\nb()\n", {{L"A@Cut", "円・\n"}, {L"B@Cut", "b()\n"}}},
    };
    TempInstall install;
    const std::filesystem::path path = install.data() / L"@Cut.anm";
    for (const Case& test : cases) {
        TempInstall::write(path, test.bytes);
        EXPECT_EQ(flatten(ScriptFileParser::readScriptFile(path.wstring(), {.legacy = true})), test.entries)
            << test.where;
    }
}

TEST(ScriptFileParserTest, AnUnreadableFileIsLoggedAndGivesNothing)
{
    TempInstall install;
    Support::LogCapture log;
    EXPECT_TRUE(ScriptFileParser::readScriptFile((install.data() / L"missing.anm2").wstring(), {}).empty());
    EXPECT_THAT(log.lines(), testing::Contains(testing::StartsWith(
                                 "WARN|Effect::ScriptFileParser::loadScriptFile|script file load faild.\n")));
}

} // namespace
