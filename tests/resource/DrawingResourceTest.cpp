/*
 * Tests the drawing resources that the resource service provides: the noise value tables and the
 * textures made from them, the stroke styles, the interface fonts and text format, and the solid
 * and gradient brushes. The noise values are checked on the CPU for content, determinism and
 * smoothness. Their textures are then read back through readBack, which copies one float per texel
 * into a dense vector of side by side values.
 */
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "media/TextureReadBack.h"
#include "resource/Brush.h"
#include "resource/NoiseTexture.h"
#include "resource/ResourceService.h"
#include "support/Direct2DFixture.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using Resource::NoiseTexture;

namespace {

constexpr int side = NoiseTexture::size;

// Reads row by row through row(y) and packs side floats per row, so the result compares directly
// with the generated tables.
std::vector<float> readBack(Media::Direct3DService& service, const Media::ResourceBuffer& texture)
{
    const auto image = Media::readTextureImage(service, *texture.getTexture());
    std::vector<float> values(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        std::memcpy(values.data() + size_t(y) * side, image->row(y), side * sizeof(float));
    }
    return values;
}

// Mean absolute difference of horizontally neighbouring texels; wrap compares column 255 with 0.
double meanStep(const std::vector<float>& values, int column, int next)
{
    // Averages the absolute difference between two columns over every row; column side - 1 with
    // next 0 measures the wrap seam.
    double sum = 0.0;
    for (int row = 0; row < side; ++row) {
        sum += std::fabs(values[size_t(row) * side + column] - values[size_t(row) * side + next]);
    }
    return sum / side;
}

class DrawingResourceTest : public Direct2DTest {};

TEST_F(DrawingResourceTest, ThePermutationTextureHoldsEveryStepOnceInAFixedOrder)
{
    const std::vector<float> values = NoiseTexture::makePermutationValues();
    ASSERT_EQ(values.size(), 65536u);
    // A second call must give identical values, so generation is deterministic.
    EXPECT_EQ(values, NoiseTexture::makePermutationValues());
    std::vector<float> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 0; k < sorted.size(); ++k) {
        // The k-th sorted value must be exactly k / 65535, so every step from 0 to 1 appears once
        // and none repeats.
        ASSERT_EQ(sorted[k], static_cast<float>(k / 65535.0)) << k;
    }
    // Shuffled: far from the identity order.
    size_t inPlace = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        inPlace += values[k] == sorted[k];
    }
    // At most 99 of the 65536 values may sit at their sorted position.
    EXPECT_LT(inPlace, 100u);
}

TEST_F(DrawingResourceTest, SmoothNoiseSpansHalfToHalfAndTiles)
{
    const std::vector<float> values = NoiseTexture::makeSmoothNoiseValues();
    ASSERT_EQ(values.size(), 65536u);
    EXPECT_EQ(values, NoiseTexture::makeSmoothNoiseValues());
    // The extremes must be exactly -0.5 and 0.5, not just within them.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    EXPECT_EQ(*low, -0.5f);
    EXPECT_EQ(*high, 0.5f);
    // Blurred: neighbours are closer than texels far apart, and the wrap edge is as smooth as the inside.
    double inside = 0.0;
    for (int column = 0; column + 1 < side; ++column) {
        inside += meanStep(values, column, column + 1);
    }
    inside /= side - 1;
    // Neighbouring columns must differ by less than 0.8 of the step between columns half the
    // texture apart, which shows the blur.
    EXPECT_LT(inside, 0.8 * meanStep(values, 0, side / 2));
    // The seam from the last column to the first may be at most 1.2 times the inside step, so the
    // texture tiles.
    EXPECT_LT(meanStep(values, side - 1, 0), 1.2 * inside);
    // The same across the top and bottom rows.
    double wrapRows = 0.0;
    for (int column = 0; column < side; ++column) {
        // Compares row side - 1 with row 0, column by column.
        wrapRows += std::fabs(values[size_t(side - 1) * side + column] - values[column]);
    }
    EXPECT_LT(wrapRows / side, 1.2 * inside);
}

TEST_F(DrawingResourceTest, NoiseTexturesAreMadeOnceAndHoldTheValues)
{
    NoiseTexture texture(&NoiseTexture::makePermutationValues);
    std::shared_ptr<Media::ResourceBuffer> first;
    std::shared_ptr<Media::ResourceBuffer> second;
    // Two threads call get at once; receiving the same buffer shows that only one texture was
    // made.
    std::thread worker([&] { second = texture.get(); });
    first = texture.get();
    worker.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->width, 256u);
    EXPECT_EQ(first->getFormat(), 41);
    EXPECT_EQ(readBack(service(), *first), NoiseTexture::makePermutationValues());
    // The service's smooth-noise texture must hold the smooth table.
    EXPECT_EQ(readBack(service(), *resources().smoothNoiseTexture.get()), NoiseTexture::makeSmoothNoiseValues());
}

