/*
 * Checks obj.load of every kind, and setfont, under each engine the suite is instantiated with.
 * The fixture copies the Lua libraries into a temporary install and puts a ServiceScriptRunner in
 * the script-runner seam. It places an object on layer index 0 from frame 0 to 99 and fills a 4 x
 * 4 half-float frame texture from framePixels(). Into the script folder it writes a picture, a
 * movie, a text file named .bmp and two SVG files. run() gives each script a fresh 3 x 2 picture
 * and a context whose placement is not the default, then keeps that context in lastContext_;
 * outcome() turns one call into its size or its error text. Probe effects log every call they
 * receive.
 */
#include "cache/CacheService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/input/TextInput.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "event/EventService.h"
#include "media/RenderBuffer.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/context/ObjectSection.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/AviFileWriter.h"
#include "support/Direct2DFixture.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/MediaFileWriter.h"
#include "support/PixelTable.h"
#include "support/ScriptFilterRun.h"
#include "support/TempInstall.h"
#include "system/Seam.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Premultiplied: opaque red, half-transparent green, transparent, opaque (0.2, 0.4, 0.6), white,
// and a quarter-covered blue.
const std::vector<Pixel> picture = {{1, 0, 0, 1},          {0, 0.5f, 0, 0.5f}, {0, 0, 0, 0},
                                    {0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1},       {0, 0, 0.25f, 0.25f}};

// A 4 x 4 frame whose pixel (x, y) is (x / 4, y / 4, 0.5, 0.5).
std::vector<Pixel> framePixels()
{
    // Row by row, so entry i is pixel (i % 4, i / 4); entry 6, for example, is (0.5, 0.25, 0.5,
    // 0.5).
    std::vector<Pixel> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            pixels.push_back({x / 4.0f, y / 4.0f, 0.5f, 0.5f});
        }
    }
    return pixels;
}

// The pixels of the region of a row-by-row picture of the width, with alpha forced to 1 or not.
std::vector<Pixel> regionOf(const std::vector<Pixel>& pixels, int width, int x, int y, int w, int h, bool opaque)
{
    std::vector<Pixel> result;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            // Index row * width + column: in a 4-wide picture, (1, 2) is entry 9; the region has
            // to lie inside the picture.
            Pixel pixel = pixels[size_t(row * width + column)];
            if (opaque) {
                // Only alpha changes: (0.25, 0.5, 0.5, 0.5) becomes (0.25, 0.5, 0.5, 1), which is
                // what an opaque framebuffer load is expected to give.
                pixel[3] = 1.0f;
            }
            result.push_back(pixel);
        }
    }
    return result;
}

void expectPixelsNear(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected, float tolerance,
                      const std::string& what)
{
    // An ASSERT here returns from this helper only: a size mismatch skips the per-pixel checks
    // while the test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        for (size_t k = 0; k < 4; ++k) {
            // Each failure names the case, the pixel index and the channel.
            EXPECT_NEAR(actual[i][k], expected[i][k], tolerance) << what << " pixel " << i << " channel " << k;
        }
    }
}

// B, G, R of movie frame f.
std::array<uint8_t, 3> movieColor(int frame)
{
    // Blue rises by 20 and red falls by 20 each frame: frame 0 is (10, 50, 250) and frame 9 is
    // (190, 50, 70), all inside a byte for frames 0 to 9.
    return {static_cast<uint8_t>(10 + 20 * frame), 50, static_cast<uint8_t>(250 - 20 * frame)};
}

// 30 fps, 4 x 2, ten frames of one colour each.
std::string makeMovie()
{
    std::vector<TestMedia::AviChunk> chunks;
    for (int f = 0; f < 10; ++f) {
        TestMedia::Bytes dib;
        // Eight 3-byte pixels of one colour make 24 bytes per frame; each 4-pixel row is 12 bytes,
        // a multiple of 4, so the rows need no padding.
        for (int i = 0; i < 8; ++i) {
            const auto color = movieColor(f);
            dib.insert(dib.end(), color.begin(), color.end());
        }
        chunks.push_back({0, "db", dib, true});
    }
    const std::vector<TestMedia::AviStream> streams = {
        {"vids", std::string(4, '\0'), 1, 30, 10, 0, TestMedia::makeBitmapInfo(4, 2, 24, std::string(4, '\0'))}};
    return TestMedia::toString(TestMedia::makeAvi(streams, chunks, TestMedia::AviIndex::relative));
}

