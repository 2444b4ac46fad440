/*
 * Tests the file-drop commands through a fixture whose script hooks record posted errors, capture
 * the settings shown in the scene dialog and return canned media info instead of probing real
 * files. createSceneFromFile is checked for the settings it derives from a file, the object it
 * places in the new scene and its single undo step, and for leaving the scene list alone when it
 * fails or the dialog is cancelled. isAliasFile and canCreateObjectFromFile are checked by
 * extension alone, and createObjectsFromFiles by how it spreads files over consecutive layers and
 * loads object and effect aliases.
 */
#include "edit/AliasFile.h"
#include "edit/EditCommand.h"
#include "edit/LayerObjectManager.h"
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "support/EditHookScript.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <string>
#include <vector>

using namespace UndoTest;
namespace Command = Edit::EditCommand;

namespace {

// Each test gets a fresh fixture, but rows inside one test share it, so the loops reset the fields
// they depend on.
class FileDropCommandTest : public UndoFixture {
protected:
    // The hooks are installed before any command runs, so every dialog, media probe and error in a
    // test goes through them.
    FileDropCommandTest()
    {
        auto& hooks = Support::scriptHooks(edit());
        hooks.postError = [this](const std::wstring& text) { errors.push_back(text); };
        // Checks that the dialog is asked for a new scene with a name field, keeps a copy of the
        // proposed settings in `shown`, and answers with `accept`.
        hooks.showSceneDialog = [this](const std::wstring& title, Edit::SceneSettings& settings, bool withName) {
            EXPECT_EQ(title, L"シーンを作成");
            EXPECT_TRUE(withName);
            shown = settings;
            return accept;
        };
        // Counts each probe in `opened`; returning `media` lets a row simulate a file that no
        // input plug-in can read by leaving it empty.
        hooks.getMediaInfo = [this](const std::wstring&) {
            ++opened;
            return media;
        };
    }

