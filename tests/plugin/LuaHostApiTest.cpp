/*
 * Tests the script functions for random numbers, colour blending, sound reading and handles on
 * both Lua engines, using the filter, printOne and runOn helpers of LuaHostFixture. The random and
 * colour tests compare printed values at chosen frames. The sound tests read a written wave file,
 * or the scene's own mixed sound while a RenderService is in scope, including from the audio
 * worker. The handle tests run a script with an anchor pass, then drive drags through anchorEvent
 * and check what is written back into the items.
 */
#include "anchor/AnchorEvent.h"
#include "anchor/AnchorTestSupport.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "effect/script/ScriptMovement.h"
#include "event/EventService.h"
#include "media/AudioBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/LuaHostFixture.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderTestEffects.h"
#include "render/context/AudioRenderContext.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/MediaFileWriter.h"
#include "support/ObjectContext.h"
#include "support/TempInstall.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>

using namespace Plugin;
using Anchor::AnchorItem;

namespace {

// The script functions for random numbers, sound and handles.
class LuaHostApiTest : public PluginTest::LuaHostFixture {};

TEST_P(LuaHostApiTest, RandIsFixedPerObjectSeedAndFrame)
{
    const std::string roll = "rand(1, 1000000)";
    // Two separate runs of the same call print the same number, and obj.rand matches rand.
    EXPECT_EQ(printOne(roll), printOne(roll));
    EXPECT_EQ(printOne("obj.rand(1, 1000000)"), printOne(roll));
    std::set<std::string> frames;
    for (int frame = 20; frame < 26; ++frame) {
        frames.insert(printOne(roll, frame));
    }
    // Six frames must give at least five distinct values.
    EXPECT_GT(frames.size(), 4u) << "successive frames give unrelated numbers";
    EXPECT_NE(printOne(roll, 25, 2), printOne(roll, 25, 5));
    // A negative seed stands alone; a positive one adds to the object's.
    EXPECT_EQ(printOne("rand(1, 1000000, -7)", 25, 2), printOne("rand(1, 1000000, -7)", 25, 5));
    EXPECT_NE(printOne("rand(1, 1000000, 7)", 25, 2), printOne("rand(1, 1000000, 7)", 25, 5));
    // The fourth argument replaces the frame.
    EXPECT_EQ(printOne("rand(1, 1000000, 3, 40)", 25), printOne("rand(1, 1000000, 3, 40)", 60));
    // Bounds given high first give the same number as bounds given low first.
    EXPECT_EQ(printOne("rand(6, 1)"), printOne("rand(1, 6)"));
}

TEST_P(LuaHostApiTest, RandStaysInRangeForEveryArgument)
{
    struct Case {
        const char* call;
        long long lo;
        long long hi;
    };
    // Covers the full 32-bit span, a seed of INT32_MIN, and a seed and frame of ±1e300 that must
    // still give a value from 0 to 9.
    const Case cases[] = {
        {"rand(1, 6)", 1, 6},
        {"rand(5, 5)", 5, 5},
        {"rand(-3, 3, 99)", -3, 3},
        {"rand(-2147483648, 2147483647)", INT32_MIN, INT32_MAX},
        {"rand(-2147483648, 2147483647, -1, 12)", INT32_MIN, INT32_MAX},
        {"rand(0, 2147483647, -2147483648)", 0, INT32_MAX},
        {"rand(-1, 2147483647)", -1, INT32_MAX},
        // Only the low 32 bits of an integer count: 2^32 + 3 is 3.
        {"rand(4294967299, 3)", 3, 3},
        {"rand(0, 9, 1e300, -1e300)", 0, 9},
    };
    for (const Case& c : cases) {
        for (int frame = 10; frame < 16; ++frame) {
            const std::string text = printOne(c.call, frame);
            char* end = nullptr;
            // strtoll must consume the whole text, so nil, an error message or a decimal fails the
            // ASSERT instead of being read as a number.
            const long long value = std::strtoll(text.c_str(), &end, 10);
            ASSERT_EQ(*end, '\0') << c.call << " gave " << text;
            EXPECT_GE(value, c.lo) << c.call;
            EXPECT_LE(value, c.hi) << c.call;
        }
    }
    // Not a number anywhere: a number still comes, in the 32-bit range.
    EXPECT_THAT(printOne("rand(0/0, 1/0, -1/0, 0/0)"), ::testing::MatchesRegex("-?\\d+"));
    EXPECT_THAT(printOne("select(2, pcall(rand, 'a', 1))"), ::testing::HasSubstr("number expected"));
}

TEST_P(LuaHostApiTest, FontAndFigureNamesFromAProjectStayText)
{
    // The figure and font defaults arrive in the script as Lua strings.
    auto effect = filter("--figure@fig:Figure,円\n--font@face:Font,Arial\n"
                         "debug_print(type(fig) .. '|' .. (fig == '円' and 'circle' or fig) .. '|' .. type(face))");
    Effect::EffectItem* item = effect->getItemMap().at("@local fig");
    auto& figure = item->to<Effect::EffectItemComboFile>();
    EXPECT_EQ(runOn(*effect), "string|circle|string");
    // With index -1 the printed value is the path. That path holds quotes, a closing long bracket,
    // a CRLF and a comment marker, and it comes through as text with only the carriage return
    // dropped.
    figure.index = -1;
    figure.path = L"a\" .. os.exit() .. \"]]\r\n--";
    EXPECT_EQ(runOn(*effect), "string|a\" .. os.exit() .. \"]]\n--|string");
}

TEST_P(LuaHostApiTest, ColourBlendsFollowTheObjectsLife)
{
    // Frame 25 lies a quarter into the object's 60 frames.
    EXPECT_EQ(printOne("RGB(0, 0, 0, 200, 100, 40)", 25), std::to_string(0x32190a));
    EXPECT_EQ(printOne("RGB(0, 0, 0, 200, 100, 40)", 10), "0");
    // Non-finite end values still give a colour: in the expected 0x00ff00, the infinite green
    // channel is at its maximum and the others are at 0.
    EXPECT_EQ(printOne("RGB(0, 0, 0, 0/0, 1/0, -1/0)", 25), std::to_string(0x00ff00));
    // Hue goes a quarter of the way from 0 to 240, which is 60, at full saturation and value:
    // yellow, 0xffff00.
    EXPECT_EQ(printOne("HSV(0, 100, 100, 240, 100, 100)", 25), std::to_string(0xffff00));
    EXPECT_EQ(printOne("HSV(0, 100, 100, 240, 100, 100)", 10), std::to_string(0xff0000));
}

// Every number a script can pass, at every argument of the information, value, curve, colour and
// random functions: each call returns or raises a Lua error, and the run goes on to its end.
TEST_P(LuaHostApiTest, HostileNumbersNeverEndTheRun)
{
    const std::string script = R"lua(
local hostile = {0/0, 1/0, -1/0, -2147483648, 2147483648, 2^53, -2^63, 1e308, -0.0}
local calls = {
    function(x) return obj.getvalue(x) end,
    function(x) return obj.getvalue(0, x) end,
    function(x) return obj.getvalue(0, 1, x) end,
    function(x) return obj.getvalue('layer' .. tostring(x)) end,
    function(x) return obj.getvalue('layer' .. tostring(x) .. '.x', x) end,
    function(x) return obj.getvalue('x', x, x) end,
    function(x) return obj.interpolation(x, x, x, x, x) end,
    function(x) return obj.interpolation(x, 1, 2, x, 4, 5, 6, 7, x, 9, 10, 11, x) end,
    function(x) return rotation(x, x, x, x, x, x, x, x, x, x) end,
    function(x) return OR(x, x), AND(x, 1), XOR(1, x) end,
    function(x) return SHIFT(x, x), SHIFT(1, x), SHIFT(x, 3) end,
    function(x) return RGB(x), RGB(x, x, x), RGB(x, 1, 2, 3, 4, x) end,
    function(x) return HSV(x), HSV(x, x, x), HSV(1, x, 2, x, 3, x) end,
    function(x) return rand(x, x, x, x), rand(0, x), rand(x, 0, -1) end,
    function(x) return obj.getaudio(nil, 'x.wav', 'pcm', x) end,
    function(x) return obj.getinfo(x) end,
    function(x) return obj.effect(x, 'a', x) end,
}
local calls_made = 0
for _, call in ipairs(calls) do
    for _, x in ipairs(hostile) do
        pcall(call, x)
        calls_made = calls_made + 1
    end
end
debug_print('done ' .. calls_made)
)lua";
    // 17 calls times 9 numbers is 153, so the count shows that every call came back to the loop.
    EXPECT_EQ(runOn(*filter(script)), "done 153");
}

