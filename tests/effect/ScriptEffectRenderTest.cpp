/*
 * Renders one object's frames through the Direct3D fixture with Lua script filters, script
 * controls, movement scripts and object scripts in its chain, and checks the drawn pixels against
 * a red square placed where the script's placement should put it. The fixture builds a scene
 * holding one object whose chain is a red input followed by a video output, copies the Lua
 * libraries into a temporary install, and installs the service-backed script runner through its
 * seam. Each test appends a script effect, calls render to run input, filters and output into a 32
 * x 24 target cleared to a backdrop, and hands the pixels to expectSquare. Script text is swapped
 * between renders through the instance's common resource, so one instance runs several scripts in
 * turn.
 */
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/builtin/BasicEffects.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/script/ScriptEdit.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "effect/script/ScriptMovement.h"
#include "media/RenderBuffer.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/Direct3DFixture.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/ObjectContext.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"
#include "system/Seam.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Effect::EffectBase;
using ::testing::HasSubstr;

namespace {

// A 4 x 4 opaque red picture, as an image file would give it.
class RedInput : public EffectBase {
public:
    // Constructed as an input effect of video media, so it can stand first in the object's chain.
    RedInput() : EffectBase(L"画像ファイル", KindInput, MediaVideo) {}
    // Returns no instance; the fixture puts this very object into the chain instead of a clone.
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext&) override
    {
        // Builds the picture fresh on every call: side * side pixels (16 for side 4), all opaque
        // red.
        return makeHalfBuffer(side, side, std::vector<Pixel>(side * side, red));
    }
    static constexpr uint32_t side = 4;
    static constexpr Pixel red = {1, 0, 0, 1};
};

// Chosen to differ from both red and transparency, so uncovered pixels and partial blends are both
// detectable; at alpha 0.5 red over it gives 0.625, 0.25, 0.375, 1.
const Pixel scriptBackdrop = {0.25f, 0.5f, 0.75f, 1};

// Frames drawn through the standard output with script filters in the object's chain, on the
// real Lua libraries, checked against where the placement the script set puts the picture.
class ScriptEffectRenderTest : public Direct3DTest {
protected:
    // The libraries must be copied and the runner installed before any script effect runs; the
    // chain is complete before updateLayerObjects is called so the scene sees it.
    ScriptEffectRenderTest()
    {
        Support::copyLuaLibraries(install_.install());
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        object_ = scene_.addObject(0, 0, 99);
        object_->effects.push_back(std::make_shared<RedInput>());
        object_->effects.push_back(std::make_shared<Effect::VideoOutput>());
        scene_.updateLayerObjects();
    }
    // Uninstalls the runner in the body, before any member is destroyed.
    ~ScriptEffectRenderTest() override { runnerInstalled_.reset(); }

    // The returned instance shares the prototype's common resource, so the prototype is kept alive
    // in prototypes_ for the fixture's lifetime; the source name given here is the prefix of these
    // scripts' log lines, as in "animation|200x100".
    std::shared_ptr<Effect::ScriptFilter> animation(const std::string& text)
    {
        auto prototype = std::make_shared<Effect::ScriptFilter>(L"test");
        prototype->createCommonResource();
        prototype->setScriptSource({L"animation", text}, {}, nullptr, nullptr);
        prototypes_.push_back(prototype);
        auto instance = std::static_pointer_cast<Effect::ScriptFilter>(prototype->createInstance());
        instance->shareResource(*prototype);
        return instance;
    }

