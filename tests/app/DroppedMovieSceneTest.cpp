// A movie file dropped as a new scene, through what start-up installs: the registry's lookup of
// the input for a file, the input service's media information and the built-in AVI reader.
#include "app/MediaInputHooks.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/RegistryLookup.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "event/EventService.h"
#include "plugin/input/InputService.h"
#include "support/AviFileWriter.h"
#include "support/EditHookScript.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The movie's picture size and frame count, checked later against the new scene and its object.
constexpr int movieWidth = 40;
constexpr int movieHeight = 24;
constexpr int movieFrames = 12;

// 24000/1001 fps RGB24 pictures and 22050 Hz stereo sound.
TestMedia::Bytes makeMovie()
{
    // Half a second of 16-bit stereo: 22050 / 2 = 11025 sample frames of 4 bytes each, 44100
    // bytes.
    const uint32_t audioBytes = 22050 / 2 * 4;
    // Video advances at rate over scale, 24000/1001, for movieFrames frames; audio counts 4-byte
    // blocks at 22050 * 4 bytes a second, so its length is audioBytes / 4 = 11025.
    const std::vector<TestMedia::AviStream> streams = {
        {"vids", std::string(4, '\0'), 1001, 24000, movieFrames, 0,
         TestMedia::makeBitmapInfo(movieWidth, movieHeight, 24, std::string(4, '\0'))},
        {"auds", std::string(4, '\0'), 4, 22050 * 4, audioBytes / 4, 4,
         TestMedia::makeFormatChunk({1, 2, 22050, 0, 0, 16, {}})}};
    std::vector<TestMedia::AviChunk> chunks;
    for (int f = 0; f < movieFrames; ++f) {
        // Every frame is one flat value, 20 * f, so frame 11 holds 220 and still fits a byte.
        chunks.push_back({0, "db", TestMedia::Bytes(movieWidth * movieHeight * 3, uint8_t(20 * f)), true});
    }
    // One silent chunk carries all the sound.
    chunks.push_back({1, "wb", TestMedia::Bytes(audioBytes, 0), true});
    return TestMedia::makeAvi(streams, chunks, TestMedia::AviIndex::relative);
}

class DroppedMovieSceneTest : public testing::Test {
protected:
    DroppedMovieSceneTest()
    {
        // The constructor body runs after every member is built, so the undo and edit singletons
        // and the effect registry already exist here.
        undo().connect(edit());
        App::installMediaInputHooks(edit());
        auto& hooks = Support::scriptHooks(edit());
        // Errors are collected for the checks, and the scene dialog is answered yes without being
        // shown.
        hooks.postError = [this](const std::wstring& text) { errors.push_back(text); };
        hooks.showSceneDialog = [](const std::wstring&, Edit::SceneSettings&, bool) { return true; };
    }
    // The destructor body runs before the members are destroyed, so the hooks are removed while
    // the singletons still exist.
    ~DroppedMovieSceneTest() override { App::removeMediaInputHooks(); }

    static Edit::EditService& edit() { return System::Singleton<Edit::EditService>::get(); }
    static Undo::UndoService& undo() { return System::Singleton<Undo::UndoService>::get(); }

    TempInstall install;
    System::IniFile mainStore;
    System::IniFile effectConf;
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Plugin::InputService> input;
    // Members are built in declaration order, so the registry gets both INI stores and the lookup
    // gets an already built registry.
    Effect::EffectService registry{mainStore, effectConf};
    Edit::RegistryLookup lookup{registry};
    System::SingletonHolder<Undo::UndoService> undoService;
    System::SingletonHolder<Edit::EditService> editService;
    std::vector<std::wstring> errors;
};

} // namespace

TEST_F(DroppedMovieSceneTest, AnAviBecomesASceneOfItsSizeAndRatesHoldingTheMovie)
{
    const std::wstring path = (install.install() / L"clip.avi").wstring();
    TempInstall::write(path, TestMedia::toString(makeMovie()));
    // The scene count before the drop, used to check that exactly one scene is added.
    const int before = static_cast<int>(edit().getProject().getSceneList().size());
    ASSERT_TRUE(Edit::EditCommand::createSceneFromFile(path));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(static_cast<int>(edit().getProject().getSceneList().size()), before + 1);
    const Edit::Scene& scene = *edit().getCurrentScene();
    EXPECT_EQ(scene.name, L"clip");
    EXPECT_EQ(scene.videoWidth, movieWidth);
    EXPECT_EQ(scene.videoHeight, movieHeight);
    // The scene takes the movie's rate and scale unreduced: 24000 and 1001.
    EXPECT_EQ(scene.videoRate, 24000);
    EXPECT_EQ(scene.videoScale, 1001);
    EXPECT_EQ(scene.audioRate, 22050);
    const auto object = scene.getLayer(0).getObject(0);
    ASSERT_TRUE(object);
    ASSERT_FALSE(object->effects.empty());
    EXPECT_EQ(std::wstring(object->effects.front()->name), L"動画ファイル");
    // The third item of the movie effect holds the dropped file's path.
    EXPECT_EQ(std::wstring(object->effects.front()->items[2]->getFilePath()), path);
    // The object is as long as the movie at the scene's own rate.
    EXPECT_EQ(object->end - object->start + 1, movieFrames);

    // A file no reader opens makes no scene.
    const std::wstring text = (install.install() / L"notes.bin").wstring();
    TempInstall::write(text, "not a movie");
    EXPECT_FALSE(Edit::EditCommand::createSceneFromFile(text));
    EXPECT_EQ(static_cast<int>(edit().getProject().getSceneList().size()), before + 1);
    EXPECT_EQ(errors, std::vector<std::wstring>{L"このファイルには対応していません"});
}