// A stereo 16-bit file of two seconds at 48 kHz: the left channel 0.25 in the first second and
// 0.5 in the second, the right channel 0.125 throughout.
std::filesystem::path writeSteps(const std::filesystem::path& folder)
{
    // Interleaved left and right 16-bit samples: 96000 frames are two seconds at 48 kHz, and 8192,
    // 16384 and 4096 are 0.25, 0.5 and 0.125 of 32768.
    TestMedia::Bytes data;
    for (int i = 0; i < 96000; ++i) {
        TestMedia::putLe16(data, i < 48000 ? 8192 : 16384);
        TestMedia::putLe16(data, 4096);
    }
    const std::filesystem::path path = folder / L"steps.wav";
    TempInstall::write(path, TestMedia::toString(TestMedia::makeWave({}, data)));
    return path;
}

TEST_P(LuaHostApiTest, GetAudioReadsTheFileAtTheObjectsTimeInEveryForm)
{
    const System::SingletonHolder<Event::EventService> events;
    const System::SingletonHolder<InputService> input;
    const System::SingletonHolder<Cache::CacheService> caches;
    // The path goes into the script inside a [[ ]] long string, so it is passed as UTF-8 and its
    // backslashes need no escaping.
    const std::string file = System::wideToUtf8(writeSteps(install_.data()).wstring());
    // Builds obj.getaudio(buffer, [[file]], 'type'[, size]), where an empty size leaves the last
    // argument out.
    const auto call = [&](const std::string& buffer, const std::string& type, const std::string& size = "") {
        return "obj.getaudio(" + buffer + ", [[" + file + "]], '" + type + "'" + (size.empty() ? "" : ", " + size) +
               ")";
    };
    // Worked expectations: 'pcm' sums the two channels, so frame 25 gives 8192 + 4096 = 12288 and
    // frame 55 gives 16384 + 4096 = 20480. Without a size it returns 1600 samples, one frame at
    // 48000 / 30, so index 1601 is nil and a size of 2^40 is cut to 1600. A size of 0, NaN or
    // -2^31, a missing file, a device name or an empty name return nothing.
    struct Case {
        std::string expression;
        int frame;
        const char* value;
    };
    // Frame 25 lies half a second into the object, frame 55 one and a half.
    const Case cases[] = {
        {"table.concat({" + call("nil", "pcm", "3") + "}, ',', 1, 2)", 25, "3,48000"},
        {"select(3, " + call("nil", "pcm", "3") + ")[3]", 25, "12288"},
        {"select(3, " + call("nil", "pcm") + ")[1600]", 55, "20480"},
        {"select(3, " + call("nil", "pcm.l") + ")[1]", 25, "8192"},
        {"select(3, " + call("nil", "pcm.r") + ")[1]", 55, "4096"},
        {"select(3, " + call("nil", "pcm") + ")[1601]", 25, "nil"},
        {call("nil", "pcm", "2^40"), 25, "1600"},
        {"select('#', " + call("nil", "pcm", "0") + ")", 25, "0"},
        {"select('#', " + call("nil", "pcm", "0/0") + ")", 25, "0"},
        {"select('#', " + call("nil", "pcm", "-2^31") + ")", 25, "0"},
        {call("nil", "spectrum", "8"), 25, "8"},
        {call("nil", "fourier"), 25, "1024"},
        {"select('#', obj.getaudio(nil, 'missing.wav', 'pcm'))", 25, "0"},
        {"select('#', obj.getaudio(nil, 'con', 'pcm'))", 25, "0"},
        {"select('#', obj.getaudio(nil, 'C:\\\\nul', 'pcm'))", 25, "0"},
        {"select('#', obj.getaudio(nil, '', ''))", 25, "0"},
        // No render service: the scene's sound cannot be mixed.
        {"select('#', obj.getaudio(nil, 'audiobuffer', 'pcm', 10))", 25, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printOne(c.expression, c.frame), c.value) << c.expression;
    }
    // Into a table the script gives: count and rate only.
    EXPECT_EQ(runOn(*filter("local t = {} local n, r, x = " + call("t", "pcm", "4") +
                            " debug_print(n .. ' ' .. r .. ' ' .. tostring(x) .. ' ' .. #t .. ' ' .. t[4])")),
              "4 48000 nil 4 12288");
}

