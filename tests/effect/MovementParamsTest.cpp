/*
 * Exercises MovementParamsManager on files in a temporary install: the built-in preset.params in
 * the install folder, and user files in the data folder's Default, which also receives saved
 * presets. The tests cover how entries are named, which lines are skipped and which stop a file,
 * duplicates reported through recorded message boxes, and the rule that a preset name never
 * becomes a path outside that folder.
 */
#include "effect/movement/MovementParams.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using Effect::MovementParamsDefine;
using Effect::MovementParamsManager;

namespace {

namespace fs = std::filesystem;

class MovementParamsTest : public testing::Test {
protected:
    // The Default folder must exist before files are written into it.
    MovementParamsTest() { fs::create_directories(folder); }

    std::map<std::wstring, std::vector<double>> presets()
    {
        std::map<std::wstring, std::vector<double>> result;
        for (const auto* define : manager.getMovementParamsList()) {
            result[define->getName()] = define->values;
        }
        return result;
    }

    std::vector<std::wstring> boxes()
    {
        std::vector<std::wstring> texts;
        // takeBoxes drains the recorder, so each call sees only the boxes shown since the last
        // one.
        for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    TempInstall install;
    fs::path folder = install.data() / L"Default";
    System::IniFile store;
    // Declared after store, which it is given, so store is built first.
    MovementParamsManager manager{store};
};

TEST_F(MovementParamsTest, PresetNamesFollowTheEntryCountAndTheFile)
{
    TempInstall::write(install.install() / L"preset.params", "a=1\r\nb=2\r\n");
    TempInstall::write(folder / L"single.params", "x=1,2,3\n");
    TempInstall::write(folder / L"user.params", "; note\n\na=0.5\nb=\nbad=1=2\nno equals\n");
    // Comments, blank lines and lines without exactly one equals sign are skipped silently, and
    // "b=" gives an empty list. A single-entry file takes its file name, a multi-entry user file
    // adds @ and its file name, and the built-in file's keys stand alone.
    manager.loadMovementParams();
    EXPECT_EQ(presets(), (std::map<std::wstring, std::vector<double>>{
                             {L"a", {1}}, {L"b", {2}}, {L"single", {1, 2, 3}}, {L"a@user", {0.5}}, {L"b@user", {}}}));
    EXPECT_TRUE(boxes().empty());
    // The built-in file comes first in menu order.
    EXPECT_EQ(manager.getMovementParamsList().front()->getName(), L"a");
}

TEST_F(MovementParamsTest, BadValuesStopTheFileAndDuplicatesKeepTheFirst)
{
    TempInstall::write(folder / L"broken.params", "p=1\nq=1,,2\nr=3\n");
    TempInstall::write(folder / L"nan.params", "x=nan\n");
    // q's empty value stops broken.params after p, so r is never read; nan is rejected too, and
    // each failure is shown in a box.
    manager.registerMovementParams((folder / L"broken.params").wstring(), false);
    manager.registerMovementParams((folder / L"nan.params").wstring(), false);
    TempInstall::write(folder / L"other.params", "p@broken=9\nz=1\n");
    // With true the keys stand as written, so p@broken clashes with the entry already registered;
    // the first, with value 1, is kept.
    manager.registerMovementParams((folder / L"other.params").wstring(), true);
    EXPECT_EQ(presets(), (std::map<std::wstring, std::vector<double>>{{L"p@broken", {1}}, {L"z", {1}}}));
    const auto texts = boxes();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[0].starts_with(L"Failed to register movement params. [" + (folder / L"broken.params").wstring()));
    EXPECT_EQ(texts[2], L"Failed to register movement params. [p@broken]\n\nDuplicate params with the same key exist.");
}

TEST_F(MovementParamsTest, SavedPresetsReadBackUnderTheTypedName)
{
    const std::wstring path = MovementParamsManager::makePresetFilePath(L"ゆっくり");
    MovementParamsDefine::saveMovementParamsFile(path, {0.25, 1, 0.5});
    // Values are joined by commas under the key params, and lines end in CRLF; with one entry, the
    // preset reads back under its file name.
    EXPECT_EQ(TempInstall::read(folder / L"ゆっくり.params"), "params=0.25,1,0.5\r\n");
    MovementParamsDefine::saveMovementParamsFile(MovementParamsManager::makePresetFilePath(L"empty"), {});
    EXPECT_EQ(TempInstall::read(folder / L"empty.params"), "params=\r\n");
    manager.loadMovementParams();
    EXPECT_EQ(presets(), (std::map<std::wstring, std::vector<double>>{{L"ゆっくり", {0.25, 1, 0.5}}, {L"empty", {}}}));
}

TEST_F(MovementParamsTest, HostileNamesNeverBecomePaths)
{
    // Separators, drive prefixes, a parent step, device names, a newline and the empty name all
    // throw instead of giving a path.
    for (const wchar_t* name : {L"..\\evil", L"a/b", L"C:x", L"..", L"CON", L"nul", L"LPT1", L"a\nb", L""}) {
        EXPECT_THROW(MovementParamsManager::makePresetFilePath(name), std::exception) << name;
    }
}

} // namespace
