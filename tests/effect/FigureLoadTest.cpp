/*
 * Tests the figure-loading effect by drawing it through Direct2D in a 64 by 48 scene, checking
 * texture sizes and per-pixel coverage. The fixture adds the figure to one object's effects. draw
 * puts size, aspect and line width on key 0, builds a context at frame 0 and renders with the
 * device context locked. expectCoverage compares every pixel with a reference function. Further
 * tests feed SVG files through item events, check that a changed file is drawn again and that a
 * broken one falls back to a list figure, and draw a mask selection's figure.
 */
#include "effect/input/FigureLoad.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "support/Direct2DFixture.h"
#include "support/FileTime.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using Effect::FigureLoad;

class FigureLoadTest : public Direct2DTest {
protected:
    FigureLoadTest()
    {
        // The background test expects exactly these dimensions back.
        scene.videoWidth = 64;
        scene.videoHeight = 48;
        object = scene.addObject(0, 0, 100);
        object->effects.push_back(figure);
        scene.updateLayerObjects();
    }

    // The figure at size s and aspect a, line width `line`; null when nothing is drawn.
    std::unique_ptr<Media::ResourceBuffer> draw(double s, double a, double line = 4000)
    {
        figure->size.setValue(s, 0);
        figure->aspect.setValue(a, 0);
        // The default line of 4000 is wider than half of any size used here, so figures come out
        // filled unless a test passes a thinner line.
        figure->lineWidth.setValue(line, 0);
        Render::RenderContext context;
        context.scene = &scene;
        context.object = object;
        Render::ObjectSection::set(context.section, *object, 0, 0);
        // The lock is held until the function returns, so the whole of inputVideo runs with the
        // shared device context locked.
        const auto lock = service().context->lock();
        return figure->inputVideo(context);
    }

