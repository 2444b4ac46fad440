/*
 * Runs each script pixel and buffer function (getpixel, putpixel, copypixel,
 * getpixeldata/putpixeldata, copybuffer, clearbuffer, setoption/getoption) once per script engine,
 * over a fresh 3 x 2 half-float picture built from pixelPicture. The fixture's run hands the
 * script, the engine name from GetParam, a new context and that picture to runScriptFilter. It
 * then gives back the resulting image and collects what the script printed and warned. Tests read
 * textures back from the GPU and compare them with expected pixels, or inspect cache_ entries, the
 * 4 x 4 grey frame_ and lastContext_. cache_ and frame_ are not rebuilt by run, so entries made in
 * one run of a test are seen by the next.
 */
#include "cache/CacheService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/ControlStates.h"
#include "effect/builtin/CameraControl.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "event/EventService.h"
#include "media/RenderBuffer.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/ScriptService.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/Direct3DFixture.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/MediaFileWriter.h"
#include "support/PixelTable.h"
#include "support/ScriptFilterRun.h"
#include "support/ScriptImageFixture.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Premultiplied: opaque red, half-transparent green, transparent, opaque (0.2, 0.4, 0.6), white,
// and a quarter-covered blue.
const std::vector<Pixel> pixelPicture = {{1, 0, 0, 1},          {0, 0.5f, 0, 0.5f}, {0, 0, 0, 0},
                                         {0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 1},       {0, 0, 0.25f, 0.25f}};

// Pixel functions of scripts on a 3 x 2 object image and a 4 x 4 frame, read back from the GPU.
class LuaPixelTest : public ScriptImageTest {
protected:
    // Runs the script over the picture; what it printed goes to `printed`.
    std::unique_ptr<Media::ResourceBuffer> run(const std::string& text, std::vector<std::string>* printed = nullptr,
                                               std::vector<std::string>* warnings = nullptr,
                                               const std::wstring& directory = {})
    {
        // Each run starts from a fresh context, so an option set by one script does not leak into
        // the next run.
        Render::RenderContext context = scriptContext();
        Support::ScriptRunLog log;
        // The picture is rebuilt on every call, so pixels written by an earlier run never show up
        // in a later one.
        auto result =
            Support::runScriptFilter(text, directory, GetParam(), context, makeHalfBuffer(3, 2, pixelPicture), log);
        // Copied after the run so tests can read the blend, sampler and other fields the script
        // changed.
        lastContext_ = context;
        // Printed lines are appended rather than replaced, so a test that reuses one vector across
        // runs must use back() or clear() it first.
        if (printed) {
            printed->insert(printed->end(), log.printed.begin(), log.printed.end());
        }
        // Warnings, unlike printed lines, replace whatever the vector held.
        if (warnings) {
            *warnings = log.warnings;
        }
        // May be null: a script that set draw_state to true leaves no image to return.
        return result;
    }

    // The picture as the half-float texture holds it.
    std::vector<Pixel> stored() { return readHalfPixels(service(), *makeHalfBuffer(3, 2, pixelPicture)->getTexture()); }

    // Returns the last printed line, or "(nothing)" so that a silent script fails the comparison
    // with a readable value instead of reading an empty vector.
    std::string printOne(const std::string& text)
    {
        std::vector<std::string> printed;
        run(text, &printed);
        return printed.empty() ? "(nothing)" : printed.back();
    }

    // The context of the most recent run, kept for tests that check setoption effects after the
    // script has finished.
    Render::RenderContext lastContext_;
};

