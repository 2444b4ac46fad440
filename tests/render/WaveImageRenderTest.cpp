// "音声波形表示" drawn on the GPU and read back against a CPU reference of its cells, levels and
// bars: blocks given directly, a WAV file through the reader and the audio cache, and the scene's
// own sound through the render service's audio worker.
#include "effect/input/WaveImageInput.h"
#include "system/Seam.h"

#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/builtin/AudioOutputs.h"
#include "effect/input/MovieLoad.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "plugin/input/InputService.h"
#include "render/EngineSceneRenders.h"
#include "render/RenderService.h"
#include "render/RenderTestEffects.h"
#include "render/context/RenderContext.h"
#include "support/Direct3DFixture.h"
#include "support/MediaFileWriter.h"
#include "support/ObjectContext.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The colour that apply sets, 255, 128, 0, as normalized floats; an expected pixel is this times
// the intensity, with the intensity as alpha.
constexpr float colorR = 1.0f;
constexpr float colorG = 128.0f / 255.0f;
constexpr float colorB = 0.0f;

// Test-side copy of the effect's parameters; a resolution of 0 means one cell per pixel column or
// row.
struct Settings {
    int width = 64;
    int height = 40;
    int resolutionX = 0;
    int resolutionY = 0;
    int spaceX = 0;
    int spaceY = 0;
    bool spectrum = false;
    bool mirror = false;
    double volume = 100;
};

// Where a pixel lies among the cells, or that it lies too near an edge for float rounding to
// decide (such pixels are not compared).
struct Cell {
    // The cell's column and row; gap marks a pixel in the spacing between cells.
    int i = 0;
    int j = 0;
    bool gap = false;
    bool unsure = false;
};

// Close to a whole number without being one: float and double rounding may fall either side.
bool nearInteger(double v)
{
    const double whole = std::round(v);
    return v != whole && std::abs(v - whole) < 1e-3;
}

// Maps the pixel centre into cell units. A pad is half the lit share of a cell, so spaceX 50 gives
// 0.25, and only centres within a quarter cell of the cell's middle are lit. With spaceX 0 the pad
// is 0.5 and no pixel is a gap.
Cell cellOf(int x, int y, int columns, int rows, const Settings& s)
{
    const double cx = (x + 0.5) * columns / s.width;
    const double cy = (y + 0.5) * rows / s.height;
    const double padX = (100 - s.spaceX) * 0.005;
    const double padY = (100 - s.spaceY) * 0.005;
    const double awayX = std::abs(cx - std::floor(cx) - 0.5);
    const double awayY = std::abs(cy - std::floor(cy) - 0.5);
    Cell cell;
    cell.i = static_cast<int>(std::floor(cx));
    cell.j = static_cast<int>(std::floor(cy));
    cell.gap = awayX > padX || awayY > padY;
    // A centre within 1e-3 of a cell border or of a pad edge may round either way on the GPU.
    cell.unsure = nearInteger(cx) || nearInteger(cy) || std::abs(awayX - padX) < 1e-3 || std::abs(awayY - padY) < 1e-3;
    return cell;
}

// The expected intensity of every pixel (the colour times it), NaN where unsure.
using Intensities = std::vector<double>;

double ratio(int numerator, int denominator)
{
    // A zero span gives 0 instead of dividing.
    return denominator != 0 ? double(numerator) / denominator : 0.0;
}

double partial(int j, int from, int to)
{
    // Rising case: the fade runs over rows from to to+1, at 0 at from and 1 at to+1. For from 2
    // and to 5, rows 2 to 6 give 0, 0.25, 0.5, 0.75, 1.
    if (j >= from && j <= to + 1) {
        return ratio(j - from, to + 1 - from);
    }
    // Falling case: from 5 and to 2 cover rows 2 to 6 as (j - 6) / -4, which is 1 at row 2 and 0
    // at row 6.
    if (j >= to && j <= from + 1) {
        return ratio(j - from - 1, to - from - 1);
    }
    return 0.0;
}

