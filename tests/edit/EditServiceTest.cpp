/*
 * Tests the editing service from the outside, through its script hooks and event listeners: the
 * order of work when an update scope closes, cursor moves, picking a project from the command
 * line, loading, saving, the question about a project's code, and the scene commands and menu.
 * Each test gets a fresh fixture that holds a test effect lookup, a temporary install, an event
 * service and an EditService bound to those events. The error hook is replaced up front, so posted
 * messages land in `errors` and can be compared word for word. Tests swap other hooks to stand in
 * for dialogs and to record calls, then check what changed and what stayed as it was.
 */
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/MenuBuilder.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/script/CarriedCode.h"
#include "event/EventInstance.h"
#include "support/EditHookScript.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempInstall.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace EditTest;
using Edit::EditService;
using Event::ListenerType;

namespace {

// Makes the protected addListener of EventInstance public so a test can subscribe to service
// events directly.
class Listener : public Event::EventInstance {
public:
    explicit Listener(Event::EventService& events) : EventInstance(events) {}
    using EventInstance::addListener;
};

class EditServiceTest : public testing::Test {
protected:
    // Runs after every member is built, so the service exists when its error hook is replaced;
    // every later error text is kept in `errors` for the test to compare.
    EditServiceTest()
    {
        auto& hooks = Support::scriptHooks(service);
        hooks.postError = [this](const std::wstring& text) { errors.push_back(text); };
    }

    // Puts the file under the install's data folder and returns its full path as a wide string,
    // which is the form the load and save calls take.
    std::wstring write(const std::string& name, const std::string& text)
    {
        const auto path = install.data() / name;
        TempInstall::write(path, text);
        return path.wstring();
    }

    // Adds an object to the current scene inside a scope.
    std::shared_ptr<Edit::Object> add(int layer, int start, int end)
    {
        // The section is a scope. Setting layersChanged makes its closing report the new object,
        // which is why later tests clear their logs after calling this.
        auto section = service.createUpdateSection();
        section.layersChanged = true;
        return section.getScene().createObject(blurName, layer, start, end);
    }

    // Declared first, so it is built before the service and destroyed after it, and its effect
    // lookup stays installed for the service's whole life.
    TestLookup lookup;
    TempInstall install;
    Event::EventService events;
    // Must follow `events`: members are built in declaration order and the service is handed that
    // event service.
    EditService service{events};
    std::vector<std::wstring> errors;
};

// A minimal valid project with one scene 0 at 640x480 and rate 30/1; tests append object sections
// to it or load it on its own as an empty project.
constexpr char goodScene[] = "[project]\nfile=C:\\somewhere\\a.svp2\n[scene.0]\nscene=0\nvideo.width=640\n"
                             "video.height=480\nvideo.rate=30\nvideo.scale=1\n";

// Sets every refresh flag in one section and expects the five hook refreshes first, then the event
// listeners, all only after the scope ends.
TEST_F(EditServiceTest, ClosingAScopeRefreshesThenNotifiesInItsFixedOrder)
{
    std::vector<std::string> log;
    auto& hooks = Support::scriptHooks(service);
    hooks.resetSettingSectionCount = [&] { log.push_back("section count"); };
    hooks.rebuildSettingPanels = [&] { log.push_back("panels"); };
    hooks.refreshTimeWindow = [&](const auto&) { log.push_back("time"); };
    hooks.refreshColorWindow = [&] { log.push_back("colour"); };
    hooks.refreshTextWindow = [&](const auto&) { log.push_back("text"); };
    Listener listener(events);
    listener.addListener<ListenerType::ObjectChanged>([&](const auto&) { log.push_back("9"); });
    listener.addListener<ListenerType::LayersChanged>([&] { log.push_back("10"); });
    listener.addListener<ListenerType::SceneChanged>([&](int id) { log.push_back("5:" + std::to_string(id)); });
    listener.addListener<ListenerType::FocusObject>(
        [&](const auto& focus) { log.push_back(focus ? "3:object" : "3:none"); });
    listener.addListener<ListenerType::CursorFrame>([&](int frame) { log.push_back("0:" + std::to_string(frame)); });

    const auto object = add(0, 0, 99);
    service.getFocus().setFocusObject(object);
    // Adding the object and focusing it already fired listeners; clearing keeps only what the
    // tested scope causes.
    log.clear();
    {
        auto section = service.createUpdateSection();
        section.layersChanged = true;
        section.settingSectionCountReset = section.settingPanelsRebuild = section.timeWindowRefresh = true;
        section.colorWindowRefresh = section.textWindowRefresh = section.contentChanged = true;
        section.timelineChanged = section.sceneChanged = section.cursorChanged = true;
        section.sceneId = 7;
        // A deleted focus object is dropped when the scope closes, which notifies the focus too.
        section.getScene().detachObject(*object);
        // Pushed before the scope ends, so an entry placed ahead of "closing" would show work done
        // too early.
        log.push_back("closing");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"closing", "section count", "panels", "time", "colour", "text", "9", "10",
                                             "5:7", "3:none", "0:0"}));
    EXPECT_FALSE(service.getCurrentScene()->editState.focusObject);
    // The lock is free again for render tasks.
    EXPECT_TRUE(service.createReadSection().scene);
}

