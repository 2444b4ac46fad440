#include "TimelineFixture.h"

#include "../../control/ControlFixture.h"
#include "edit/Layer.h"
#include "effect/input/MovieLoad.h"
#include "media/WaveformBuffer.h"
#include "plugin/input/InputService.h"
#include "render/RenderVideoWorker.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include "support/FakeMedia.h"
#include "system/Singleton.h"

#include <cstdlib>

namespace ComponentTest {
namespace {

using ControlTest::styleColor;

bool paintCloseTo(uint32_t a, uint32_t b, int tolerance = 6)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
            return false;
        }
    }
    return true;
}

// Each object type selected and not, a hidden layer, the focus outline, a layer-range band and
// the tempo grid, under the pinned style and the prefix's font.
class TimelinePaintTest : public TimelineFixture {
protected:
    static constexpr const wchar_t* types[] = {
        EditTest::videoInputName, EditTest::audioInputName, EditTest::movieInputName, EditTest::blurName,
        EditTest::volumeName,     EditTest::fadeName,       EditTest::groupName};

    TimelinePaintTest()
    {
        for (int layer = 0; layer < 7; ++layer) {
            plain.push_back(add(types[layer], layer, 100, 199));
            chosen.push_back(add(types[layer], layer, 300, 399));
            edit().getFocus().selectObject(chosen.back(), false);
        }
        hiddenObject = add(EditTest::videoInputName, 7, 100, 199);
        {
            auto section = edit().createUpdateSection();
            section.getScene().ensureLayer(7);
            section.getScene().getLayer(7).layer->hidden = true;
        }
        edit().getFocus().setFocusObject(plain[0]);
        timeline().refreshView(-1);
    }

    // A pixel of the object area, area coordinates.
    uint32_t pixel(const WindowTest::ClientPicture& shot, int x, int y)
    {
        return shot.at(area().rect.x + x, area().rect.y + y);
    }
    int rowTop(int layer) { return layer * timeline().layerHeight; }

    std::vector<std::shared_ptr<Edit::Object>> plain;
    std::vector<std::shared_ptr<Edit::Object>> chosen;
    std::shared_ptr<Edit::Object> hiddenObject;
};

TEST_F(TimelinePaintTest, ObjectsShowTheirTypeSelectionHiddenLayerAndFocus)
{
    const auto shot = picture();
    save(shot, L"timeline-objects.png");
    const char* selectedKeys[] = {"ObjectVideoSelect",       "ObjectAudioSelect",       "ObjectVideoSelect",
                                  "ObjectVideoFilterSelect", "ObjectAudioFilterSelect", "ObjectVideoFilterSelect",
                                  "ObjectControlSelect"};
    const char* plainKeys[] = {"ObjectVideo",       "ObjectAudio",       "ObjectVideo",  "ObjectVideoFilter",
                               "ObjectAudioFilter", "ObjectVideoFilter", "ObjectControl"};
    for (int layer = 0; layer < 7; ++layer) {
        SCOPED_TRACE(layer);
        const int y = rowTop(layer) + timeline().layerHeight - 3;
        EXPECT_TRUE(paintCloseTo(pixel(shot, 390, y), styleColor(selectedKeys[layer])))
            << std::hex << pixel(shot, 390, y);
        // The plain body runs from the key's first colour at its left to the last at its right.
        EXPECT_TRUE(paintCloseTo(pixel(shot, 102, y), styleColor(plainKeys[layer]), 12))
            << std::hex << pixel(shot, 102, y);
        EXPECT_TRUE(paintCloseTo(pixel(shot, 197, y), styleColor(plainKeys[layer], 1), 12))
            << std::hex << pixel(shot, 197, y);
        // The strip above the body shows the row.
        EXPECT_TRUE(paintCloseTo(pixel(shot, 150, rowTop(layer) + 3), styleColor("Layer")))
            << std::hex << pixel(shot, 150, rowTop(layer) + 3);
    }
    // A hidden layer's row.
    EXPECT_TRUE(paintCloseTo(pixel(shot, 250, rowTop(7) + 10), styleColor("LayerDisable")));
    // The focus outline down the focus object's left side (Wine's Direct2D draws the dashes
    // solid), and none on the other plain objects.
    const auto outline = [&](int layer) {
        int lit = 0;
        for (int y = rowTop(layer) + 7; y < rowTop(layer) + timeline().layerHeight - 1; ++y) {
            lit += paintCloseTo(pixel(shot, 100, y), styleColor("BorderSelect"), 70) ? 1 : 0;
        }
        return lit;
    };
    EXPECT_GE(outline(0), 4);
    EXPECT_EQ(outline(1), 0);
    // The cursor at frame 0.
    EXPECT_TRUE(paintCloseTo(pixel(shot, 0, rowTop(8) + 10), styleColor("FrameCursor"), 12))
        << std::hex << pixel(shot, 0, rowTop(8) + 10);
}