// The waveform of mono samples: a column per sample, a segment joining neighbouring levels and
// fading partial segments from the columns either side.
Intensities waveformReference(const std::vector<float>& mono, const Settings& s)
{
    // Only the first 8000 samples are drawn.
    const int n = std::min<int>(static_cast<int>(mono.size()), 8000);
    // A set resolution is capped at the sample count, and an automatic one gives one column per
    // pixel.
    const int columns = s.resolutionX > 0 ? std::min(s.resolutionX, n) : s.width;
    // A row count outside 1 to height falls back to the height; for example, 5000 with height 40
    // gives 40 rows.
    const int rows = s.resolutionY >= 1 && s.resolutionY <= s.height ? s.resolutionY : s.height;
    const double vol = s.volume / 100 * 0.25;
    // In float as the shader computes it: the volume factors are powers of two, so no product
    // rounds differently.
    const auto level = [&](int k) {
        const float sample = k >= 0 && k < n ? mono[size_t(k)] : 0.0f;
        // Silence gives trunc(0.5 * rows), the middle line. With 40 rows, a sample of 0.4 gives
        // (0.1 + 0.5) * 40 = 24. A column past the samples counts as silence.
        return static_cast<int>(std::trunc((sample * static_cast<float>(vol) + 0.5f) * static_cast<float>(rows)));
    };
    Intensities out;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const Cell c = cellOf(x, y, columns, rows, s);
            // The levels of the pixel's column and its neighbours, from one before to two after.
            const int before = level(c.i - 1), here = level(c.i), next = level(c.i + 1), after = level(c.i + 2);
            double f = 0;
            if (!c.gap) {
                const int j = c.j;
                // Rows from one level up to one past the other, between this column and the next,
                // are fully lit.
                if ((j >= here && j <= next + 1) || (j >= next && j <= here + 1)) {
                    f = 1;
                } else {
                    // Other rows take the fading tails of the segments from the column before and
                    // the column after, summed and capped at 1.
                    f = std::clamp(partial(j, before, here) + partial(j, after, next), 0.0, 1.0);
                }
            }
            out.push_back(c.unsure ? NAN : f);
        }
    }
    return out;
}

// Bars of band levels from the bottom, or from the middle line both ways when mirrored.
Intensities spectrumReference(const std::vector<float>& bands, const Settings& s)
{
    const int n = std::min<int>(static_cast<int>(bands.size()), 8000);
    const int rows = s.resolutionY >= 1 && s.resolutionY <= s.height ? s.resolutionY : s.height;
    // A band value of 8192 at volume 100 fills every row.
    const double vol = s.volume / 100 / 8192;
    Intensities out;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const Cell c = cellOf(x, y, n, rows, s);
            const double value = c.i >= 0 && c.i < n ? bands[size_t(c.i)] : 0.0;
            const double bar = rows * value * vol;
            const double py = y + 0.5;
            // The pixel centre's height in rows above the bottom, or its distance from the middle
            // line when mirrored.
            const double r =
                s.mirror ? std::abs(s.height - 2 * py) * rows / s.height : (s.height - py) * rows / s.height;
            // A mirrored bar lights the row at its own whole part, so silence still lights the
            // middle rows; a plain bar of 0 lights nothing.
            const bool lit = s.mirror ? std::trunc(r) <= std::trunc(bar) : std::trunc(r) < std::trunc(bar);
            // The bar height and the row position can also sit on a float edge.
            const bool unsure = c.unsure || nearInteger(bar) || nearInteger(r);
            out.push_back(unsure ? NAN : (!c.gap && lit ? 1.0 : 0.0));
        }
    }
    return out;
}

std::vector<float> monoOf(const Media::AudioBuffer& block)
{
    std::vector<float> mono;
    for (uint32_t k = 0; k < block.sampleCount; ++k) {
        // The two channels are summed, not averaged, as the reference expects.
        mono.push_back(block.channel(0)[k] + block.channel(1)[k]);
    }
    return mono;
}

std::unique_ptr<Media::AudioBuffer> makeBlock(int count, const std::function<float(int)>& left,
                                              const std::function<float(int)>& right)
{
    auto block = std::make_unique<Media::AudioBuffer>();
    // Allocates count samples in 2 channels, filled from the two generators.
    block->allocate(static_cast<uint32_t>(count), 2);
    for (int k = 0; k < count; ++k) {
        block->channel(0)[k] = left(k);
        block->channel(1)[k] = right(k);
    }
    return block;
}

float sine(int k)
{
    // Period of 37 samples, amplitude 0.4.
    return 0.4f * std::sin(6.2831853f * static_cast<float>(k) / 37.0f);
}

float square(int k)
{
    // Alternates between +0.3 and -0.3 every 5 samples.
    return (k / 5) % 2 == 0 ? 0.3f : -0.3f;
}

// Levels one apart from column to column.
float staircase(int k)
{
    // From 0.05 up to 0.45. With 40 rows, 0.05 gives trunc(20.5) = 20 and 0.15 gives trunc(21.5) =
    // 21.
    return 0.1f * static_cast<float>(k % 5) + 0.05f;
}