// A sound of 0.25 on the left and 0.125 on the right, mixed into the frame as it is.
class SteadySound : public Effect::EffectBase {
public:
    SteadySound() : EffectBase(L"test-steady", KindInput, MediaAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    AudioPtr inputAudio(Render::AudioRenderContext& context) override
    {
        auto buffer = std::make_unique<::Media::AudioBuffer>();
        // Fills both channels with constant levels for the whole requested length.
        buffer->allocate(static_cast<uint32_t>(context.sampleCount), 2);
        std::fill_n(buffer->channel(0), context.sampleCount, 0.25f);
        std::fill_n(buffer->channel(1), context.sampleCount, 0.125f);
        return buffer;
    }
};

class SoundMix : public Effect::EffectBase {
public:
    SoundMix() : EffectBase(L"test-mix", KindOutput, MediaAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void outputAudio(Render::AudioRenderContext&, ::Media::AudioBuffer* target, AudioPtr buffer) override
    {
        // Adds the incoming buffer onto the target channel by channel, over the shorter of the two
        // lengths.
        for (uint32_t i = 0; i < std::min(buffer->sampleCount, target->sampleCount); ++i) {
            target->channel(0)[i] += buffer->channel(0)[i];
            target->channel(1)[i] += buffer->channel(1)[i];
        }
    }
};

TEST_P(LuaHostApiTest, GetAudioMixesTheScenesSoundAtTheFrame)
{
    RenderTest::NoEffectLookup lookup;
    const System::SeamInstall<const Edit::EffectLookup*> lookupInstalled(Edit::EffectLookup::seam(), &lookup);
    Event::EventService events;
    Edit::EditService edit{events};
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.audioRate = 48000;
    scene.videoRate = 30;
    scene.videoScale = 1;
    // The sound object spans frames 0 to 99, so frame 25 falls inside it.
    auto sound = scene.addObject(0, 0, 99);
    sound->effects = {std::make_shared<SteadySound>(), std::make_shared<SoundMix>()};
    scene.updateLayerObjects();
    {
        Render::RenderService render(edit, {});
        // The RenderService singleton is in scope only inside this block, which the 'audiobuffer'
        // reads rely on.
        System::Singleton<Render::RenderService>::Scoped renderScope(render);
        auto effect =
            filter("local n, rate, t = obj.getaudio(nil, 'audiobuffer', 'pcm', 10)\n"
                   "local l = select(3, obj.getaudio(nil, 'audiobuffer', 'pcm.l'))\n"
                   "debug_print(n .. ' ' .. rate .. ' ' .. t[1] .. ' ' .. t[10] .. ' ' .. #l .. ' ' .. l[1])");
        Support::LogCapture log;
        Render::RenderContext context = Support::objectContextAt(scene, object_, 25);
        effect->filterVideo(context, nullptr);
        // On the worker that mixes the sound (a sound item's movement script) it would wait for
        // itself: no result instead.
        auto onWorker = filter("debug_print(select('#', obj.getaudio(nil, 'audiobuffer', 'pcm')))");
        std::promise<void> ran;
        // The lambda runs on the audio worker, and the promise signals once it has run.
        render.getAudioWorker().queueObjectTask([&] {
            Render::RenderContext workerContext = Support::objectContextAt(scene, object_, 25);
            onWorker->filterVideo(workerContext, nullptr);
            ran.set_value();
        });
        // The wait is bounded at sixty seconds.
        EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // Mixed level: (0.25 + 0.125) × 32768 = 12288 for both samples checked. The left channel
        // has 1600 samples at 0.25 × 32768 = 8192, and the run on the worker prints 0 results.
        EXPECT_THAT(log.of("SCRIPT"), ::testing::ElementsAre(::testing::EndsWith("|10 48000 12288 12288 1600 8192"),
                                                             ::testing::EndsWith("|0")));
    }
}

// A sound whose level is an item moved by a script: mixing it runs that script where the sound is
// mixed, and so takes the script lock there.
class ScriptedSound : public Effect::EffectBase {
public:
    // The level item follows the given movement. Its two key values are both 0, so any other level
    // must come from the movement script.
    explicit ScriptedSound(const Effect::MovementBase& movement)
        : EffectBase(L"test-scripted", KindInput, MediaAudio), level(items, L"音量", 0, 0, 1000, 0.001)
    {
        level.movement = &movement;
        level.values = {0, 0};
    }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    AudioPtr inputAudio(Render::AudioRenderContext& context) override
    {
        const auto gain = static_cast<float>(level.getValue(context));
        auto buffer = std::make_unique<::Media::AudioBuffer>();
        buffer->allocate(static_cast<uint32_t>(context.sampleCount), 2);
        std::fill_n(buffer->channel(0), context.sampleCount, gain);
        std::fill_n(buffer->channel(1), context.sampleCount, gain);
        return buffer;
    }

