// The media inputs' item events and YUV menu with the hooks start-up installs: object lengths,
// play ranges, messages and undo steps through the real edit and undo services.
#include "../window/MenuItems.h"
#include "system/Seam.h"

#include "app/MediaInputHooks.h"
#include "cache/CacheService.h"
#include "component/setting/SettingPanelPopups.h"
#include "effect/input/ImageLoad.h"
#include "effect/input/MovieLoad.h"
#include "effect/input/SceneInputs.h"
#include "effect/input/WaveImageInput.h"
#include "menu/EditMenu.h"
#include "plugin/input/InputService.h"
#include "support/EditHookScript.h"
#include "support/FakeMedia.h"
#include "system/Text.h"
#include "undo/UndoTestSupport.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

using Effect::ItemEvent;

namespace {

// Fixture on the undo fixture's scene, edit service and history. Each test gets a fake format
// reader over media, the media input hooks installed on the edit service, the settings panel
// popups behind their seam, and error messages collected in errors instead of shown.
class MediaInputEditTest : public UndoTest::UndoFixture {
protected:
    MediaInputEditTest()
    {
        // The reader is registered before the extension list is rebuilt and before the hooks go
        // in, so that the fake files count as readable when the first event arrives.
        System::Singleton<Plugin::InputService>::get().registerPlugin(std::make_shared<FakeFormatReader>(media));
        System::Singleton<Plugin::InputService>::get().updateExtTypeList();
        App::installMediaInputHooks(edit());
        popups_.emplace(Effect::SettingPanel::popupSeam(), &Component::settingPanelPopups());
        // Tests compare errors with the exact message text, so every posted error must land here.
        Support::scriptHooks(edit()).postError = [this](const std::wstring& text) { errors.push_back(text); };
    }
    // Teardown runs in reverse: the popup seam goes first, then the hooks, so that no later test
    // sees this fixture's edit service.
    ~MediaInputEditTest() override
    {
        popups_.reset();
        App::removeMediaInputHooks();
    }

    // Puts a movie input on layer 6 from start to end and keeps it in movie and object.
    // position(), speed(), send() and length() all use these two fields, so each movie test calls
    // this first.
    std::shared_ptr<Effect::MovieLoad> placeMovie(int start, int end, const std::wstring& path)
    {
        movie = std::make_shared<Effect::MovieLoad>();
        movie->items[2]->setFilePath(path.c_str());
        object = scene().addObject(6, start, end);
        object->effects.push_back(movie);
        // Without this the scene's layers would not list the new object.
        scene().updateLayerObjects();
        return movie;
    }

    // Item 0 holds the play range: key 0 is where playback starts and key 1 where it ends, in
    // seconds.
    Effect::EffectItemNumber& position() { return movie->items[0]->to<Effect::EffectItemNumber>(); }
    Effect::EffectItemNumber& speed() { return movie->items[1]->to<Effect::EffectItemNumber>(); }

    // One event inside an edit scope with its undo group open, as the item controls send them.
    bool send(int type, decltype(ItemEvent::argument) argument)
    {
        // The scope closes when send returns, which ends the edit section and with it any undo
        // step the event recorded.
        auto scope = edit().createUpdateSection();
        scope.beginUndo();
        return movie->procItemEvent({type, &scope, object.get(), movie, std::move(argument)});
    }

    // Both ends count: start 10 and end 39 give 30 frames.
    int length() const { return object->end - object->start + 1; }

    FakeMedia media;
    System::SingletonHolder<Plugin::InputService> input;
    System::SingletonHolder<Cache::CacheService> caches;
    std::shared_ptr<Effect::MovieLoad> movie;
    std::shared_ptr<Edit::Object> object;
    std::vector<std::wstring> errors;
    // Optional so that the destructor can remove the popup seam before the hooks.
    std::optional<System::SeamInstall<const Effect::SettingPanel::Popups*>> popups_;
};

} // namespace