float silence(int)
{
    return 0.0f;
}

class WaveImageRenderTest : public Direct3DTest {
protected:
    void SetUp() override
    {
        // Installs the no-op effect lookup for the test; TearDown removes it.
        lookupInstalled_.emplace(Edit::EffectLookup::seam(), &lookup);
        // The shader resources are made once on the prototype, and made() shares them into each
        // instance.
        prototype.createCommonResource();
    }

    // An instance sharing the prototype's shaders, as the registry makes them.
    std::shared_ptr<Effect::WaveImageInput> made()
    {
        auto effect = std::make_shared<Effect::WaveImageInput>();
        effect->shareResource(prototype);
        return effect;
    }
    void TearDown() override { lookupInstalled_.reset(); }

    // Width, height and volume are set at time 0 through setValue, and the rest are set directly.
    // The colour is fixed to match the constants at the top.
    void apply(Effect::WaveImageInput& effect, const Settings& s)
    {
        effect.width.setValue(s.width, 0);
        effect.height.setValue(s.height, 0);
        effect.volume.setValue(s.volume, 0);
        effect.resolutionX.value = s.resolutionX;
        effect.resolutionY.value = s.resolutionY;
        effect.spaceX.value = s.spaceX;
        effect.spaceY.value = s.spaceY;
        effect.spectrum.value = s.spectrum;
        effect.mirror.value = s.mirror;
        effect.color.r = 255;
        effect.color.g = 128;
        effect.color.b = 0;
    }

    // The context of the frame on the test's one object, which now carries the effect.
    Render::RenderContext contextFor(Edit::Scene& scene, const std::shared_ptr<Effect::EffectBase>& effect, int frame)
    {
        // The object is added once and reused; later calls only replace its effect list with the
        // one effect.
        if (!object) {
            object = scene.addObject(0, 0, 99);
            scene.updateLayerObjects();
        }
        object->effects.assign(1, effect);
        return Support::objectContextAt(scene, object, frame);
    }