// Expected values are straight colours: the half-green pixel (0, 0.5, 0, 0.5) reads as 0x00ff00 =
// 65280 with alpha 128/255 = 0.50196. Out-of-range coordinates land on edge pixels, so (-5, 10000)
// gives (0, 1) and (99, -1) gives the transparent (2, 0). In 'yc' mode 4096 stands for full scale,
// as white shows, and red's last colour value is 2048, half of that.
TEST_P(LuaPixelTest, GetPixelReadsStraightColoursOfTheHeldCopy)
{
    // call is the Lua expression under test; printed is the space-joined text of all values it
    // returns.
    struct Case {
        const char* call;
        const char* printed;
    };
    const Case cases[] = {
        {"obj.getpixel()", "3 2"},
        {"obj.getpixel(0, 0)", "16711680 1"},
        {"obj.getpixel(1, 0)", "65280 0.50196078431373"},
        // Transparent: colour 0, alpha 0.
        {"obj.getpixel(2, 0)", "0 0"},
        {"obj.getpixel(0, 1, 'rgb')", "51 102 153 255"},
        {"obj.getpixel(-5, 10000, 'rgb')", "51 102 153 255"},
        {"obj.getpixel(99, -1, 'rgb')", "0 0 0 0"},
        {"obj.getpixel(2, 1, 'rgb')", "0 0 255 64"},
        {"obj.getpixel(1, 1, 'yc')", "4096 0 0 4096"},
        {"obj.getpixel(0, 0, 'yc')", "1225 -692 2048 4096"},
        {"(function() obj.pixeloption('get', 'frm') return obj.getpixel() end)()", "4 4"},
        {"(function() obj.pixeloption('get', 'frm') return obj.getpixel(3, 3, 'rgb') end)()", "128 128 128 255"},
        {"(function() obj.pixeloption('type', 'rgb') return obj.getpixel(1, 0) end)()", "0 255 0 128"},
    };
    // Each case runs its own script on a fresh picture, so an option set by one case cannot affect
    // the others.
    for (const Case& c : cases) {
        // Wraps the call in a table constructor so that every return value is kept and printed,
        // and a wrong count shows up as a different string.
        EXPECT_EQ(printOne(std::string("local r = {") + c.call +
                           "} local t = {} for i, v in ipairs(r) do t[i] = tostring(v) end "
                           "debug_print(table.concat(t, ' '))"),
                  c.printed)
            << c.call;
    }
}

// putpixel takes straight 8-bit values and stores them premultiplied. Blend 0 composites over the
// existing pixel instead of replacing it.
TEST_P(LuaPixelTest, PutPixelWritesPremultipliedWithTheBlend)
{
    // Replace: straight (255, 0, 0, 128) becomes premultiplied (0.502, 0, 0, 0.502).
    auto replaced = run("obj.pixeloption('type', 'rgb') obj.putpixel(2, 0, 255, 0, 0, 128)");
    // Stops the test before dereferencing a null image.
    ASSERT_NE(replaced, nullptr);
    // Index 2 is (2, 0) in the row-major 3 x 2 picture.
    auto pixels = readHalfPixels(service(), *replaced->getTexture());
    // 128/255 ≈ 0.502 in both red and alpha; the tolerance of 0.002 allows for half-float
    // rounding.
    const Pixel expected = {128 / 255.0f, 0, 0, 128 / 255.0f};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(pixels[2][k], expected[k], 0.002) << k;
    }
    // Over opaque white with blend 0: (1, 0.498, 0.498, 1).
    auto over = run("obj.pixeloption('type', 'rgb') obj.pixeloption('blend', 0) obj.putpixel(1, 1, 255, 0, 0, 128)");
    // Index 4 is (1, 1), the opaque white pixel.
    pixels = readHalfPixels(service(), *over->getTexture());
    // With a = 128/255: red = a + 1·(1 − a) = 1, and green = blue = 1 − a = 127/255.
    const Pixel white = {1, 127 / 255.0f, 127 / 255.0f, 1};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(pixels[4][k], white[k], 0.003) << k;
    }
    // Everything else stays, and writes outside the image are dropped.
    auto outside = run("obj.putpixel(-1, 0, 0xffffff, 1) obj.putpixel(3, 0, 0xffffff, 1) obj.putpixel(0, 2, 0, 1)");
    // Compared with stored() rather than pixelPicture because values such as 0.2 are not exact in
    // half floats.
    EXPECT_EQ(readHalfPixels(service(), *outside->getTexture()), stored());
    // The colour mode needs its alpha; a value that is no number writes nothing of it.
    std::vector<std::string> warnings;
    // Colour 0xffffff with no alpha argument in the default colour mode.
    run("obj.putpixel(0, 0, 0xffffff)", nullptr, &warnings);
    EXPECT_THAT(warnings, ElementsAre(HasSubstr("number expected")));
    auto nan = run("obj.putpixel(0, 0, 0xffffff, 0/0)");
    // A NaN alpha leaves the opaque red pixel at index 0 fully transparent rather than keeping its
    // red.
    EXPECT_EQ(readHalfPixels(service(), *nan->getTexture())[0], (Pixel{0, 0, 0, 0}));
}