    // Runs the object's input, filters and output at the frame as the object worker does.
    std::vector<Pixel> render(int frame)
    {
        // The target and cache are set on the context before createObjectChain so the chain is
        // built against them.
        Render::RenderContext context = Support::objectContextAt(scene_, object_, frame);
        context.view.target = &target_;
        context.resourceCache = &cache_;
        context.createObjectChain(EffectBase::MediaVideo);
        // The target is recreated and cleared to the backdrop on every call, so each render starts
        // from the same frame.
        target_.createTexture2D(width, height);
        service().context->clearRenderTarget(target_.createRenderTargetView(), scriptBackdrop.data());
        {
            // The lock is held only while filtering and outputting; the pixels are read back after
            // it is released.
            const auto lock = service().context->lock();
            auto image = context.filterVideoAfter(object_->effects[0]->inputVideo(context), nullptr);
            // When the filter chain returns no image, the output step is skipped and the frame
            // keeps only the backdrop.
            if (image) {
                context.outputVideo(std::move(image));
            }
        }
        return readHalfPixels(service(), target_.createRenderTargetView());
    }

    // The red square centred at the frame's centre moved by (dx, dy), zoomed and faded, over the
    // backdrop; pixels within a quarter pixel of its edge are skipped.
    void expectSquare(const std::vector<Pixel>& drawn, double dx, double dy, double zoom, float alpha,
                      const std::string& what, const Pixel& color = RedInput::red, const Pixel& below = scriptBackdrop)
    {
        // Half the square's side in pixels: side 4 at zoom 2 gives 4, an 8 x 8 square.
        const double half = RedInput::side * zoom / 2;
        int covered = 0;
        for (uint32_t py = 0; py < height; ++py) {
            for (uint32_t px = 0; px < width; ++px) {
                // Pixel centre relative to the expected square centre; for px 16 in the 32-wide
                // frame with dx 6, x = 16.5 - 16 - 6 = -5.5. Positive dy means down, so oy = -4
                // puts the square 4 pixels above the centre.
                const double x = px + 0.5 - width / 2.0 - dx;
                const double y = py + 0.5 - height / 2.0 - dy;
                // Pixels straddling an edge receive filtered blends, so they are left out of both
                // the check and the covered count.
                if (std::fabs(std::fabs(x) - half) < 0.75 || std::fabs(std::fabs(y) - half) < 0.75) {
                    continue;
                }
                Pixel expected = below;
                if (std::fabs(x) < half && std::fabs(y) < half) {
                    for (size_t k = 0; k < 4; ++k) {
                        // All four channels are blended, alpha included, so over an opaque
                        // backdrop the expected alpha stays 1, while over a clear backdrop the
                        // colour comes out scaled by alpha (red 0.5, alpha 0.5 at alpha 0.5).
                        expected[k] = color[k] * alpha + below[k] * (1 - alpha);
                    }
                    ++covered;
                }
                // The readback is row-major, width pixels per row.
                const Pixel& got = drawn[py * width + px];
                for (size_t k = 0; k < 4; ++k) {
                    ASSERT_NEAR(got[k], expected[k], 0.004) << what << " at " << px << "," << py << " channel " << k;
                }
            }
        }
        // Guards against a square placed wholly off the frame passing vacuously; at alpha 0 the
        // check means nothing of the object was drawn.
        EXPECT_GT(covered, 0) << what;
    }

