/*
 * Checks how a movie input keeps its play range in step with the object's length through edit
 * commands, item changes and timeline drags, and that each change undoes back to the saved text. A
 * fake reader stands for a 10 s file, and TestMovie routes item events to InputMovieEffect the way
 * a video input does. MovieLookup lets commands find TestMovie by name. The fixture registers the
 * reader with the input service, collects posted errors, and provides helpers that record an undo
 * entry in an update section before making a change.
 */
#include "edit/EditCommand.h"
#include "edit/UpdateSection.h"
#include "effect/EffectItemCheck.h"
#include "effect/EffectItemFile.h"
#include "effect/EffectTestSupport.h"
#include "effect/InputMovieEffect.h"
#include "plugin/InputPlugin.h"
#include "plugin/InputService.h"
#include "undo/UndoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace UndoTest;
namespace Command = Edit::EditCommand;

namespace {

// "ten.tst": 300 frames at 30 fps (10 s); any other name cannot be read.
class TenSecondReader : public Plugin::InputPlugin {
public:
    // The filter holds embedded nulls, so its length is given: 15 characters, a null, "*.tst", two
    // nulls and the literal's own terminator make 24, whereas a string built from the pointer
    // alone would stop at the first null.
    TenSecondReader() : InputPlugin(L"ten", std::wstring(L"TstFile (*.tst)\0*.tst\0\0", 24), flagVideo) {}

    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int) override
    {
        // Only the exact name opens; anything else returns null, which is how tests get an
        // unreadable file.
        if (path != L"ten.tst") {
            return nullptr;
        }
        auto file = std::make_shared<Plugin::InputFile>();
        file->flags = Plugin::InputFile::flagVideo;
        file->frameNum = 300;
        // 300 frames at 30/1 fps is 10 s, the source length that the range tests divide against.
        file->rate = 30;
        file->scale = 1;
        return file;
    }
};

// A media input as the video file input dispatches its item events.
class TestMovie : public Effect::EffectBase, public Effect::InputMovieEffect {
public:
    TestMovie() : EffectBase(L"テスト動画", KindInput, MediaVideo), InputMovieEffect(1, &position, &speed, &file, &loop)
    {
        // The play position track is then set to run from 0 to 10 s, the whole source.
        initPlayPositionItem();
        EffectTest::setTrack(position, L"再生範囲", {0, 10});
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<TestMovie>(); }

    bool procItemEvent(const Effect::ItemEvent& event) override
    {
        // Returns whether the event was handled; events not listed here give false.
        switch (event.type) {
        case Effect::ItemEvent::ItemChanged: {
            auto* const* item = std::get_if<Effect::EffectItem*>(&event.argument);
            // A speed change refits the object's length and a file change reloads the file; a
            // change to any other item is not handled.
            if (item && *item == &speed) {
                return fitLengthToSpeed(event);
            }
            return item && *item == &file && reloadFile(event);
        }
        case Effect::ItemEvent::FileGiven:
            return setFile(event, std::get<std::wstring>(event.argument));
        // Splits and drags of either end all adjust the play range.
        case Effect::ItemEvent::ObjectSplit:
        case Effect::ItemEvent::TimelineDragA:
        case Effect::ItemEvent::TimelineDragB:
            return adjustPlayRange(event);
        default:
            return false;
        }
    }

    Effect::EffectItemNumber position{items, L"再生位置", 0, 0, 20000, 0.001};
    Effect::EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
    Effect::EffectItemFile file{items, L"ファイル", L"\0", L"ten.tst"};
    Effect::EffectItemCheck loop{items, L"ループ再生", false};
};

// The fixture's registry plus the test movie, which commands copy by its name.
class MovieLookup : public Edit::EffectLookup {
public:
    // The lookup installs itself for its lifetime and puts the wrapped lookup back in its
    // destructor; copying is deleted so each install is restored once.
    explicit MovieLookup(const Edit::EffectLookup& base) : base(base) { install(this); }
    ~MovieLookup() override { install(&base); }
    MovieLookup(const MovieLookup&) = delete;
    MovieLookup& operator=(const MovieLookup&) = delete;