// An effect of a kind and media whose input gives a 1 x 1 picture of its colour and whose filter
// widens the picture by one pixel of its colour; both record what they saw.
class Probe : public Effect::EffectBase {
public:
    // shade is the grey of the input picture and of the pixel the filter adds; log is held by
    // reference and has to outlive the probe.
    Probe(const wchar_t* name, uint8_t kind, uint8_t media, float shade, std::vector<std::string>& log)
        : EffectBase(name, kind, media), shade_(shade), log_(log)
    {
    }
    // Gives no instance: the tests place Probe objects on the scene themselves.
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }

    ImagePtr inputVideo(Render::RenderContext& context) override
    {
        record("in", context);
        return makeHalfBuffer(1, 1, {{shade_, shade_, shade_, 1}});
    }
    Effect::OutputView getOutputView(const Render::RenderContext& context) const override { return context.view; }
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override
    {
        record("filter", context);
        // The incoming picture is read back and one pixel appended, giving a single row; an input
        // of 1 pixel after two filters comes out 3 wide.
        std::vector<Pixel> pixels =
            readHalfPixels(System::Singleton<::Media::Direct3DService>::get(), *image->getTexture());
        pixels.push_back({shade_, shade_, shade_, 1});
        return makeHalfBuffer(uint32_t(pixels.size()), 1, pixels);
    }

private:
    void record(const char* what, const Render::RenderContext& context)
    {
        std::string label;
        // Each wide character is cut to a char, which keeps the plain ASCII labels the tests use.
        for (const wchar_t* c = name; *c; ++c) {
            label += static_cast<char>(*c);
        }
        // A line reads label:what@layer/section/frame, e.g. 'in:in@1/1/3' for the input on layer
        // index 1, in section 1, at frame 3.
        log_.push_back(label + ":" + what + "@" + std::to_string(context.layer) + "/" +
                       std::to_string(context.section.index) + "/" + std::to_string(context.frame));
    }

    float shade_;
    std::vector<std::string>& log_;
};

