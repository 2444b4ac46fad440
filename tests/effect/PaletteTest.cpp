/*
 * Checks PaletteManager and PaletteDefine against palette files in a temporary install's Default
 * folder. It covers the default palette written when the folder is empty, line parsing, name
 * uniqueness across palettes, refusal of names a line cannot hold, and refusal of a palette name
 * with path steps. Each test gets a fresh install, the folder, and a manager built on an IniFile
 * store. Refusals are seen through the boxes that MessageBoxRecorder records.
 */
#include "effect/Palette.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using Effect::PaletteDefine;
using Effect::PaletteManager;

namespace {

namespace fs = std::filesystem;

class PaletteTest : public testing::Test {
protected:
    PaletteTest() { fs::create_directories(folder); }

    TempInstall install;
    fs::path folder = install.data() / L"Default";
    System::IniFile store;
    PaletteManager manager{store};
};

// With no palette files, loadPalette yields one 64-entry palette named default and writes it out
// as one CRLF line per entry, with a name after | only where one is set. Splitting on \n therefore
// leaves 64 lines ending in \r, plus the empty piece after the last one.
TEST_F(PaletteTest, AnEmptyFolderGetsTheDefaultPaletteWrittenToDisk)
{
    manager.loadPalette();
    const auto palettes = manager.getPaletteList();
    ASSERT_EQ(palettes.size(), 1u);
    const auto& entries = palettes[0]->entries;
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(palettes[0]->name, L"default");
    // 0.875 × 255 = 223.125, which the file shows as df.
    EXPECT_FLOAT_EQ(entries[9].r, 0.875f);
    EXPECT_EQ(entries[9].g, 0.0f);
    EXPECT_TRUE(entries[9].name.empty());
    EXPECT_EQ(entries[8].name, L"red");
    EXPECT_EQ(entries[63].name, L"");
    EXPECT_EQ(entries[56].name, L"black");

    const auto lines = System::splitString(TempInstall::read(folder / L"default.palette"), '\n');
    ASSERT_EQ(lines.size(), 65u);
    EXPECT_EQ(lines[0], "0=ffffff|white\r");
    EXPECT_EQ(lines[9], "9=df0000\r");
    EXPECT_EQ(lines[15], "15=200000\r");
    EXPECT_EQ(manager.getPresetColorList().size(), 8u);
    ASSERT_NE(manager.findPresetColor(L"aqua"), nullptr);
}

// Index 70, the comment line, and lines whose colour field is not six hex digits all leave entries
// untouched. A name ends at the next |, spaces around the colour are trimmed, and a repeated index
// replaces both colour and name.
TEST_F(PaletteTest, FileLinesSetReplaceAndSkipEntries)
{
    TempInstall::write(folder / L"mine.palette",
                       "70=ffffff\r\n; comment\r\n1=0000ff|青\r\n5=ff8000|orange|x\r\n6= 102030 |\r\n"
                       "7=zzzzzz|bad\r\n2=ff00ff=|x\r\n3=ff0000|赤\r\n3=00ff00\r\n");
    const auto entries = PaletteDefine::loadPaletteFile((folder / L"mine.palette").wstring());
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries[1].name, L"青");
    EXPECT_EQ(entries[1].b, 1.0f);
    EXPECT_EQ(entries[5].name, L"orange");
    // 0x20 is 32, so 102030 gives green 32 / 255.
    EXPECT_FLOAT_EQ(entries[6].g, 32.0f / 255.0f);
    EXPECT_TRUE(entries[3].name.empty());
    EXPECT_EQ(entries[3].g, 1.0f);
    for (int blank : {0, 2, 7, 63}) {
        EXPECT_EQ(entries[blank].r + entries[blank].g + entries[blank].b, 0.0f) << blank;
        EXPECT_TRUE(entries[blank].name.empty()) << blank;
    }
}

TEST_F(PaletteTest, ColourNamesStayUniqueAcrossPalettes)
{
    TempInstall::write(folder / L"A.palette", "0=000000\r\n");
    TempInstall::write(folder / L"B.palette", "7=123456|sky\r\n");
    manager.loadPalette();
    ASSERT_EQ(manager.getPaletteList().size(), 2u);
    int scopes = 0;
    // The recorded scope is entered once for the whole rename and runs the work inside it.
    manager.setUpdateScope([&](const auto& work) {
        ++scopes;
        work();
    });
    manager.setColorName(*manager.findPalette(L"A"), 1, L"sky");
    EXPECT_EQ(scopes, 1);
    // Naming A's entry 1 sky takes that name away from B's entry 7, and both files are rewritten.
    EXPECT_TRUE(manager.findPalette(L"B")->entries[7].name.empty());
    EXPECT_EQ(manager.findPalette(L"A")->entries[1].name, L"sky");
    EXPECT_NE(TempInstall::read(folder / L"B.palette").find("7=123456\r\n"), std::string::npos);
    EXPECT_NE(TempInstall::read(folder / L"A.palette").find("1=000000|sky\r\n"), std::string::npos);
    ASSERT_NE(manager.findPresetColor(L"sky"), nullptr);
    EXPECT_EQ(manager.getPresetColorList().size(), 1u);
}

// Names holding =, |, a line break or a tab are refused with one message box and leave entry 4
// unnamed on disk. Brackets, a leading semicolon, spaces and non-ASCII text are stored and read
// back. Entry 5 stays black and unnamed, so no refused text ever reached the file as a line of its
// own.
TEST_F(PaletteTest, ColourNamesThatTheFileCannotHoldAreRefusedAndTheRestReadBack)
{
    TempInstall::write(folder / L"A.palette", "0=000000\r\n");
    manager.loadPalette();
    Effect::Palette& palette = *manager.findPalette(L"A");
    const struct {
        const wchar_t* name;
        bool stored;
    } cases[] = {
        {L"a=b", false},      {L"a|b", false},       {L"line\r\n5=ffffff|evil", false}, {L"tab\tname", false},
        {L"[Color.x]", true}, {L";semicolon", true}, {L"名前 with spaces", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        // Cleared each round, so a name stored by the previous case cannot satisfy this case's
        // check.
        palette.entries[4].name.clear();
        EXPECT_EQ(manager.setColorName(palette, 4, std::wstring(c.name)), c.stored);
        EXPECT_EQ(Support::MessageBoxRecorder::instance().takeBoxes().size(), c.stored ? 0u : 1u);
        const auto entries = Effect::PaletteDefine::loadPaletteFile(folder / L"A.palette");
        ASSERT_EQ(entries.size(), 64u);
        EXPECT_EQ(entries[4].name, c.stored ? c.name : L"");
        EXPECT_TRUE(entries[5].name.empty());
        EXPECT_EQ(entries[5].r, 0.0f);
    }
}

TEST_F(PaletteTest, APaletteWithAHostileNameIsNotSaved)
{
    // A name with parent-directory steps: saving returns false and reports one box starting with
    // the failure text, and no escape.palette appears in the data folder.
    Effect::Palette palette{L"..\\..\\escape", std::vector<Effect::PaletteColor>(64)};
    EXPECT_FALSE(manager.savePalette(palette));
    const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.starts_with(L"パレットの保存に失敗しました"));
    EXPECT_FALSE(fs::exists(install.data() / L"escape.palette"));
}

} // namespace
