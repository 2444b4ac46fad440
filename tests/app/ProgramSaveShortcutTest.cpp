// Ctrl+S pressed right after a click that focuses a timeline object, with every core busy: each
// press saves the project, as the file read back shows. Half the presses come at once, half once
// the setting window shows the object, about when the object's tooltip comes up under the resting
// pointer (a window appearing under the pointer is when Wine sets its key state to the X server's).

#include "ProgramSteps.h"
#include "edit/EditCommand.h"
#include "edit/ProjectCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace ProgramTest;

// One spinning thread per core while it lives: the program, Wine and the display server then get
// the little time a loaded machine leaves them.
class BusyCores {
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            spinners_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyCores()
    {
        stop_ = true;
        for (std::thread& spinner : spinners_) {
            spinner.join();
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> spinners_;
};

constexpr int saveRounds = 20;
// The objects made before the rounds, on the layers from 0.
constexpr int firstLayers = 2;

// The objects the project file holds, read as text: one "layer=" line each.
int savedObjects(const fs::path& project)
{
    std::ifstream file(project, std::ios::binary);
    std::string line;
    int count = 0;
    while (std::getline(file, line)) {
        count += line.starts_with("layer=") ? 1 : 0;
    }
    return count;
}

TEST(RealInputProgramSaveShortcut, CtrlSRightAfterAClickThatFocusesAnObjectSavesEachTime)
{
    TempInstall install;
    const fs::path project = install.data() / L"shortcut.svp2";
    runDriven(
        install,
        [&project] {
            Edit::EditCommand::createObject(L"図形", 0, 0);
            Edit::EditCommand::createObject(L"図形", 1, 0);
            // Saved once under a name, so that Ctrl+S saves without asking for one.
            edit().getProject().path = project.wstring();
            ASSERT_TRUE(edit().getProjectCommands().saveProject(project.wstring(), false));
        },
        [&](const UiCalls& ui) {
            ASSERT_EQ(savedObjects(project), firstLayers);
            const BusyCores busy;
            for (int round = 0; round < saveRounds; ++round) {
                SCOPED_TRACE("round " + std::to_string(round));
                // A change to save, then a click on the other object's cell and the save.
                ui.run([round] { Edit::EditCommand::createObject(L"図形", firstLayers + round, 0); });
                ASSERT_TRUE(ui.get<bool>(projectModified));
                const int layer = round % 2;
                const bool atOnce = round % 4 < 2;
                if (atOnce) {
                    WindowTest::RealInput::clickAt(ui.get<POINT>([layer] { return timelineCell(0, layer); }));
                } else {
                    ASSERT_TRUE(focusObject(ui, layer));
                }
                WindowTest::RealInput::pressKeys({VK_CONTROL}, 'S');
                const bool saved = waitFor([&] { return !ui.get<bool>(projectModified); });
                if (!saved) {
                    FAIL() << "Ctrl+S saved nothing; the screen: "
                           << keepScreen(L"save-shortcut-not-saved.png").string();
                }
                EXPECT_EQ(savedObjects(project), firstLayers + round + 1);
            }
        });
}

} // namespace