// obj.load of every kind in an animation script over a 3 x 2 object image and a 4 x 4 frame, at
// frame 3 of a 30 fps object that starts at frame 0; pictures read back from the GPU.
class LuaLoadTest : public Direct2DTest, public ::testing::WithParamInterface<const char*> {
protected:
    LuaLoadTest()
    {
        Support::copyLuaLibraries(install_.install());
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        // Layer index 0, frames 0 to 99, so run's default frame 3 lies inside the object.
        object_ = scene_.addObject(0, 0, 99);
        scene_.videoRate = 30;
        scene_.videoScale = 1;
        // The tests call this again after each batch of objects they add.
        scene_.updateLayerObjects();
        frame_.createTexture2D(4, 4);
        const std::vector<Pixel> pixels = framePixels();
        std::vector<uint16_t> halves;
        for (const Pixel& pixel : pixels) {
            for (const float value : pixel) {
                halves.push_back(floatToHalf(value));
            }
        }
        // The row pitch is 4 * 8 bytes: four pixels of four 2-byte halves.
        service().context->updateTexture(frame_.createShaderResourceView(), halves.data(), 4 * 8);
        TempInstall::write(folder_ / L"pic.bmp", TestMedia::toString(TestMedia::makeBmp(
                                                     {2, 2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}})));
        TempInstall::write(folder_ / L"clip.avi", makeMovie());
        // Text under a picture name, for the cases where reading it has to give nothing.
        TempInstall::write(folder_ / L"notes.bmp", "these are notes, not a picture");
        // The square runs past the 10 x 10 viewBox on every side, so a loaded picture is filled
        // edge to edge.
        TempInstall::write(folder_ / L"shape.svg",
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
                           "<rect x=\"-5\" y=\"-5\" width=\"20\" height=\"20\" fill=\"#000000\"/></svg>");
        // Cut off after its opening tag, for the 'not supported figure file' error.
        TempInstall::write(folder_ / L"broken.svg", "<svg");
    }
    // Reset in the body so that the runner leaves the seam before the services and the install are
    // destroyed.
    ~LuaLoadTest() override { runnerInstalled_.reset(); }

    // Runs the script over the picture at the frame; what it printed goes to `printed`.
    std::unique_ptr<Media::ResourceBuffer> run(const std::string& text, std::vector<std::string>* printed = nullptr,
                                               std::vector<std::string>* warnings = nullptr, int frame = 3)
    {
        Render::RenderContext context;
        context.scene = &scene_;
        context.object = object_;
        context.frame = frame;
        context.time = frame;
        context.view.target = &frame_;
        // Placement x 7, zoom 3 and alpha 0.5 differ from the defaults, so a test can see a load
        // reset them to 0, 1 and 1.
        context.view.x = 7;
        context.view.zoomX = context.view.zoomY = 3;
        context.view.alpha = 0.5f;
        context.resourceCache = &cache_;
        context.previousImage = &previous_;
        Support::ScriptRunLog log;
        // folder_ is the script folder: bare relative names such as 'pic.bmp' load from it.
        auto result =
            Support::runScriptFilter(text, folder_.wstring(), GetParam(), context, makeHalfBuffer(3, 2, picture), log);
        // Copied after the run, so it holds the view as the script left it.
        lastContext_ = context;
        if (printed) {
            // Appended, so one vector can gather the prints of several runs, as the movie test
            // does; the warnings below are replaced instead.
            printed->insert(printed->end(), log.printed.begin(), log.printed.end());
        }
        if (warnings) {
            *warnings = log.warnings;
        }
        return result;
    }

    // What one call prints: "w x h" of the object after it, or the error it raised.
    std::string outcome(const std::string& call)
    {
        std::vector<std::string> printed;
        // pcall catches the error, and gsub strips the '[string ...]:N: ' location, so '[string
        // "x"]:1: figure not exist' becomes 'figure not exist'. On success the size prints as,
        // e.g., '3x2'.
        run("local ok, e = pcall(function() " + call +
                " end) if ok then debug_print(obj.w .. 'x' .. obj.h) else debug_print('error: ' .. "
                "(tostring(e):gsub('^%[string.-%]:%d+: ', ''))) end",
            &printed);
        return printed.empty() ? "(nothing)" : printed.back();
    }

    std::vector<Pixel> pixelsOf(const std::unique_ptr<Media::ResourceBuffer>& image)
    {
        // No image gives an empty vector, so "nothing loaded" compares equal to {}.
        return image ? readHalfPixels(service(), *image->getTexture()) : std::vector<Pixel>{};
    }

    // On layer 2 from frame 0 to 9: an input, an output and an animation script.
    void placeScriptedObject(std::vector<std::string>& log, const std::string& script)
    {
        // Layer index 1, which scripts reach as obj.load('layer', 2).
        auto object = scene_.addObject(1, 0, 9);
        object->effects.push_back(
            std::make_shared<Probe>(L"in", Effect::EffectBase::KindInput, Effect::EffectBase::MediaVideo, 0.5f, log));
        object->effects.push_back(
            std::make_shared<Probe>(L"out", Effect::EffectBase::KindOutput, Effect::EffectBase::MediaVideo, 0, log));
        auto filter = std::make_shared<Effect::ScriptFilter>(L"inner");
        filter->createCommonResource();
        // The script filter gets folder_ and the engine parameter, so the nested script runs on
        // the same engine as the outer one.
        filter->setScriptSource({L"inner", script}, folder_.wstring(), nullptr, GetParam());
        object->effects.push_back(filter);
        scene_.updateLayerObjects();
    }

    // UTF-8, for embedding in a Lua long string [[...]], where backslashes need no escaping.
    std::string path(const wchar_t* name) const { return System::wideToUtf8((folder_ / name).wstring()); }

    TempInstall install_;
    std::filesystem::path folder_ = install_.data() / L"Script" / L"load";
    System::SingletonHolder<Plugin::ScriptService> scripts_;
    System::SingletonHolder<Event::EventService> events_;
    System::SingletonHolder<Plugin::InputService> input_;
    System::SingletonHolder<Cache::CacheService> caches_;
    Edit::Scene scene_{1, 0};
    std::shared_ptr<Edit::Object> object_;
    Media::RenderBuffer frame_;
    Render::ResourceCache cache_{100000};
    // Handed to the script as the image drawn before; obj.load('before') takes it and leaves this
    // null.
    std::unique_ptr<Media::ResourceBuffer> previous_;
    Render::RenderContext lastContext_;
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

TEST_P(LuaLoadTest, PlanesAreClearedToTheColourOrTransparent)
{
    // 0xff8000 gives red 1, green 128/255 and blue 0 on all 3 x 2 pixels; without a colour the
    // plane is transparent, and a zero width loads nothing.
    expectPixelsNear(pixelsOf(run("obj.load('plane', 3, 2, 0xff8000)")),
                     std::vector<Pixel>(6, Pixel{1, 128 / 255.0f, 0, 1}), 0.002f, "coloured");
    EXPECT_EQ(pixelsOf(run("obj.load('plane', 2, 1)")), std::vector<Pixel>(2, Pixel{0, 0, 0, 0}));
    EXPECT_EQ(run("obj.load('plane', 0, 10)"), nullptr);
}