TEST_F(TimelinePaintTest, TheTempoGridDrawsDashedBeatAndBarLines)
{
    timeline().settings.tempoGrid = 1;
    timeline().procPaint();
    const auto shot = picture();
    save(shot, L"timeline-tempo-grid.png");
    // 30 fps at 120 bpm: a beat every 15 frames, a bar every 60; row 10 between the bands of
    // the group controls above.
    const int top = rowTop(10);
    const auto column = [&](int x) {
        int lit = 0;
        for (int y = top + 1; y < top + timeline().layerHeight; ++y) {
            lit += pixel(shot, x, y) != styleColor("Layer") ? 1 : 0;
        }
        return lit;
    };
    EXPECT_GT(column(210), 20) << "a beat line";
    EXPECT_GT(column(240), 20) << "a bar line";
    EXPECT_EQ(column(218), 0) << "between the lines";
    EXPECT_NE(pixel(shot, 240, top + 10), pixel(shot, 210, top + 10)) << "bars and beats differ";
    timeline().settings.tempoGrid = 0;
    timeline().procPaint();
    const auto plainShot = picture();
    EXPECT_EQ(plainShot.at(area().rect.x + 210, area().rect.y + top + 10), styleColor("Layer"));
}

TEST_F(TimelinePaintTest, AControlObjectBracketsTheLayersItReaches)
{
    const auto camera = add(EditTest::cameraName, 12, 500, 699);
    {
        auto section = edit().createUpdateSection();
        section.layersChanged = true;
        auto& range = static_cast<EditTest::CameraControl&>(*camera->effects.front()).range;
        range.value = 3;
        camera->hasLayerRange = true;
        section.getScene().markChanged(*camera, false);
    }
    timeline().refreshView(-1);
    const auto shot = picture();
    save(shot, L"timeline-layer-range.png");
    // The band fills the reached rows between the control's start and end.
    EXPECT_TRUE(paintCloseTo(pixel(shot, 600, rowTop(14) + 10), styleColor("LayerRange")))
        << std::hex << pixel(shot, 600, rowTop(14) + 10);
    EXPECT_TRUE(paintCloseTo(pixel(shot, 501, rowTop(14) + 10), styleColor("LayerRangeFrame"), 12));
    EXPECT_TRUE(paintCloseTo(pixel(shot, 600, rowTop(16) + 10), styleColor("Layer"))) << "below the reach";
    EXPECT_TRUE(paintCloseTo(pixel(shot, 750, rowTop(14) + 10), styleColor("LayerDisable"))) << "past the scene's end";
}