    Effect::EffectItemNumber level;
};

TEST_P(LuaHostApiTest, GetAudioMixesASoundWhoseItemMovesByScript)
{
    const System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>> runnerInstalled(
        Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
    // The movement script returns 0.5 for the sound's level.
    const Effect::ScriptMovement movement(L"half", "return 0.5", System::utf8ToWide(GetParam()));
    RenderTest::NoEffectLookup lookup;
    const System::SeamInstall<const Edit::EffectLookup*> lookupInstalled(Edit::EffectLookup::seam(), &lookup);
    Event::EventService events;
    Edit::EditService edit{events};
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.audioRate = 48000;
    scene.videoRate = 30;
    scene.videoScale = 1;
    auto sound = scene.addObject(0, 0, 99);
    sound->effects = {std::make_shared<ScriptedSound>(movement), std::make_shared<SoundMix>()};
    scene.updateLayerObjects();
    {
        Render::RenderService render(edit, {});
        System::Singleton<Render::RenderService>::Scoped renderScope(render);
        Support::LogCapture log;
        // The script asking holds the script lock the sound's movement needs.
        auto effect = filter("local n, rate, t = obj.getaudio(nil, 'audiobuffer', 'pcm', 10)\n"
                             "debug_print(n .. ' ' .. t[1] .. ' ' .. t[10])");
        Render::RenderContext context = Support::objectContextAt(scene, object_, 25);
        effect->filterVideo(context, nullptr);
        // 0.5 on each channel, summed by 'pcm', gives 2 × 0.5 × 32768 = 32768. Getting the line at
        // all shows the mix finished while the asking script held the lock.
        EXPECT_THAT(log.of("SCRIPT"), ::testing::ElementsAre(::testing::EndsWith("|10 32768 32768")));
    }
}

// Handles of a script whose object is the preview's focus object.
class LuaAnchorTest : public LuaHostApiTest {
protected:
    // Adds the effect to the fixture's object and points the pass at list_ with that object as its
    // focus, which is the state under which the handle tests expect handles.
    std::shared_ptr<Effect::ScriptFilter> attached(const std::string& text)
    {
        auto effect = filter(text);
        object_->effects.push_back(effect);
        pass_.list = &list_;
        pass_.focusObject = object_;
        return effect;
    }

    std::vector<const AnchorItem*> itemsOf(int kind) const
    {
        std::vector<const AnchorItem*> found;
        for (const AnchorItem& item : list_) {
            if (item.kind == kind) {
                found.push_back(&item);
            }
        }
        return found;
    }
    std::vector<const AnchorItem*> handles() const { return itemsOf(AnchorItem::KindFilterPoint); }
    std::vector<const AnchorItem*> paths() const { return itemsOf(AnchorItem::KindColorPath); }

    // Drags the handle by (dx, dy) in object space: the drag goes through an identity transform.
    static void drag(Effect::EffectBase& effect, const AnchorItem& item, float dx, float dy)
    {
        Anchor::AnchorEvent event = Anchor::AnchorEvent::fromItem(nullptr, item, Anchor::AnchorEvent::TypeDrag);
        event.dragMatrix = Anchor::Matrix4::identity();
        event.startPoint.w = 1.0f;
        event.currentPoint = event.startPoint;
        // Without a preview one pixel is two clip units.
        event.delta[0] = static_cast<int>(dx / 2);
        // dy is negated for the event delta, and the casts truncate, so only even offsets come
        // through exactly; the tests use even ones.
        event.delta[1] = static_cast<int>(-dy / 2);
        EXPECT_TRUE(effect.anchorEvent(event));
    }

    static std::wstring text(Effect::ScriptFilter& effect, const std::string& key)
    {
        return effect.getItemMap().at(key)->to<Effect::EffectItemString>().text;
    }

    // Filled by the runs given &pass_, and read through handles() and paths().
    Anchor::AnchorList list_;
    Effect::AnchorPass pass_;
};

TEST_P(LuaAnchorTest, AListItemGetsHandlesJoinedByALineAndADragWritesItBack)
{
    auto effect = attached("--value@pos:Points,{0,0,100,0}\n"
                           "debug_print(obj.setanchor('pos', 2, 'line'))");
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "2");
    const auto points = handles();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1]->id, 1);
    EXPECT_EQ(points[1]->label, "pos");
    EXPECT_EQ(points[1]->userValue, 4);
    // Of the two script flag bits, the 'line' call sets only script2.
    const AnchorItem::Flags scriptBits{AnchorItem::Flag::script2, AnchorItem::Flag::script3};
    EXPECT_EQ(points[1]->flags & scriptBits, AnchorItem::Flags(AnchorItem::Flag::script2));
    EXPECT_FLOAT_EQ(points[1]->dragPoint[0].x, 100.0f);
    EXPECT_EQ(paths().size(), 1u);
    drag(*effect, *points[1], 10, 0);
    // A drag of 10 moves the second point's x from 100 to 110, and the whole list is written back
    // with two decimals.
    EXPECT_EQ(text(*effect, "@local pos"), L"0.00,0.00,110.00,0.00");
    drag(*effect, *points[0], -4, 6);
    EXPECT_EQ(text(*effect, "@local pos"), L"-4.00,6.00,110.00,0.00");
}