TEST_F(MediaInputEditTest, AGivenFileSetsTheRangeAndLengthAndTheAudioMark)
{
    // An empty path first, so that the given file alone sets the length; 191 frames before the
    // event.
    placeMovie(10, 200, L"");
    EXPECT_TRUE(send(ItemEvent::FileGiven, std::wstring(L"C:\\clip.fake")));
    // 1 s at the scene's 30 fps.
    EXPECT_EQ(object->start, 10);
    // The fake clip lasts one second: 30 frames at 30 fps, so end becomes 39 while start stays at
    // 10.
    EXPECT_EQ(length(), 30);
    EXPECT_NEAR(position().getKeyValue(0), 0.0, 1e-9);
    EXPECT_NEAR(position().getKeyValue(1), 1.0, 1e-9);
    EXPECT_EQ(movie->getWithAudioItem().value, 1);
    EXPECT_EQ(movie->getTrackNum(0), 1);
}

TEST_F(MediaInputEditTest, AnUnreadableFileIsClearedWithAMessage)
{
    // A readable file is loaded first so that the audio mark is on and its clearing can be seen.
    placeMovie(0, 99, L"C:\\clip.fake");
    ASSERT_TRUE(send(ItemEvent::FileGiven, std::wstring(L"C:\\clip.fake")));
    EXPECT_EQ(movie->getWithAudioItem().value, 1);
    movie->items[2]->setFilePath(L"C:\\missing.fake");
    // ItemChanged with an unreadable path returns false, empties the path, posts one message,
    // turns the audio mark off and gives back the default display name.
    EXPECT_FALSE(send(ItemEvent::ItemChanged, movie->items[2]));
    EXPECT_STREQ(movie->items[2]->getFilePath(), L"");
    EXPECT_EQ(errors, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_EQ(movie->getWithAudioItem().value, 0);
    EXPECT_EQ(movie->getDisplayName(), L"動画ファイル");
}

TEST_F(MediaInputEditTest, ASpeedChangeFitsTheLengthInOneUndoStep)
{
    placeMovie(0, 29, L"C:\\clip.fake");
    struct Case {
        double speed;
        bool changed;
        int length;
    };
    // Speed in percent of a 30-frame second: 200 halves it to 15, 50 doubles it to 60. -100 counts
    // as a change but keeps 30 frames. 5 and 0 are rejected and change nothing.
    const Case cases[] = {{200, true, 15}, {50, true, 60}, {-100, true, 30}, {5, false, 30}, {0, false, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        speed().setValue(c.speed, 0);
        const size_t steps = history().steps.size();
        EXPECT_EQ(send(ItemEvent::ItemChanged, &speed()), c.changed);
        EXPECT_EQ(length(), c.length);
        // An undo step is recorded only when the length actually changes, so -100 adds none.
        EXPECT_EQ(history().steps.size(), steps + (c.changed && c.length != 30 ? 1 : 0));
        if (c.changed && c.length != 30) {
            // The length is undone so that each case starts again from 30 frames.
            undo().undo();
            EXPECT_EQ(length(), 30);
            history().undoneCount = 0;
        }
    }
}

TEST_F(MediaInputEditTest, TrimmingTheStartMovesThePlayRangeUnlessItIsFixed)
{
    placeMovie(0, 29, L"C:\\clip.fake");
    // The media information must be loaded so that the event knows the clip's length.
    ASSERT_TRUE(movie->updateMediaInfo());
    // Three frames at 30 fps cut off the start: the range begins 0.1 s later.
    object->start = 3;
    // Frame 3 at 30 fps is 0.1 s, so the range start moves to 0.1 while its end stays at the
    // clip's 1.0 s.
    EXPECT_TRUE(send(ItemEvent::TimelineDragA, 0));
    EXPECT_NEAR(position().getKeyValue(0), 0.1, 1e-9);
    EXPECT_NEAR(position().getKeyValue(1), 1.0, 1e-9);
    EXPECT_EQ(object->start, 3);
    EXPECT_EQ(object->end, 29);

    // With the range fixed the drag reports no change and leaves the start key alone.
    edit().settings.fixedMovieTimeRange = 1;
    object->start = 6;
    EXPECT_FALSE(send(ItemEvent::TimelineDragA, 3));
    EXPECT_NEAR(position().getKeyValue(0), 0.1, 1e-9);

    // A cut: the second piece starts where the first one ended.
    edit().settings.fixedMovieTimeRange = 0;
    Edit::Object before;
    before.start = 0;
    before.end = 29;
    position().setValue(0.0, 0);
    object->start = 15;
    // The second piece starts 15 frames after the piece it was cut from, which begins at 0: 15 /
    // 30 = 0.5 s.
    EXPECT_TRUE(send(ItemEvent::ObjectSplit, &before));
    EXPECT_NEAR(position().getKeyValue(0), 0.5, 1e-9);
}

TEST_F(MediaInputEditTest, SeparatedAudioTakesItsTrack)
{
    placeMovie(0, 29, L"C:\\clip.fake");
    // The number the event carries becomes item 3's value.
    EXPECT_TRUE(send(ItemEvent::AudioSeparated, 2));
    EXPECT_EQ(movie->items[3]->to<Effect::EffectItemInteger>().value, 2);
}

TEST_F(MediaInputEditTest, TheYuvMenuSetsTheFocusedMoviesValueInOneUndoStep)
{
    placeMovie(0, 29, L"C:\\yuy2.fake");
    ASSERT_TRUE(movie->updateMediaInfo());
    scene().editState.focusObject = object;
    {
        // The seam picks the menu entry as a user would, so showYuvMenu runs without a popup. The
        // seam comes off at the end of the block.
        const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
            Window::PopupMenu::chooser(), [](HMENU menu, POINT) { return WindowTest::findCommand(menu, L"Full"); });
        movie->showYuvMenu();
    }
    EXPECT_EQ(movie->getYuvItem().range, 1);
    // Choosing Full takes one undo step, and undoing it restores Limited (range 0).
    EXPECT_EQ(history().steps.size(), 1u);
    undo().undo();
    EXPECT_EQ(movie->getYuvItem().range, 0);

    {
        Window::PopupMenu menu;
        Component::buildPanelMenu(menu, movie->yuvMenu());
        // After the undo the built menu marks the automatic space and Limited. Position 1 is the
        // range submenu, enabled for a YUY2 source.
        EXPECT_TRUE(WindowTest::isChecked(menu.getHandle(), WindowTest::findCommand(menu.getHandle(), L"自動")));
        EXPECT_TRUE(WindowTest::isChecked(menu.getHandle(), WindowTest::findCommand(menu.getHandle(), L"Limited")));
        EXPECT_FALSE(WindowTest::isChecked(menu.getHandle(), WindowTest::findCommand(menu.getHandle(), L"Full")));
        const UINT rangeState = ::GetMenuState(menu.getHandle(), 1, MF_BYPOSITION);
        EXPECT_EQ(rangeState & MF_GRAYED, 0u);
    }
    // Another object's movie is left alone.
    scene().editState.focusObject.reset();
    // The setter acts only on the focused object's movie; without focus it returns false and keeps
    // space 0.
    EXPECT_FALSE(movie->setYuvColorSpace(1));
    EXPECT_EQ(movie->getYuvItem().space, 0);
}

TEST_F(MediaInputEditTest, AWaveformPresetSetsItsSixItemsInOneUndoStep)
{
    auto wave = std::make_shared<Effect::WaveImageInput>();
    object = scene().addObject(6, 0, 29);
    object->effects.push_back(wave);
    scene().updateLayerObjects();
    scene().editState.focusObject = object;
    {
        Window::PopupMenu menu;
        Component::buildPanelMenu(menu, wave->presetMenu());
        // Five presets, labelled Type1 to Type5 in order.
        ASSERT_EQ(::GetMenuItemCount(menu.getHandle()), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(WindowTest::itemText(menu.getHandle(), i), L"Type" + std::to_wstring(i + 1));
        }
    }
    // Values no preset has, so that every item is seen to change and to come back.
    const auto values = [&wave] {
        return std::vector<int>{wave->resolutionX.value, wave->resolutionY.value, wave->spaceX.value,
                                wave->spaceY.value,      wave->spectrum.value,    wave->mirror.value};
    };
    // The two booleans come back as 1 in values(), which compares them with the preset table as
    // ints.
    wave->resolutionX.value = 7;
    wave->resolutionY.value = 9;
    wave->spaceX.value = 3;
    wave->spaceY.value = 4;
    wave->spectrum.value = true;
    wave->mirror.value = true;
    const std::vector<int> before = values();
    const std::vector<std::vector<int>> expected = {{0, 0, 0, 0, 0, 0},
                                                    {200, 100, 50, 50, 0, 0},
                                                    {32, 40, 25, 25, 1, 0},
                                                    {0, 0, 0, 0, 1, 0},
                                                    {40, 40, 80, 0, 1, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const std::wstring label = L"Type" + std::to_wstring(i + 1);
        {
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(),
                [&label](HMENU menu, POINT) { return WindowTest::findCommand(menu, label); });
            wave->showPresetMenu();
        }
        EXPECT_EQ(values(), expected[i]);
        // Each pass expects exactly one step in history, and the undo must bring back all six
        // earlier values.
        EXPECT_EQ(history().steps.size(), 1u);
        undo().undo();
        EXPECT_EQ(values(), before);
    }
    // Another object's waveform is left alone.
    scene().editState.focusObject.reset();
    // Without a focused object the preset is refused and nothing changes.
    EXPECT_FALSE(wave->applyPreset(Effect::BuiltinTables::waveformPresets[1]));
    EXPECT_EQ(values(), before);
}

TEST_F(MediaInputEditTest, AYc48SourceGreysTheRangeMenu)
{
    placeMovie(0, 29, L"C:\\yc48.fake");
    ASSERT_TRUE(movie->updateMediaInfo());
    Window::PopupMenu menu;
    Component::buildPanelMenu(menu, movie->yuvMenu());
    // For a YC48 source the range submenu at position 1 is greyed and left empty.
    EXPECT_NE(::GetMenuState(menu.getHandle(), 1, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(menu.getHandle(), 1)), 0);
}

TEST_F(MediaInputEditTest, ClearingTheCachesMakesInputsReadTheirFilesAgain)
{
    placeMovie(0, 29, L"C:\\clip.fake");
    ASSERT_TRUE(movie->updateMediaInfo());
    auto& images = System::Singleton<Cache::CacheService>::get().getImageCache();
    // Reading one frame fills the preload, so that its emptying can be seen.
    ASSERT_NE(images.getMovieFrame(L"C:\\clip.fake", 0, 0.0), nullptr);
    EXPECT_GT(images.preload().getTotal(), 0);
    const int count = Effect::InputMovieEffect::getMediaChangeCount();
    // Discarding caches raises the global change count by one. The movie's stored count then
    // differs, which marks its information as stale until updateMediaInfo reads the file again.
    Menu::EditMenu::discardCaches();
    EXPECT_EQ(Effect::InputMovieEffect::getMediaChangeCount(), count + 1);
    EXPECT_EQ(images.preload().getTotal(), 0);
    EXPECT_NE(movie->getMediaInfo().changeCount, Effect::InputMovieEffect::getMediaChangeCount());
    EXPECT_TRUE(movie->updateMediaInfo());
    EXPECT_EQ(movie->getMediaInfo().changeCount, count + 1);
}

TEST_F(MediaInputEditTest, ImageItemEvents)
{
    auto image = std::make_shared<Effect::ImageLoad>();
    auto target = scene().addObject(7, 0, 9);
    target->effects.push_back(image);
    // Image events may pass no scope; only the item 2 case needs one to see the panel rebuild
    // request.
    const auto event = [&](int type, decltype(ItemEvent::argument) argument, Edit::UpdateSection* scope) {
        return image->procItemEvent({type, scope, target.get(), image, std::move(argument)});
    };
    // An empty path: nothing to check.
    EXPECT_FALSE(event(ItemEvent::ItemChanged, image->items[0], nullptr));
    EXPECT_TRUE(event(ItemEvent::FileGiven, std::wstring(L"C:\\picture.fake"), nullptr));
    EXPECT_STREQ(image->items[0]->getFilePath(), L"C:\\picture.fake");
    EXPECT_TRUE(event(ItemEvent::ItemChanged, image->items[0], nullptr));
    {
        auto scope = edit().createUpdateSection();
        // Changing item 2 asks for the settings panels to be rebuilt, since it decides whether
        // item 1 is visible.
        EXPECT_TRUE(event(ItemEvent::ItemChanged, image->items[2], &scope));
        EXPECT_TRUE(scope.settingPanelsRebuild);
    }
    image->items[2]->to<Effect::EffectItemCheck>().value = true;
    image->updateItemState();
    EXPECT_TRUE(image->items[1]->to<Effect::EffectItemNumber>().visible);
    // The information text joins the path, the 4 x 2 size and the plugin name with line breaks.
    EXPECT_EQ(image->getFileInformationText(), L"C:\\picture.fake\nImage: 4 x 2 \nPlugin: Fake");

    image->items[0]->setFilePath(L"C:\\missing.fake");
    // An unreadable image is handled like a movie: path emptied, one message, no information text.
    EXPECT_FALSE(event(ItemEvent::ItemChanged, image->items[0], nullptr));
    EXPECT_STREQ(image->items[0]->getFilePath(), L"");
    EXPECT_EQ(errors, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_EQ(image->getFileInformationText(), L"");
}

TEST_F(MediaInputEditTest, ASceneChoiceFitsTheObjectToTheScene)
{
    // Scene numbers resolve through the project, with that scene's video rate, scale and audio
    // rate. An unknown number gives nullopt.
    const System::SeamInstall<Cache::SceneLookup> scenesInstalled(
        Cache::sceneLookup(), [this](int number) -> std::optional<Cache::SceneSource> {
            const std::shared_ptr<Edit::Scene> found = edit().getProject().findScene(number);
            if (!found) {
                return std::nullopt;
            }
            return Cache::SceneSource{found.get(), found->videoRate, found->videoScale, found->audioRate};
        });
    Edit::Scene& inner = *edit().getProject().getScene(3);
    // The inner scene's only object spans frames 0 to 59, so scene 3 is 60 frames long.
    inner.addObject(0, 0, 59);
    inner.updateLayerObjects();
    auto input = std::make_shared<Effect::SceneLoad>();
    auto target = scene().addObject(7, 0, 9);
    target->effects.push_back(input);
    scene().updateLayerObjects();
    auto& number = input->items[2]->to<Effect::EffectItemInteger>();
    number.value = 3;
    {
        auto scope = edit().createUpdateSection();
        scope.beginUndo();
        // Choosing scene 3 fits the object to that scene's length: 60 frames at the same 30 fps.
        EXPECT_TRUE(input->procItemEvent({ItemEvent::ItemChanged, &scope, target.get(), input, input->items[2]}));
    }
    // 60 frames of a 30 fps scene in a 30 fps scene.
    EXPECT_EQ(target->end - target->start + 1, 60);
    EXPECT_NE(input->getMediaInfoText().find(L"TotalTime: "), std::wstring::npos);
    number.value = 0;
    {
        auto scope = edit().createUpdateSection();
        // Scene 0 is not accepted: the event returns false and the information text is cleared.
        EXPECT_FALSE(input->procItemEvent({ItemEvent::ItemChanged, &scope, target.get(), input, input->items[2]}));
    }
    EXPECT_EQ(input->getMediaInfoText(), L"");
}

TEST_F(MediaInputEditTest, TheFileInformationNamesItsFormats)
{
    placeMovie(0, 29, L"C:\\yuy2.fake");
    // The text joins the path, the total time, the video size, rate and format, the audio rate,
    // channels and sample format, and the plugin.
    EXPECT_EQ(movie->getMediaInfoText(), L"C:\\yuy2.fake\nTotalTime: " + System::formatTimeSecond(1.0) +
                                             L"\nVideo: 4 x 2 / 10fps / YUY2\nAudio: 0.008khz / 2ch / PCM(float)32bit\n"
                                             L"Plugin: Fake");
    movie->items[2]->setFilePath(L"C:\\missing.fake");
    // For a file that cannot be read only the path remains.
    EXPECT_EQ(movie->getMediaInfoText(), L"C:\\missing.fake");
}