TEST_P(LuaLoadTest, LoadingResetsThePlacementAndTheReadBackCopy)
{
    std::vector<std::string> printed;
    // getpixel reads 0xff0000 = 16711680 from the first picture pixel before the load and 0x00ff00
    // = 65280 after it, so the read-back copy follows the new image. ox 5, zoom and alpha go back
    // to 0, 1 and 1.
    run("obj.ox = 5 debug_print(obj.getpixel(0, 0)) obj.load('plane', 2, 2, 0x00ff00) "
        "debug_print(obj.ox .. ' ' .. obj.zoom .. ' ' .. obj.alpha .. ' ' .. obj.w .. 'x' .. obj.h) "
        "debug_print(obj.getpixel(0, 0))",
        &printed);
    EXPECT_THAT(printed, ElementsAre("16711680", "0 1 1 2x2", "65280"));
    // The context's placement, which run set to x 7, zoom 3 and alpha 0.5, is reset too.
    EXPECT_EQ(lastContext_.view.x, 0.0f);
    EXPECT_EQ(lastContext_.view.zoomX, 1.0f);
    EXPECT_EQ(lastContext_.view.alpha, 1.0f);
}

TEST_P(LuaLoadTest, FrameRegionsAreCopiedAndARegionOutsideKeepsTheImage)
{
    const std::vector<Pixel> frame = framePixels();
    struct Case {
        const char* call;
        std::vector<Pixel> expected;
    };
    // Without true, alpha is forced to 1; with it, the frame's 0.5 alpha stays.
    const Case cases[] = {
        {"obj.load('framebuffer')", regionOf(frame, 4, 0, 0, 4, 4, true)},
        {"obj.load('framebuffer', true)", frame},
        {"obj.load('framebuffer', 1, 2, 2, 1)", regionOf(frame, 4, 1, 2, 2, 1, true)},
        {"obj.load('framebuffer', 1, 2, 2, 1, true)", regionOf(frame, 4, 1, 2, 2, 1, false)},
        // Clamped into the frame.
        {"obj.load('framebuffer', -5, 3, 100, 100, true)", regionOf(frame, 4, 0, 3, 4, 1, false)},
        {"obj.load('framebuffer', -1e300, -1e300, 1e300, 1e300)", regionOf(frame, 4, 0, 0, 4, 4, true)},
    };
    // Clamping keeps the start inside the frame and then cuts the size to what is left: x -5 with
    // width 100 gives columns 0 to 3, and y 3 with height 100 gives row 3 alone.
    for (const Case& c : cases) {
        expectPixelsNear(pixelsOf(run(c.call)), c.expected, 0.001f, c.call);
    }
    std::vector<std::string> printed;
    // A region starting at (10, 10), past the 4 x 4 frame, and a region of width 0 each print the
    // warning and leave the picture as it was.
    const auto kept = run("obj.load('framebuffer', 10, 10, 100, 50) obj.load('framebuffer', 0, 0, 0, 2)", &printed);
    EXPECT_THAT(printed, ElementsAre("invalid framebuffer range", "invalid framebuffer range"));
    EXPECT_EQ(pixelsOf(kept), pixelsOf(makeHalfBuffer(3, 2, picture)));
}

TEST_P(LuaLoadTest, TheTemporaryBufferOrARegionOfItBecomesTheObject)
{
    // Before anything is stored under the name, the load raises 'tempbuffer not exist'.
    EXPECT_THAT(outcome("obj.load('tempbuffer')"), HasSubstr("tempbuffer not exist"));
    const std::vector<Pixel> frame = framePixels();
    cache_.putBuffer("tempbuffer", makeHalfBuffer(4, 4, frame), 16);
    expectPixelsNear(pixelsOf(run("obj.load('tempbuffer')")), frame, 0.0f, "whole");
    // The object's own 3 x 2 image takes a region of its size, and a new one of another size.
    expectPixelsNear(pixelsOf(run("obj.load('tempbuffer', 1, 1, 3, 2)")), regionOf(frame, 4, 1, 1, 3, 2, false), 0.0f,
                     "same size");
    // Start and size are clamped one after the other: x 2 with width 5 keeps the 2 columns left,
    // and y -3 moves to 0 with height 5 cut to the 4 rows there are.
    expectPixelsNear(pixelsOf(run("obj.load('tempbuffer', 2, -3, 5, 5)")), regionOf(frame, 4, 2, 0, 2, 4, false), 0.0f,
                     "clamped");
    std::vector<std::string> printed;
    // x 4 starts at the right edge of the 4-wide buffer, so nothing is left: a warning prints and
    // the picture stays.
    EXPECT_EQ(pixelsOf(run("obj.load('tempbuffer', 4, 0, 2, 2)", &printed)), pixelsOf(makeHalfBuffer(3, 2, picture)));
    EXPECT_THAT(printed, ElementsAre("invalid tempbuffer range"));
    // A position without a width and height is an argument error, not a whole-buffer load.
    EXPECT_THAT(outcome("obj.load('tempbuffer', 1, 1)"), HasSubstr("number expected"));
}