// One object on frames 0..299 at 30/1 fixes both the frame limits and the seconds-to-frames
// factor.
TEST_F(EditServiceTest, CursorMovesStayInsideTheScene)
{
    add(0, 0, 299);
    struct Case {
        int start;
        const wchar_t* text;
        int direction;
        int expected;
    };
    // A number with an f suffix counts frames and a bare number counts seconds: 1 s is 30 frames
    // and 1.5 s is 45. Malformed text (2f5, abc, empty, .5, 5.) leaves the cursor where it was.
    // Moves past an end stop there: 10 - 30*30 gives 0, and 290 + 60*30 gives the last frame 299.
    const Case cases[] = {
        {10, L"5f", -1, 5},  {10, L"5f", 1, 15},   {0, L"1", 1, 30},   {0, L"1.5", 1, 45},
        {10, L"2f5", 1, 10}, {10, L"abc", 1, 10},  {10, L"", 1, 10},   {10, L"30", -1, 0},
        {10, L".5", 1, 10},  {290, L"60", 1, 299}, {10, L"5.", 1, 10},
    };
    for (const Case& c : cases) {
        service.getFocus().setCursorFrame(c.start);
        service.getFocus().moveCustomFrame(c.text, c.direction);
        EXPECT_EQ(service.getCurrentScene()->editState.cursorFrame, c.expected) << c.text << " from " << c.start;
    }
    // A frame set below zero is clamped to 0.
    service.getFocus().setCursorFrame(-5);
    EXPECT_EQ(service.getCurrentScene()->editState.cursorFrame, 0);

    auto& scene = *service.getCurrentScene();
    // At 30000/1001 (about 29.97 fps), 1.5 s is 44.955 frames. The expected 45 shows the result is
    // rounded; truncating would give 44.
    scene.videoRate = 30000;
    scene.videoScale = 1001;
    service.getFocus().setCursorFrame(0);
    service.getFocus().moveCustomFrame(L"1.5", 1);
    EXPECT_EQ(scene.editState.cursorFrame, 45);
}

// Checks how processCommandLine picks a project argument, then that the Started event loads the
// chosen file.
TEST_F(EditServiceTest, CommandLinePicksTheLastProjectFile)
{
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* expected;
    };
    // The extension matches in any case and the last matching argument wins. Arguments starting
    // with - or / are skipped, a quoted path keeps its spaces, and the first token is taken as the
    // program, so "project.svp2" alone yields no project.
    const Case cases[] = {
        {L"sorvel2.exe -x a.svp2 b.SVP2", L"b.SVP2"},
        {L"sorvel2.exe a.svp2 /b.svp2 -c.svp2", L"a.svp2"},
        {L"sorvel2.exe \"C:\\my files\\p.svp2\" movie.avi", L"C:\\my files\\p.svp2"},
        {L"project.svp2", L""},
        {L"sorvel2.exe", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Edit::ProjectCommands::processCommandLine(c.commandLine), c.expected) << c.commandLine;
    }

    const std::wstring path = write("start.svp2", std::string(goodScene) + "[0]\nlayer=3\nframe=0,9\n[0.0]\n"
                                                                           "effect.name=ぼかし\n");
    // The -safe switch sits between the program and the path, so the quoted path is still taken as
    // the project.
    Support::scriptHooks(service).getCommandLine = [&] { return L"sorvel2.exe -safe \"" + path + L"\""; };
    // The load runs on the Started event, not when the hook is set.
    events.callListeners<ListenerType::Started>();
    EXPECT_EQ(service.getProject().path, path);
    EXPECT_EQ(service.getCurrentScene()->getLayer(3).objects.size(), 1u);
}