    // Compares every sure pixel with the intensity times the colour.
    void expectPicture(const Effect::EffectBase::ImagePtr& image, const Settings& s, const Intensities& expected)
    {
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, uint32_t(s.width));
        ASSERT_EQ(image->height, uint32_t(s.height));
        std::vector<Pixel> pixels;
        {
            // The texture is read back under the device context lock.
            const auto lock = service().context->lock();
            pixels = readHalfPixels(service(), *image->getTexture());
        }
        ASSERT_EQ(pixels.size(), expected.size());
        int compared = 0;
        int wrong = 0;
        for (size_t p = 0; p < pixels.size(); ++p) {
            if (std::isnan(expected[p])) {
                continue;
            }
            ++compared;
            const float f = static_cast<float>(expected[p]);
            // Premultiplied: each colour channel is scaled by the intensity, and alpha is the
            // intensity.
            const Pixel want{f * colorR, f * colorG, f * colorB, f};
            for (int k = 0; k < 4; ++k) {
                // The tolerance follows half-float precision at the wanted value, plus 1e-3.
                if (std::abs(pixels[p][k] - want[k]) > halfTolerance(want[k]) + 1e-3f) {
                    // Only the first five wrong channels are reported, to keep the output short.
                    if (++wrong <= 5) {
                        ADD_FAILURE() << "pixel " << p % size_t(s.width) << "," << p / size_t(s.width) << " channel "
                                      << k << ": " << pixels[p][k] << " expected " << want[k];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // The reference leaves out only pixels on float edges.
        EXPECT_GT(compared, static_cast<int>(pixels.size()) * 9 / 10);
    }

    Effect::EffectBase::ImagePtr drawLocked(const std::function<Effect::EffectBase::ImagePtr()>& draw)
    {
        // Drawing holds the same context lock as the readback.
        const auto lock = service().context->lock();
        return draw();
    }

    RenderTest::NoEffectLookup lookup;
    Effect::WaveImageInput prototype;
    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object;
    // Kept optional so SetUp can install it and TearDown can remove it before the fixture is
    // destroyed.
    std::optional<System::SeamInstall<const Edit::EffectLookup*>> lookupInstalled_;
};

} // namespace

TEST_F(WaveImageRenderTest, WaveformsOfKnownSignalsMatchTheirCells)
{
    struct Case {
        std::string what;
        int samples;
        std::function<float(int)> left;
        std::function<float(int)> right;
        Settings settings;
    };
    // Returns a copy of the defaults after the given change.
    const auto sure = [](Settings s, const std::function<void(Settings&)>& change) {
        change(s);
        return s;
    };
    const Case cases[] = {
        // One column per pixel; the frame's further samples stay unused.
        {"sine, automatic resolution", 1600, sine, sine, {}},
        {"square, one channel", 1600, square, silence, {}},
        {"silence draws the middle line", 1600, silence, silence, {}},
        {"levels one apart", 400, staircase, silence, sure({}, [](Settings& s) { s.width = 40; })},
        {"square in cells of 4 with gaps", 1600, square, square,
         sure({},
              [](Settings& s) {
                  s.width = 128;
                  s.height = 80;
                  s.resolutionX = 32;
                  s.resolutionY = 20;
                  s.spaceX = 50;
                  s.spaceY = 50;
              })},
        // More columns than samples: as many columns as samples.
        {"a resolution above the sample count", 100, sine, sine,
         sure({},
              [](Settings& s) {
                  // 100 samples cap the columns at 100, two pixels each. The 5000 rows are above
                  // the height, so rows fall back to one per pixel.
                  s.width = 200;
                  s.resolutionX = 4000;
                  s.resolutionY = 5000;
              })},
        {"twice the volume", 1600, sine, sine, sure({}, [](Settings& s) { s.volume = 200; })},
        // A long block draws from a row of its first 8000 samples.
        {"over 8000 samples", 20000, square, sine,
         sure({},
              [](Settings& s) {
                  // 4000 columns take 4000 of the 8000 samples drawn.
                  s.width = 4000;
                  s.height = 10;
              })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shared = made();
        apply(*shared, c.settings);
        const auto block = makeBlock(c.samples, c.left, c.right);
        const Render::RenderContext context = contextFor(scene, shared, 0);
        const auto image = drawLocked([&] { return shared->drawWaveform(context, *block); });
        expectPicture(image, c.settings, waveformReference(monoOf(*block), c.settings));
    }
}

TEST_F(WaveImageRenderTest, SpectraStandAsBarsFromTheBottomOrTheMiddle)
{
    struct Case {
        std::string what;
        std::function<float(int)> signal;
        Settings settings;
    };
    Settings bands;
    bands.spectrum = true;
    // 32 bands over 128 pixels, four pixels a band.
    bands.width = 128;
    bands.height = 60;
    bands.resolutionX = 32;
    Settings mirrored = bands;
    mirrored.mirror = true;
    Settings automatic = bands;
    // Automatic bands give one band per pixel column, 128 here.
    automatic.resolutionX = 0;
    automatic.spaceX = 0;
    Settings gaps = bands;
    gaps.spaceX = 50;
    // 15 rows over 60 pixels, with half of each cell spaced in both directions.
    gaps.resolutionY = 15;
    gaps.spaceY = 50;
    const Case cases[] = {
        {"sine", sine, bands},
        {"square", square, bands},
        {"silence", silence, bands},
        {"mirrored sine", sine, mirrored},
        {"mirrored silence", silence, mirrored},
        {"automatic bands", sine, automatic},
        {"bands with gaps", square, gaps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto shared = made();
        apply(*shared, c.settings);
        const auto block = makeBlock(4096, c.signal, c.signal);
        // As many bands as the drawn columns, so the CPU analysis gives the levels the reference
        // draws.
        const int count = c.settings.resolutionX > 0 ? c.settings.resolutionX : c.settings.width;
        const std::vector<float> levels = Media::analyzeAudioSpectrum(*block, count);
        const Render::RenderContext context = contextFor(scene, shared, 0);
        const auto image = drawLocked([&] { return shared->drawSpectrum(context, *block); });
        expectPicture(image, c.settings, spectrumReference(levels, c.settings));
        if (c.what == "sine") {
            // The tone stands out: some band reaches above half the height.
            EXPECT_GT(*std::max_element(levels.begin(), levels.end()) / 8192.0 * 60, 30.0);
        }
    }
}

namespace {

constexpr int fileRate = 8000;
// 25 fps: 320 samples a frame.
constexpr int frameSamples = 320;

int16_t fileLeft(int k)
{
    // Sine with amplitude 9000 and a step of 0.05 radians per sample.
    return static_cast<int16_t>(std::lround(9000 * std::sin(k * 0.05)));
}

int16_t fileRight(int k)
{
    // Alternates between +3000 and -3000 every 40 samples.
    return static_cast<int16_t>((k / 40) % 2 == 0 ? 3000 : -3000);
}

// Two seconds of stereo 16-bit sound.
std::string makeStereoWave()
{
    TestMedia::Bytes data;
    // Interleaved little-endian left and right samples, 16000 frames in all.
    for (int k = 0; k < 2 * fileRate; ++k) {
        TestMedia::putLe16(data, static_cast<uint16_t>(fileLeft(k)));
        TestMedia::putLe16(data, static_cast<uint16_t>(fileRight(k)));
    }
    return TestMedia::toString(TestMedia::makeWave({1, 2, fileRate, 0, 0, 16, {}}, data));
}

// The mono samples of the file's frame.
std::vector<float> fileFrame(int frame)
{
    std::vector<float> mono;
    for (int k = frame * frameSamples; k < (frame + 1) * frameSamples; ++k) {
        // Each channel is scaled by 1/32768 and the two are summed, as monoOf does. Frame 5 covers
        // samples 1600 to 1919.
        mono.push_back(static_cast<float>(fileLeft(k)) / 32768.0f + static_cast<float>(fileRight(k)) / 32768.0f);
    }
    return mono;
}

class WaveImageSourceTest : public WaveImageRenderTest {
protected:
    void SetUp() override
    {
        WaveImageRenderTest::SetUp();
        Edit::Scene& current = editScene();
        // At 25 fps with the audio rate set to the file's 8000, a frame spans 8000 / 25 = 320 file
        // samples.
        current.videoRate = 25;
        current.videoScale = 1;
        current.audioRate = fileRate;
        path = (install.install() / L"tone.wav").wstring();
        TempInstall::write(path, makeStereoWave());
        // 320 pixels across give one column per sample of a frame.
        settings.width = frameSamples;
        settings.height = 48;
    }

    Edit::Scene& editScene() { return *edit.getCurrentScene(); }

    TempInstall install;
    // These are declared before edit, so they are built before edit's initializer reads the event
    // service.
    System::SingletonHolder<Event::EventService> events;
    System::SingletonHolder<Plugin::InputService> input;
    System::SingletonHolder<Cache::CacheService> caches;
    Edit::EditService edit{System::Singleton<Event::EventService>::get()};
    std::wstring path;
    Settings settings;
};

} // namespace

TEST_F(WaveImageSourceTest, AFilesFrameIsDrawnFromTheAudioCache)
{
    auto effect = made();
    apply(*effect, settings);
    // Without the spectrum the mirror changes nothing.
    effect->mirror.value = true;
    effect->file.path = path;
    // Frame 49 is the last one inside two seconds, which hold frames 0 to 49.
    for (const int frame : {0, 5, 49}) {
        SCOPED_TRACE(frame);
        Render::RenderContext context = contextFor(editScene(), effect, frame);
        // preInputVideo runs before inputVideo on the same context, as each draw here needs.
        effect->preInputVideo(context);
        expectPicture(drawLocked([&] { return effect->inputVideo(context); }), settings,
                      waveformReference(fileFrame(frame), settings));
    }
    // Past the file's two seconds there is nothing to draw.
    Render::RenderContext after = contextFor(editScene(), effect, 60);
    effect->preInputVideo(after);
    EXPECT_EQ(drawLocked([&] { return effect->inputVideo(after); }), nullptr);
}

TEST_F(WaveImageSourceTest, WithoutAFileTheScenesSoundIsDrawn)
{
    auto sound = std::make_shared<Effect::AudioLoad>();
    sound->items[2]->setFilePath(path.c_str());
    // The sound plays from another object, through its audio load and output effects.
    auto speaker = editScene().addObject(1, 0, 99);
    speaker->effects.push_back(sound);
    speaker->effects.push_back(std::make_shared<Effect::AudioOutput>());
    editScene().updateLayerObjects();
    // The render service is made the singleton, and the engine is installed in the scene-render
    // seam, so the effect without a file takes the scene's sound from there.
    Render::RenderService render(edit, Render::RenderVideoWorker::Options{});
    System::Singleton<Render::RenderService>::Scoped renderScope(render);
    const System::SeamInstall<const Render::SceneRenders*> installed(Render::SceneRenders::seam(),
                                                                     &Render::engineSceneRenders());
    auto effect = made();
    apply(*effect, settings);
    for (const int frame : {3, 20}) {
        SCOPED_TRACE(frame);
        Render::RenderContext context = contextFor(editScene(), effect, frame);
        effect->preInputVideo(context);
        // The scene's sound is requested in preInputVideo and left in the context.
        ASSERT_NE(context.preInput, nullptr);
        // The scene plays the same file, so its frame is expected to match the file's samples.
        expectPicture(drawLocked([&] { return effect->inputVideo(context); }), settings,
                      waveformReference(fileFrame(frame), settings));
    }
}