// Traced: before = 16711680 (red). After putpixel writes blue, held is still 16711680 because
// getpixel answers from its held copy. Once pixeloption('get', 'object') drops that copy, the next
// getpixel reads 255 (blue).
TEST_P(LuaPixelTest, TheHeldCopyAnswersUntilAnEventDropsIt)
{
    EXPECT_EQ(printOne("local before = obj.getpixel(0, 0) obj.putpixel(0, 0, 0x0000ff, 1) "
                       "local held = obj.getpixel(0, 0) obj.pixeloption('get', 'object') "
                       "debug_print(before .. ' ' .. held .. ' ' .. obj.getpixel(0, 0))"),
              "16711680 16711680 255");
}

// copypixel takes the destination before the source; the 'get' and 'put' options decide which
// buffer each side refers to.
TEST_P(LuaPixelTest, CopyPixelWithinAndBetweenBuffers)
{
    // Destination (2, 0) takes source (0, 1), so index 2 should equal stored index 3.
    auto within = run("obj.copypixel(2, 0, 0, 1)");
    EXPECT_EQ(readHalfPixels(service(), *within->getTexture())[2], stored()[3]);
    // The source comes from the frame, whose (3, 3) pixel is opaque grey.
    auto between = run("obj.pixeloption('get', 'frm') obj.copypixel(0, 0, 3, 3)");
    EXPECT_EQ(readHalfPixels(service(), *between->getTexture())[0], (Pixel{0.5f, 0.5f, 0.5f, 1}));
    // Object (0, 0), which is red, is copied to frame (1, 1), which is frame index 1·4 + 1 = 5.
    auto framed = run("obj.pixeloption('put', 'frm') obj.copypixel(1, 1, 0, 0)");
    EXPECT_EQ(readHalfPixels(service(), frame_.createShaderResourceView())[5], pixelPicture[0]);
}

// The block goes out as 8-bit data, so the check uses a tolerance of 1/255.
TEST_P(LuaPixelTest, PixelBlocksGoOutAndComeBack)
{
    // An opaque picture survives the round trip in both formats within 8-bit steps.
    std::vector<std::string> printed;
    // getpixeldata returns the block followed by its width and height.
    auto back = run("local data, w, h = obj.getpixeldata('object', 'bgra') debug_print(w .. 'x' .. h) "
                    "obj.putpixeldata('object', data, w, h, 'bgra')",
                    &printed);
    EXPECT_THAT(printed, ElementsAre("3x2"));
    const auto pixels = readHalfPixels(service(), *back->getTexture());
    // Indices 0, 3 and 4 are the opaque pixels of pixelPicture, so only they are compared.
    for (size_t i : {size_t(0), size_t(3), size_t(4)}) {
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(pixels[i][k], pixelPicture[i][k], 1.0 / 255) << i << "," << k;
        }
    }
    // A new size replaces the object image and obj.w follows.
    printed.clear();
    // The 4 x 4 frame block is put back into the 3 x 2 object; obj.w and obj.h already read 4
    // within the same script.
    auto grown = run("local data = obj.getpixeldata('framebuffer') obj.putpixeldata('object', data, 4, 4) "
                     "debug_print(obj.w .. 'x' .. obj.h)",
                     &printed);
    EXPECT_THAT(printed, ElementsAre("4x4"));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown->width, 4u);
}

// In the first group the refusal raises a warning. In the second group the message goes to the
// printed log and the call returns nothing.
TEST_P(LuaPixelTest, HostileBlocksAndNamesAreRefused)
{
    struct Case {
        const char* script;
        const char* warning;
    };
    // A 3 x 2 block claimed as 3 x 3 is too short. A width of 16385 is refused as too large. A
    // string and the io table are not blocks.
    const Case cases[] = {
        {"local data = obj.getpixeldata('object') obj.putpixeldata('object', data, 3, 3)", "too short"},
        {"local data = obj.getpixeldata('object') obj.putpixeldata('object', data, 16385, 1)", "too large"},
        {"obj.putpixeldata('object', 'not a block', 1, 1)", "invalid userdata"},
        {"obj.putpixeldata('object', io, 1, 1)", "invalid userdata"},
        {"obj.pixeloption('nonsense', 1)", "unsupported"},
    };
    // Each case runs on its own fresh picture, so exactly one warning is expected per script.
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        auto image = run(c.script, nullptr, &warnings);
        EXPECT_THAT(warnings, ElementsAre(HasSubstr(c.warning))) << c.script;
    }
    std::vector<std::string> printed;
    // select('#', ...) prints 0 when getpixeldata returns nothing. A cache name with no entry is
    // refused like an unknown name.
    auto kept = run(
        "debug_print(select('#', obj.getpixeldata('object', 'argb'))) "
        "debug_print(select('#', obj.getpixeldata('nonsense'))) debug_print(select('#', obj.getpixeldata('cache:x'))) "
        "local data = obj.getpixeldata('object') obj.putpixeldata('framebuffer', data, 3, 2) "
        "obj.putpixeldata('object', data, 0, 2) obj.putpixeldata('object', data, 3, -1)",
        &printed);
    // A cache name without its entry is logged as the other names are.
    EXPECT_THAT(printed, ElementsAre("invalid format type. name=argb", "0", "invalid buffer type. name=nonsense", "0",
                                     "invalid buffer type. name=cache:x", "0", "different buffer size"));
    // Every refused call left the object picture untouched.
    EXPECT_EQ(readHalfPixels(service(), *kept->getTexture()), stored());
}