TEST_P(LuaAnchorTest, MissingValuesArePaddedIntoTheScriptsTable)
{
    auto effect = attached("--value@pos:Points,{1,2,3,x,5}\n"
                           "rawset(_G, 'pos', {})\n"
                           "local n = obj.setanchor('pos', 3, 'loop')\n"
                           "debug_print(n .. ':' .. table.concat(_G.pos, ','))");
    // pos was emptied by rawset before the call, yet the table prints three points afterwards: the
    // call fills it, with 0 for each missing coordinate. 'loop' then gives one line per point.
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "3:1,2,3,0,0,0");
    EXPECT_EQ(handles().size(), 3u);
    EXPECT_EQ(paths().size(), 3u);
    // The list shrank since the render: a drag fills it up to the handles' length again.
    const AnchorItem last = *handles()[2];
    effect->getItemMap().at("@local pos")->to<Effect::EffectItemString>().text = L"1,2";
    drag(*effect, last, 10, 10);
    // The second point is padded with zeros, and the dragged third point moves from its
    // render-time 0,0 to 10,10.
    EXPECT_EQ(text(*effect, "@local pos"), L"1.00,2.00,0.00,0.00,10.00,10.00");
}

TEST_P(LuaAnchorTest, TrackItemsGiveOneHandlePerKeyValue)
{
    auto effect = attached("--track0:X,-500,500,0\n--track1:Y,-500,500,0\n"
                           "debug_print(obj.setanchor('track', 0, 'xyz', 'star'))");
    object_->points = {20, 40};
    auto& x = effect->findTrackItem(0)->values;
    auto& y = effect->findTrackItem(1)->values;
    x = {100, 200, 300, 400};
    y = {-100, -200, -300};
    const float scale = static_cast<float>(effect->findTrackItem(0)->scale);
    // x has four key values and y three, which makes four handles; the fourth takes y's last
    // value, -300.
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "4");
    const auto points = handles();
    ASSERT_EQ(points.size(), 4u);
    // Handle positions are the key values divided by the track's scale.
    EXPECT_FLOAT_EQ(points[3]->dragPoint[0].x, 400.0f / scale);
    EXPECT_FLOAT_EQ(points[3]->dragPoint[0].y, -300.0f / scale);
    EXPECT_FLOAT_EQ(points[0]->dragPoint[0].y, -100.0f / scale);
    EXPECT_EQ(paths().size(), 4u);
    // Only track0 and track1 are declared.
    EXPECT_EQ(effect->findTrackItem(2), nullptr);
    // A drag moves the key values of its own point.
    drag(*effect, *points[1], 10, -4);
    EXPECT_EQ(x, (std::vector<int>{100, 200 + static_cast<int>(10 * scale), 300, 400}));
}