// A sound whose waveform is a loud first half and a quiet second half, one point per frame.
class WaveAudio : public EditTest::AudioInput {
public:
    WaveAudio() : wave_(std::make_shared<::Media::WaveformBuffer>(1))
    {
        auto* points = static_cast<uint8_t*>(wave_->data.data());
        for (int i = 0; i < wave_->pointCount; ++i) {
            const int swing = i < 50 ? 100 : 20;
            points[i * 2] = static_cast<uint8_t>(128 - swing);
            points[i * 2 + 1] = static_cast<uint8_t>(128 + swing);
        }
    }
    std::shared_ptr<::Media::WaveformBuffer> getWaveform() const override { return wave_; }
    float getWaveformPosition(const Render::RenderContext& context) const override
    {
        return static_cast<float>(context.section.ratio * 99.0);
    }

private:
    std::shared_ptr<::Media::WaveformBuffer> wave_;
};

TEST_F(TimelinePaintTest, AnAudioObjectShowsItsWaveformInsteadOfItsName)
{
    const auto sound = add(EditTest::audioInputName, 12, 600, 699);
    sound->effects.front() = std::make_shared<WaveAudio>();
    timeline().settings.hideObjectNameWaveform = 1;
    timeline().refreshView(-1);
    const auto shot = picture();
    save(shot, L"timeline-waveform.png");
    const int top = rowTop(12);
    const int h = timeline().layerHeight;
    const uint32_t wave = styleColor("ObjectWaveform");
    // Loud: the column reaches high above the middle; quiet: only near it.
    EXPECT_TRUE(paintCloseTo(pixel(shot, 620, top + h - 5), wave, 12)) << std::hex << pixel(shot, 620, top + h - 5);
    EXPECT_TRUE(paintCloseTo(pixel(shot, 620, top + 11), wave, 12)) << std::hex << pixel(shot, 620, top + 11);
    EXPECT_FALSE(paintCloseTo(pixel(shot, 680, top + 11), wave, 12)) << std::hex << pixel(shot, 680, top + 11);
    EXPECT_TRUE(paintCloseTo(pixel(shot, 680, top + h - (128 * (h - 6)) / 256), wave, 12));
}

// A sound file of the fake reader (2.5 s) whose waveform is loud for its first second and quiet
// after: the real play position of "音声ファイル" picks the points.
class PlayedWave : public Effect::AudioLoad {
public:
    PlayedWave() : wave_(std::make_shared<::Media::WaveformBuffer>(3))
    {
        auto* points = static_cast<uint8_t*>(wave_->data.data());
        for (int i = 0; i < wave_->pointCount; ++i) {
            const int swing = i < 128 ? 100 : 20;
            points[i * 2] = static_cast<uint8_t>(128 - swing);
            points[i * 2 + 1] = static_cast<uint8_t>(128 + swing);
        }
        items[2]->setFilePath(L"C:\\tone.fake");
    }
    std::shared_ptr<::Media::WaveformBuffer> getWaveform() const override { return wave_; }

private:
    std::shared_ptr<::Media::WaveformBuffer> wave_;
};

TEST_F(TimelinePaintTest, AMediaObjectsWaveformFollowsItsPlayPosition)
{
    FakeMedia media;
    System::SingletonHolder<Plugin::InputService> input;
    System::Singleton<Plugin::InputService>::get().registerPlugin(std::make_shared<FakeInputReader>(media));
    System::Singleton<Plugin::InputService>::get().updateExtTypeList();
    const auto sound = add(EditTest::audioInputName, 12, 600, 699);
    auto played = std::make_shared<PlayedWave>();
    ASSERT_TRUE(played->updateMediaInfo());
    sound->effects.front() = played;
    timeline().settings.hideObjectNameWaveform = 1;
    const int top = rowTop(12);
    const int h = timeline().layerHeight;
    const uint32_t wave = styleColor("ObjectWaveform");
    struct Case {
        double start;
        // Whether frame 615 (0.5 s into the object at 30 fps) shows the loud part, and whether the
        // middle line is drawn at frame 650 (1.67 s) and 690 (3 s).
        bool loudAt615;
        bool drawnAt650;
        bool drawnAt690;
    };
    // From 0 s the first second is loud; from 1 s the object starts in the quiet part. Past the
    // file's end (2.5 s of media) nothing is drawn.
    const Case cases[] = {{0.0, true, true, false}, {1.0, false, false, false}, {0.0, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        played->items[0]->to<Effect::EffectItemNumber>().setValue(c.start, 0);
        timeline().refreshView(-1);
        const auto shot = picture();
        const int middle = top + h - (128 * (h - 6)) / 256;
        EXPECT_EQ(paintCloseTo(pixel(shot, 615, top + 11), wave, 12), c.loudAt615)
            << std::hex << pixel(shot, 615, top + 11);
        EXPECT_TRUE(paintCloseTo(pixel(shot, 615, middle), wave, 12));
        EXPECT_EQ(paintCloseTo(pixel(shot, 650, middle), wave, 12), c.drawnAt650);
        EXPECT_FALSE(paintCloseTo(pixel(shot, 650, top + 11), wave, 12));
        EXPECT_EQ(paintCloseTo(pixel(shot, 690, middle), wave, 12), c.drawnAt690);
    }
}

} // namespace
} // namespace ComponentTest