// Object 1 overlaps object 0 on layer 0, object 2 ends before it starts, and object 3 names an
// effect the lookup lacks. The counts expect only objects 0 and 4 to be kept, yet all the failures
// together post a single message and the load still succeeds.
TEST_F(EditServiceTest, BrokenObjectsCostOneMessage)
{
    const std::string objects = "[0]\nlayer=0\nframe=0,9\n[0.0]\neffect.name=ぼかし\n"
                                "[1]\nlayer=0\nframe=5,20\n[1.0]\neffect.name=ぼかし\n"
                                "[2]\nlayer=1\nframe=9,3\n[2.0]\neffect.name=ぼかし\n"
                                "[3]\nlayer=2\nframe=0,9\n[3.0]\neffect.name=存在しない\n"
                                "[4]\nlayer=2\nframe=20,29\n[4.0]\neffect.name=ぼかし\n";
    const std::wstring path = write("broken.svp2", goodScene + objects);
    EXPECT_TRUE(service.getProjectCommands().loadProject(path));
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"}));
    const auto& scene = *service.getCurrentScene();
    EXPECT_EQ(scene.getLayer(0).objects.size(), 1u);
    EXPECT_EQ(scene.getLayer(2).objects.size(), 1u);
    EXPECT_EQ(service.getProject().path, path);
}

// A zero video rate makes the file invalid even though its sections are all present.
TEST_F(EditServiceTest, AFailedLoadNeverBecomesTheCurrentPath)
{
    const std::string original = "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\n"
                                 "video.rate=0\nvideo.scale=1\n";
    const std::wstring path = write("newer.svp2", original);
    std::vector<std::wstring> history;
    Support::scriptHooks(service).addProjectHistory = [&](const std::wstring& entry) { history.push_back(entry); };

    // The load fails and the path, history and current scene all stay as before, so a later save
    // has no file to overwrite.
    EXPECT_FALSE(service.getProjectCommands().loadProject(path));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(L"プロジェクトの読み込みに失敗しました\n\ninvalid scene parameter."))
        << errors[0];
    // The message names the line, the section and the key at fault.
    EXPECT_NE(errors[0].find(L"(line 6) section=scene.0 key=video.rate"), std::wstring::npos) << errors[0];
    EXPECT_TRUE(service.getProject().path.empty());
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(service.getCurrentScene()->getId(), 0);
    // Saving now asks for a name (no dialog here) instead of overwriting the file.
    EXPECT_FALSE(service.getProjectCommands().saveCurrentProject());
    EXPECT_EQ(TempInstall::read(path), original);

    errors.clear();
    // A missing file is reported through a message box rather than the error hook, so `errors`
    // stays empty.
    EXPECT_FALSE(service.getProjectCommands().loadProject(install.data() / L"missing.svp2"));
    EXPECT_TRUE(errors.empty());
    const auto boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"指定のファイルが存在しません");
}

// The box says why, as the log does: what was expected and, where there is one, the line.
TEST_F(EditServiceTest, FilesThatAreNoProjectAreNeverAdoptedAndTheBoxSaysWhy)
{
    // Every case is written under the same file name. None of the files may become the project,
    // and each must produce exactly one message containing its reason.
    const struct {
        const char* name;
        std::string content;
        const wchar_t* reason;
    } cases[] = {
        {"empty", "", L"project section not found"},
        {"random bytes", std::string("\x93\x00\xFF\x1A\x7F[\x01]\n=\xC3", 11), L"project section not found"},
        {"PNG picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01", 20), L"project section not found"},
        {"UTF-16 text", std::string("\xFF\xFE[\0p\0r\0o\0j\0e\0c\0t\0]\0\r\0\n\0", 24), L"project section not found"},
        {"plain text", "Dear diary,\nnothing to see here.\n", L"project section not found"},
        {"text with bracket lines", "[project\n[scene.0\nscene=0\n[ ]\n", L"project section not found"},
        {"other ini file", "[scene.0]\nscene=0\nvideo.width=640\nvideo.height=480\nvideo.rate=30\nvideo.scale=1\n",
         L"project section not found"},
        {"project cut in a scene", "[project]\n[scene.0]\nscene=0\nvideo.width=640\nvideo.hei",
         L"ini file parameter undefined.\n\n[Note]\n section=scene.0 key=video.height"},
        {"project with a word for a number", "[project]\n[scene.0]\nscene=0\nvideo.width=x\n",
         L"(line 4) section=scene.0 key=video.width"},
    };
    std::vector<std::wstring> history;
    Support::scriptHooks(service).addProjectHistory = [&](const std::wstring& entry) { history.push_back(entry); };
    // After each refused file, the project is still the untitled one: one scene, last frame 0, no
    // path, so saving is refused and the file's bytes stay untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        const std::wstring path = write("notes.svp2", c.content);
        EXPECT_FALSE(service.getProjectCommands().loadProject(path));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].starts_with(L"プロジェクトの読み込みに失敗しました\n\n")) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::wstring::npos) << System::wideToUtf8(errors[0]);
        EXPECT_TRUE(service.getProject().path.empty());
        EXPECT_EQ(service.getProject().getSceneList().size(), 1u);
        EXPECT_EQ(service.getCurrentScene()->getLastFrame(), 0);
        EXPECT_FALSE(service.getProjectCommands().saveCurrentProject());
        EXPECT_EQ(TempInstall::read(path), c.content);
    }
    EXPECT_TRUE(history.empty());
}

