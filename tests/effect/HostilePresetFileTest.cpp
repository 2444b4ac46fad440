/*
 * Feeds the palette and movement preset loaders malformed files, including every truncation of a
 * well-formed file. Each load must stay within a memory bound proportional to the file size.
 * Palettes must load as all 64 entries or none, keep separator and control characters out of
 * names, and read back the same after a save. Movement presets must hold no more values than the
 * file has characters.
 */
#include "effect/Palette.h"
#include "effect/movement/MovementParams.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <filesystem>
#include <string>
#include <vector>

// Palette and movement preset files as a hostile user would make them: each loads what is sound,
// never crashes and holds memory in proportion to the file.
namespace {

namespace fs = std::filesystem;

// Reads the process's private commit: the EX structure carries PrivateUsage, so it goes through
// the base pointer type the call takes, together with its full size.
size_t privateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof(counters));
    return counters.PrivateUsage;
}

struct Case {
    std::string what;
    std::string text;
};

std::string repeated(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

std::vector<Case> hostileKeyValueFiles(const std::string& sound)
{
    std::vector<Case> cases = {
        {"empty", ""},
        {"random bytes", std::string("\x93\x00\xFF\x1A=\x7F[\x01]\n=\xC3|", 13)},
        {"UTF-16 text", std::string("\xFF\xFE"
                                    "0\0=\0f\0f\0f\0f\0f\0f\0",
                                    18)},
        {"indexes at the limits", "-1=ffffff\n64=ffffff\n2147483648=ffffff\n-2147483648=ffffff\n 1=ffffff\n"},
        {"names with separators", "0=ffffff|a=b\n1=ffffff|a|b|c\n2=ffffff|\x01\x7F\n3=ffffff|[x]\n;4=ffffff|c\n"},
        {"values at the limits", "a=nan\nb=inf,-inf,1e999\nc=-1e-999\nd=" + repeated("1,", 100000) + "1\n"},
        {"a million short lines", repeated("0=000000\n", 1000000)},
        {"one long line", "0=" + std::string(4 * 1024 * 1024, 'f') + "\n"},
    };
    // Adds every proper prefix of the well-formed file, from empty up to one character short, so
    // cuts inside a key, inside a value and between CR and LF all get loaded.
    for (size_t length = 0; length < sound.size(); ++length) {
        cases.push_back({"cut at " + std::to_string(length), sound.substr(0, length)});
    }
    return cases;
}

class HostilePresetFileTest : public testing::Test {
protected:
    HostilePresetFileTest() { fs::create_directories(folder); }
    // Takes the message boxes recorded during the test so none carry over into the next one.
    ~HostilePresetFileTest() override { Support::MessageBoxRecorder::instance().takeBoxes(); }

    TempInstall install;
    fs::path folder = install.data() / L"Default";
    System::IniFile store;
};

} // namespace

TEST_F(HostilePresetFileTest, PaletteFiles)
{
    const auto path = folder / L"hostile.palette";
    for (const Case& c : hostileKeyValueFiles("0=ff0000|red\r\n1=00ff00|green\r\n63=0000ff\r\n")) {
        SCOPED_TRACE(c.what);
        TempInstall::write(path, c.text);
        const size_t before = privateBytes();
        const auto entries = Effect::PaletteDefine::loadPaletteFile(path);
        // min() keeps the difference from wrapping when usage fell during the load; the bound
        // allows four bytes of growth per file byte plus 16 MiB.
        EXPECT_LE(privateBytes() - std::min(privateBytes(), before), 4 * c.text.size() + 16u * 1024 * 1024);
        // The well-formed palette's indexes stop at 63, so a load yields the full 64 entries or
        // nothing.
        EXPECT_TRUE(entries.size() == 64u || entries.empty());
        for (const auto& entry : entries) {
            EXPECT_EQ(entry.name.find_first_of(L"=|\r\n\x01\x7F"), std::wstring::npos);
        }
        // A palette that loaded saves and reads back the same.
        if (!entries.empty()) {
            Effect::PaletteDefine::savePaletteFile(path, entries);
            const auto again = Effect::PaletteDefine::loadPaletteFile(path);
            ASSERT_EQ(again.size(), entries.size());
            for (size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(again[i].name, entries[i].name) << i;
            }
        }
    }
}

TEST_F(HostilePresetFileTest, MovementPresetFiles)
{
    const auto path = folder / L"hostile.params";
    for (const Case& c : hostileKeyValueFiles("slow=0.25,1,0.5\r\nfast=2\r\n")) {
        SCOPED_TRACE(c.what);
        TempInstall::write(path, c.text);
        Effect::MovementParamsManager manager{store};
        const size_t before = privateBytes();
        manager.registerMovementParams(path.wstring(), false);
        EXPECT_LE(privateBytes() - std::min(privateBytes(), before), 8 * c.text.size() + 16u * 1024 * 1024);
        size_t values = 0;
        for (const auto* define : manager.getMovementParamsList()) {
            values += define->values.size();
        }
        // Holds the loader to at most one stored value per character of the file.
        EXPECT_LE(values, c.text.size());
    }
}