    const Effect::EffectBase* findEffect(std::wstring_view name) const override
    {
        // Only the test movie's name is answered here; every other name goes to the wrapped
        // lookup.
        return name == movie.name ? &movie : base.findEffect(name);
    }
    const Effect::EffectBase* getOutputEffect(const Effect::EffectBase& input) const override
    {
        return base.getOutputEffect(input);
    }

private:
    const Edit::EffectLookup& base;
    TestMovie movie;
};

class MediaPlayPositionEditTest : public UndoFixture {
protected:
    MediaPlayPositionEditTest()
    {
        // The reader is registered and the extension list updated before any test gives a file.
        input->registerPlugin(std::make_shared<TenSecondReader>());
        input->updateExtTypeList();
        // Errors the edit would show are collected instead, so tests can compare them.
        edit().getHooks().postError = [this](const std::wstring& text) { errors.push_back(text); };
    }

    // A 10 s movie object on a free layer, frames start..end.
    std::shared_ptr<Edit::Object> placeMovie(int start, int end)
    {
        auto object = scene().addObject(layer, start, end);
        object->effects.push_back(std::make_shared<TestMovie>());
        scene().updateLayerObjects();
        return object;
    }

    static TestMovie& movieOf(const std::shared_ptr<Edit::Object>& object)
    {
        return dynamic_cast<TestMovie&>(*object->effects.front());
    }

    static std::vector<double> rangeOf(const std::shared_ptr<Edit::Object>& object)
    {
        const Effect::EffectItemNumber& position = movieOf(object).position;
        std::vector<double> values;
        // One value per key of the play position track, from start to end, in seconds.
        for (int i = 0; i < position.getValueCount(); ++i) {
            values.push_back(position.getKeyValue(i));
        }
        return values;
    }

    // What the setting window does when the user changes an item: one undo step holding the
    // effect's state before the change, then the item event.
    void changeItem(const std::shared_ptr<Edit::Object>& object, Effect::EffectItem& item,
                    const std::function<void()>& change)
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        section.beginUndo();
        const auto& effect = object->effects.front();
        // The effect's state is recorded before change() runs, so undo returns to it; the item
        // event then receives the section it may edit in.
        edit().getUndo().pushEffectUpdate(effect);
        change();
        effect->procItemEvent({Effect::ItemEvent::ItemChanged, &section, object.get(), effect, &item});
    }

    // What the timeline does when the user drags an end of the object.
    bool dragEdge(const std::shared_ptr<Edit::Object>& object, bool start, int frame)
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        section.beginUndo();
        // The object's state is recorded before the edge moves, and the event carries the old edge
        // frame as its argument.
        edit().getUndo().pushObjectUpdate(object);
        int& edge = start ? object->start : object->end;
        const int old = edge;
        edge = frame;
        const auto& effect = object->effects.front();
        const int type = start ? Effect::ItemEvent::TimelineDragA : Effect::ItemEvent::TimelineDragB;
        return effect->procItemEvent({type, &section, object.get(), effect, old});
    }

    static constexpr int layer = 20;
    // Built from the fixture's lookup and installed until the fixture is destroyed.
    MovieLookup movieLookup{lookup};
    // Declared before input, and members initialise in declaration order, so the holder is built
    // first and input reads its instance.
    System::SingletonHolder<Plugin::InputService> inputService;
    Plugin::InputService* input = System::Singleton<Plugin::InputService>::instance;
    std::vector<std::wstring> errors;
};

TEST_F(MediaPlayPositionEditTest, SplittingAMovieHandsEachPieceItsPartOfThePlayRange)
{
    const auto movie = placeMovie(0, 299);
    select({movie});
    const std::string before = saved();
    // Splitting at frame 90 leaves the left piece 0..89, which is 90 frames or 3 s, so its range
    // is 0..3 and the right piece plays 3..10.
    Command::splitObject(90);

    const auto left = objectAt(layer, 0);
    // Any frame inside the right piece finds it.
    const auto right = objectAt(layer, 200);
    ASSERT_TRUE(left && right);
    ASSERT_NE(left, right);
    EXPECT_EQ(left->end, 89);
    EXPECT_EQ(rangeOf(left), (std::vector<double>{0, 3}));
    EXPECT_EQ(rangeOf(right), (std::vector<double>{3, 10}));

    undo().undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(MediaPlayPositionEditTest, ASpeedChangeFitsTheLengthToThePlayRangeAndUndoesAsOneStep)
{
    struct Case {
        double speed;
        int length;
    };
    // 10 s of source at 30 fps; never below one frame, and a speed too small changes nothing.
    const Case cases[] = {{200, 150}, {50, 600}, {-100, 300}, {2000, 15}, {0.05, 300}};
    int start = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        const auto movie = placeMovie(start, start + 299);
        // Objects sit 1000 frames apart so that one row's movie, even at 600 frames, never touches
        // the next.
        start += 1000;
        const std::string before = saved();
        changeItem(movie, movieOf(movie).speed, [&] { movieOf(movie).speed.setValue(c.speed, 0); });
        EXPECT_EQ(movie->end - movie->start + 1, c.length);
        undo().undo();
        // Each speed change is a single undo step back to the text saved before it.
        EXPECT_EQ(saved(), before);
    }
}

