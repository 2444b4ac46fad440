/*
 * Tests the colour types: how RGB8 prints as text, how the narrow and wide parsers of RGB8 and
 * RGBF read text and fail, how floats become bytes, and the HSV conversions both ways. Each test
 * walks a table of cases under SCOPED_TRACE, so a failure names its input. Parse results are
 * checked through the message errorText gives, an empty text standing for no error.
 */
#include "media/Color.h"
#include "support/Direct3DFixture.h"
#include "system/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

void expectColor(const Media::RGBF& actual, float r, float g, float b, float a)
{
    EXPECT_NEAR(actual.r, r, 1e-6f);
    EXPECT_NEAR(actual.g, g, 1e-6f);
    EXPECT_NEAR(actual.b, b, 1e-6f);
    EXPECT_NEAR(actual.a, a, 1e-6f);
}

} // namespace

TEST(Color, Rgb8TextIsSixLowerCaseDigits)
{
    const Media::RGB8 color{255, 0, 16};
    EXPECT_EQ(color.toString(), "ff0010");
    EXPECT_EQ(color.toWString(), L"ff0010");
    EXPECT_EQ((Media::RGB8{1, 2, 3}).toString(), "010203");
}

// Every text goes through the narrow and the wide parser of both types.
TEST(Color, ParsersAgreeOnEveryText)
{
    // A case whose rgb8 is nullopt expects the parser to leave this value as it was. That holds
    // whether it threw or, as for "fff" and "ff001080", returned without an error.
    const Media::RGB8 untouched{1, 2, 3};
    struct Case {
        const char* text;
        std::optional<Media::RGB8> rgb8; // nullopt: left unchanged
        const char* rgb8Error;
        Media::RGBF rgbf;
        const char* rgbfError;
    };
    // Messages are compared literally, so changing the wording of either error breaks these
    // tables.
    const char* invalid = "RGB argument is invalid.";
    const char* notNumber = "invalid stoi argument";
    // Worked example: in "-1+f0x" the pairs read -1, 15 and 0; RGB8 stores -1 as the byte 255,
    // while RGBF keeps -1/255 unclamped. "ff00ff;]" leaves RGB8 unchanged without an error, but
    // RGBF fails on the alpha pair ";]".
    const Case cases[] = {
        {"ff0010", Media::RGB8{255, 0, 16}, nullptr, {1.0f, 0.0f, 16 / 255.0f, 1.0f}, nullptr},
        {"  FF0010  ", Media::RGB8{255, 0, 16}, nullptr, {1.0f, 0.0f, 16 / 255.0f, 1.0f}, nullptr},
        {"ff001080", std::nullopt, nullptr, {1.0f, 0.0f, 16 / 255.0f, 128 / 255.0f}, nullptr},
        // Inner blanks stay and reach the number conversion, which skips leading white space.
        {"ff 010", Media::RGB8{255, 0, 16}, nullptr, {1.0f, 0.0f, 16 / 255.0f, 1.0f}, nullptr},
        {"fff", std::nullopt, nullptr, {}, invalid},
        {"", std::nullopt, invalid, {}, invalid},
        {"   ", std::nullopt, invalid, {}, invalid},
        {"zz0000", std::nullopt, notNumber, {}, notNumber},
        {"00ff00zz", std::nullopt, nullptr, {}, notNumber},
        // Each pair is read as the C library reads base 16: a sign, white space, a lone "0x" as 0.
        {"-1+f0x", Media::RGB8{255, 15, 0}, nullptr, {-1 / 255.0f, 15 / 255.0f, 0.0f, 1.0f}, nullptr},
        {"ff-+00", std::nullopt, notNumber, {}, notNumber},
        {"\tf\n1f0", Media::RGB8{15, 1, 240}, nullptr, {15 / 255.0f, 1 / 255.0f, 240 / 255.0f, 1.0f}, nullptr},
        {"--0000", std::nullopt, notNumber, {}, notNumber},
        {"ff00;]", std::nullopt, notNumber, {}, notNumber},
        {"ff00ff;]", std::nullopt, nullptr, {}, notNumber},
        {"0x0x0x", Media::RGB8{0, 0, 0}, nullptr, {0.0f, 0.0f, 0.0f, 1.0f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string narrow = c.text;
        const std::wstring wide(narrow.begin(), narrow.end());

        // Form 0 uses the narrow parser and form 1 the wide one; both must give the same value and
        // message.
        for (int form = 0; form < 2; ++form) {
            Media::RGB8 rgb8 = untouched;
            // RGB8 is reset to untouched for each form, so the narrow result cannot leak into the
            // wide check.
            const std::string error8 = errorText([&] { form == 0 ? rgb8.fromString(narrow) : rgb8.fromWString(wide); });
            EXPECT_EQ(error8, c.rgb8Error ? c.rgb8Error : "");
            EXPECT_EQ(rgb8, c.rgb8.value_or(untouched));

            // Starting from 0.25 in every channel lets a failing parse be seen to leave all four
            // channels, alpha included, untouched.
            Media::RGBF rgbf{0.25f, 0.25f, 0.25f, 0.25f};
            const std::string errorF = errorText([&] { form == 0 ? rgbf.fromString(narrow) : rgbf.fromWString(wide); });
            EXPECT_EQ(errorF, c.rgbfError ? c.rgbfError : "");
            if (c.rgbfError) {
                expectColor(rgbf, 0.25f, 0.25f, 0.25f, 0.25f);
            } else {
                expectColor(rgbf, c.rgbf.r, c.rgbf.g, c.rgbf.b, c.rgbf.a);
            }
        }
    }
}

// A colour text that does not read fails as the program's own exception, which the section
// readers and scripts catch and report with their context.
TEST(Color, UnreadableTextsThrowTheProgramsException)
{
    // Besides the message, the thrown type must be System::Exception in both forms.
    for (const char* text : {"", "   ", "fff", "zz0000", "00ff00zz", "--0000"}) {
        SCOPED_TRACE(text);
        const std::string narrow = text;
        const std::wstring wide(narrow.begin(), narrow.end());
        Media::RGBF rgbf;
        EXPECT_THROW(rgbf.fromString(narrow), System::Exception);
        EXPECT_THROW(rgbf.fromWString(wide), System::Exception);
    }
    // Only texts the RGB8 table marks as errors appear here; "fff" and "00ff00zz" return without
    // throwing for RGB8.
    for (const char* text : {"", "zz0000", "ff-+00"}) {
        SCOPED_TRACE(text);
        Media::RGB8 rgb8;
        EXPECT_THROW(rgb8.fromString(text), System::Exception);
    }
}

TEST(Color, FloatToBytesRoundsHalfUpAndClamps)
{
    struct Case {
        float value;
        uint8_t expected;
    };
    // Each channel is value times 255, rounded half up and clamped to 0..255. For example, 0.5
    // gives 127.5, which rounds to 128; 0.998 gives 254.49, which rounds to 254; NaN gives 0.
    const Case cases[] = {
        {0.5f, 128}, {1.2f, 255},     {-0.1f, 0},    {1.0f, 255},
        {0.0f, 0},   {1 / 255.0f, 1}, {0.998f, 254}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Media::RGB8 bytes = Media::RGBF{c.value, c.value, c.value, 1.0f}.toRGB8();
        EXPECT_EQ(bytes, (Media::RGB8{c.expected, c.expected, c.expected}));
    }
}

TEST(Color, RgbToHsvTable)
{
    struct Case {
        Media::RGBF rgb;
        float h, s, v;
    };
    // Hue is in turns from 0 to 1. For (0.2, 0.4, 0.8): max 0.8, min 0.2, delta 0.6, so s =
    // 0.6/0.8 = 0.75, and blue is largest, so h = (4 + (0.2 − 0.4)/0.6)/6 = 0.6111. The case with
    // alpha 0.3 shows alpha is ignored.
    const Case cases[] = {
        {{1, 1, 1, 1}, 0, 0, 1},
        {{0, 0, 0, 1}, 0, 0, 0},
        {{1, 0, 0, 1}, 0, 1, 1},
        {{0, 1, 0, 1}, 1 / 3.0f, 1, 1},
        {{0, 0, 1, 1}, 2 / 3.0f, 1, 1},
        {{1, 0, 1, 1}, 5 / 6.0f, 1, 1},
        {{1, 1, 0, 1}, 1 / 6.0f, 1, 1},
        {{0.5f, 0.25f, 0.25f, 0.3f}, 0, 0.5f, 0.5f},
        {{0.2f, 0.4f, 0.8f, 1}, 0.6111111f, 0.75f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b);
        const Media::HSVF hsv = c.rgb.toHSV();
        EXPECT_NEAR(hsv.h, c.h, 1e-6f);
        EXPECT_NEAR(hsv.s, c.s, 1e-6f);
        EXPECT_NEAR(hsv.v, c.v, 1e-6f);
    }
}

TEST(Color, HsvToRgbTable)
{
    struct Case {
        Media::HSVF hsv;
        float r, g, b;
    };
    // Hue wraps around a whole turn: 1.25 and -0.75 both act as 0.25, and -1e-9 and infinity both
    // give pure red. Zero saturation gives grey at v.
    const Case cases[] = {
        {{0, 1, 1}, 1, 0, 0},
        {{1 / 12.0f, 1, 1}, 1, 0.5f, 0},
        {{0.25f, 1, 1}, 0.5f, 1, 0},
        {{1.25f, 1, 1}, 0.5f, 1, 0},
        {{-0.75f, 1, 1}, 0.5f, 1, 0},
        {{0.5f, 1, 0.5f}, 0, 0.5f, 0.5f},
        {{2 / 3.0f, 0.5f, 1}, 0.5f, 0.5f, 1},
        {{0.75f, 1, 1}, 0.5f, 0, 1},
        {{11 / 12.0f, 1, 1}, 1, 0, 0.5f},
        {{0.3f, 0, 0.4f}, 0.4f, 0.4f, 0.4f},
        {{-1e-9f, 1, 1}, 1, 0, 0},
        {{std::numeric_limits<float>::infinity(), 1, 1}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hsv.h << "," << c.hsv.s << "," << c.hsv.v);
        expectColor(c.hsv.toRGB(), c.r, c.g, c.b, 1.0f);
    }
}

TEST(Color, HsvRoundTripKeepsEveryColour)
{
    // All 729 colours on a grid of eighths must survive RGB to HSV and back within 1e-5, including
    // greys, where hue is 0.
    for (int r = 0; r <= 8; ++r) {
        for (int g = 0; g <= 8; ++g) {
            for (int b = 0; b <= 8; ++b) {
                const Media::RGBF rgb{r / 8.0f, g / 8.0f, b / 8.0f, 1.0f};
                SCOPED_TRACE(testing::Message() << r << "," << g << "," << b);
                const Media::RGBF back = rgb.toHSV().toRGB();
                EXPECT_NEAR(back.r, rgb.r, 1e-5f);
                EXPECT_NEAR(back.g, rgb.g, 1e-5f);
                EXPECT_NEAR(back.b, rgb.b, 1e-5f);
            }
        }
    }
}