TEST_P(LuaAnchorTest, NoHandlesOutsideTheFocusOrWhenLocked)
{
    auto effect = attached("--value@pos:Points,{0,0,100,0}\n"
                           "debug_print(obj.setanchor('pos', 2, 'line'))");
    // With no focus, with the effect locked, and with no pass, the same script still returns 2 but
    // adds nothing to list_.
    pass_.focusObject = nullptr;
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "2");
    pass_.focusObject = object_;
    effect->locked = true;
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "2");
    effect->locked = false;
    EXPECT_EQ(runOn(*effect, 25, 2, nullptr), "2");
    EXPECT_TRUE(list_.empty());
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "2");
    EXPECT_EQ(handles().size(), 2u);
}

TEST_P(LuaAnchorTest, InOutGroupsTakeTheStyleColoursAndTablesDrawLinesOnly)
{
    auto effect = attached("--value@pos:Points,{0,0,10,0,20,0,30,0}\n"
                           "obj.setanchor('pos', 4, 'inout', 'line', 'color', 0xff0000)\n"
                           "debug_print(obj.setanchor({0, 0, 5, 5}, 2, 'color', 0x00ff00, 'line'))");
    pass_.anchorInColor = {0.1f, 0.2f, 0.3f, 1.0f};
    pass_.anchorOutColor = {0.4f, 0.5f, 0.6f, 1.0f};
    EXPECT_EQ(runOn(*effect, 25, 2, &pass_), "2");
    const auto points = handles();
    // Four handles, all from the list item, since the table call adds none.
    ASSERT_EQ(points.size(), 4u);
    // The low two flag bits mark in and out points: 1 for the second point and 2 for the third.
    EXPECT_EQ(points[1]->flags.bits() & 3u, 1u);
    EXPECT_EQ(points[2]->flags.bits() & 3u, 2u);
    const auto lines = paths();
    // Three lines: the in and out groups take the pass's style colours despite the red given, and
    // the table's line keeps its own green.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->color, pass_.anchorInColor);
    EXPECT_EQ(lines[1]->color, pass_.anchorOutColor);
    EXPECT_EQ(lines[2]->color, (std::array<float, 4>{0, 1, 0, 1}));
}