TEST_P(LuaPixelTest, AFinalizerNeverRunsWhileABlockIsMade)
{
    // With a pause of 0 and no step limit every allocation runs a whole collection, so the dropped
    // proxy is collected inside getpixeldata's allocation of the 3 x 2 block. Its finalizer, which
    // replaces the entry by a 4 x 4 copy of the frame, must not run there (reading into the block
    // would overrun it): it runs as an ordinary call after the next collectgarbage.
    std::vector<std::string> printed;
    // The entry starts as a 3 x 2 copy of the object. The proxy is made unreachable just before
    // the block is allocated. The collector's normal pause and step values are restored before the
    // second read.
    run("obj.copybuffer('cache:g', 'obj') "
        "local p = newproxy(true) getmetatable(p).__gc = function() obj.copybuffer('cache:g', 'frm') end "
        "collectgarbage('setstepmul', 0) collectgarbage('setpause', 0) collectgarbage() p = nil "
        "local data, w, h = obj.getpixeldata('cache:g') "
        "debug_print(type(data) .. ' ' .. tostring(w) .. 'x' .. tostring(h)) "
        "collectgarbage('setpause', 200) collectgarbage('setstepmul', 200) "
        "debug_print(tostring(select(2, obj.getpixeldata('cache:g'))))",
        &printed);
    // 3x2 shows that the finalizer had not replaced the entry when the first block was made. A
    // width of 4 in the second read shows that it ran afterwards.
    EXPECT_THAT(printed, ElementsAre("userdata 3x2", "4"));
    // The finalizer's replacement survives in the fixture's cache after the run.
    ASSERT_NE(cache_.findBuffer("cache:g"), nullptr);
    EXPECT_EQ(cache_.findBuffer("cache:g")->width, 4u);
}