TEST_P(LuaLoadTest, TheImageDrawnBeforeIsTakenOnce)
{
    previous_ = makeHalfBuffer(3, 2, picture);
    std::vector<std::string> printed;
    // The first load takes the earlier image, 3 x 2; the second finds none left and gives 0 x 0.
    run("obj.load('before') local first = obj.w .. 'x' .. obj.h obj.load('before') "
        "debug_print(first .. ' ' .. obj.w .. 'x' .. obj.h)",
        &printed);
    EXPECT_THAT(printed, ElementsAre("3x2 0x0"));
    EXPECT_EQ(previous_, nullptr);
    previous_ = makeHalfBuffer(3, 2, picture);
    // Once an image is given back, a load takes it again.
    EXPECT_EQ(pixelsOf(run("obj.load('before')")), pixelsOf(makeHalfBuffer(3, 2, picture)));
}

TEST_P(LuaLoadTest, ImagesAndMovieFramesComeThroughTheCaches)
{
    const std::vector<Pixel> image = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    // The 2 x 2 bitmap reads back as opaque red, green, blue and white, row by row.
    expectPixelsNear(pixelsOf(run("obj.load('image', 'pic.bmp')")), image, 0.0f, "image");
    expectPixelsNear(pixelsOf(run("obj.load('pic.bmp')")), image, 0.0f, "bare image path");
    // An empty path keeps the object image.
    EXPECT_EQ(pixelsOf(run("obj.load('image', '')")), pixelsOf(makeHalfBuffer(3, 2, picture)));
    const auto frameColor = [](int f) {
        const auto bgr = movieColor(f);
        // movieColor is B, G, R while the picture is R, G, B, so the order is turned round.
        return std::vector<Pixel>(8, Pixel{bgr[2] / 255.0f, bgr[1] / 255.0f, bgr[0] / 255.0f, 1});
    };
    std::vector<std::string> printed;
    // Frame 3 of the object is 0.1 s: movie frame 3.
    expectPixelsNear(pixelsOf(run("debug_print(string.format('%.4f', obj.load('movie', 'clip.avi')))", &printed)),
                     frameColor(3), 0.002f, "movie at the object's time");
    // 0.2 s at 30 fps is movie frame 6.
    expectPixelsNear(pixelsOf(run("debug_print(string.format('%.4f', obj.load('clip.avi', 0.2, 1)))", &printed)),
                     frameColor(6), 0.002f, "bare movie path at 0.2 s");
    // A time far past the end shows the last frame, 9.
    expectPixelsNear(pixelsOf(run("obj.load('movie', 'clip.avi', 1e300)")), frameColor(9), 0.002f, "past the end");
    run("debug_print(obj.load('movie', 'missing.avi') .. ' ' .. obj.w)", &printed);
    // A missing movie returns 0 and leaves the object 0 wide, hence the last '0 0'.
    EXPECT_THAT(printed, ElementsAre("0.3333", "0.3333", "0 0"));
    EXPECT_THAT(outcome("obj.load('movie', 'clip.avi', 0, 'x')"), HasSubstr("number expected"));
}

TEST_P(LuaLoadTest, FiguresComeFromTheListOrAnSvgFile)
{
    // Size 4 gives a 4 x 4 square: 16 opaque blue pixels from 0x0000ff.
    expectPixelsNear(pixelsOf(run("obj.load('figure', '四角形', 0x0000ff, 4)")), std::vector<Pixel>(16, {0, 0, 1, 1}),
                     0.0f, "square");
    // With only a name given, the figure is white and 100 x 100.
    expectPixelsNear(pixelsOf(run("obj.load('四角形')")), std::vector<Pixel>(100 * 100, {1, 1, 1, 1}), 0.0f,
                     "bare figure name, white, 100");
    // Size 0 loads nothing.
    EXPECT_EQ(run("obj.load('figure', '四角形', 0xffffff, 0)"), nullptr);
    // A file path in place of a figure name loads the SVG at size 4 in green.
    expectPixelsNear(pixelsOf(run("obj.load([[" + path(L"shape.svg") + "]], 0x00ff00, 4)")),
                     std::vector<Pixel>(16, {0, 1, 0, 1}), 0.002f, "svg file");
    EXPECT_THAT(outcome("obj.load('figure', [[" + path(L"broken.svg") + "]])"), HasSubstr("not supported figure file"));
    EXPECT_THAT(outcome("obj.load('figure', 'no such figure')"), HasSubstr("figure not exist"));
    // An empty name loads nothing.
    EXPECT_EQ(outcome("obj.load('figure', '')"), "3x2");
}