// Save-as first to a folder that does not exist, then to a writable path; only the success may
// change the path.
TEST_F(EditServiceTest, AFailedSaveAsKeepsTheOldPath)
{
    const std::wstring path = write("own.svp2", goodScene);
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    const std::wstring unwritable = (install.data() / L"no such folder" / L"new.svp2").wstring();
    Support::scriptHooks(service).showSaveFileDialog = [&](const std::wstring&) { return std::optional(unwritable); };
    EXPECT_FALSE(service.getProjectCommands().saveProjectAs());
    EXPECT_EQ(service.getProject().path, path);

    const std::wstring other = (install.data() / L"other.svp2").wstring();
    Support::scriptHooks(service).showSaveFileDialog = [&](const std::wstring&) { return std::optional(other); };
    EXPECT_TRUE(service.getProjectCommands().saveProjectAs());
    EXPECT_EQ(service.getProject().path, other);
    // The saved file records its own new path under the file key.
    EXPECT_NE(TempInstall::read(other).find("file=" + System::wideToUtf8(other)), std::string::npos);
}

// The second argument of saveProject marks a backup. Only a real, successful save clears the undo
// modified flag.
TEST_F(EditServiceTest, SavingReportsItsRealResult)
{
    add(0, 0, 9);
    service.getHooks().getUndo().setModified(true);
    // The folder does not exist, so the save fails, posts its message and leaves the flag set.
    EXPECT_FALSE(
        service.getProjectCommands().saveProject((install.data() / L"no such folder" / L"a.svp2").wstring(), false));
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"プロジェクトの保存に失敗しました"}));
    EXPECT_TRUE(service.getHooks().getUndo().isModified());

    const std::wstring backup = (install.data() / L"backup.svp2").wstring();
    EXPECT_TRUE(service.getProjectCommands().saveProject(backup, true));
    EXPECT_TRUE(service.getHooks().getUndo().isModified()) << "a backup is not a save";

    const std::wstring target = write("target.svp2", "old");
    EXPECT_TRUE(service.getProjectCommands().saveProject(target, false));
    EXPECT_FALSE(service.getHooks().getUndo().isModified());
    EXPECT_NE(TempInstall::read(target), "old");
    // Writing goes through a .tmp file next to the target, which must be gone after a successful
    // save.
    EXPECT_FALSE(std::filesystem::exists(target + L".tmp"));
}

// The hook is asked with the file and whether it carries code. goodScene carries none, so the
// question is asked with false.
TEST_F(EditServiceTest, ALoadedProjectsCodeIsAcceptedOnlyThroughTheHookAndSavesAreReportedWhileAccepted)
{
    const std::wstring path = write("code.svp2", goodScene);
    std::vector<std::pair<std::wstring, bool>> asked;
    std::vector<std::wstring> saved;
    bool answer = false;
    Support::scriptHooks(service).acceptProjectCode = [&](const std::wstring& file, bool carriesCode) {
        asked.emplace_back(file, carriesCode);
        return answer;
    };
    Support::scriptHooks(service).projectSaved = [&](const std::wstring& file) { saved.push_back(file); };
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    EXPECT_EQ(asked, (std::vector<std::pair<std::wstring, bool>>{{path, false}}));
    EXPECT_FALSE(Effect::CarriedCode::isAccepted());
    // Saving a refused project does not make it one saved here.
    EXPECT_TRUE(service.getProjectCommands().saveProject(path, false));
    EXPECT_TRUE(saved.empty());

    answer = true;
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    EXPECT_TRUE(Effect::CarriedCode::isAccepted());
    EXPECT_TRUE(service.getProjectCommands().saveProject(path, false));
    EXPECT_EQ(saved, (std::vector<std::wstring>{path}));

    // Without the hook a project that carries no code is accepted.
    answer = false;
    // Loading with a refusal first makes the accepted state false, so the true after the hook-less
    // load can only come from that load.
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    Support::scriptHooks(service).acceptProjectCode = nullptr;
    ASSERT_TRUE(service.getProjectCommands().loadProject(path));
    EXPECT_TRUE(Effect::CarriedCode::isAccepted());
}

