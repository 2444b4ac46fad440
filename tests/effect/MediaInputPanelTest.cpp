// The media inputs' side of the setting window (through a fake panel), their names, and the
// parts that need no edit service: numbered names and the previous object's image.
#include "cache/CacheService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/SettingPanel.h"
#include "effect/input/ImageLoad.h"
#include "effect/input/ImageSequence.h"
#include "effect/input/MovieLoad.h"
#include "effect/input/SceneInputs.h"
#include "event/EventService.h"
#include "plugin/input/InputService.h"
#include "render/context/RenderContext.h"
#include "support/FakeMedia.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Records what an input installs on one control: how often it hooks item events, both conversions
// and their scale, and each extra button's caption with its click handler. Every call returns
// true, so the input goes on installing.
struct FakeControl : Effect::ItemControl {
    bool setItemEventHook() override
    {
        ++hooks;
        return true;
    }
    bool setValueConversion(Conversion shown, Conversion stored, double scale) override
    {
        toDisplay = std::move(shown);
        fromDisplay = std::move(stored);
        factor = scale;
        return true;
    }
    bool addExtraButton(const std::wstring& caption, std::function<void()> click) override
    {
        buttons.push_back(caption);
        clicks.push_back(std::move(click));
        return true;
    }

    int hooks = 0;
    // Stays empty until setValueConversion runs; tests read it as a bool to see whether a
    // conversion was installed, and they call both directions directly.
    Conversion toDisplay;
    Conversion fromDisplay;
    double factor = 0;
    std::vector<std::wstring> buttons;
    std::vector<std::function<void()>> clicks;
};

// Hands out one FakeControl per item name, which the map creates on first lookup, so the test's
// later lookups reach the same control the input filled. With withControls false every lookup
// fails.
struct FakePanel : Effect::SettingPanel {
    Effect::ItemControl* findItemControl(const Effect::EffectItem& item) override
    {
        return withControls ? &controls[item.name] : nullptr;
    }
    // Whether the play position is shown as frames; the frame conversion is installed only when
    // this is true.
    bool showsPlayPositionAsFrame() const override { return asFrames; }
    std::shared_ptr<Edit::Object> getObject() const override { return object; }

    std::map<std::wstring, FakeControl> controls;
    bool withControls = true;
    bool asFrames = true;
    std::shared_ptr<Edit::Object> object;
};

// The input goes first, ahead of the output. Callers that need another kind of object change the
// output's media afterwards.
std::shared_ptr<Edit::Object> videoObject(const std::shared_ptr<Effect::EffectBase>& input)
{
    auto object = std::make_shared<Edit::Object>();
    object->effects.push_back(input);
    // An output of video and audio after a video-and-audio input makes a video object.
    object->effects.push_back(std::make_shared<Effect::MovieLoad>());
    object->effects.back()->kind = Effect::EffectBase::KindOutput;
    return object;
}

class MediaInputPanelTest : public ::testing::Test {
protected:
    MediaInputPanelTest()
    {
        // The constructor body runs after all members are built, so the holders already provide
        // the input service and media exists for the fake reader. Refreshing the extension list
        // makes .fake paths recognised.
        System::Singleton<Plugin::InputService>::get().registerPlugin(std::make_shared<FakeFormatReader>(media));
        System::Singleton<Plugin::InputService>::get().updateExtTypeList();
    }

    std::shared_ptr<Effect::MovieLoad> movie(const std::wstring& path)
    {
        auto input = std::make_shared<Effect::MovieLoad>();
        // Item 2 is MovieLoad's file item.
        input->items[2]->setFilePath(path.c_str());
        return input;
    }

    FakeMedia media;
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Plugin::InputService> input;
    System::SingletonHolder<Cache::CacheService> caches;
};

} // namespace