    // The frame's centre is (16, 12), the origin of every offset in these tests.
    static constexpr uint32_t width = 32;
    static constexpr uint32_t height = 24;
    TempInstall install_;
    System::SingletonHolder<Plugin::ScriptService> scripts_;
    Edit::Scene scene_{1, 0};
    std::shared_ptr<Edit::Object> object_;
    // Holds the prototypes whose common resources the instances share.
    std::vector<std::shared_ptr<Effect::ScriptFilter>> prototypes_;
    Media::RenderBuffer target_;
    // Temporary buffers the scripts create are looked up here afterwards under the name
    // "tempbuffer".
    Render::ResourceCache cache_{100000};
    // Optional only so the destructor can uninstall it explicitly.
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

TEST_F(ScriptEffectRenderTest, AnAnimationScriptMovesAndFadesItsObject)
{
    // Alpha falls linearly with the frame: 1 at frame 0, 0.5 at 5, 0 at 10, while the offset stays
    // (6, -4).
    object_->effects.push_back(animation("obj.ox = obj.ox + 6 obj.oy = obj.oy - 4 obj.alpha = 1 - obj.frame / 10"));
    expectSquare(render(0), 6, -4, 1, 1.0f, "frame 0");
    expectSquare(render(5), 6, -4, 1, 0.5f, "frame 5");
    expectSquare(render(10), 6, -4, 1, 0.0f, "frame 10");
}

TEST_F(ScriptEffectRenderTest, ScriptControlZoomsTheObjectAndAnErrorSparesLaterFrames)
{
    auto edit = std::make_shared<Effect::ScriptEdit>();
    // Zoom doubles the 4 x 4 square to 8 x 8 on every frame except frame 1, where the error stops
    // the script.
    edit->script.text = L"if obj.frame == 1 then error('not this frame') end obj.zoom = obj.zoom * 2";
    object_->effects.push_back(edit);
    Support::LogCapture log;
    expectSquare(render(0), 0, 0, 2, 1.0f, "frame 0");
    // The failing frame draws nothing of the object.
    expectSquare(render(1), 0, 0, 2, 0.0f, "frame 1");
    expectSquare(render(2), 0, 0, 2, 1.0f, "frame 2");
    // Exactly one warning, from frame 1; frames 0 and 2 render normally around it.
    EXPECT_EQ(log.of("WARN").size(), 1u);
}

TEST_F(ScriptEffectRenderTest, AMovementScriptMovesAParameter)
{
    // Installed again for this test's scope, and removed at its end, before the fixture's own
    // installation goes.
    const System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>> runnerInstalled(
        Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
    // Starts at the X item's first point and adds time * 30; frame 8 lands at -5 + 8 = 3, so
    // 'time' gave 8/30 there.
    Effect::ScriptMovement movement(L"steps", "return obj.getpoint(0) + obj.getpoint('time') * 30", L"lua");
    movement.makeScriptParams(nullptr);
    auto& output = static_cast<Effect::VideoOutput&>(*object_->effects[1]);
    Effect::EffectItemNumber* x = nullptr;
    for (Effect::EffectItem* item : output.items) {
        if (item->name == L"X") {
            x = dynamic_cast<Effect::EffectItemNumber*>(item);
        }
    }
    ASSERT_NE(x, nullptr);
    // Stored values are scaled by the item's scale, so -5 * scale reads back as -5.
    x->values = {-5 * x->scale, 0};
    x->movement = &movement;
    expectSquare(render(0), -5, 0, 1, 1.0f, "frame 0");
    expectSquare(render(8), 3, 0, 1, 1.0f, "frame 8");
    // Detached before the local movement is destroyed, since the item holds a raw pointer to it.
    x->movement = nullptr;
}

TEST_F(ScriptEffectRenderTest, DrawPutsTheObjectWhereTheOutputWouldAndOnlyOnce)
{
    // Drawn twice (by the script and the output) at alpha 0.5 it would show 0.75.
    auto script = animation("obj.alpha = 0.5 obj.draw()");
    object_->effects.push_back(script);
    expectSquare(render(0), 0, 0, 1, 0.5f, "draw without arguments");
    // Offsets start from the object's place at every call.
    script->getCommonResource()->text = "obj.draw(-6) obj.draw(-6, 0, 0, 1, 1)";
    const auto twice = render(0);
    // Two opaque draws at the same place look like one, and the output adds no third; the square
    // sits at -6 alone.
    expectSquare(twice, -6, 0, 1, 1.0f, "two draws at the same offset");
    script->getCommonResource()->text = "obj.draw(6, -4, 0, 2, 0.5)";
    // Zoom 2 and alpha 0.5 from the draw's own arguments.
    expectSquare(render(0), 6, -4, 2, 0.5f, "offset, zoom and alpha");
}

TEST_F(ScriptEffectRenderTest, DrawPolyDrawsCornersVertexTablesAndQuadTables)
{
    // Corners at +-6 make a 12 x 12 polygon, the 4 x 4 picture at zoom 3.
    auto script = animation("obj.drawpoly(-6, -6, 0, 6, -6, 0, 6, 6, 0, -6, 6, 0)");
    object_->effects.push_back(script);
    expectSquare(render(0), 0, 0, 3, 1.0f, "corner form");
    // Corner UVs beyond the image are clamped to its edge: still all red.
    script->getCommonResource()->text = "obj.drawpoly(-6, -6, 0, 6, -6, 0, 6, 6, 0, -6, 6, 0, 0, 0, 8, 0, 8, 8, 0, 8)";
    expectSquare(render(0), 0, 0, 3, 1.0f, "clamped corner UVs");
    script->getCommonResource()->text = "local v = {{-2,-2,0,0,0}, {2,-2,0,1,0}, {2,2,0,1,1}, {-2,2,0,0,1}} "
                                        "obj.drawpoly(v, 4, 0.5)";
    // The second argument is the vertex count and the third the alpha; corners at +-2 with UVs
    // 0..1 give the picture at zoom 1, half faded.
    expectSquare(render(0), 0, 0, 1, 0.5f, "vertex table");
    script->getCommonResource()->text = "obj.drawpoly({{-4,-4,0, 4,-4,0, 4,4,0, -4,4,0, 0,0, 4,0, 4,4, 0,4}})";
    // One quad of twelve coordinates and eight UVs; corners at +-4 give zoom 2.
    expectSquare(render(0), 0, 0, 2, 1.0f, "quad table");
    script->getCommonResource()->text = "local g = {0, 1, 0, 1} local v = {} "
                                        "for i, p in ipairs({{-4,-4}, {4,-4}, {4,4}, {-4,4}}) do "
                                        "v[i] = {p[1], p[2], 0, g[1], g[2], g[3], g[4]} end obj.drawpoly(v)";
    // Seven-number vertices are drawn in their own colour, so the 8 x 8 square comes out green,
    // not red.
    expectSquare(render(0), 0, 0, 2, 1.0f, "coloured vertex table", Pixel{0, 1, 0, 1});

    Support::LogCapture log;
    // Each malformed call must draw nothing and log one warning, matched in order below.
    const char* rejected[] = {
        "obj.drawpoly({{1,2,3,4,5,6}, {1,2,3,4,5,6}, {1,2,3,4,5,6}, {1,2,3,4,5,6}})",
        "obj.drawpoly({{0,0,0,0,0},{0,0,0,0,0},{0,0,0,0,0},{0,0,0,0,0},{0,0,0,0,0},{0,0,0,0,0}}, 4)",
        "obj.drawpoly({{0,0,0,0,0},{0,0,0,0},{0,0,0,0,0},{0,0,0,0,0}})",
        "obj.drawpoly({5})",
        "obj.drawpoly({{0,0,0,0,'x'},{0,0,0,0,0},{0,0,0,0,0},{0,0,0,0,0}})",
        "obj.drawpoly(1, 2, 3)",
    };
    // The same instance is reused, only the text changes, so each failure is checked from a fresh
    // render.
    for (const char* text : rejected) {
        script->getCommonResource()->text = text;
        expectSquare(render(0), 0, 0, 1, 0.0f, text);
    }
    const auto warnings = log.of("WARN");
    // One warning per rejected text, neither more nor fewer.
    ASSERT_EQ(warnings.size(), std::size(rejected));
    EXPECT_THAT(warnings[0], HasSubstr("invalid number of argument"));
    EXPECT_THAT(warnings[1], HasSubstr("invalid vertex num (6/4)"));
    EXPECT_THAT(warnings[2], HasSubstr("invalid number of argument"));
    EXPECT_THAT(warnings[3], HasSubstr("argument not table"));
    EXPECT_THAT(warnings[4], HasSubstr("invalid number of argument"));
    EXPECT_THAT(warnings[5], HasSubstr("number expected"));
}

TEST_F(ScriptEffectRenderTest, CornerUvsAreClampedToTheImageAndQuadUvsAreNot)
{
    // With the clipping sampler, texture coordinates past the 4 x 4 image read transparency. The
    // corner form clamps 0..8 to the image, so the whole 12 x 12 polygon is red; the quad table
    // keeps them, so only its top-left quarter is.
    auto script = animation("obj.setoption('sampler', 'clip') "
                            "obj.drawpoly(-6, -6, 0, 6, -6, 0, 6, 6, 0, -6, 6, 0, 0, 0, 8, 0, 8, 8, 0, 8)");
    object_->effects.push_back(script);
    // Corner UVs 0..8 are clamped to the 4 x 4 image, giving the full 12 x 12 red polygon at zoom
    // 3.
    expectSquare(render(0), 0, 0, 3, 1.0f, "corner UVs");
    script->getCommonResource()->text =
        "obj.setoption('sampler', 'clip') obj.drawpoly({{-6,-6,0, 6,-6,0, 6,6,0, -6,6,0, 0,0, 8,0, 8,8, 0,8}})";
    // Only UVs 0..4 hit the image, so the red part spans -6..0 on both axes: a 6 x 6 square
    // centred at (-3, -3), zoom 1.5.
    expectSquare(render(0), -3, -3, 1.5, 1.0f, "quad UVs");
}

TEST_F(ScriptEffectRenderTest, ATwoHundredByHundredTemporaryBufferIsDrawnAndComesBackIntoTheFrame)
{
    // The square goes 5 right and 3 down of the buffer's centre; the buffer then becomes the
    // object and is drawn at the frame's centre, so the square lands 5 right and 3 down of it.
    auto script = animation("obj.setoption('drawtarget', 'tmp', 200, 100) obj.draw(5, 3) "
                            "obj.copybuffer('obj', 'tmp') debug_print(obj.w .. 'x' .. obj.h) "
                            "obj.setoption('drawtarget', 'frm') obj.draw()");
    object_->effects.push_back(script);
    Support::LogCapture log;
    expectSquare(render(0), 5, 3, 1, 1.0f, "back in the frame");
    // After copybuffer('obj', 'tmp') the object takes the buffer's 200 x 100 size.
    EXPECT_THAT(log.of("SCRIPT"), ::testing::ElementsAre("animation|200x100"));
    EXPECT_TRUE(log.of("WARN").empty());
    // The buffer stays in the fixture's cache after the render, at the size the draw target asked
    // for.
    const auto entry = cache_.findBuffer("tempbuffer");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 200u);
    EXPECT_EQ(entry->height, 100u);
}

TEST_F(ScriptEffectRenderTest, TheDrawTargetFollowsAReplacedTemporaryBuffer)
{
    // The copy of the frame replaces the 200 x 100 entry; the draw must go into the new one.
    auto script = animation("obj.setoption('drawtarget', 'tmp', 200, 100) obj.copybuffer('tmp', 'frm') "
                            "obj.draw(5, 3) obj.setoption('draw_state', true)");
    object_->effects.push_back(script);
    // The draw went into the temporary buffer, so the frame shows none of the object.
    expectSquare(render(0), 0, 0, 1, 0.0f, "the frame is left alone");
    const auto entry = cache_.findBuffer("tempbuffer");
    ASSERT_NE(entry, nullptr);
    // The copy replaced the 200 x 100 entry with one of the frame's 32 x 24 size.
    ASSERT_EQ(entry->width, width);
    // Reads the cache entry's texture directly to find the square drawn into it.
    expectSquare(readHalfPixels(service(), *entry->getTexture()), 5, 3, 1, 1.0f, "drawn into the new entry");
    // Without a draw target the copy makes none: the draw goes into the frame.
    script->getCommonResource()->text = "obj.copybuffer('tmp', 'frm') obj.draw(5, 3)";
    expectSquare(render(0), 5, 3, 1, 1.0f, "no draw target");
}

TEST_F(ScriptEffectRenderTest, ObjEffectRunsTheFollowingFiltersOrANamedOne)
{
    // obj.effect() runs the later filters at once: the second halves alpha to 0.5, which the first
    // prints; the chain then runs the second again, giving 0.25 in the frame.
    auto first = animation("obj.effect() debug_print(tostring(obj.alpha))");
    auto second = std::make_shared<Effect::ScriptEdit>();
    second->script.text = L"obj.alpha = obj.alpha * 0.5";
    object_->effects.push_back(first);
    object_->effects.push_back(second);
    Support::LogCapture log;
    // The chain goes on after the script: the second filter runs again.
    expectSquare(render(0), 0, 0, 1, 0.25f, "following filters");
    EXPECT_THAT(log.of("SCRIPT"), ::testing::ElementsAre("animation|0.5"));

    // The second filter is removed, and a registry holding only the basic alpha effect is
    // installed as the singleton for the rest of the test.
    object_->effects.pop_back();
    System::IniFile store;
    System::IniFile conf;
    Effect::EffectService registry(store, conf);
    registry.registerEffect<Effect::BasicAlpha>();
    const System::Singleton<Effect::EffectService>::Scoped installed(registry);
    // The registered alpha filter at 50 halves the object; the unknown effect and the unknown
    // parameter each log a line and draw nothing more.
    first->getCommonResource()->text = "obj.effect('透明度', '透明度', 50) obj.effect('nothing') "
                                       "obj.effect('透明度', 'no such item', 1)";
    log.clear();
    expectSquare(render(0), 0, 0, 1, 0.5f, "named filter");
    EXPECT_THAT(log.of("SCRIPT"), ::testing::ElementsAre("animation|invalid filter effect. effect=nothing",
                                                         "animation|invalid filter effect param. effect=" +
                                                             System::wideToAnsi(L"透明度") + " param=no such item"));
}

TEST_F(ScriptEffectRenderTest, DrawingIntoTheTemporaryBufferAndBackIntoTheFrame)
{
    // Absolute placement in a cleared buffer of the frame's size, which then replaces the frame.
    const std::string back = " obj.setoption('drawtarget', 'frm') obj.copybuffer('framebuffer', 'tmp') "
                             "obj.setoption('draw_state', true)";
    // The buffer is cleared and of the frame's size, and replaces the frame afterwards, so the
    // expected backdrop is transparent, not the blue backdrop.
    auto script = animation("obj.setoption('drawtarget', 'tmp', 32, 24) obj.draw(5, 3, 0, 2)" + back);
    object_->effects.push_back(script);
    Support::LogCapture log;
    const Pixel clear = {0, 0, 0, 0};
    expectSquare(render(0), 5, 3, 2, 1.0f, "drawn at (5, 3) zoomed", RedInput::red, clear);
    script->getCommonResource()->text = "obj.setoption('drawtarget', 'tmp', 32, 24) obj.drawpoly(-2, -2, 0, 2, -2, 0, "
                                        "2, 2, 0, -2, 2, 0, 0, 0, 4, 0, 4, 4, 0, 4, 0.5)" +
                                        back;
    // Corner UVs 0..4 cover the whole image, so the +-2 polygon is the picture at zoom 1, at alpha
    // 0.5 from the last argument.
    expectSquare(render(0), 0, 0, 1, 0.5f, "polygon at the centre", RedInput::red, clear);
    EXPECT_TRUE(log.of("WARN").empty()) << log.of("WARN").front();
    const auto entry = cache_.findBuffer("tempbuffer");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 32u);
}