// copybuffer returns true or false. A missing cache entry or a missing image file gives false
// without a warning.
TEST_P(LuaPixelTest, CopyBufferMovesWholeImagesBetweenTheNames)
{
    std::vector<std::string> printed;
    auto image = run("debug_print(tostring(obj.copybuffer('cache:a', 'obj'))) "
                     "debug_print(tostring(obj.copybuffer('obj', 'frm')) .. ' ' .. obj.w .. 'x' .. obj.h) "
                     "debug_print(tostring(obj.copybuffer('tmp', 'cache:missing'))) "
                     "debug_print(tostring(obj.copybuffer('tmp', 'image:nothing.png')))",
                     &printed);
    // Copying the frame into the object resizes it, so obj.w and obj.h read 4x4 in the same
    // script.
    EXPECT_THAT(printed, ElementsAre("true", "true 4x4", "false", "false"));
    ASSERT_NE(image, nullptr);
    // The object now holds the frame: 16 opaque grey pixels.
    EXPECT_EQ(readHalfPixels(service(), *image->getTexture()), std::vector<Pixel>(16, Pixel{0.5f, 0.5f, 0.5f, 1}));
    const auto entry = cache_.findBuffer("cache:a");
    ASSERT_NE(entry, nullptr);
    // cache:a kept the original 3 x 2 picture from before the object was replaced.
    EXPECT_EQ(readHalfPixels(service(), *entry->getTexture()), stored());

    // A larger source replaces the entry with one of its size; an entry goes back to the object.
    auto back = run("obj.copybuffer('cache:a', 'frm') obj.copybuffer('framebuffer', 'cache:a') "
                    "obj.copybuffer('obj', 'cache:a') debug_print(obj.w .. 'x' .. obj.h)",
                    &printed);
    // The cache entry from the previous run is still there; copying the 4 x 4 frame into it made
    // it 4 wide. Now the same size, it can be copied back to the framebuffer.
    EXPECT_EQ(cache_.findBuffer("cache:a")->width, 4u);
    // back() is used because printed still holds the four lines of the previous run.
    EXPECT_EQ(printed.back(), "4x4");
    EXPECT_EQ(back->width, 4u);

    struct Case {
        const char* script;
        const char* warning;
    };
    // The framebuffer accepts only a source of its own size. 'frm' works as a source but not as a
    // destination. A buffer cannot be copied onto itself. A missing second argument fails with a
    // type warning.
    const Case cases[] = {
        {"obj.copybuffer('framebuffer', 'obj')", "different buffer size"},
        {"obj.copybuffer('frm', 'obj')", "invalid buffer type"},
        {"obj.copybuffer('frm', 'frm')", "invalid buffer type"},
        {"obj.copybuffer('obj', 'obj')", "invalid buffer type"},
        {"obj.copybuffer('somewhere', 'obj')", "invalid buffer type"},
        {"obj.copybuffer('tmp', 'nowhere')", "invalid buffer type"},
        {"obj.copybuffer('tmp')", "string expected"},
        {"obj.clearbuffer('bogus')", "invalid buffer type. target"},
    };
    // warnings is replaced by each run, so each case sees only its own warning.
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        run(c.script, nullptr, &warnings);
        EXPECT_THAT(warnings, ElementsAre(HasSubstr(c.warning))) << c.script;
    }
}

TEST_P(LuaPixelTest, ClearBufferFillsWithTheColourOrTransparency)
{
    // 'tmp' and 'tempbuffer' name the same cache entry. Clearing without a colour leaves the
    // object transparent.
    auto cleared = run("obj.copybuffer('tmp', 'obj') obj.clearbuffer('tempbuffer', 0xff0000) "
                       "obj.clearbuffer('cache:none', 0xff0000) obj.clearbuffer('object')");
    EXPECT_EQ(readHalfPixels(service(), *cleared->getTexture()), std::vector<Pixel>(6, Pixel{0, 0, 0, 0}));
    // The temporary entry took the object's 3 x 2 size, and red fills all six pixels.
    EXPECT_EQ(readHalfPixels(service(), *cache_.findBuffer("tempbuffer")->getTexture()),
              std::vector<Pixel>(6, Pixel{1, 0, 0, 1}));
    // Clearing a cache name with no entry does not create one.
    EXPECT_EQ(cache_.findBuffer("cache:none"), nullptr);
    run("obj.clearbuffer('framebuffer', 0x0000ff)");
    // The whole 4 x 4 frame takes the colour.
    EXPECT_EQ(readHalfPixels(service(), frame_.createShaderResourceView()), std::vector<Pixel>(16, Pixel{0, 0, 1, 1}));
    // Blocks go to and come from cache entries too.
    std::vector<std::string> printed;
    // Unlike clearbuffer, putpixeldata creates a missing cache entry, and it has the block's 3 x 2
    // size.
    run("local data = obj.getpixeldata('object') obj.putpixeldata('cache:b', data, 3, 2) "
        "local again, w, h = obj.getpixeldata('cache:b') debug_print(w .. 'x' .. h)",
        &printed);
    EXPECT_THAT(printed, ElementsAre("3x2"));
}

