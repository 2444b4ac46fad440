/*
 * Checks Edit::EditService with no UI hooks installed. Each default dialog answers as cancelled
 * and logs one warning, commands that need a dialog leave the project as it was, and the other
 * defaults give fixed answers. The fixture holds the lookup, a temporary install, the event
 * service and the edit service. Tests read warnings through LogCapture, and one swaps the dialog
 * object through setDialogs.
 */
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Scene.h"
#include "event/EventService.h"
#include "support/LogCapture.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

// The seams of the edit service without their owners: each default says what it does, and a
// missing dialog is logged instead of counting silently as cancelled.
namespace {

using EditTest::TestLookup;

size_t countLines(const std::vector<std::string>& lines, const std::string& part)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class EditHooksTest : public testing::Test {
protected:
    TestLookup lookup;
    TempInstall install;
    Event::EventService events;
    // Members are built in declaration order, so the event service exists before the edit service
    // that takes it.
    Edit::EditService service{events};
};

// Each dialog is asked twice but warns only once; the final count shows that the dialogs log no
// other warnings.
TEST_F(EditHooksTest, AMissingDialogAnswersCancelledAndIsLoggedOnceEach)
{
    struct Case {
        const char* dialog;
        std::function<bool(Edit::EditDialogs&)> ask; // true when the dialog answered OK
    };
    const std::vector<Case> cases = {
        {"scene dialog",
         [](Edit::EditDialogs& d) {
             Edit::SceneSettings settings;
             return d.showSceneDialog(L"シーンを作成", settings, true);
         }},
        {"name dialog",
         [](Edit::EditDialogs& d) {
             std::wstring text = L"a";
             return d.showInputStringDialog(L"シーン名を変更", text);
         }},
        {"save dialog", [](Edit::EditDialogs& d) { return d.showSaveFileDialog(L"C:\\a.svp2").has_value(); }},
        {"frame-length dialog",
         [](Edit::EditDialogs& d) {
             int frames = 10;
             return d.showFrameLengthDialog(L"長さ", frames);
         }},
        {"number dialog",
         [](Edit::EditDialogs& d) {
             double value = 1.0;
             return d.showInputNumberDialog(L"回転", L"設定値", value, -1.0, 1.0);
         }},
        {"alias dialog",
         [](Edit::EditDialogs& d) {
             std::wstring name;
             std::wstring label;
             return d.showAliasDialog(L"オブジェクト", name, label, {});
         }},
    };
    Support::LogCapture log;
    Edit::EditDialogs& dialogs = service.getHooks().getDialogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        EXPECT_FALSE(c.ask(dialogs));
        EXPECT_FALSE(c.ask(dialogs));
        const auto warnings = log.of("WARN");
        EXPECT_EQ(countLines(warnings, std::string("no ") + c.dialog + " installed"), 1u);
    }
    EXPECT_EQ(log.of("WARN").size(), cases.size());
}

// Creating, renaming and saving as each need a dialog. Without one, the scene count and first
// scene name stay as they were and saveProjectAs returns false, with one warning per dialog.
TEST_F(EditHooksTest, ACommandWithoutItsDialogLeavesTheProjectAndSaysWhy)
{
    Support::LogCapture log;
    const size_t scenes = service.getProject().getScenes().size();
    const std::wstring name = service.getProject().getScene(0)->name;
    service.getSceneCommands().createNewScene();
    service.getSceneCommands().renameScene(0);
    EXPECT_FALSE(service.getProjectCommands().saveProjectAs());
    EXPECT_EQ(service.getProject().getScenes().size(), scenes);
    EXPECT_EQ(service.getProject().getScene(0)->name, name);
    const auto warnings = log.of("WARN");
    EXPECT_EQ(countLines(warnings, "Edit::EditDialogs|no scene dialog installed"), 1u);
    EXPECT_EQ(countLines(warnings, "Edit::EditDialogs|no name dialog installed"), 1u);
    EXPECT_EQ(countLines(warnings, "Edit::EditDialogs|no save dialog installed"), 1u);
}

TEST_F(EditHooksTest, TheOtherDefaultsAnswerAsDocumented)
{
    // The file exists on disk, so the empty answer below comes from the missing readers, not from
    // a missing file.
    const auto path = install.data() / L"picture.bmp";
    TempInstall::write(path, "BM");
    // No readers: nothing is readable.
    EXPECT_FALSE(service.getHooks().getMediaProbe().getMediaInfo(path.wstring()).has_value());
    // No trust store: only a project without code may use the full libraries.
    EXPECT_TRUE(service.getHooks().getCodeTrust().acceptProjectCode(path.wstring(), false));
    EXPECT_FALSE(service.getHooks().getCodeTrust().acceptProjectCode(path.wstring(), true));
    // No timeline: no pointer.
    EXPECT_FALSE(service.getHooks().getInputState().getPointerPosition().has_value());
    // The process's own command line.
    EXPECT_EQ(service.getHooks().getShell().getCommandLine(), std::wstring(::GetCommandLineW()));
}

// The error post finds no main window and leaves a warning from Event::postEventCommand.
TEST_F(EditHooksTest, WithoutAMainWindowAnErrorIsLoggedNotDropped)
{
    Support::LogCapture log;
    service.getHooks().postError(L"プロジェクトの保存に失敗しました");
    EXPECT_EQ(countLines(log.of("WARN"), "Event::postEventCommand|no window"), 1u);
}

// The listener class only re-exports the protected addListener. Closing the section with every
// refresh flag set fires LayersChanged once and logs no error, though no setting window or player
// exists.
TEST_F(EditHooksTest, AScopeClosesWithoutSettingWindowsOrAPlayer)
{
    int changes = 0;
    class Listener : public Event::EventInstance {
    public:
        explicit Listener(Event::EventService& events) : EventInstance(events) {}
        using EventInstance::addListener;
    } listener(events);
    listener.addListener<Event::ListenerType::LayersChanged>([&] { ++changes; });
    Support::LogCapture log;
    {
        auto section = service.createUpdateSection();
        section.timelineChanged = true;
        section.settingSectionCountReset = true;
        section.settingPanelsRebuild = true;
        section.timeWindowRefresh = true;
        section.colorWindowRefresh = true;
        section.textWindowRefresh = true;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(log.of("ERROR").empty());
}

// setDialogs returns the object it replaced: first the default EditDialogs, then the installed one
// when null puts the default back.
TEST_F(EditHooksTest, InstallingNullRestoresTheDefaultAndHandsBackTheReplacedObject)
{
    struct AlwaysOk : Edit::EditDialogs {
        bool showInputStringDialog(const std::wstring&, std::wstring& text) override
        {
            text = L"新しい名前";
            return true;
        }
    };
    // The raw pointer is kept only to compare with what setDialogs hands back; the service owns
    // the object until then.
    auto* installed = new AlwaysOk;
    EXPECT_EQ(typeid(*service.getHooks().setDialogs(std::unique_ptr<Edit::EditDialogs>(installed))),
              typeid(Edit::EditDialogs));
    // renameScene takes the new name from the installed override.
    service.getSceneCommands().renameScene(0);
    EXPECT_EQ(service.getProject().getScene(0)->name, L"新しい名前");
    const auto replaced = service.getHooks().setDialogs(nullptr);
    EXPECT_EQ(replaced.get(), installed);
    EXPECT_EQ(typeid(service.getHooks().getDialogs()), typeid(Edit::EditDialogs));
}

} // namespace