TEST_P(LuaLoadTest, TextsAreDrawnWithTheScriptFont)
{
    // Runs the script and reads back 'w h'; a run that prints nothing gives 0 x 0.
    const auto sizeOf = [this](const std::string& script) {
        std::vector<std::string> printed;
        run(script + " debug_print(obj.w .. ' ' .. obj.h)", &printed);
        int w = 0, h = 0;
        if (!printed.empty()) {
            std::sscanf(printed.back().c_str(), "%d %d", &w, &h);
        }
        return std::pair{w, h};
    };
    const auto [w40, h40] = sizeOf("obj.load('text', 'Hg')");
    const auto [w20, h20] = sizeOf("setfont('', 20) obj.load('text', 'Hg')");
    // The next run starts from the default font again.
    EXPECT_EQ(sizeOf("obj.load('Hg')"), std::pair(w40, h40));
    EXPECT_GT(w40, 0);
    // A 20-point font should give about half the height, within 0.15, and half the width, within
    // 0.2.
    EXPECT_NEAR(double(h20) / h40, 0.5, 0.15);
    EXPECT_NEAR(double(w20) / w40, 0.5, 0.2);
    // A border makes the picture larger.
    const auto [wBorder, hBorder] = sizeOf("obj.setfont('', 40, 3) obj.load('text', 'Hg')");
    EXPECT_GT(wBorder, w40);
    EXPECT_GT(hBorder, h40);

    // Red text: premultiplied, no green or blue, some pixels covered.
    const auto red = pixelsOf(run("setfont('', 30, 0, 0xff0000) obj.load('text', 'H')"));
    ASSERT_FALSE(red.empty());
    float covered = 0;
    for (const Pixel& pixel : red) {
        EXPECT_NEAR(pixel[0], pixel[3], 0.002f);
        EXPECT_EQ(pixel[1], 0.0f);
        EXPECT_EQ(pixel[2], 0.0f);
        covered += pixel[3];
    }
    // Summing alpha over the picture counts covered pixels; a total above 10 shows the H was
    // drawn.
    EXPECT_GT(covered, 10.0f);
    // A text that lays out to nothing keeps the image.
    EXPECT_EQ(outcome("obj.load('text', '')"), "3x2");
}

TEST_P(LuaLoadTest, LayersGiveTheirObjectsPictureWithItsFiltersOnRequest)
{
    using Effect::EffectBase;
    std::vector<std::string> log;
    // Adds an object on the layer index for the frames, with one Probe per entry, all logging into
    // log.
    const auto place = [&](int layer, int start, int end,
                           std::vector<std::tuple<const wchar_t*, uint8_t, uint8_t, float>> effects) {
        auto object = scene_.addObject(layer, start, end);
        for (const auto& [label, kind, media, shade] : effects) {
            object->effects.push_back(std::make_shared<Probe>(label, kind, media, shade, log));
        }
        return object;
    };
    constexpr uint8_t input = EffectBase::KindInput, filter = EffectBase::KindFilter, output = EffectBase::KindOutput;
    constexpr uint8_t video = EffectBase::MediaVideo, audio = EffectBase::MediaAudio,
                      both = EffectBase::MediaVideoAudio;
    // Layer 2: an input in two sections, its output, and filters of every sort.
    auto sections = place(1, 0, 9,
                          {{L"in", input, video, 0.5f},
                           {L"out", output, video, 0},
                           {L"blur", filter, video, 0.25f},
                           {L"off", filter, video, 0.1f},
                           {L"sound", filter, audio, 0.2f},
                           {L"tint", filter, both, 0.75f}});
    // The object sits on layer index 1, reached as obj.load('layer', 2); a point at frame 2 splits
    // it, so frame 3 falls in section 1, the '/1/' in each log line.
    sections->points = {2};
    // effects[3] is 'off'; disabling it keeps its shade out of the filtered picture.
    sections->effects[3]->disabled = true;
    // Layer index 2 is hidden below, 3 starts after frame 3, 4 has only a filter, 5 only an audio
    // input and 6 a disabled input: none of them gives a picture.
    place(2, 0, 9, {{L"hidden", input, video, 1}});
    place(3, 5, 9, {{L"late", input, video, 1}});
    place(4, 0, 9, {{L"filter", filter, video, 1}});
    place(5, 0, 9, {{L"audio", input, audio, 1}});
    place(6, 0, 9, {{L"disabled", input, both, 1}})->effects[0]->disabled = true;
    scene_.updateLayerObjects();
    scene_.getLayer(2).layer->hidden = true;

    // Without true only the input runs, giving one 0.5 grey pixel.
    expectPixelsNear(pixelsOf(run("obj.load('layer', 2)")), {{0.5f, 0.5f, 0.5f, 1}}, 0.001f, "plain");
    EXPECT_THAT(log, ElementsAre("in:in@1/1/3"));
    log.clear();
    // With true, the enabled video filters follow in order, blur then tint; the audio filter, the
    // disabled filter and the output are not called.
    expectPixelsNear(pixelsOf(run("obj.load('layer', 2, true)")),
                     {{0.5f, 0.5f, 0.5f, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.75f, 0.75f, 0.75f, 1}}, 0.001f, "filtered");
    EXPECT_THAT(log, ElementsAre("in:in@1/1/3", "blur:filter@1/1/3", "tint:filter@1/1/3"));
    log.clear();
    // Layer 1 is the script's own object, whose first effect is no input here.
    for (const char* layer : {"0", "1", "3", "4", "5", "6", "7", "8", "9999", "2147483648"}) {
        EXPECT_EQ(outcome(std::string("obj.load('layer', ") + layer + ", true)"), "0x0") << layer;
    }
    EXPECT_THAT(log, ElementsAre());
}