// Blend numbers outside the range are clamped to 0..23, and NaN becomes 0. Names map to numbers,
// for example 'screen' to 4 and 'alpha_sub' to 23.
TEST_P(LuaPixelTest, SetOptionChangesTheLiveContextAndGetOptionReadsIt)
{
    struct Case {
        const char* script;
        int blend;
    };
    const Case blends[] = {
        {"obj.setoption('blend', 99)", 23},          {"obj.setoption('blend', -5)", 0},
        {"obj.setoption('blend', 0/0)", 0},          {"obj.setoption('blend', 'screen')", 4},
        {"obj.setoption('blend', 'alpha_sub')", 23},
    };
    for (const Case& c : blends) {
        run(c.script);
        EXPECT_EQ(lastContext_.view.blend, c.blend) << c.script;
    }
    // The expected sampler states are compared by pointer against the shared resource cache.
    auto& samplers = resources().samplerStates;
    run("obj.setoption('sampler', 'loop')");
    EXPECT_EQ(lastContext_.view.sampler, samplers.get(2));
    // After 'clip' and then an unknown name, the view ends with no sampler state.
    run("obj.setoption('sampler', 'clip') obj.setoption('sampler', 'anything')");
    EXPECT_EQ(lastContext_.view.sampler, nullptr);
    // Several options in one script; each lands in its own context field.
    run("obj.setoption('culling', 1) obj.setoption('billboard', 3) obj.setoption('focus_mode', 'fixed_size')");
    EXPECT_TRUE(lastContext_.view.culling);
    EXPECT_EQ(lastContext_.view.billboard, 3);
    EXPECT_TRUE(lastContext_.fixedFocus);

    std::vector<std::string> printed;
    // An unknown setoption name prints its message rather than warning. The read values show one
    // section, no multi-object, no camera mode, no GUI and an empty script name.
    run("obj.setoption('antialias', 1) obj.setoption('shadow', 1) obj.setoption('sparkle', 1) "
        "debug_print(obj.getoption('section_num') .. ' ' .. tostring(obj.getoption('multi_object')) .. ' ' .. "
        "tostring(obj.getoption('camera_mode')) .. ' ' .. tostring(obj.getoption('gui')) .. ' [' .. "
        "obj.getoption('script_name') .. '][' .. obj.getoption('script_name', 1, true) .. ']')",
        &printed);
    EXPECT_THAT(printed, ElementsAre("invalid set option name=sparkle", "1 false false false [][]"));

    // The default script context has no camera control, so camera_param fails both ways.
    const char* failures[][2] = {
        {"obj.setoption('blend', 'glow')", "invalid blend type"},
        {"obj.setoption('drawtarget', 'elsewhere')", "invalid drawtarget type"},
        {"obj.setoption('drawtarget', 'tmp', 20000, 2)", "too large"},
        {"obj.setoption('camera_param', {})", "no camera control"},
        {"obj.getoption('camera_param')", "no camera control"},
        {"obj.getoption('track_mode', 'nothing')", "invalid track name"},
        {"obj.getoption('colour')", "invalid get option name"},
    };
    // Each failure runs alone, so exactly one warning is expected.
    for (const auto& failure : failures) {
        std::vector<std::string> warnings;
        run(failure[0], nullptr, &warnings);
        EXPECT_THAT(warnings, ElementsAre(HasSubstr(failure[1]))) << failure[0];
    }
}

TEST_P(LuaPixelTest, CameraParamReadsAndWritesTheCameraOfTheObject)
{
    // The object carries a CameraControl effect so camera_param has a camera to work on.
    auto cameraObject = std::make_shared<Edit::Object>();
    cameraObject->effects = {std::make_shared<Effect::CameraControl>()};
    Render::RenderContext context = scriptContext();
    context.view.cameraControl = cameraObject;
    context.view.controlStates = std::make_shared<Effect::ControlStates>();
    Effect::CameraSetup view;
    view.eye = {10, 20, -500, 1};
    view.target = {1, 2, 3, 1};
    view.roll = 15;
    // These values feed the first printed line: x y z = 10 20 -500, d = focal 800, tx = 1, rz =
    // roll 15.
    view.focal = 800;
    // The same setup is passed as both camera views, with its projection at 1920 x 1080.
    context.view.controlStates->setView(
        cameraObject.get(), std::make_shared<Effect::CameraState>(
                                view, view, Effect::CameraControl::getViewProjectionMatrix(view, 1920, 1080), false));
    Support::ScriptRunLog log;
    // Read, changed and written back; a table read and written back unchanged keeps the camera.
    Support::runScriptFilter("local c = obj.getoption('camera_param') "
                             "debug_print(c.x .. ' ' .. c.y .. ' ' .. c.z .. ' ' .. c.d .. ' ' .. c.tx .. ' ' .. "
                             "c.rz .. ' ' .. c.uy) "
                             "c.x = c.x + 5 c.uy = 2 obj.setoption('camera_param', c) "
                             "obj.setoption('camera_param', obj.getoption('camera_param')) "
                             "local d = obj.getoption('camera_param') debug_print(d.x .. ' ' .. d.uy .. ' ' .. d.d)",
                             L"", GetParam(), context, makeHalfBuffer(3, 2, pixelPicture), log);
    // The second line shows that the round trip of getoption into setoption kept x 15, uy 2 and d
    // 800.
    EXPECT_THAT(log.printed, ElementsAre("10 20 -500 800 1 15 -1", "15 2 800"));
    // Reads the camera view the script left in the shared control states.
    const auto* state = dynamic_cast<const Effect::CameraState*>(context.view.getCameraView());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->used.eye.x, 15);
    // The script wrote uy = 2, and the camera holds up.y = -2, so the two differ in sign.
    EXPECT_EQ(state->used.up.y, -2);
    EXPECT_EQ(state->used.focal, 800);
}