TEST_F(MediaInputPanelTest, PlayPositionsShowAsFramesCountedFromOne)
{
    auto input = movie(L"C:\\clip.fake");
    FakePanel panel;
    panel.object = videoObject(input);
    EXPECT_TRUE(input->openFileItemControl(panel));
    const FakeControl& position = panel.controls[L"再生位置"];
    // Asserted because calling an empty std::function below would throw std::bad_function_call.
    ASSERT_TRUE(position.toDisplay);
    EXPECT_EQ(position.factor, 1.0);
    // 10 fps: 0 s is frame 1, 1 s frame 11; differences carry no offset.
    EXPECT_EQ(position.toDisplay(0.0, false), 1.0);
    EXPECT_EQ(position.toDisplay(1.0, false), 11.0);
    EXPECT_EQ(position.toDisplay(0.5, true), 5.0);
    // The reverse subtracts the offset before dividing: (11 − 1) / 10 = 1 s.
    EXPECT_EQ(position.fromDisplay(1.0, false), 0.0);
    EXPECT_EQ(position.fromDisplay(11.0, false), 1.0);
    EXPECT_EQ(position.fromDisplay(5.0, true), 0.5);
    // The movie's openFileItemControl hooks the file control once.
    EXPECT_EQ(panel.controls[L"ファイル"].hooks, 1);
    // An RGB source offers no YUV settings.
    EXPECT_TRUE(panel.controls[L"ファイル"].buttons.empty());

    // Without a readable file the values pass unchanged.
    input->items[2]->setFilePath(L"C:\\missing.fake");
    // The conversions installed earlier consult the media info when they are called, so dropping
    // it makes them return their input unchanged.
    input->forgetMediaInfo();
    EXPECT_EQ(position.toDisplay(2.5, false), 2.5);
    EXPECT_EQ(position.fromDisplay(2.5, false), 2.5);
}

TEST_F(MediaInputPanelTest, YuvSourcesOfVideoObjectsGetTheYuvButton)
{
    // path selects the fake format, videoObject false turns the output audio-only, and button says
    // whether "YUVの設定" is expected.
    struct Case {
        const wchar_t* path;
        bool videoObject;
        bool asFrames;
        bool button;
    };
    const Case cases[] = {
        {L"C:\\yuy2.fake", true, true, true},
        {L"C:\\yc48.fake", true, false, true},
        {L"C:\\rgb.fake", true, true, false},
        // A movie object without a video output does not draw its picture.
        {L"C:\\yuy2.fake", false, true, false},
    };
    for (const Case& c : cases) {
        // The trace names both the path and the object kind because the yuy2 file appears twice.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)) + (c.videoObject ? " video" : " other"));
        auto input = movie(c.path);
        FakePanel panel;
        panel.asFrames = c.asFrames;
        panel.object = videoObject(input);
        if (!c.videoObject) {
            // With an audio-only output the object no longer counts as a video object, so even a
            // YUV source gets no button.
            panel.object->effects.back()->media = Effect::EffectBase::MediaAudio;
        }
        EXPECT_TRUE(input->openFileItemControl(panel));
        EXPECT_EQ(panel.controls[L"ファイル"].buttons,
                  c.button ? std::vector<std::wstring>{L"YUVの設定"} : std::vector<std::wstring>{});
        // The play position conversion follows the panel's frame display, whether or not the
        // button is offered.
        EXPECT_EQ(bool(panel.controls[L"再生位置"].toDisplay), c.asFrames);
    }
    // No controls: nothing installed.
    FakePanel bare;
    bare.withControls = false;
    // With no control to find, openFileItemControl reports failure.
    EXPECT_FALSE(movie(L"C:\\yuy2.fake")->openFileItemControl(bare));
}

