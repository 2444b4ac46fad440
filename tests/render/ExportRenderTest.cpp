// Exports of a generated scene through the render service's one-shot renders, read back by
// readers that know nothing of the writers: the platform's image decoder and the AVI reader.

#include "edit/EditService.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "media/ImageService.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/ReadBuffers.h"
#include "plugin/output/AviFileSave.h"
#include "plugin/output/OutputService.h"
#include "plugin/output/RenderExportRenderer.h"
#include "render/RenderService.h"
#include "render/RenderTestEffects.h"
#include "render/context/AudioRenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/OutputUiScript.h"
#include "support/TempInstall.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>

namespace {

using RenderTest::CallLog;
using RenderTest::Color;

// The scene is 8 x 6 pixels, so every exported frame and decoded picture can be checked pixel by
// pixel.
constexpr int width = 8;
constexpr int height = 6;

// Sample i of a frame holds its position in the scene / 65536 (left) and its negative (right).
class RampInput : public Effect::EffectBase {
public:
    RampInput() : EffectBase(L"test-ramp", KindInput, MediaAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // Builds a stereo buffer of context.sampleCount samples. For example, at frameStartSample 1600
    // the first left sample is 1600 / 65536 and the right one is its negative.
    AudioPtr inputAudio(Render::AudioRenderContext& context) override
    {
        auto buffer = std::make_unique<::Media::AudioBuffer>();
        buffer->allocate(uint32_t(context.sampleCount), 2);
        for (int i = 0; i < context.sampleCount; ++i) {
            buffer->channel(0)[i] = float(context.frameStartSample + i) / 65536.0f;
            buffer->channel(1)[i] = -float(context.frameStartSample + i) / 65536.0f;
        }
        return buffer;
    }
};

class MixOutput : public Effect::EffectBase {
public:
    MixOutput() : EffectBase(L"test-mix", KindOutput, MediaAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void outputAudio(Render::AudioRenderContext&, ::Media::AudioBuffer* target, AudioPtr buffer) override
    {
        // Adds the object's sound into the mix, over the shorter of the two buffers so neither is
        // read or written past its end.
        for (uint32_t i = 0; i < std::min(buffer->sampleCount, target->sampleCount); ++i) {
            target->channel(0)[i] += buffer->channel(0)[i];
            target->channel(1)[i] += buffer->channel(1)[i];
        }
    }
};

class ExportRenderTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        // The effect lookup seam goes in first, before the scene and services that may look
        // effects up.
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup);
        Edit::Scene& scene = *edit.getCurrentScene();
        scene.videoWidth = width;
        scene.videoHeight = height;
        // 30 fps at 48000 Hz gives 1600 samples a frame, the figure the AVI checks rely on.
        scene.videoRate = 30;
        scene.videoScale = 1;
        scene.audioRate = 48000;
        // Layer 0 is red on frames 0 to 4 and blue on 5 to 9; layer 1 carries the ramp sound over
        // all ten frames.
        place(0, 0, 4, std::make_shared<RenderTest::FillInput>(log, Color{1.0f, 0.0f, 0.0f, 1.0f}, width, height));
        place(0, 5, 9, std::make_shared<RenderTest::FillInput>(log, Color{0.0f, 0.0f, 1.0f, 1.0f}, width, height));
        auto sound = scene.addObject(1, 0, 9);
        sound->effects.push_back(std::make_shared<RampInput>());
        sound->effects.push_back(std::make_shared<MixOutput>());
        // Objects added to the scene take part in a render only after the layer lists are rebuilt.
        scene.updateLayerObjects();
        render = std::make_unique<Render::RenderService>(edit, Render::RenderVideoWorker::Options{});
        // The export renderer looks the service up at each call, as in the program.
        renderScope.emplace(*render);
        // The service learns the scene through this callback. cursorFrame 7 falls in the blue
        // object's range, which is what the PNG export is checked against.
        service = std::make_unique<Plugin::OutputService>(
            [this] {
                const Edit::Scene& current = *edit.getCurrentScene();
                Plugin::ExportScene values;
                values.lastFrame = current.getLastFrame();
                values.rate = current.videoRate;
                values.scale = current.videoScale;
                values.width = current.videoWidth;
                values.height = current.videoHeight;
                values.audioRate = current.audioRate;
                values.cursorFrame = 7;
                return values;
            },
            std::make_unique<Plugin::RenderExportRenderer>());
        // The save dialog is replaced so the export writes to target without any UI, errors are
        // collected for the asserts, and the finish notice does nothing.
        Support::scriptOutputUi(*service).showSaveFileDialog =
            [this](std::wstring& path, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool, DWORD) {
                path = target;
                return true;
            };
        Support::scriptOutputUi(*service).showError = [this](const std::wstring& text) { errors.push_back(text); };
        Support::scriptOutputUi(*service).postFinished = [] {};
    }

    void TearDown() override
    {
        // Teardown runs in the reverse of SetUp, so the output service goes before the render
        // service it reaches through the scope, and the lookup seam goes last.
        service.reset();
        renderScope.reset();
        render.reset();
        lookupInstalled_.reset();
    }

    void place(int layer, int start, int end, std::shared_ptr<Effect::EffectBase> input)
    {
        auto object = edit.getCurrentScene()->addObject(layer, start, end);
        object->effects.push_back(std::move(input));
        object->effects.push_back(std::make_shared<RenderTest::PlaceOutput>(log, 0, 0));
    }

    // Sets the path the scripted dialog will return, starts the export with plugin index, waits
    // for the worker to finish all frames, then ends the output.
    void exportWith(int index, const std::wstring& path)
    {
        target = path;
        service->outputFile(index);
        service->getWorker().waitIdle();
        service->outputFileEnd();
    }