namespace ComponentTest {
namespace {

// Reads the screen, which shows the temporary lines (a printed picture repaints them away): the
// suite runs alone.
class RealInputTimelinePlaybackTest : public TimelineFixture {
protected:
    RealInputTimelinePlaybackTest()
    {
        add(EditTest::videoInputName, 0, 0, 20000);
        WindowTest::RealInput::bringToFront(mainWindow());
    }

    void rendered(int frame)
    {
        view().playbackFrame = frame;
        edit().getEvents().callListeners<Event::ListenerType::FrameRendered>(Render::RenderTaskType::Playback, frame);
    }
    uint32_t pixel(int x, int y)
    {
        WindowTest::RealInput::pump(50);
        POINT point{area().rect.x + x, area().rect.y + y};
        ::ClientToScreen(mainWindow(), &point);
        return WindowTest::ScreenPicture({point.x, point.y, point.x + 1, point.y + 1}).at(0, 0);
    }
    // The pixel once the window shows what is expected there, or what it still shows after 5 s: a
    // repaint may take longer than one pump on a loaded machine.
    template <typename Expected> uint32_t pixelOnce(int x, int y, Expected expected)
    {
        uint32_t value = pixel(x, y);
        for (int i = 0; i < 100 && !expected(value); ++i) {
            value = pixel(x, y);
        }
        return value;
    }
};

TEST_F(RealInputTimelinePlaybackTest, PlaybackPagesAtTheFirstHiddenFrameAndTheCursorLineComesAndGoes)
{
    const int64_t visible = timeline().visibleFrames;
    ASSERT_GT(visible, 100);
    const int y = timeline().layerHeight * 3 + 10;
    const uint32_t row = pixel(400, y);
    const auto isCursor = [](uint32_t value) {
        return paintCloseTo(value, ControlTest::styleColor("PlayerCursor"), 12);
    };
    const auto isRow = [row](uint32_t value) { return value == row; };
    rendered(400);
    EXPECT_EQ(view().displayFrame, 0);
    const uint32_t line = pixelOnce(400, y, isCursor);
    EXPECT_TRUE(isCursor(line)) << std::hex << line;
    rendered(401);
    EXPECT_EQ(pixelOnce(400, y, isRow), row) << "the old line's pixels came back";
    EXPECT_TRUE(isCursor(pixelOnce(401, y, isCursor)));
    // The frame first + visible lies past the right edge already.
    rendered(static_cast<int>(visible));
    EXPECT_EQ(view().displayFrame, visible);
    edit().getEvents().callListeners<Event::ListenerType::PlaybackState>(false);
    EXPECT_EQ(pixelOnce(0, y, isRow), row) << "playback ended: the line is gone";

    // A cursor outside the view comes to its middle; the first hidden frame counts as outside.
    edit().getFocus().setCursorFrame(static_cast<int>(2 * visible));
    EXPECT_EQ(view().displayFrame, 2 * visible - visible / 2);
}

} // namespace
} // namespace ComponentTest