TEST_F(MediaInputPanelTest, FileInputsHookTheirFileControlForTheTooltip)
{
    // One panel serves three inputs and lookups go by item name, so AudioLoad and ImageLoad both
    // hook "ファイル", giving two hooks, while SceneLoad hooks "シーン".
    FakePanel panel;
    EXPECT_TRUE(std::make_shared<Effect::AudioLoad>()->openFileItemControl(panel));
    EXPECT_TRUE(std::make_shared<Effect::ImageLoad>()->openFileItemControl(panel));
    EXPECT_TRUE(std::make_shared<Effect::SceneLoad>()->openFileItemControl(panel));
    EXPECT_EQ(panel.controls[L"ファイル"].hooks, 2);
    EXPECT_EQ(panel.controls[L"シーン"].hooks, 1);
}

TEST_F(MediaInputPanelTest, NamesTracksAndTheAudioMark)
{
    auto image = std::make_shared<Effect::ImageLoad>();
    EXPECT_EQ(image->getDisplayName(), L"画像ファイル");
    // ImageLoad keeps its file in item 0, unlike MovieLoad's item 2; the display name is the file
    // name without its folders.
    image->items[0]->setFilePath(L"C:\\work\\pictures\\a.png");
    EXPECT_EQ(image->getDisplayName(), L"a.png");
    auto clip = movie(L"C:\\media\\clip.fake");
    EXPECT_EQ(clip->getDisplayName(), L"clip.fake");
    EXPECT_EQ(std::make_shared<Effect::AudioLoad>()->getDisplayName(), L"音声ファイル");

    Effect::SceneLoad scene;
    EXPECT_EQ(scene.getTrackNum(0), 1);
    EXPECT_EQ(scene.getTrackNum(1), 0);
    EXPECT_EQ(scene.getDisplayName(), L"シーン");

    // A new movie: position under "再生範囲" with two values, hidden track, no audio yet.
    Effect::MovieLoad fresh;
    // Item 0 of MovieLoad is the play position, and it holds two values.
    const auto& position = fresh.items[0]->to<Effect::EffectItemNumber>();
    EXPECT_EQ(position.type, Effect::EffectItem::TypePlayPosition);
    EXPECT_EQ(position.getValueCount(), 2);
    EXPECT_FALSE(fresh.items[3]->to<Effect::EffectItemInteger>().visible);
    EXPECT_EQ(fresh.getWithAudioItem().value, 0);
    EXPECT_EQ(fresh.getWithAudioItem().type, Effect::EffectItem::TypeInternalInteger);
    // Without a file the movie reports no track at index 0, unlike the fake clip below.
    EXPECT_EQ(fresh.getTrackNum(0), 0);
    // The fake files carry sound on one track.
    EXPECT_EQ(clip->getTrackNum(1), 1);
    // The extension match ignores case.
    EXPECT_TRUE(clip->isDropFileSupported(L"D:\\x.FAKE"));
    EXPECT_FALSE(clip->isDropFileSupported(L"D:\\x.txt"));
}

TEST_F(MediaInputPanelTest, TheWaveformPositionIsThePlayTimeIn128thsOfASecond)
{
    auto clip = movie(L"C:\\clip.fake");
    auto object = videoObject(clip);
    // The object spans frames 0 to 99, and the context sits at frame 15 of it.
    object->start = 0;
    object->end = 99;
    Edit::Scene scene{1, 0};
    Render::RenderContext context;
    context.scene = &scene;
    context.object = object;
    context.frame = 15;
    context.time = 15;
    Render::ObjectSection::set(context.section, *object, 15, 15);
    // The media info must be read before the waveform position can be taken; the position is
    // seconds times 128, so 0.5 × 128 = 64.
    ASSERT_TRUE(clip->updateMediaInfo());
    // 15 frames at 30 fps are 0.5 s.
    EXPECT_FLOAT_EQ(clip->getWaveformPosition(context), 64.0f);
}