TEST_P(LuaPixelTest, TheDrawTargetIsTheTemporaryBufferAndFollowsItsReplacement)
{
    // The width and height arguments size the temporary buffer, which starts fully transparent.
    run("obj.setoption('drawtarget', 'tmp', 5, 3)");
    const auto entry = cache_.findBuffer("tempbuffer");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 5u);
    // 5 × 3 = 15 pixels, all transparent.
    EXPECT_EQ(readHalfPixels(service(), *entry->getTexture()), std::vector<Pixel>(15, Pixel{0, 0, 0, 0}));
    std::vector<std::string> printed;
    // Without sizes the draw target keeps the existing entry. Copying the 3 x 2 object into 'tmp'
    // replaces it.
    run("obj.setoption('drawtarget', 'tmp') obj.copybuffer('tmp', 'obj') "
        "obj.setoption('draw_state', true) debug_print('drawn')",
        &printed);
    // The entry left in the cache is the 3-wide replacement.
    EXPECT_EQ(cache_.findBuffer("tempbuffer")->width, 3u);
    // A script that drew its object leaves nothing for the output to draw again.
    EXPECT_EQ(run("obj.setoption('draw_state', true)"), nullptr);
    EXPECT_NE(run("obj.setoption('draw_state', false)"), nullptr);
}

TEST_P(LuaPixelTest, CopyBufferLoadsImageFilesRelativeToTheScript)
{
    const System::SingletonHolder<Event::EventService> events;
    const System::SingletonHolder<Plugin::InputService> input;
    const System::SingletonHolder<Cache::CacheService> caches;
    // The picture goes in the script's data folder, which is also passed to run as the script
    // directory.
    const std::filesystem::path folder = install_.data() / L"Script" / L"pictures";
    // Top row red, green; bottom row blue, white (BGR bytes).
    TempInstall::write(folder / L"pic.bmp", TestMedia::toString(TestMedia::makeBmp(
                                                {2, 2, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}})));
    // An 'image:' name without a folder is resolved against that directory. An absolute path
    // inside a long-bracket string works as well. A missing file gives false.
    std::vector<std::string> printed;
    auto image = run("debug_print(tostring(obj.copybuffer('obj', 'image:pic.bmp')) .. ' ' .. obj.w .. 'x' .. obj.h) "
                     "debug_print(tostring(obj.copybuffer('cache:p', [[image:" +
                         System::wideToUtf8(folder.wstring()) +
                         "\\pic.bmp]]))) "
                         "debug_print(tostring(obj.copybuffer('obj', 'image:missing.bmp')))",
                     &printed, nullptr, folder.wstring());
    // Copying the image into the object resizes it to 2x2.
    EXPECT_THAT(printed, ElementsAre("true 2x2", "true", "false"));
    ASSERT_NE(image, nullptr);
    // Row-major order as the texture stores it: red, green, blue, white.
    const std::vector<Pixel> expected = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    EXPECT_EQ(readHalfPixels(service(), *image->getTexture()), expected);
    ASSERT_NE(cache_.findBuffer("cache:p"), nullptr);
    // The cache entry loaded through the absolute path holds the same pixels.
    EXPECT_EQ(readHalfPixels(service(), *cache_.findBuffer("cache:p")->getTexture()), expected);
    std::vector<std::string> warnings;
    // An image file is not accepted as a source for the framebuffer.
    run("obj.copybuffer('framebuffer', 'image:pic.bmp')", nullptr, &warnings, folder.wstring());
    EXPECT_THAT(warnings, ElementsAre(HasSubstr("invalid buffer type")));
}

// Each test runs twice, and GetParam passes the engine name to runScriptFilter.
INSTANTIATE_TEST_SUITE_P(Engines, LuaPixelTest, ::testing::Values("lua", "luaJIT"));

} // namespace