TEST_F(DrawingResourceTest, StrokeStyleZeroDashesThreeOnThreeOff)
{
    Resource::StrokeStyleList& styles = resources().strokeStyles;
    ID2D1StrokeStyle* dashed = styles.get(0);
    ASSERT_NE(dashed, nullptr);
    // A second get returns the same pointer, so each style is made once and kept.
    EXPECT_EQ(styles.get(0), dashed);
    EXPECT_EQ(dashed->GetDashStyle(), D2D1_DASH_STYLE_CUSTOM);
    ASSERT_EQ(dashed->GetDashesCount(), 2u);
    float dashes[2] = {};
    dashed->GetDashes(dashes, 2);
    EXPECT_EQ(dashes[0], 3.0f);
    EXPECT_EQ(dashes[1], 3.0f);
    EXPECT_EQ(styles.get(2)->GetLineJoin(), D2D1_LINE_JOIN_ROUND);
    EXPECT_EQ(styles.get(2)->GetStartCap(), D2D1_CAP_STYLE_ROUND);
    EXPECT_EQ(styles.get(3)->GetLineJoin(), D2D1_LINE_JOIN_BEVEL);
    EXPECT_EQ(styles.get(1)->GetDashStyle(), D2D1_DASH_STYLE_DASH);
    // Index 4 lies past the styles and throws.
    EXPECT_THROW(styles.get(4), System::Exception);

    // Wine's Direct2D strokes dashed styles solid, so the dash pattern is checked on the style itself.
}

} // namespace

namespace {

TEST_F(DrawingResourceTest, TheServiceHoldsTheInterfaceFonts)
{
    const std::vector<System::IniFile::VALUE> control = styleConf->getValue("Font", "Control").split(",");
    // The Control setting is a comma list whose first entry is the size. GDI fonts store it as a
    // negative lfHeight, which selects character height rather than cell height.
    const int height = static_cast<int>(control[0].toFloat());
    const struct {
        HFONT font;
        LONG weight;
    } fonts[] = {{resources().gdiFonts.normal, FW_NORMAL}, {resources().gdiFonts.bold, FW_BOLD}};
    for (const auto& f : fonts) {
        LOGFONTW info{};
        ASSERT_EQ(::GetObjectW(f.font, sizeof(info), &info), int(sizeof(info)));
        EXPECT_EQ(info.lfHeight, -height);
        EXPECT_EQ(info.lfWeight, f.weight);
    }
    IDWriteTextFormat* format = resources().textFormats[Resource::TextFormatList::Control].createResource();
    ASSERT_NE(format, nullptr);
    // The text format takes the same number as its font size, not negated.
    EXPECT_EQ(format->GetFontSize(), control[0].toFloat());
}

} // namespace

namespace {

TEST_F(DrawingResourceTest, BrushesPaintTheirColours)
{
    Media::ResourceBuffer buffer(64, 4);
    const float clear[4] = {0, 0, 0, 0};
    buffer.clear(clear);
    auto target = buffer.getSurface();
    {
        // Drawing happens inside the scope; the picture is read only after the scope closes.
        Media::RenderTargetDirect3D::DrawScope scope(*target);
        const auto solid = Resource::ColorBrush::create(target->get(), D2D1::ColorF(0, 1, 0, 1));
        target->get()->FillRectangle(D2D1::RectF(0, 0, 64, 2), solid.Get());
        const auto gradient =
            Resource::GradientBrush::create(target->get(), D2D1::ColorF(1, 0, 0, 1), D2D1::ColorF(0, 0, 1, 1));
        EXPECT_EQ(gradient->GetStartPoint().x, 0.0f);
        // A new gradient brush starts and ends at x = 0, so the end point is moved to span the
        // 64-pixel width.
        EXPECT_EQ(gradient->GetEndPoint().x, 0.0f);
        gradient->SetEndPoint(D2D1::Point2F(64, 0));
        target->get()->FillRectangle(D2D1::RectF(0, 2, 64, 4), gradient.Get());
    }
    const Picture picture(buffer);
    // The top two rows hold the solid green fill.
    EXPECT_NEAR(picture.at(10, 0)[1], 1.0f, 1.0f / 64);
    EXPECT_NEAR(picture.at(10, 0)[0], 0.0f, 1.0f / 64);
    // From red on the left to blue on the right.
    EXPECT_GT(picture.at(1, 3)[0], 0.9f);
    EXPECT_LT(picture.at(1, 3)[2], 0.1f);
    EXPECT_GT(picture.at(62, 3)[2], 0.9f);
    EXPECT_LT(picture.at(62, 3)[0], 0.1f);
}

} // namespace