TEST_P(LuaLoadTest, ATextObjectsLayerGivesTheTextsOwnPicture)
{
    // Layer index 2, loaded from the script as layer 3.
    auto object = scene_.addObject(2, 0, 9);
    auto text = std::make_shared<Effect::TextInput>();
    text->text.text = L"Ab";
    text->size.values = {30 * text->size.scale};
    object->effects.push_back(text);
    object->effects.push_back(std::make_shared<Effect::VideoOutput>());
    scene_.updateLayerObjects();
    Render::RenderContext context;
    context.scene = &scene_;
    context.object = object;
    context.layer = 2;
    context.frame = context.time = 3;
    // Sets the section for frame 3 so that inputVideo can be called directly, giving the text's
    // own picture to compare with.
    Render::ObjectSection::set(context.section, *object, 3, 3);
    const auto own = text->inputVideo(context);
    ASSERT_NE(own, nullptr);
    const auto loaded = run("obj.load('layer', 3)");
    ASSERT_NE(loaded, nullptr);
    // The load through the layer gives the same size and pixels as the TextInput on its own.
    EXPECT_EQ(loaded->width, own->width);
    EXPECT_EQ(loaded->height, own->height);
    EXPECT_EQ(pixelsOf(loaded), pixelsOf(own));
}

TEST_P(LuaLoadTest, ALayerLoadingItselfStopsAtTheNestingLimit)
{
    std::vector<std::string> log;
    // The nested script loads its own layer, index 1, with its filters, so each run it makes
    // starts another.
    placeScriptedObject(log, "obj.load('layer', 2, true)");
    std::vector<std::string> warnings;
    run("obj.load('layer', 2, true)", nullptr, &warnings);
    EXPECT_THAT(warnings, ::testing::Contains(HasSubstr("lua recursive call limit exceeded")));
    // At most five probe calls: the nesting stops after a few levels.
    EXPECT_LE(log.size(), 5u);
}

TEST_P(LuaLoadTest, AScriptRunInsideAnotherLeavesItsFontAlone)
{
    std::vector<std::string> log;
    // The nested script sets an 80-point font before drawing.
    placeScriptedObject(log, "setfont('', 80) obj.load('text', 'x')");
    std::vector<std::string> printed;
    run("setfont('', 20) obj.load('text', 'Hg') local alone = obj.h "
        "obj.load('layer', 2, true) local inner = obj.w obj.load('text', 'Hg') "
        "debug_print(alone .. ' ' .. obj.h .. ' ' .. tostring(inner > 0))",
        &printed);
    ASSERT_EQ(printed.size(), 1u);
    int alone = 0, after = 0;
    ASSERT_EQ(std::sscanf(printed[0].c_str(), "%d %d", &alone, &after), 2);
    // The outer text height is the same before and after the nested load, so the 80-point font
    // stayed inside the nested run; 'true' shows the nested load gave a picture.
    EXPECT_EQ(after, alone);
    EXPECT_THAT(printed[0], HasSubstr("true"));
}