TEST_F(ScriptEffectRenderTest, ScriptNameFindsTheNeighbouringScriptFilters)
{
    // Offset 1 names the disabled script control right after this filter; with true it skips that
    // one and names the third filter; offsets 5 and -1 give empty text.
    auto first =
        animation("debug_print('[' .. obj.getoption('script_name', 1) .. '][' .. "
                  "obj.getoption('script_name', 1, true) .. '][' .. obj.getoption('script_name', 5) .. '][' .. "
                  "obj.getoption('script_name', -1) .. ']')");
    auto disabled = std::make_shared<Effect::ScriptEdit>();
    disabled->disabled = true;
    object_->effects.push_back(first);
    object_->effects.push_back(disabled);
    object_->effects.push_back(animation(""));
    Support::LogCapture log;
    render(0);
    // The log holds the ANSI code page.
    EXPECT_THAT(log.of("SCRIPT"),
                ::testing::ElementsAre("animation|[" + System::wideToAnsi(L"スクリプト制御") + "][animation][][]"));
}

TEST_F(ScriptEffectRenderTest, GetValueReadsItemsTimesAndOtherLayersPlacements)
{
    // Index 2 is what the script calls layer3, with its output's X set to 12.
    auto other = scene_.addObject(2, 0, 99);
    other->effects.push_back(std::make_shared<RedInput>());
    auto output = std::make_shared<Effect::VideoOutput>();
    for (Effect::EffectItem* item : output->items) {
        if (item->name == L"X") {
            dynamic_cast<Effect::EffectItemNumber&>(*item).values = {
                12 * dynamic_cast<Effect::EffectItemNumber&>(*item).scale};
        }
    }
    other->effects.push_back(output);
    scene_.updateLayerObjects();
    // The track line gives track 0 a default of 50, which obj.getvalue(0) returns; at frame 15
    // 'time' reads 0.5.
    auto script = animation("--track0:T,0,100,50\n"
                            "local function s(...) return select('#', ...) == 0 and 'none' or tostring((...)) end "
                            "debug_print(table.concat({"
                            "s(obj.getvalue('layer3.x')), s(obj.getvalue('layer3')), "
                            "s(obj.getvalue('layer2')), s(obj.getvalue('layer0')), "
                            "s(obj.getvalue('layer9.x')), s(obj.getvalue('zoom')), "
                            "s(obj.getvalue('time')), s(obj.getvalue('time', 1.5)), "
                            "s(obj.getvalue(0)), s(obj.getvalue('scenechange')), "
                            "s(obj.getvalue('layerx'))}, ' '))");
    object_->effects.push_back(script);
    Support::LogCapture log;
    render(15);
    // One of the queries logs the invalid layer warning before the joined result line; queries
    // without a result print 'none'.
    EXPECT_THAT(log.of("SCRIPT"), ::testing::ElementsAre("animation|invalid layer parameter",
                                                         "animation|12 true false none none 100 0.5 1.5 50 0 none"));
    log.clear();
    // Hiding that layer makes 'layer3' read false; the unknown target then logs a warning after
    // the print.
    scene_.getLayer(2).layer->hidden = true;
    script->getCommonResource()->text = "debug_print(tostring(obj.getvalue('layer3'))) obj.getvalue('colour')";
    render(15);
    EXPECT_THAT(log.of("SCRIPT"),
                ::testing::ElementsAre("animation|false", ::testing::HasSubstr("invalid get value target")));
}