// The question's message loop lets the preview render: until the answer a render finds nothing of
// the loaded project, and the project's code counts as not accepted from the start of the load.
TEST_F(EditServiceTest, NothingOfALoadedProjectIsCurrentBeforeItsCodeIsDecided)
{
    const std::wstring path =
        write("decided.svp2", std::string(goodScene) + "[0]\nlayer=0\nframe=0,9\n[0.0]\neffect.name=ぼかし\n");
    Listener listener(events);
    std::vector<int> scenesChanged;
    listener.addListener<ListenerType::SceneChanged>([&](int id) { scenesChanged.push_back(id); });
    struct Seen {
        int renderedLastFrame = -1;
        bool accepted = true;
        std::vector<int> scenesChanged;
    };
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        // The hook-less load resets to an empty project, and accepted is forced true so that
        // seeing false during the question proves the load cleared it.
        Support::scriptHooks(service).acceptProjectCode = nullptr;
        ASSERT_TRUE(service.getProjectCommands().loadProject(write("empty.svp2", goodScene)));
        Effect::CarriedCode::setAccepted(true);
        scenesChanged.clear();
        std::optional<Seen> atQuestion;
        Support::scriptHooks(service).acceptProjectCode = [&](const std::wstring&, bool) {
            // The render view taken while the question is open sees the cleared project: last
            // frame 0 and one scene-0 notice. After the answer, a second notice follows and the
            // loaded object makes the last frame 9.
            const Edit::ReadSection render = service.createReadSection();
            atQuestion = Seen{render.scene->getLastFrame(), Effect::CarriedCode::isAccepted(), scenesChanged};
            return answer;
        };
        ASSERT_TRUE(service.getProjectCommands().loadProject(path));
        ASSERT_TRUE(atQuestion.has_value());
        EXPECT_EQ(atQuestion->renderedLastFrame, 0) << "the loaded objects were current";
        EXPECT_FALSE(atQuestion->accepted);
        EXPECT_EQ(atQuestion->scenesChanged, std::vector<int>{0}) << "only the cleared project was shown";
        EXPECT_EQ(scenesChanged, (std::vector<int>{0, 0}));
        EXPECT_EQ(service.createReadSection().scene->getLastFrame(), 9);
        EXPECT_EQ(Effect::CarriedCode::isAccepted(), answer);
    }
    // Drops the lambda; the atQuestion it captured ended with the loop body.
    Support::scriptHooks(service).acceptProjectCode = nullptr;
}

// A file dropped behind the question would load between the two scopes of the first load and
// leave its content under the first one's path.
TEST_F(EditServiceTest, ALoadStartedWhileTheQuestionIsOpenIsRefused)
{
    // The nested load comes from inside the first file's question, while that load has not
    // finished.
    const std::wstring first =
        write("first.svp2", std::string(goodScene) + "[0]\nlayer=0\nframe=0,9\n[0.0]\neffect.name=ぼかし\n");
    const std::wstring second = write("second.svp2", goodScene);
    std::optional<bool> nested;
    Support::scriptHooks(service).acceptProjectCode = [&](const std::wstring& file, bool) {
        if (file == first) {
            nested = service.getProjectCommands().loadProject(second);
        }
        return true;
    };
    EXPECT_TRUE(service.getProjectCommands().loadProject(first));
    // The nested call returns false and the first load still completes with its own path and its 9
    // frames.
    EXPECT_EQ(nested, std::optional<bool>(false));
    EXPECT_EQ(service.getProject().path, first);
    EXPECT_EQ(service.getCurrentScene()->getLastFrame(), 9);
    // Once it has ended, the next load runs.
    EXPECT_TRUE(service.getProjectCommands().loadProject(second));
    EXPECT_EQ(service.getProject().path, second);
    Support::scriptHooks(service).acceptProjectCode = nullptr;
}

