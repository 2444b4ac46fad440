/*
 * Tests the colour window's pure math against fixed tables: keeping hue and saturation when a
 * colour loses them, the ring-and-square geometry for a given client size, hit testing, hue angles
 * on the ring, the rendered circle image, ring colour ramps, square picks, outline greys, palette
 * cells and hex parsing. Each test walks a table of cases through one function and prints the
 * inputs when a case fails. The geometry for a 200x200 area is shared by most tests, so its
 * expected tuple anchors the coordinates used in the later tables.
 */
#include "component/color/ColorEditMath.h"
#include "media/ImageBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace ComponentTest {
namespace {

using namespace Component::ColorEdit;

// keepHueOf keeps the stored hue when the new colour leaves it undefined, and keeps the saturation
// too when the value drops to zero.
TEST(ColorEditMathTest, BlackKeepsHueAndSaturationAndGreyKeepsTheHue)
{
    struct Case {
        Media::HSVF before;
        Media::RGBF color;
        Media::HSVF expected;
    };
    // In the last case, orange (1, 0.5, 0) lies a quarter of the way from red to yellow, so its
    // hue is 30 degrees, which is 1/12.
    const Case cases[] = {
        // Value 0: hue and saturation stay.
        {{0.25f, 0.8f, 0.6f}, {0.0f, 0.0f, 0.0f}, {0.25f, 0.8f, 0.0f}},
        // Saturation 0: the hue stays, saturation and value follow.
        {{0.25f, 0.8f, 0.6f}, {0.5f, 0.5f, 0.5f}, {0.25f, 0.0f, 0.5f}},
        {{0.7f, 0.1f, 0.1f}, {1.0f, 1.0f, 1.0f}, {0.7f, 0.0f, 1.0f}},
        // A colour sets all three.
        {{0.25f, 0.8f, 0.6f}, {0.0f, 0.0f, 1.0f}, {2.0f / 3.0f, 1.0f, 1.0f}},
        {{0.9f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f / 12.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        Media::HSVF hsv = c.before;
        keepHueOf(hsv, c.color);
        EXPECT_NEAR(hsv.h, c.expected.h, 1e-4f) << c.color.r << "," << c.color.g << "," << c.color.b;
        EXPECT_NEAR(hsv.s, c.expected.s, 1e-4f);
        EXPECT_NEAR(hsv.v, c.expected.v, 1e-4f);
    }
}

TEST(ColorEditMathTest, CircleGeometryAndTooSmallSquares)
{
    struct Case {
        int width, height;
        CircleGeometry expected;
    };
    // Each expected tuple lists the geometry's six fields in the order compared below. The 200x200
    // case gives 198, 24, 102, 48, 1, 1.
    const Case cases[] = {
        {200, 200, {198, 24, 102, 48, 1, 1}},
        // (98 - 24) * 0.7071 = 52.3 -> 52 - 4.
        {200, 100, {98, 12, 48, 25, 51, 1}},
        // Smaller side 12: a square of side 1 has no scale, so nothing is drawn or hit.
        {12, 40, {0, 0, 0, 0, 0, 0}},
        {11, 11, {0, 0, 0, 0, 0, 0}},
        {0, 0, {0, 0, 0, 0, 0, 0}},
        {-5, 300, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const CircleGeometry g = circleGeometry(c.width, c.height);
        EXPECT_EQ(std::make_tuple(g.s, g.r, g.q, g.m, g.x, g.y),
                  std::make_tuple(c.expected.s, c.expected.r, c.expected.q, c.expected.m, c.expected.x, c.expected.y))
            << c.width << "x" << c.height;
    }
    // Even the centre of a 12x12 area hits nothing, because the geometry there is all zeros.
    EXPECT_EQ(hitCircle(circleGeometry(12, 12), 6, 6), CirclePart::None);
}

TEST(ColorEditMathTest, PressesReachTheNearerPartWithinEightPixels)
{
    // s 198, ring width 24 around radius 87; the square spans 48..150 from the corner (1, 1).
    const CircleGeometry g = circleGeometry(200, 200);
    struct Case {
        int x, y;
        CirclePart part;
    };
    // A press counts for a part only within eight pixels of it. The cases at 207 and 208 pin that
    // limit exactly.
    const Case cases[] = {
        {100, 13, CirclePart::Ring},    // the middle of the ring's top
        {100, 100, CirclePart::Square}, // the centre
        {100, 0, CirclePart::Ring},     // just outside the ring
        {0, 0, CirclePart::None},       // the corner: 42 from the ring, 49 from the square
        {60, 43, CirclePart::Square},   // 6 from either: the square wins the tie
        {100, 208, CirclePart::None},   // 9 below the ring
        {100, 207, CirclePart::Ring},   // 8 below the ring
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitCircle(g, c.x, c.y), c.part) << c.x << "," << c.y;
    }
}

TEST(ColorEditMathTest, HuesOnTheRingFollowTheAngleClockwise)
{
    const CircleGeometry g = circleGeometry(200, 200);
    // The centre of the area is (100, 100).
    struct Case {
        float x, y;
        int angle;
        float hue;
    };
    // With angle 60, the top of the ring is hue 60 degrees. Each quarter turn clockwise adds 90
    // degrees: right is 150, bottom is 240 and left is 330.
    const Case cases[] = {
        {100.0f, 10.0f, 60, 1.0f / 6.0f}, // top: the angle itself (yellow)
        {190.0f, 100.0f, 60, 150.0f / 360.0f},
        {100.0f, 190.0f, 60, 240.0f / 360.0f},
        {10.0f, 100.0f, 60, 330.0f / 360.0f},
        {100.0f, 10.0f, 0, 0.0f},
        {100.0f, 10.0f, 360, 0.0f},
    };
    for (const Case& c : cases) {
        const std::optional<float> hue = hueAt(g, c.x, c.y, c.angle);
        ASSERT_TRUE(hue.has_value());
        EXPECT_NEAR(*hue, c.hue, 1e-4f) << c.x << "," << c.y << " angle " << c.angle;
    }
    EXPECT_FALSE(hueAt(g, 100.0f, 100.0f, 60).has_value()) << "the exact centre names no hue";
    // hueAngle is the inverse here: hue 1/6 under angle 60 sits at the top, at angle zero.
    EXPECT_NEAR(hueAngle(1.0f / 6.0f, 60), 0.0f, 1e-5f);
}

TEST(ColorEditMathTest, TheImageHoldsTheRingAndTheSquareOfTheHue)
{
    const CircleGeometry g = circleGeometry(200, 200);
    Media::ImageBuffer image(DXGI_FORMAT_R8G8B8A8_UNORM);
    // The image is drawn for hue 0, red, with angle 60. Yellow therefore sits at the ring's top
    // and blue at its bottom.
    drawCircleImage(image, g, 0.0f, 60);
    // The image covers only the 198-pixel square of the geometry, not the whole 200x200 area.
    ASSERT_EQ(image.width, 198u);
    ASSERT_EQ(image.height, 198u);
    const auto pixel = [&image](int x, int y) {
        // Each pixel takes four bytes in RGBA order, as the R8G8B8A8 format lays them out.
        const uint8_t* p = image.row(static_cast<uint32_t>(y)) + 4 * x;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    struct Case {
        int x, y;
        std::array<int, 4> rgba;
        const char* what;
    };
    const Case cases[] = {
        {99, 12, {255, 255, 0, 255}, "ring top: 60 degrees, yellow"},
        {99, 186, {0, 0, 255, 255}, "ring bottom: 240 degrees, blue"},
        {99, 39, {0, 0, 0, 0}, "between ring and square"},
        {0, 0, {0, 0, 0, 0}, "outside the ring"},
        {48, 48, {255, 255, 255, 255}, "square top left: white"},
        {149, 48, {255, 0, 0, 255}, "square top right: the hue"},
        {48, 149, {0, 0, 0, 255}, "square bottom left: black"},
        {149, 149, {0, 0, 0, 255}, "square bottom right: black"},
        // Saturation 0.5 (50 / 101), value 1: 255 * (1 - 0.495) for green and blue.
        {98, 48, {255, 129, 129, 255}, "square top middle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel(c.x, c.y), c.rgba) << c.what;
    }
    // The ring's outer edge is soft: partly covered, premultiplied.
    EXPECT_EQ(pixel(99, 0)[3], 0) << "exactly on the outer circle";
    const std::array<int, 4> edge = pixel(98, 1);
    EXPECT_GT(edge[3], 0);
    EXPECT_LT(edge[3], 255);
    // Premultiplied alpha means no colour channel can exceed the pixel's alpha.
    EXPECT_LE(edge[0], edge[3]);
}

TEST(ColorEditMathTest, RingColoursRampInSixSectors)
{
    struct Case {
        float hue;
        Media::RGB8 color;
    };
    // The two half-way points round differently, to 128 at 1/12 and to 127 at 11/12, so the table
    // pins the exact rounding of the ramp. Hue 1 wraps back to red.
    const Case cases[] = {
        {0.0f, {255, 0, 0}},
        {1.0f / 12.0f, {255, 128, 0}},
        {1.0f / 6.0f, {255, 255, 0}},
        {0.5f, {0, 255, 255}},
        {2.0f / 3.0f, {0, 0, 255}},
        {5.0f / 6.0f, {255, 0, 255}},
        {11.0f / 12.0f, {255, 0, 127}},
        {1.0f, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        const Media::RGB8 color = ringColor(c.hue);
        EXPECT_EQ(std::make_tuple(color.r, color.g, color.b), std::make_tuple(c.color.r, c.color.g, c.color.b))
            << c.hue;
    }
}

TEST(ColorEditMathTest, SquareValuesClampToTheSquare)
{
    const CircleGeometry g = circleGeometry(200, 200);
    struct Case {
        float x, y, s, v;
    };
    // Saturation rises from left to right and value falls from top to bottom across the square,
    // clamped at its edges. Points far outside, such as (400, -50), land on a corner, and the
    // passed hue is returned unchanged.
    const Case cases[] = {
        {49.0f, 49.0f, 0.0f, 1.0f},   {150.0f, 150.0f, 1.0f, 0.0f}, {0.0f, 300.0f, 0.0f, 0.0f},
        {400.0f, -50.0f, 1.0f, 1.0f}, {99.5f, 99.5f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        const Media::HSVF hsv = squareValue(g, c.x, c.y, 0.3f);
        EXPECT_NEAR(hsv.s, c.s, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(hsv.v, c.v, 1e-4f) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(hsv.h, 0.3f);
    }
}

TEST(ColorEditMathTest, OutlineGreysMoveAwayFromTheColour)
{
    struct Case {
        Media::RGBF color;
        float grey;
    };
    // Black gets a light grey and white a dark one, so the grey moves away from the colour's
    // brightness. Red and green have equal channel means but get opposite greys, so the channels
    // are not weighted alike.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0.66f}, {{1.0f, 1.0f, 1.0f}, 0.34f}, {{0.5f, 0.5f, 0.5f}, 0.2f},
        {{0.2f, 0.2f, 0.2f}, 0.8f},  {{1.0f, 0.0f, 0.0f}, 0.8f},  {{0.0f, 1.0f, 0.0f}, 0.2f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(contrastGrey(c.color), c.grey, 1e-5f) << c.color.r << "," << c.color.g << "," << c.color.b;
    }
}

TEST(ColorEditMathTest, PaletteColumnsAndRows)
{
    struct Case {
        int x, y, width, height, index;
    };
    // The area splits into 8x8 cells, column x*8/width and row y*8/height. For example, x 12 gives
    // 96/100, column 0, while x 13 gives 104/100, column 1. y 99 gives row 7, so index 56. Points
    // outside are clamped to the edge cells, and a zero-sized area gives index 0.
    const Case cases[] = {
        {12, 0, 100, 100, 0},   {13, 0, 100, 100, 1},    {99, 0, 100, 100, 7},   {0, 99, 100, 100, 56},
        {99, 99, 100, 100, 63}, {-5, 150, 100, 100, 56}, {500, -3, 100, 100, 7}, {3, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paletteIndexAt(c.x, c.y, c.width, c.height), c.index) << c.x << "," << c.y;
    }
}

TEST(ColorEditMathTest, HexColoursTakeSixHexDigitsOnly)
{
    struct Case {
        const wchar_t* text;
        std::optional<std::array<int, 3>> color;
    };
    // Only exactly six ASCII hex digits parse, in either case, with surrounding spaces allowed.
    // Signs, inner spaces, other lengths and full-width digits all give no colour.
    const Case cases[] = {
        {L"ff8000", std::array<int, 3>{255, 128, 0}},
        {L" 00FF7f ", std::array<int, 3>{0, 255, 127}},
        {L"000000", std::array<int, 3>{0, 0, 0}},
        {L"zzzzzz", std::nullopt},
        {L"ff80zz", std::nullopt},
        {L"", std::nullopt},
        {L"   ", std::nullopt},
        {L"ff80", std::nullopt},
        {L"ff80001", std::nullopt},
        {L"-f8000", std::nullopt},
        {L"ff 800", std::nullopt},
        {L"\xFF11\xFF12\xFF13\xFF14\xFF15\xFF16", std::nullopt}, // full-width digits
    };
    for (const Case& c : cases) {
        const std::optional<Media::RGB8> parsed = parseHexColor(c.text);
        ASSERT_EQ(parsed.has_value(), c.color.has_value())
            << "'" << testing::PrintToString(std::wstring(c.text)) << "'";
        if (parsed) {
            EXPECT_EQ((std::array<int, 3>{parsed->r, parsed->g, parsed->b}), *c.color);
        }
    }
}

} // namespace
} // namespace ComponentTest