TEST_F(ScriptEffectRenderTest, AnObjectScriptMakesItsPictureAndMovesIt)
{
    auto prototype = std::make_shared<Effect::ScriptInput>(L"test");
    prototype->createCommonResource();
    // The object script makes its own picture: a 4 x 4 buffer cleared to red becomes the object,
    // then moves by (-7, 2).
    prototype->setScriptSource({L"object", "obj.setoption('drawtarget', 'tmp', 4, 4) "
                                           "obj.clearbuffer('tempbuffer', 0xff0000) obj.copybuffer('obj', 'tmp') "
                                           "obj.ox = obj.ox - 7 obj.oy = obj.oy + 2"},
                               {}, nullptr, nullptr);
    auto input = std::static_pointer_cast<Effect::ScriptInput>(prototype->createInstance());
    input->shareResource(*prototype);
    // Replaces the red input, so the picture comes only from the script.
    object_->effects[0] = input;
    expectSquare(render(0), -7, 2, 1, 1.0f, "object script");
}

TEST_F(ScriptEffectRenderTest, AnEmptyScriptControlLeavesTheObjectAsItWas)
{
    // A script control with no text must leave the square unmoved, unzoomed and opaque.
    object_->effects.push_back(std::make_shared<Effect::ScriptEdit>());
    expectSquare(render(0), 0, 0, 1, 1.0f, "empty script");
}

} // namespace