TEST(ImageSequenceNameTest, NumberedNamesSplitAtTheLastDigitsBeforeTheExtension)
{
    // A match needs a non-empty prefix, digits ending right before the last dot, and something
    // after that dot; a dot in a folder name, as in "a.b", plays no part.
    struct Case {
        const wchar_t* path;
        bool matches;
        const wchar_t* prefix;
        const wchar_t* digits;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {L"C:\\a\\img0003.png", true, L"C:\\a\\img", L"0003", L".png"},
        {L"C:\\a.b\\x12y345.tar.gz", false, L"", L"", L""},
        {L"C:\\a.b\\x12y345.gz", true, L"C:\\a.b\\x12y", L"345", L".gz"},
        // The prefix takes at least one character, even a digit.
        {L"12.png", true, L"1", L"2", L".png"},
        {L"1.png", false, L"", L"", L""},
        {L"img.png", false, L"", L"", L""},
        {L"img5.", false, L"", L"", L""},
        {L"img5", false, L"", L"", L""},
        {L"", false, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        const auto split = Effect::splitNumberedName(c.path);
        ASSERT_EQ(split.has_value(), c.matches);
        if (split) {
            EXPECT_EQ(split->prefix, c.prefix);
            EXPECT_EQ(split->digits, c.digits);
            EXPECT_EQ(split->extension, c.extension);
        }
    }
    // Leading zeros are accepted; anything above 2147483647, or an empty string, gives no number.
    EXPECT_EQ(Effect::parseSequenceNumber(L"0007"), 7);
    EXPECT_EQ(Effect::parseSequenceNumber(L"2147483647"), 2147483647);
    EXPECT_EQ(Effect::parseSequenceNumber(L"2147483648"), std::nullopt);
    EXPECT_EQ(Effect::parseSequenceNumber(L"99999999999999999999"), std::nullopt);
    EXPECT_EQ(Effect::parseSequenceNumber(L""), std::nullopt);

    // A very long name of digits and dots is one pass, not a backtracking search.
    std::wstring longName(1000000, L'7');
    longName += L".png";
    const auto split = Effect::splitNumberedName(longName);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->digits.size(), 999999u);
    EXPECT_EQ(Effect::parseSequenceNumber(split->digits), std::nullopt);
}

TEST(ImageSequenceTest, SparseNumbersFindTheNearestLowerFileAtOnce)
{
    TempInstall install;
    for (const wchar_t* name :
         {L"a0.png", L"a7.png", L"a2000000000.png", L"a99999999999.png", L"ab3.png", L"a12.txt"}) {
        TempInstall::write(install.install() / name, "x");
    }
    // The expected paths are built by plain concatenation with a backslash and must equal
    // fileFor's results as strings.
    const std::wstring folder = install.install().wstring() + L"\\";
    Effect::ImageSequence sequence;
    sequence.scan(folder + L"a0.png");
    EXPECT_EQ(sequence.getFirst(), 0);
    EXPECT_EQ(sequence.getLast(), 2000000000);
    const std::wstring chosen = folder + L"a0.png";
    struct Case {
        int number;
        const wchar_t* file;
    };
    const Case cases[] = {
        {-5, L"a0.png"}, {6, L"a0.png"}, {7, L"a7.png"}, {1999999999, L"a7.png"}, {2147483647, L"a2000000000.png"}};
    for (const Case& c : cases) {
        // fileFor gives the existing file with the largest number not above the requested one, or
        // the first file when the number lies below them all; 1999999999 finds a7.png across the
        // gap.
        EXPECT_EQ(sequence.fileFor(c.number, chosen), folder + c.file) << c.number;
    }
    // Numbers below the chosen one are left out.
    sequence.scan(folder + L"a7.png");
    EXPECT_EQ(sequence.getFirst(), 7);
    EXPECT_EQ(sequence.fileFor(3, L"chosen"), folder + L"a7.png");
    // A chosen name without digits, or a chosen number too large: no sequence.
    sequence.scan(folder + L"ab.png");
    EXPECT_TRUE(sequence.empty());
    sequence.scan(folder + L"a99999999999.png");
    EXPECT_TRUE(sequence.empty());
    // With no sequence, fileFor hands back the chosen path it was given.
    EXPECT_EQ(sequence.fileFor(3, L"chosen"), L"chosen");
}
