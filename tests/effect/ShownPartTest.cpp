/*
 * Checks that when the last video filter of an object draws only the part of its canvas that shows
 * in the frame, the frame matches drawing the whole filtered image. Each case builds a fresh scene
 * with a stub picture, the 標準描画 output and the filter under test, then draws twice. The first draw
 * goes through outputFilteredVideo, which may leave an ImagePart in the context; the second
 * filters the whole image and outputs it. The two frames must agree within a small tolerance, and
 * the part must be smaller than a quarter of the canvas.
 */
#include "effect/FilterTestSupport.h"
#include "effect/OutputDrawSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using OutputDrawSupport::describe;
using OutputDrawSupport::StubInput;

namespace {

constexpr uint32_t pictureWidth = 120;
constexpr uint32_t pictureHeight = 80;

// Every pixel differs, so a part drawn one texel off shows.
std::vector<Pixel> partPicture()
{
    std::vector<Pixel> pixels;
    for (uint32_t v = 0; v < pictureHeight; ++v) {
        for (uint32_t u = 0; u < pictureWidth; ++u) {
            // Pixels where (7u + 3v) % 5 == 0 get half alpha, such as (0,0) and (1,1), while (1,0)
            // gives 7 % 5 = 2 and stays opaque. The colour channels are scaled by the same alpha.
            const float a = (u * 7 + v * 3) % 5 == 0 ? 0.5f : 1.0f;
            pixels.push_back({a * float(u) / pictureWidth, a * float(v) / pictureHeight, a * 0.5f, a});
        }
    }
    return pixels;
}

struct ObjectPlace {
    double x = 0, y = 0, zoom = 100, angle = 0;
};

// A picture with a filter that makes a canvas much larger than the frame, drawn by 標準描画.
class ShownPartTest : public RegisteredFilterTest {
protected:
    Effect::EffectBase& place(const wchar_t* filterName, const ObjectPlace& at)
    {
        // A new scene on each call, so filters added by an earlier case or round do not stay in
        // the chain.
        scene = std::make_unique<Edit::Scene>(1, 0);
        object = scene->addObject(0, 0, 100);
        // Index 0 is the picture, 1 the output whose placement is set below, and 2 the filter
        // returned to the caller.
        object->effects.push_back(std::make_shared<StubInput>(pictureWidth, pictureHeight, partPicture()));
        object->effects.push_back(create(L"標準描画"));
        object->effects.push_back(create(filterName));
        scene->updateLayerObjects();
        Effect::EffectBase& output = *object->effects[1];
        setNumber(output, L"X", at.x);
        setNumber(output, L"Y", at.y);
        setNumber(output, L"拡大率", at.zoom);
        setNumber(output, L"Z軸回転", at.angle);
        return *object->effects[2];
    }

    Render::RenderContext context()
    {
        Render::RenderContext result;
        result.scene = scene.get();
        result.object = object;
        Render::ObjectSection::set(result.section, *object, 0, 0);
        result.view.target = &frame;
        result.createObjectChain(Effect::EffectBase::MediaVideo);
        return result;
    }

    // The frame as an object's draw makes it (parts allowed) and as the whole filtered image
    // drawn gives it; the part the first one made, if any.
    struct Drawn {
        std::vector<Pixel> partly;
        std::vector<Pixel> whole;
        std::optional<Effect::ImagePart> part;
    };
    Drawn draw()
    {
        Drawn drawn;
        Render::RenderContext withParts = context();
        // outputFilteredVideo lets the chain's last filter hand over only a part, which is read
        // from imagePart afterwards.
        drawn.partly = render([&] { withParts.outputFilteredVideo(object->effects[0]->inputVideo(withParts)); });
        drawn.part = withParts.imagePart;
        Render::RenderContext whole = context();
        // filterVideoAfter with a null second argument runs the filters, and outputVideo draws the
        // whole image, giving the reference frame.
        drawn.whole =
            render([&] { whole.outputVideo(whole.filterVideoAfter(object->effects[0]->inputVideo(whole), nullptr)); });
        return drawn;
    }

    template <class Run> std::vector<Pixel> render(Run run)
    {
        // A new texture, cleared to transparent black each time, so neither draw can see the
        // other's output.
        frame.createTexture2D(frameWidth, frameHeight);
        const float clear[4] = {0, 0, 0, 0};
        service().context->clearRenderTarget(frame.createRenderTargetView(), clear);
        {
            // The draw runs under the device context lock, which is released before the pixels are
            // read back.
            const auto lock = service().context->lock();
            run();
        }
        return readHalfPixels(service(), frame.createRenderTargetView());
    }

    static void expectSameFrames(const Drawn& drawn, const std::string& what)
    {
        ASSERT_EQ(drawn.partly.size(), drawn.whole.size());
        int differing = 0;
        for (size_t i = 0; i < drawn.whole.size(); ++i) {
            // Only the first mismatch is reported with its place, x = i % frameWidth and y = i /
            // frameWidth, so index 641 is 1,2; any further mismatches are only counted.
            if (!OutputDrawSupport::closeTo(drawn.partly[i], drawn.whole[i], 0.002f) && differing++ == 0) {
                ADD_FAILURE() << what << " at " << i % frameWidth << "," << i / frameWidth << ": "
                              << describe(drawn.partly[i]) << " drawn from the part, " << describe(drawn.whole[i])
                              << " from the whole";
            }
        }
        EXPECT_EQ(differing, 0) << what;
    }