TEST_F(MediaPlayPositionEditTest, TrimmingTheStartMovesThePositionUnlessTheRangeIsFixed)
{
    const auto movie = placeMovie(0, 299);
    const std::string before = saved();
    // Moving the start to 30 cuts 30 frames, 1 s, from the front, so the range starts at 1 while
    // its end stays at 10.
    ASSERT_TRUE(dragEdge(movie, true, 30));
    EXPECT_EQ(rangeOf(movie), (std::vector<double>{1, 10}));
    EXPECT_EQ(movie->start, 30);
    undo().undo();
    EXPECT_EQ(saved(), before);

    // Pulling the end in cuts the range's end; pulling it past the source ends it with the source.
    const auto restored = objectAt(layer, 0);
    ASSERT_TRUE(restored);
    // Frames 0..149 are 150 frames, 5 s.
    ASSERT_TRUE(dragEdge(restored, false, 149));
    EXPECT_EQ(rangeOf(restored), (std::vector<double>{0, 5}));
    ASSERT_TRUE(dragEdge(restored, false, 400));
    EXPECT_EQ(rangeOf(restored), (std::vector<double>{0, 10}));
    EXPECT_EQ(restored->end, 299);

    edit().settings.fixedMovieTimeRange = 1;
    // With fixedMovieTimeRange set, the drag is not handled and the range keeps 0..10.
    EXPECT_FALSE(dragEdge(restored, true, 60));
    EXPECT_EQ(rangeOf(restored), (std::vector<double>{0, 10}));
}

TEST_F(MediaPlayPositionEditTest, AGivenFileSetsTheWholeSourceAndAnUnreadableOneIsCleared)
{
    const auto movie = placeMovie(0, 9);
    TestMovie& effect = movieOf(movie);
    {
        Edit::UpdateSection section = edit().createUpdateSection();
        const auto& first = movie->effects.front();
        // The given file sets the length to the whole source, 300 frames, and the range to 0..10.
        ASSERT_TRUE(first->procItemEvent(
            {Effect::ItemEvent::FileGiven, &section, movie.get(), first, std::wstring(L"ten.tst")}));
    }
    EXPECT_EQ(movie->end, 299);
    EXPECT_EQ(rangeOf(movie), (std::vector<double>{0, 10}));

    // The unreadable name clears the path and posts the error, and the length is left unchanged.
    changeItem(movie, effect.file, [&] { effect.file.path = L"broken.tst"; });
    EXPECT_TRUE(effect.file.path.empty());
    EXPECT_EQ(errors, std::vector<std::wstring>{L"このファイルには対応していません"});
    EXPECT_EQ(movie->end, 299);
}

TEST_F(MediaPlayPositionEditTest, MiddlePointsOrALoopKeepTheLength)
{
    const auto movie = placeMovie(0, 299);
    movie->points = {100};
    // A middle point at frame 100 keeps the length at double speed, and so does the loop setting
    // below.
    changeItem(movie, movieOf(movie).speed, [&] { movieOf(movie).speed.setValue(200, 0); });
    EXPECT_EQ(movie->end, 299);

    const auto looped = placeMovie(400, 699);
    movieOf(looped).loop.value = true;
    changeItem(looped, movieOf(looped).speed, [&] { movieOf(looped).speed.setValue(200, 0); });
    EXPECT_EQ(looped->end, 699);
}

} // namespace