    // Every pixel against the reference's coverage (1 ink, 0 clear, anything else not compared:
    // the anti-aliased edge), in the figure colour, within 8-bit steps.
    void expectCoverage(Media::ResourceBuffer& image, const std::function<float(float x, float y)>& coverage,
                        const Pixel& ink)
    {
        const std::vector<Pixel> pixels = readHalfPixels(service(), image.createShaderResourceView());
        int wrong = 0;
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                // Coverage is sampled at the pixel centre: pixel (3,2) asks the reference about
                // (3.5,2.5).
                const float c = coverage(x + 0.5f, y + 0.5f);
                // Any value other than exactly 0 or 1 marks the anti-aliased edge; those pixels
                // are skipped, which is why the references return 0.5 there.
                if (c != 0 && c != 1) {
                    continue;
                }
                const Pixel& p = pixels[y * image.width + x];
                for (size_t k = 0; k < 4; ++k) {
                    // The expected value is the ink scaled by coverage, so a clear pixel must be 0
                    // in all four channels. Only the first four mismatches are reported, but wrong
                    // counts them all for the final check.
                    if (std::fabs(p[k] - ink[k] * c) > 1.5f / 255 && ++wrong < 5) {
                        ADD_FAILURE() << "at " << x << "," << y << " channel " << k << ": " << p[k];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    Edit::Scene scene{1, 0};
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<FigureLoad> figure = std::make_shared<FigureLoad>();
    TempInstall install;
};

TEST_F(FigureLoadTest, SizeAndAspectGiveTheTextureSize)
{
    // A positive aspect narrows the width by that percentage and a negative one the height: {100,
    // 40} gives 60 by 100, {101, 50.5} gives 101 times 0.495, that is 49.995, which comes out as
    // 50. Size 0 or an aspect of plus or minus 100 leaves a zero side, and nothing is drawn.
    struct Case {
        double size, aspect;
        uint32_t width, height; // 0: no picture
    } cases[] = {
        {100, 0, 100, 100}, {100, 40, 60, 100}, {100, -40, 100, 60}, {101, 50.5, 50, 101},
        {20, 95, 1, 20},    {0, 0, 0, 0},       {100, 100, 0, 0},    {100, -100, 0, 0},
    };
    for (const Case& c : cases) {
        const auto image = draw(c.size, c.aspect);
        if (c.width == 0) {
            EXPECT_EQ(image, nullptr) << c.size << " " << c.aspect;
            continue;
        }
        // ASSERT stops this test here, because the lines below dereference the image.
        ASSERT_NE(image, nullptr) << c.size << " " << c.aspect;
        EXPECT_EQ(image->width, c.width) << c.size << " " << c.aspect;
        EXPECT_EQ(image->height, c.height) << c.size << " " << c.aspect;
    }
}

TEST_F(FigureLoadTest, ShapesMatchTheirGeometry)
{
    const Pixel white{1, 1, 1, 1};
    // "四角形" 100 x 60: line 30 reaches half the height and fills; line 20 leaves a 60 x 20 hole.
    figure->figure.index = 2;
    expectCoverage(
        *draw(100, -40, 30), [](float, float) { return 1.0f; }, white);
    const auto band = [](float x, float y) {
        const bool inside = x > 21 && x < 79 && y > 21 && y < 39;
        const bool edge = (x > 19 && x < 81 && y > 19 && y < 41) && !inside;
        return inside ? 0.0f : edge ? 0.5f : 1.0f;
    };
    expectCoverage(*draw(100, -40, 20), band, white);
    // "円" filled: the disk of the texture, its corners clear.
    figure->figure.index = 1;
    const auto disk = [](float x, float y) {
        // A disk centred in the 41 by 41 texture with radius 20.5. Pixels within 1 of that circle
        // count as edge.
        const float d = std::hypot(x - 20.5f, y - 20.5f);
        return d < 19.5f ? 1.0f : d > 21.5f ? 0.0f : 0.5f;
    };
    expectCoverage(*draw(41, 0, 4000), disk, white);
}

TEST_F(FigureLoadTest, TheBackgroundTakesTheSceneSize)
{
    figure->figure.index = 0;
    const auto image = draw(10, 0);
    ASSERT_NE(image, nullptr);
    // For index 0 the size of 10 plays no part in the result: the texture takes the scene's 64 by
    // 48.
    EXPECT_EQ(image->width, 64u);
    EXPECT_EQ(image->height, 48u);
    expectCoverage(*image, [](float, float) { return 1.0f; }, {1, 1, 1, 1});
}

TEST_F(FigureLoadTest, AnSvgFileIsSizedAndRecoloured)
{
    // The upper-case extension must still be accepted as SVG, as the first check below requires.
    const auto path = install.install() / L"a.SVG";
    TempInstall::write(path,
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
                       "<rect width=\"10\" height=\"5\" fill=\"#000000\"/></svg>");
    EXPECT_TRUE(figure->isDropFileSupported(path.wstring()));
    EXPECT_FALSE(figure->isDropFileSupported(L"a.png"));
    Effect::ItemEvent given{Effect::ItemEvent::FileGiven, nullptr, object.get(), figure, path.wstring()};
    EXPECT_TRUE(figure->procItemEvent(given));
    // After the file is taken, figure.index is -1 rather than a list entry.
    EXPECT_EQ(figure->figure.index, -1);
    EXPECT_EQ(figure->getDisplayName(), L"a.SVG");
    // The SVG fills with black, so the expected green ink {0,1,0,1} proves the figure colour
    // replaces the file's own.
    figure->color.r = 0;
    figure->color.g = 255;
    figure->color.b = 0;
    const auto image = draw(40, 0);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 40u);
    // The upper half is the rectangle, in the figure's colour.
    expectCoverage(*image, [](float, float y) { return y < 19 ? 1.0f : y > 21 ? 0.0f : 0.5f; }, {0, 1, 0, 1});
}

// The figure of an SVG file is kept while the file keeps its last write time and size: rewritten
// under its old ones it still shows what was drawn; under a new time it is drawn anew.
TEST_F(FigureLoadTest, AnSvgFileIsDrawnAgainOnceItChangesOnDisk)
{
    const auto path = install.install() / L"kept.svg";
    const auto rectangleAt = [&](const char* y, uint64_t time) {
        std::string text = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" "
                                       "viewBox=\"0 0 10 10\"><rect y=\"") +
                           y + "\" width=\"10\" height=\"5\"/></svg>";
        TempInstall::write(path, text);
        ASSERT_TRUE(setLastWriteTime(path, time));
    };
    // A fixed write time lets the second write restore the very same time.
    constexpr uint64_t time = 0x01D0'0000'1234'5678;
    rectangleAt("0", time);
    Effect::ItemEvent given{Effect::ItemEvent::FileGiven, nullptr, object.get(), figure, path.wstring()};
    ASSERT_TRUE(figure->procItemEvent(given));
    const auto upper = [](float, float y) { return y < 19 ? 1.0f : y > 21 ? 0.0f : 0.5f; };
    const auto lower = [&](float x, float y) { return 1.0f - upper(x, y); };
    expectCoverage(*draw(40, 0), upper, {1, 1, 1, 1});
    // Only the digit of y changes, so the file keeps its size and its time, and the figure drawn
    // before is still shown: the upper half.
    rectangleAt("5", time);
    expectCoverage(*draw(40, 0), upper, {1, 1, 1, 1});
    // A different write time makes the file read again, so the rectangle now lies in the lower
    // half.
    rectangleAt("5", time + 10'000'000);
    expectCoverage(*draw(40, 0), lower, {1, 1, 1, 1});
}

TEST_F(FigureLoadTest, ABrokenSvgIsRefusedAndTheListFigureComesBack)
{
    const auto path = install.install() / L"broken.svg";
    TempInstall::write(path, "<svg");
    Effect::ItemEvent given{Effect::ItemEvent::FileGiven, nullptr, object.get(), figure, path.wstring()};
    // The file event itself reports handled. The refusal comes on the next ItemChanged, which
    // returns false and leaves list index 1 with an empty path.
    EXPECT_TRUE(figure->procItemEvent(given));
    Effect::ItemEvent changed{Effect::ItemEvent::ItemChanged, nullptr, object.get(), figure, &figure->figure};
    EXPECT_FALSE(figure->procItemEvent(changed));
    EXPECT_EQ(figure->figure.index, 1);
    EXPECT_TRUE(figure->figure.path.empty());
    EXPECT_NE(draw(20, 0), nullptr);
}

// Mask selections draw their figure filled, in white, at the size the effect asks for.
TEST_F(FigureLoadTest, AMaskFigureIsFilledWhiteAtTheAskedSize)
{
    Effect::EffectItem::ItemList items;
    Effect::EffectItemMaskSelect mask{items, L"マスクの種類", nullptr};
    // A negative figure after fromString would mean the name matched no figure.
    mask.fromString("円");
    ASSERT_GE(mask.figure, 0);
    Render::RenderContext context;
    context.scene = &scene;
    std::shared_ptr<Media::ResourceBuffer> image;
    {
        // The lock covers only the draw and is released before expectCoverage reads the pixels
        // back.
        const auto lock = service().context->lock();
        // Asking for 41 by 41 lets the same disk reference as the shapes test apply unchanged.
        image = mask.getMaskImage(context, 41, 41);
    }
    ASSERT_NE(image, nullptr);
    const auto disk = [](float x, float y) {
        const float d = std::hypot(x - 20.5f, y - 20.5f);
        return d < 19.5f ? 1.0f : d > 21.5f ? 0.0f : 0.5f;
    };
    expectCoverage(*image, disk, {1, 1, 1, 1});
}

} // namespace