    static constexpr uint32_t frameWidth = 320;
    static constexpr uint32_t frameHeight = 180;
    std::unique_ptr<Edit::Scene> scene;
    std::shared_ptr<Edit::Object> object;
    Media::RenderBuffer frame;
};

TEST_F(ShownPartTest, TheLastFiltersPartDrawsTheFrameTheWholeImageDraws)
{
    struct Case {
        const wchar_t* filter;
        std::vector<std::pair<const wchar_t*, double>> numbers;
        bool nearest;
        ObjectPlace at;
        // 閃光's 合成モード; -1 leaves it.
        int mode = -1;
    };
    const Case cases[] = {
        {L"極座標変換", {{L"拡大率", 800}}, false, {}},
        {L"極座標変換", {{L"拡大率", 400}, {L"回転", 30}, {L"渦巻", 2}}, false, {90, -20, 150, 20}},
        {L"極座標変換", {{L"拡大率", 800}, {L"中心幅", 300}}, false, {0, 0, 60, -70}},
        {L"リサイズ", {{L"拡大率", 2000}}, false, {-100, 50, 100, 45}},
        {L"リサイズ", {{L"拡大率", 2000}, {L"X", 150}}, true, {13, 7, 100, 0}},
        {L"リサイズ", {{L"拡大率", 3000}}, true, {0, 0, 230, 15}},
        {L"リサイズ", {{L"拡大率", 4000}}, false, {0, 0, 30, 0}},
        // Passes of growing step: the passes before the last draw what the part reads, also where
        // the frame shows streaks only, far from the picture.
        {L"放射ブラー", {{L"範囲", 80}, {L"X", 400}}, false, {}},
        {L"放射ブラー", {{L"範囲", 80}, {L"X", 400}}, false, {1200, 0, 100, 0}},
        {L"放射ブラー", {{L"範囲", 50}, {L"X", -300}, {L"Y", 200}}, false, {40, -30, 150, 25}},
        // A corner of the canvas no streak reaches.
        {L"放射ブラー", {{L"範囲", 50}, {L"X", 300}, {L"Y", 300}}, false, {1520, 0, 400, 0}},
        // One pass sampling each line.
        {L"放射ブラー", {{L"範囲", 20}, {L"X", 200}}, false, {-60, 10, 500, 0}},
        {L"閃光", {{L"Y", 500}}, false, {}},
        {L"閃光", {{L"Y", 500}}, false, {0, 800, 100, 0}},
        {L"閃光", {{L"X", -400}, {L"Y", 300}, {L"強さ", 50}}, false, {30, 20, 120, -30}, 1},
        {L"閃光", {{L"Y", -600}, {L"強さ", 80}}, false, {0, -40, 100, 0}, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The label lists the numbers set, not their names, plus the placement, so that a failure
        // shows which case it came from.
        std::string what = "case " + std::to_string(i) + ":";
        for (const auto& [name, value] : c.numbers) {
            what += " " + std::to_string(value);
        }
        what += c.nearest ? " nearest" : "";
        what += " at " + std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " zoom " + std::to_string(c.at.zoom) +
                " turned " + std::to_string(c.at.angle);
        Effect::EffectBase& filter = place(c.filter, c.at);
        for (const auto& [name, value] : c.numbers) {
            setNumber(filter, name, value);
        }
        // 補間なし and 合成モード are set only where a case asks for them; otherwise the filter keeps its
        // defaults.
        if (c.nearest) {
            setCheck(filter, L"補間なし", true);
        }
        if (c.mode >= 0) {
            setSelect(filter, L"合成モード", c.mode);
        }
        const Drawn drawn = draw();
        ASSERT_TRUE(drawn.part) << what;
        // The products are taken in 64 bits so a large canvas cannot wrap. For example, a 400 x
        // 300 part of a 1600 x 1200 canvas passes, with 120000 < 480000.
        EXPECT_LT(uint64_t(drawn.part->width) * drawn.part->height,
                  uint64_t(drawn.part->fullWidth) * drawn.part->fullHeight / 4)
            << what;
        expectSameFrames(drawn, what);
    }
}

// A filter after it reads the whole image: no part. One that is off does not count.
TEST_F(ShownPartTest, OnlyTheChainsLastVideoFilterMakesAPart)
{
    // Each round places the object anew, so only one 色調補正 follows the filter.
    for (const bool off : {false, true}) {
        Effect::EffectBase& polar = place(L"極座標変換", {});
        setNumber(polar, L"拡大率", 800);
        object->effects.push_back(create(L"色調補正"));
        setNumber(*object->effects.back(), L"明るさ", 150);
        object->effects.back()->disabled = off;
        const Drawn drawn = draw();
        // A part is made only when the added filter is off, and either way the frames must match.
        EXPECT_EQ(drawn.part.has_value(), off) << "the filter after it " << (off ? "off" : "on");
        expectSameFrames(drawn, off ? "after it off" : "after it on");
    }
}

} // namespace