    RenderTest::NoEffectLookup lookup;
    Event::EventService events;
    Edit::EditService edit{events};
    CallLog log;
    TempInstall install;
    System::SingletonHolder<Media::ImageService> images;
    std::unique_ptr<Render::RenderService> render;
    std::optional<System::Singleton<Render::RenderService>::Scoped> renderScope;
    std::unique_ptr<Plugin::OutputService> service;
    std::wstring target;
    std::vector<std::wstring> errors;
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

TEST_F(ExportRenderTest, TheCursorFrameAsPngAndTheSceneAsAviFromTheRenderService)
{
    const std::wstring png = (install.data() / L"frame.png").wstring();
    exportWith(1, png);
    // The streamed message reads errors.front() only when the assert fails, which is when errors
    // is not empty.
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());
    const auto image = Media::ImageService::get().loadFromFile(png);
    ASSERT_EQ(image->width, uint32_t(width));
    ASSERT_EQ(image->height, uint32_t(height));
    for (uint32_t y = 0; y < image->height; ++y) {
        for (uint32_t x = 0; x < image->width; ++x) {
            const uint8_t* p = image->row(y) + x * 4;
            // Every pixel must be opaque blue, the object shown at cursor frame 7.
            ASSERT_EQ((std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]}), (std::array<uint8_t, 4>{0, 0, 255, 255}));
        }
    }

    auto& avi = static_cast<Plugin::AviFileSave&>(*service->getPlugins()[0]);
    // Audio goes out as 32-bit float PCM so the samples read back can be compared with ==.
    avi.audioType = L"PCM(float)32bit";
    const std::wstring movie = (install.data() / L"scene.avi").wstring();
    exportWith(0, movie);
    ASSERT_TRUE(errors.empty()) << std::string(errors.front().begin(), errors.front().end());

    Cache::VideoReadBuffer videoBuffer;
    Cache::AudioReadBuffer audioBuffer;
    Plugin::AviFileReader reader;
    const auto input = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(movie, 0));
    ASSERT_NE(input, nullptr);
    // Frames 0 to 9 make ten pictures, and 10 x 1600 = 16000 samples.
    EXPECT_EQ(input->frameNum, 10);
    EXPECT_EQ(input->sampleNum, 10 * 1600);
    for (int frame = 0; frame < 10; ++frame) {
        const auto picture = input->readVideo(frame);
        ASSERT_TRUE(picture);
        // The pixel at (4, 3), at four bytes a pixel.
        const uint8_t* p = picture->row(3) + 4 * 4;
        // B, G, R: red for frames 0 to 4, blue after.
        EXPECT_EQ(p[0], frame < 5 ? 0 : 255) << frame;
        EXPECT_EQ(p[2], frame < 5 ? 255 : 0) << frame;
    }
    const auto block = input->readAudio(0);
    ASSERT_TRUE(block);
    for (uint32_t s = 0; s < 16000; s += 13) {
        // Every 13th sample of all 16000 is checked. s / 65536 is exact in float for s below 2^24,
        // so == holds for the whole ramp.
        ASSERT_EQ(block->channel(0)[s], float(s) / 65536.0f) << s;
        ASSERT_EQ(block->channel(1)[s], -float(s) / 65536.0f) << s;
    }
}

TEST_F(ExportRenderTest, AnExportAbortedWithFramesInFlightGivesACompleteShorterFile)
{
    const std::filesystem::path folder = install.data() / L"aborted";
    std::filesystem::create_directories(folder);
    const std::filesystem::path movie = folder / L"scene.avi";
    const std::string previous = "the previous file";
    {
        // A file with other content stands at the target first, so the check below can see that it
        // was replaced.
        std::ofstream(movie, std::ios::binary) << previous;
    }
    // The abort comes while the writer is at the first frames and the frames ahead are in flight.
    std::promise<Plugin::OutputFile*> started;
    // The 2 x 2 green object only carries the callback. At frame 3 it blocks on the shared future
    // until the test hands over the current output, then raises its abort flag.
    auto abort = std::make_shared<RenderTest::FillInput>(log, Color{0.0f, 1.0f, 0.0f, 1.0f}, 2, 2);
    abort->onPreInput = [file = started.get_future().share()](Render::RenderContext& context) {
        if (context.frame == 3) {
            file.get()->abort = true;
        }
    };
    // The added object joins the render only after the layer lists are rebuilt.
    place(2, 0, 9, abort);
    edit.getCurrentScene()->updateLayerObjects();

    target = movie.wstring();
    service->outputFile(0);
    // The value is set only after outputFile has returned, since render threads may already be
    // waiting in file.get() at frame 3.
    started.set_value(service->getCurrentOutput().get());
    service->getWorker().waitIdle();
    service->outputFileEnd();
    EXPECT_TRUE(errors.empty());
    // The file is ended normally at the abort: the previous one is replaced by a complete, shorter
    // movie whose frames are those written before it.
    Cache::VideoReadBuffer videoBuffer;
    Plugin::AviFileReader reader;
    const auto input = std::dynamic_pointer_cast<Plugin::AviFileInput>(reader.open(movie.wstring(), 0));
    ASSERT_NE(input, nullptr);
    // The abort came mid-export, so the movie has at least one frame and fewer than ten.
    EXPECT_GT(input->frameNum, 0);
    EXPECT_LT(input->frameNum, 10);
    for (int frame = 0; frame < input->frameNum; ++frame) {
        EXPECT_NE(input->readVideo(frame), nullptr) << frame;
    }
    // Nothing else stays beside it: the temporary file went too.
    std::vector<std::filesystem::path> left;
    // Only the file names are compared, so the list must hold exactly scene.avi.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::filesystem::path>{L"scene.avi"});
}

} // namespace