TEST_P(LuaAnchorTest, HostileCountsAndArgumentsNeverAbort)
{
    auto effect = attached("--value@pos:Points,{0,0}\n"
                           "local results = {}\n"
                           "for _, n in ipairs({2^40, -5, 0/0, 1/0, -2^63}) do\n"
                           "  results[#results + 1] = tostring(pcall(obj.setanchor, 'pos', n, 'line'))\n"
                           "end\n"
                           "results[#results + 1] = select(2, pcall(obj.setanchor, 'pos', 1, 'color'))\n"
                           "results[#results + 1] = select(2, pcall(obj.setanchor, {1, 'x'}, 1))\n"
                           "debug_print(table.concat(results, ';'))");
    // Each hostile count succeeds, while 'color' without a value and a table holding a non-number
    // raise number errors instead of aborting.
    const std::string printed = runOn(*effect, 25, 2, &pass_);
    EXPECT_THAT(printed, ::testing::StartsWith("true;true;true;true;true;"));
    EXPECT_THAT(printed, ::testing::HasSubstr("number expected"));
    EXPECT_THAT(printed, ::testing::HasSubstr("bad argument #1 (number expected)"));
    // Even a count of 2^40 leaves at most 3 × 4096 handles.
    EXPECT_LE(handles().size(), 3u * 4096u);
}

TEST_P(LuaAnchorTest, MovementScriptsHaveNoHandles)
{
    const System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>> runnerInstalled(
        Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
    Support::LogCapture log;
    Effect::ScriptMovement movement(L"handles", "return obj.setanchor('pos', 1)", System::utf8ToWide(GetParam()));
    Effect::EffectItem::ItemList items;
    Effect::EffectItemNumber item(items, L"X", 0, -1000, 1000, 1);
    item.movement = &movement;
    item.values = {1, 2};
    // The value falls back to 0, and the setanchor call produces only the warning.
    EXPECT_EQ(item.getValue(Support::objectContextAt(scene_, object_, 20)), 0.0);
    EXPECT_THAT(log.of("WARN"), ::testing::ElementsAre(::testing::HasSubstr("not effect script.")));
}

INSTANTIATE_TEST_SUITE_P(Engines, LuaHostApiTest, ::testing::Values("lua", "luaJIT"));
// LuaAnchorTest is a separate suite, so it needs its own instantiation to run on both engines.
INSTANTIATE_TEST_SUITE_P(Engines, LuaAnchorTest, ::testing::Values("lua", "luaJIT"));

} // namespace