// Dialog hooks answer yes and edit their input, so each command runs without a window.
TEST_F(EditServiceTest, SceneCommands)
{
    auto& hooks = Support::scriptHooks(service);
    hooks.showInputStringDialog = [](const std::wstring&, std::wstring& text) {
        text = L"複製";
        return true;
    };
    hooks.showSceneDialog = [](const std::wstring&, Edit::SceneSettings& settings, bool) {
        settings.width = 320;
        return true;
    };
    // The settings passed in are shown in the scene dialog, whose hook sets the width to 320; the
    // expected width shows the dialog's edit wins over the 640 given.
    ASSERT_TRUE(service.getSceneCommands().createScene({L"一", 640, 480, 30, 1, 48000}));
    const int first = service.getCurrentScene()->getId();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(service.getCurrentScene()->videoWidth, 320);
    service.getSceneCommands().createNewScene();
    EXPECT_EQ(service.getCurrentScene()->getId(), 2);
    // Display orders 0, 1, 2: duplicating order 1 puts the copy at 2 and moves the old 2 to 3.
    service.getSceneCommands().duplicateScene(first);
    auto& project = service.getProject();
    EXPECT_EQ(project.findScene(3)->editState.displayOrder, 2);
    EXPECT_EQ(project.findScene(2)->editState.displayOrder, 3);
    EXPECT_EQ(project.findScene(3)->name, L"複製");

    // Scene 0 is the root and is never deleted; scene 2 is deleted and the current scene falls
    // back to 0.
    service.getSceneCommands().deleteScene(0);
    EXPECT_TRUE(project.findScene(0));
    service.getSceneCommands().deleteScene(2);
    EXPECT_FALSE(project.findScene(2));
    EXPECT_EQ(service.getCurrentScene()->getId(), 0);

    // A scene with objects is deleted only after the question.
    service.updateScene(first);
    add(0, 0, 9);
    service.updateScene(0);
    // The queued cancel answers the question, so the first delete keeps the scene; the second has
    // no queued answer and removes it.
    Support::MessageBoxRecorder::instance().queueAnswer(IDCANCEL);
    service.getSceneCommands().deleteScene(first);
    EXPECT_TRUE(project.findScene(first));
    service.getSceneCommands().deleteScene(first);
    EXPECT_FALSE(project.findScene(first));
}

} // namespace

// The root scene's menu must grey out delete and duplicate, and another scene's menu must not.
TEST_F(EditServiceTest, SceneMenuGreysDeleteAndDuplicateOnlyForTheRootScene)
{
    // Records each caption, with " (grey)" added when disabled, and keeps each action so the test
    // can run menu items by index.
    struct Recorder : Edit::MenuBuilder {
        std::vector<std::wstring> lines;
        std::vector<std::function<void()>> actions;
        void addItem(const wchar_t* caption, bool enabled, std::function<void()> action) override
        {
            lines.push_back(std::wstring(caption) + (enabled ? L"" : L" (grey)"));
            actions.push_back(std::move(action));
        }
        void addSeparator() override { lines.push_back(L"-"); }
    };
    Support::scriptHooks(service).showSceneDialog = [](const std::wstring&, Edit::SceneSettings&, bool) {
        return true;
    };
    Support::scriptHooks(service).showInputStringDialog = [](const std::wstring&, std::wstring& text) {
        text = L"copy";
        return true;
    };
    Recorder root;
    service.getCurrentScene()->appendSceneMenu(root, service);
    EXPECT_EQ(root.lines,
              (std::vector<std::wstring>{L"シーンを新規作成", L"シーンを削除 (grey)", L"シーンを複製 (grey)", L"-",
                                         L"シーン名を変更", L"シーンの設定"}));
    // Index 0 is the new-scene item; the dialog hook returns true, so the new scene is created and
    // made current.
    root.actions[0]();
    ASSERT_NE(service.getCurrentScene()->getId(), 0) << "new scene became current";
    Recorder other;
    service.getCurrentScene()->appendSceneMenu(other, service);
    EXPECT_EQ(other.lines[1], L"シーンを削除");
    // Index 2 is duplicate. The copy, together with the root and the new scene, makes at least
    // three scenes.
    other.actions[2]();
    EXPECT_GE(service.getProject().getSceneList().size(), 3u) << "duplicate ran on the new scene";
}