TEST_P(LuaLoadTest, HostileSizesAndPathsGiveAnErrorOrNothing)
{
    struct Case {
        std::string call;
        const char* outcome;
    };
    // Non-finite numbers raise an error naming the argument, and sizes over 16384 raise one too.
    // Negative sizes, device names, directories, parent paths, names with a ':' suffix and files
    // that are not pictures load nothing, giving 0 x 0.
    const Case cases[] = {
        {"obj.load('plane', 0/0, 5)", "error: bad argument #2 (finite number expected)"},
        {"obj.load('plane', 5, 1/0)", "error: bad argument #3 (finite number expected)"},
        {"obj.load('plane', 16385, 1)", "error: image size over 16384"},
        {"obj.load('plane', 1e300, 2)", "error: image size over 16384"},
        {"obj.load('plane', -5, 5)", "0x0"},
        {"obj.load('plane', -2147483648, -1e300)", "0x0"},
        {"obj.load('figure', '四角形', 0xffffff, -1)", "0x0"},
        {"obj.load('figure', '四角形', 0xffffff, 0/0)", "error: bad argument #4 (finite number expected)"},
        {"obj.load('figure', '四角形', 0xffffff, 20000)", "error: image size over 16384"},
        {"obj.load('figure', '四角形', 0xffffff, 4, 0/0)", "error: bad argument #5 (finite number expected)"},
        {"obj.load('figure', '四角形', -1, 2, -5)", "2x2"},
        {"obj.load('figure', 'NUL')", "error: figure not exist"},
        {"obj.load('figure', [[" + System::wideToUtf8(folder_.wstring()) + "]])", "error: figure not exist"},
        {"obj.load('figure', [[\\\\.\\PhysicalDrive0]])", "error: figure not exist"},
        {"obj.load('image', 'NUL')", "0x0"},
        {"obj.load('image', 'CON.bmp')", "0x0"},
        {"obj.load('image', 'COM1.png')", "0x0"},
        {"obj.load('image', 'C:\\\\AUX.bmp')", "0x0"},
        {"obj.load('image', '..')", "0x0"},
        {"obj.load('image', [[" + System::wideToUtf8(folder_.wstring()) + "]])", "0x0"},
        {"obj.load('image', [[..\\load]])", "0x0"},
        {"obj.load('image', [[\\\\.\\PhysicalDrive0]])", "0x0"},
        {"obj.load('image', 'notes.bmp')", "0x0"},
        {"obj.load('image', 'pic.bmp:hidden')", "0x0"},
        {"obj.load('movie', 'NUL.avi')", "0x0"},
        // The readers take stills as one-frame movies.
        {"obj.load('movie', 'pic.bmp')", "2x2"},
        {"obj.load('movie', 'notes.bmp')", "0x0"},
        {"obj.load('movie', 'clip.avi', 0/0)", "error: bad argument #3 (finite number expected)"},
        {"obj.load('CON.avi')", "0x0"},
        {"obj.load('text', 'x', 0/0)", "error: bad argument #3 (finite number expected)"},
        {"obj.load('text', 'x', 0, -1/0)", "error: bad argument #4 (finite number expected)"},
        {"obj.load('layer', 0/0)", "error: bad argument #2 (finite number expected)"},
        {"obj.load('layer', 1e300)", "0x0"},
        {"obj.load('layer', -1)", "0x0"},
        {"obj.load('framebuffer', 0/0, 0, 1, 1)", "error: bad argument #2 (finite number expected)"},
        {"obj.load(nil)", "error: bad argument #1 (string expected)"},
        {"setfont('', 0/0)", "error: bad argument #2 (finite number expected)"},
        {"setfont('', 1e9)", "error: bad argument #2 (font size out of range)"},
        {"setfont('', -1)", "error: bad argument #2 (font size out of range)"},
        {"setfont('no such font at all', 20, 1e300, -1, 1/0)", "error: bad argument #5 (finite number expected)"},
    };
    for (const Case& c : cases) {
        // Each call runs in its own script over a fresh 3 x 2 picture.
        EXPECT_EQ(outcome(c.call), c.outcome) << c.call;
    }
    // A font that does not exist falls back rather than failing; so does an empty size.
    for (const char* call :
         {"setfont('no such font at all', 20, 99) obj.load('text', 'abc')", "setfont('', 0) obj.load('text', 'abc')"}) {
        // Any size such as '12x30' matches; an error text would not.
        EXPECT_THAT(outcome(call), ::testing::MatchesRegex("\\d+x\\d+")) << call;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaLoadTest, ::testing::Values("lua", "luaJIT"));

} // namespace