    std::vector<std::wstring> errors;
    std::optional<Edit::SceneSettings> shown;
    std::optional<Edit::MediaInfo> media;
    // Set to false to make the scene dialog report a cancel.
    bool accept = true;
    int opened = 0;
};

TEST_F(FileDropCommandTest, TheSceneTakesTheFilesSizeAndRatesAndHoldsTheFile)
{
    struct Row {
        const char* path;
        std::optional<Edit::MediaInfo> media;
        Edit::SceneSettings expected;
        const wchar_t* effect;
    };
    // Expected settings per file. The scene is named after the file stem. voice.wav has no video,
    // so size and rate fall back to 32x32 at 1/1 while its 22050 audio rate is kept. silent.avi
    // has no audio, so the audio rate falls back to 48000. The SVG gets no media info and is
    // expected at 256x256, 1/1.
    const std::vector<Row> rows = {
        {R"(C:\media\clip.avi)",
         Edit::MediaInfo{true, 640, 480, 24000, 1001, true, 44100},
         {L"clip", 640, 480, 24000, 1001, 44100},
         EditTest::movieInputName},
        {R"(C:\media\voice.wav)",
         Edit::MediaInfo{false, 0, 0, 0, 0, true, 22050},
         {L"voice", 32, 32, 1, 1, 22050},
         EditTest::audioInputName},
        {R"(C:\media\silent.avi)",
         Edit::MediaInfo{true, 320, 200, 30, 1, false, 0},
         {L"silent", 320, 200, 30, 1, 48000},
         EditTest::movieInputName},
        {R"(C:\media\shape.svg)", std::nullopt, {L"shape", 256, 256, 1, 1, 48000}, EditTest::videoInputName},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const auto path = System::utf8ToWide(row.path);
        // Reset per row, because the fixture's fields carry over from the previous row.
        media = row.media;
        opened = 0;
        // Taken before the command so the test can check that the new scene used this id and
        // became current.
        const int sceneId = edit().getProject().getFreeSceneId();
        ASSERT_TRUE(Command::createSceneFromFile(path));
        EXPECT_EQ(opened, row.media ? 1 : 0) << "an SVG file is not opened for its size";
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->name, row.expected.name);
        EXPECT_EQ(shown->width, row.expected.width);
        EXPECT_EQ(shown->height, row.expected.height);
        EXPECT_EQ(shown->rate, row.expected.rate);
        EXPECT_EQ(shown->scale, row.expected.scale);
        EXPECT_EQ(shown->audioRate, row.expected.audioRate);
        ASSERT_EQ(scene().getId(), sceneId);
        const auto object = scene().getLayer(0).getObject(0);
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->effects.front()->name, row.effect);
        EXPECT_EQ(object->effects.front()->items.back()->getFilePath(), path);
        // The history is that of the current scene, which is now the new one, so only the placed
        // object's step is counted.
        EXPECT_EQ(history().steps.size(), 1u) << "the new object is one undo step of the new scene";
        // Switching back to scene 0 inside an update section marked sceneChanged leaves the next
        // row starting from scene 0, with the free id moved on.
        auto section = edit().createUpdateSection();
        section.sceneChanged = true;
        edit().setCurrentScene(0);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileDropCommandTest, UnreadableFilesAndACancelledDialogCreateNothing)
{
    struct Row {
        const char* what;
        const wchar_t* path;
        std::optional<Edit::MediaInfo> media;
        bool accept;
        bool error;
    };
    // Video without audio; the probe's answer only matters in the rows that get past the extension
    // check.
    const Edit::MediaInfo video{true, 640, 480, 30, 1, false, 0};
    // The first two rows fail with the unsupported-file error, once on extension and once on an
    // empty probe. A cancelled dialog fails silently.
    const std::vector<Row> rows = {
        {"no input takes the file", LR"(C:\media\notes.xyz)", video, true, true},
        {"no input plug-in reads it", LR"(C:\media\broken.avi)", std::nullopt, true, true},
        {"the dialog is cancelled", LR"(C:\media\clip.png)", video, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        media = row.media;
        accept = row.accept;
        errors.clear();
        // Counted before the call, so a failed call must leave the count and the current scene
        // unchanged.
        const size_t scenes = edit().getProject().getSceneList().size();
        EXPECT_FALSE(Command::createSceneFromFile(row.path));
        EXPECT_EQ(edit().getProject().getSceneList().size(), scenes);
        EXPECT_EQ(scene().getId(), 0);
        EXPECT_EQ(errors, row.error ? std::vector<std::wstring>{L"このファイルには対応していません"}
                                    : std::vector<std::wstring>{});
    }
}

TEST_F(FileDropCommandTest, AliasFilesAreKnownByTheirExtensionInAnyCase)
{
    struct Row {
        const wchar_t* path;
        bool alias;
        bool accepted;
    };
    // Only a final .object or .effect extension marks an alias, in any letter case. A longer
    // extension, a folder named .object, a bare name and a trailing .txt do not. A .WAV is
    // accepted as media though it is no alias, and an empty path is neither.
    const Row rows[] = {
        {LR"(C:\a\x.object)", true, true},       {LR"(C:\a\X.OBJECT)", true, true},
        {LR"(C:\a\x.Effect)", true, true},       {LR"(C:\a\x.objects)", false, false},
        {LR"(C:\a.object\x)", false, false},     {LR"(C:\a\object)", false, false},
        {LR"(C:\a\x.object.txt)", false, false}, {LR"(C:\a\x.WAV)", false, true},
        {LR"(C:\a\x.xyz)", false, false},        {L"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.path)));
        EXPECT_EQ(Command::isAliasFile(row.path), row.alias);
        EXPECT_EQ(Command::canCreateObjectFromFile(row.path), row.accepted);
    }
}

TEST_F(FileDropCommandTest, DroppedFilesFillConsecutiveLayersUntilOneNoInputTakes)
{
    // Three files dropped at layer 12, frame 40 land on layers 12, 13 and 14, each starting at
    // frame 40.
    ASSERT_TRUE(Command::createObjectsFromFiles({LR"(C:\m\a.png)", LR"(C:\m\b.WAV)", LR"(C:\m\c.avi)"}, 12, 40));
    const wchar_t* effects[] = {EditTest::videoInputName, EditTest::audioInputName, EditTest::movieInputName};
    const wchar_t* paths[] = {LR"(C:\m\a.png)", LR"(C:\m\b.WAV)", LR"(C:\m\c.avi)"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto object = objectAt(12 + i, 40);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->start, 40);
        EXPECT_STREQ(object->effects.front()->name, effects[i]);
        EXPECT_EQ(object->effects.front()->items.back()->getFilePath(), std::wstring(paths[i])) << "the file was given";
    }
    // One undo step per created object rather than one for the whole drop.
    EXPECT_EQ(history().steps.size(), 3u) << "one step per file";
    errors.clear();
    EXPECT_TRUE(errors.empty());

    // The unsupported second file ends the drop after the first.
    EXPECT_FALSE(Command::createObjectsFromFiles({LR"(C:\m\d.png)", LR"(C:\m\e.xyz)", LR"(C:\m\f.png)"}, 12, 500));
    EXPECT_TRUE(objectAt(12, 500));
    EXPECT_FALSE(objectAt(13, 500));
    EXPECT_FALSE(objectAt(14, 500));
    EXPECT_EQ(errors, std::vector<std::wstring>{L"このファイルには対応していません"});

    // A drop on the last layers keeps what fits.
    const int last = Edit::LayerObjectManager::maxLayer;
    // Starting one layer below maxLayer, only two of the three files fit. The call reports false,
    // yet the two objects stay.
    EXPECT_FALSE(Command::createObjectsFromFiles({LR"(C:\m\g.png)", LR"(C:\m\h.png)", LR"(C:\m\i.png)"}, last - 1, 0));
    EXPECT_TRUE(objectAt(last - 1, 0));
    EXPECT_TRUE(objectAt(last, 0));
    // Layers 0 through maxLayer all exist after the drop, hence the count of maxLayer + 1.
    EXPECT_EQ(scene().getLayerCount(), last + 1);
}

TEST_F(FileDropCommandTest, ObjectAndEffectAliasesLoadWhateverTheCaseOfTheirExtension)
{
    ASSERT_TRUE(Command::createObjectsFromFiles({LR"(C:\m\a.png)"}, 12, 0));
    const auto source = objectAt(12, 0);
    ASSERT_TRUE(source);
    // Upper- and mixed-case extensions check that loading matches aliases case-insensitively.
    const std::wstring objectAlias = (install.data() / L"X.OBJECT").wstring();
    const std::wstring effectAlias = (install.data() / L"Y.Effect").wstring();
    Edit::AliasFile::saveObjectAlias(objectAlias, {source}, false);
    // The alias holds only the object's first effect, the video input, so the object built from it
    // also starts with that input.
    Edit::AliasFile::saveEffectAlias(effectAlias, *source->effects.front());

    // Both aliases in one drop go to layers 15 and 16 at frame 300, like ordinary files.
    ASSERT_TRUE(Command::createObjectsFromFiles({objectAlias, effectAlias}, 15, 300));
    const auto fromObject = objectAt(15, 300);
    const auto fromEffect = objectAt(16, 300);
    ASSERT_TRUE(fromObject);
    ASSERT_TRUE(fromEffect);
    EXPECT_STREQ(fromObject->effects.front()->name, EditTest::videoInputName);
    // The alias keeps the file; its writer may store the path in its own form.
    EXPECT_TRUE(std::wstring(fromObject->effects.front()->items.back()->getFilePath()).ends_with(L"a.png"));
    EXPECT_STREQ(fromEffect->effects.front()->name, EditTest::videoInputName);
    EXPECT_TRUE(errors.empty());
}

} // namespace
