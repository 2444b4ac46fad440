/*
 * Tests loading and drawing SVG files. Each case writes its text to a file in a temporary install,
 * then checks what SvgDocument reports and the premultiplied pixels drawToBuffer produces, read
 * through Picture. A drawing of one colour takes the figure colour given to draw, while one of
 * several colours keeps its own. Truncated, oversized and malformed files must give no buffer and
 * a logged error; bad numbers are skipped. The last test also saves a PNG to look at.
 */
#include "media/SvgDocument.h"

#include "media/ResourceBuffer.h"
#include "support/Direct2DFixture.h"
#include "support/LogCapture.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const D2D1_COLOR_F green = D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f);

class SvgDocumentTest : public Direct2DTest {
protected:
    // Without a name every call writes the same path. Each case therefore replaces the previous
    // file, so it must be read before the next write.
    std::wstring file(const std::string& text, const wchar_t* name = L"figure.svg")
    {
        const auto path = install.install() / L"Figure" / name;
        TempInstall::write(path, text);
        return path.wstring();
    }

    std::unique_ptr<Media::ResourceBuffer> draw(const std::string& text, uint32_t width, uint32_t height,
                                                D2D1_COLOR_F color = green)
    {
        // Returns nullptr when the file is refused, which later tests check for.
        return Media::SvgDocument::drawToBuffer(file(text), width, height, color, 0);
    }

    static void expectPixel(const Picture& picture, int x, int y, const float (&rgba)[4])
    {
        for (int i = 0; i < 4; ++i) {
            // Allows 1/64 per channel for antialiasing, so hex colours like 0.83 need only be
            // near.
            EXPECT_NEAR(picture.at(x, y)[i], rgba[i], 1.0f / 64) << "at " << x << "," << y << " channel " << i;
        }
    }

    TempInstall install;
};

TEST_F(SvgDocumentTest, AFigureWithoutFillsIsWhiteAndTakesTheFigureColour)
{
    const std::string svg = "<?xml version=\"1.0\"?>\n<!-- top half -->\n"
                            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                            "<rect x=\"0\" y=\"0\" width=\"10\" height=\"5\"/></svg>";
    const Media::SvgDocument document(file(svg));
    EXPECT_TRUE(document.isMonochrome());
    // A drawing without fills gets a white root fill. That is why a white figure colour draws
    // white, and another colour recolours it.
    EXPECT_EQ(*document.getRoot().find("fill"), "rgba(255,255,255,1)");
    EXPECT_FALSE(document.hasSize());

    // The 10 x 10 view box drawn at 20 x 20 doubles every unit, so the rect of height 5 covers
    // rows 0..9. (10,4) and (17,8) are inside it; (10,15) is empty.
    const auto white = draw(svg, 20, 20, D2D1::ColorF(1, 1, 1, 1));
    ASSERT_NE(white, nullptr);
    expectPixel(Picture(*white), 10, 4, {1, 1, 1, 1});
    const auto recoloured = draw(svg, 20, 20);
    ASSERT_NE(recoloured, nullptr);
    const Picture picture(*recoloured);
    expectPixel(picture, 2, 2, {0, 1, 0, 1});
    expectPixel(picture, 17, 8, {0, 1, 0, 1});
    expectPixel(picture, 10, 15, {0, 0, 0, 0});
}

TEST_F(SvgDocumentTest, SeveralColoursAreKept)
{
    // One rect takes red from its group, the other blue from a style. With two colours the drawing
    // keeps both: left half red, right half blue at 20 x 10.
    const std::string svg = "<svg viewBox=\"0 0 2 1\"><g fill=\"red\"><rect width=\"1\" height=\"1\"/></g>"
                            "<rect x=\"1\" width=\"1\" height=\"1\" style=\"fill:#0000ff\"/></svg>";
    const auto buffer = draw(svg, 20, 10);
    ASSERT_NE(buffer, nullptr);
    const Picture picture(*buffer);
    expectPixel(picture, 4, 5, {1, 0, 0, 1});
    expectPixel(picture, 15, 5, {0, 0, 1, 1});
}

TEST_F(SvgDocumentTest, ARecolouredFillKeepsItsOwnAlpha)
{
    // fill-opacity 0.5 recoloured to green gives premultiplied (0, 0.5, 0, 0.5). The rgba() form
    // must give the same pixel.
    const auto buffer = draw("<svg viewBox=\"0 0 1 1\"><rect width=\"1\" height=\"1\" fill=\"#ff0000\" "
                             "fill-opacity=\"0.5\"/></svg>",
                             8, 8);
    ASSERT_NE(buffer, nullptr);
    // Premultiplied: green at half alpha.
    expectPixel(Picture(*buffer), 4, 4, {0, 0.5f, 0, 0.5f});
    const auto rgba =
        draw("<svg viewBox=\"0 0 1 1\"><rect width=\"1\" height=\"1\" fill=\"rgba(255,0,0,0.5)\"/></svg>", 8, 8);
    ASSERT_NE(rgba, nullptr);
    expectPixel(Picture(*rgba), 4, 4, {0, 0.5f, 0, 0.5f});
}

TEST_F(SvgDocumentTest, WhatPaintsWithCurrentColorIsRecolouredWithTheFills)
{
    struct Point {
        int x, y;
        float rgba[4];
    };
    const struct {
        const char* svg;
        bool monochrome;
        Point first, second;
    } cases[] = {
        // An icon filled with the colour it is given: black until recoloured.
        {"<svg viewBox=\"0 0 2 1\" fill=\"currentColor\"><rect width=\"1\" height=\"1\"/></svg>",
         true,
         {5, 5, {0, 1, 0, 1}},
         {15, 5, {0, 0, 0, 0}}},
        // An outlined icon: the root's own fill "none" stays, the outline takes the colour.
        {"<svg viewBox=\"0 0 2 1\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"0.2\">"
         "<rect x=\"0.2\" y=\"0.2\" width=\"0.6\" height=\"0.6\"/></svg>",
         true,
         {2, 5, {0, 1, 0, 1}},
         {5, 5, {0, 0, 0, 0}}},
        // A colour named for it is recoloured, its fill keeping its own alpha.
        {"<svg viewBox=\"0 0 2 1\" color=\"#123456\"><rect width=\"1\" height=\"1\" fill=\"currentColor\" "
         "fill-opacity=\"0.5\"/></svg>",
         true,
         {5, 5, {0, 0.5f, 0, 0.5f}},
         {15, 5, {0, 0, 0, 0}}},
        // Beside another colour it is a colour of its own: both are kept.
        {"<svg viewBox=\"0 0 2 1\"><rect width=\"1\" height=\"1\" fill=\"red\"/>"
         "<rect x=\"1\" width=\"1\" height=\"1\" fill=\"currentColor\"/></svg>",
         false,
         {5, 5, {1, 0, 0, 1}},
         {15, 5, {0, 0, 0, 1}}},
        // A colour that nothing paints with does not make a drawing of two colours.
        {"<svg viewBox=\"0 0 2 1\"><rect width=\"2\" height=\"1\" style=\"color:#000000;fill:#ff0000\"/></svg>",
         true,
         {5, 5, {0, 1, 0, 1}},
         {15, 5, {0, 1, 0, 1}}},
    };
    // Each case checks isMonochrome on a fresh document and two pixels at 20 x 10, where x 5 lies
    // in the left unit and x 15 in the right. Where currentColor is kept beside red it draws
    // black.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svg);
        EXPECT_EQ(Media::SvgDocument(file(c.svg)).isMonochrome(), c.monochrome);
        const auto buffer = draw(c.svg, 20, 10);
        ASSERT_NE(buffer, nullptr);
        const Picture picture(*buffer);
        expectPixel(picture, c.first.x, c.first.y, c.first.rgba);
        expectPixel(picture, c.second.x, c.second.y, c.second.rgba);
    }
}

TEST_F(SvgDocumentTest, TheRootSizeBecomesTheTextureSize)
{
    // Without a view box the drawing keeps its user units: only the 10 x 10 corner is drawn.
    const auto unscaled = draw("<svg width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>", 40, 30);
    ASSERT_NE(unscaled, nullptr);
    // Without a view box the 10-unit rect stays 10 pixels in the 40 x 30 buffer, at the left edge.
    const Picture::Box corner = Picture(*unscaled).ink();
    EXPECT_EQ(corner.left, 0);
    EXPECT_EQ(corner.width(), 10);
    EXPECT_EQ(corner.height(), 10);

    // With one it fills the texture, centred and keeping its aspect.
    const auto scaled = draw("<svg width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
                             "<rect width=\"10\" height=\"10\"/></svg>",
                             40, 30);
    ASSERT_NE(scaled, nullptr);
    const Picture::Box box = Picture(*scaled).ink();
    // The height 30 limits the scale to 3, so the 30-pixel square sits centred in width 40 with
    // left (40 - 30) / 2 = 5.
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.width(), 30);
    EXPECT_EQ(box.height(), 30);
}

TEST_F(SvgDocumentTest, PathsCurvesAndArcsFollowTheirData)
{
    // A circle of radius 8 drawn with two arcs, an ellipse element and a cubic/quadratic blob.
    const auto buffer = draw("<svg viewBox=\"0 0 64 32\">"
                             "<path d=\"M 0 16 A 8 8 0 1 0 16 16 a8,8 0 1,0 -16,0 z\"/>"
                             "<ellipse cx=\"40\" cy=\"16\" rx=\"6\" ry=\"12\"/>"
                             "<path d=\"M50,4 C60,4 60,4 60,14 S60,24 50,24 Q48,14 50,4z\"/></svg>",
                             64, 32);
    ASSERT_NE(buffer, nullptr);
    const Picture picture(*buffer);
    // Each figure is measured within its own column range so the others don't widen its box. The
    // radius 8 circle spans x 0..16 and y 8..24. (1,9) lies outside the curve near the box corner,
    // so its alpha is under half.
    const Picture::Box circle = picture.ink(0.5f, 0, 0, 20, 32);
    EXPECT_EQ(circle.left, 0);
    EXPECT_EQ(circle.width(), 16);
    EXPECT_EQ(circle.top, 8);
    EXPECT_EQ(circle.height(), 16);
    EXPECT_LT(picture.alpha(1, 9), 0.5f);
    const Picture::Box ellipse = picture.ink(0.5f, 20, 0, 48, 32);
    // cx 40 and rx 6 give 34..46, width 12; cy 16 and ry 12 give 4..28, height 24.
    EXPECT_EQ(ellipse.left, 34);
    EXPECT_EQ(ellipse.width(), 12);
    EXPECT_EQ(ellipse.top, 4);
    EXPECT_EQ(ellipse.height(), 24);
    const Picture::Box blob = picture.ink(0.5f, 48, 0, 64, 32);
    // The blob's curves keep x between 48 and its control points at 60, and its top is the start
    // point at y 4.
    EXPECT_GE(blob.left, 48);
    EXPECT_LE(blob.right, 59);
    EXPECT_EQ(blob.top, 4);
}

TEST_F(SvgDocumentTest, OnlyTheSvgExtensionLoads)
{
    const struct {
        const wchar_t* path;
        bool expected;
    } cases[] = {
        {L"a.svg", true}, {L"C:\\x\\B.SVG", true}, {L"a.svgz", false}, {L"svg", false}, {L"a.svg.png", false},
    };
    for (const auto& c : cases) {
        // Only a final .svg loads, in any letter case. svgz, a bare name and a trailing other
        // extension do not.
        EXPECT_EQ(Media::SvgDocument::canLoadFile(c.path), c.expected) << c.path;
    }
}

TEST_F(SvgDocumentTest, HostileFilesGiveNoFigureAndALoggedError)
{
    const std::string valid = "<?xml version=\"1.0\"?><!DOCTYPE svg><svg viewBox=\"0 0 4 4\"><g transform=\"scale(2)\">"
                              "<path d=\"M0 0 L2 0 L2 2z\"/><circle cx=\"1\" cy=\"1\" r=\"1\"/></g></svg>";
    // valid has a prolog, a DOCTYPE, a group transform, a path and a circle, so the truncation
    // loop below cuts through each of them.
    EXPECT_TRUE(Media::SvgDocument::checkFile(file(valid)));
    // Cut at every length: never a crash, and no figure until the end tag is whole.
    for (size_t length = 0; length < valid.size(); ++length) {
        // Every prefix fails, including the empty one at length 0.
        EXPECT_FALSE(Media::SvgDocument::checkFile(file(valid.substr(0, length)))) << length;
    }
    std::string deep = "<svg>";
    for (int i = 0; i < 100; ++i) {
        deep += "<g>";
    }
    std::string many = "<svg>";
    for (int i = 0; i < 100001; ++i) {
        many += "<g/>";
    }
    std::string attributes = "<svg";
    for (int i = 0; i < 300; ++i) {
        attributes += " a" + std::to_string(i) + "=\"1\"";
    }
    attributes += "/>";
    const std::string laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                               "<svg><rect width=\"&b;\"/></svg>";
    // The cases are 100 unclosed nested groups, 100001 sibling elements, 300 attributes on one
    // element, nested entity definitions, a root that is not svg, leading binary bytes, a
    // mismatched tag, an unquoted attribute, a character reference to 0 and an empty file. Each
    // must give no buffer and at least one ERROR line.
    const std::string cases[] = {
        deep,
        many,
        attributes,
        laughs,
        "<html></html>",
        std::string("\0\xff\xfe<svg", 6),
        "<svg><rect></svg>",
        "<svg a=b/>",
        "<svg a=\"1\" a2=\"&#0;\"/>",
        "",
    };
    for (const std::string& text : cases) {
        // A new capture for each case, so an error logged by one case cannot satisfy the next.
        Support::LogCapture log;
        EXPECT_EQ(draw(text, 16, 16), nullptr) << text.substr(0, 40);
        EXPECT_FALSE(log.of("ERROR").empty()) << text.substr(0, 40);
    }
    // Bad numbers and unknown parts are skipped, not fatal.
    const auto odd = draw("<svg viewBox=\"0 0 nan 4\"><rect width=\"1e999\" height=\"inf\"/>"
                          "<path d=\"M0 0 L 4 0 L 4 4 X 9\"/><unknown><rect width=\"1\"/></unknown>"
                          "<rect width=\"4\" height=\"4\" transform=\"rotate(\"/></svg>",
                          4, 4);
    ASSERT_NE(odd, nullptr);
    EXPECT_GT(Picture(*odd).inkCount(), 0);
    // A width of 0 gives no buffer.
    EXPECT_EQ(draw("<svg/>", 0, 16), nullptr);

    // Long styles and paths cost time in proportion to their length only.
    std::string style = "<svg viewBox=\"0 0 4 4\"><path style=\"";
    for (int i = 0; i < 200000; ++i) {
        style += "a" + std::to_string(i % 200) + ":1;";
    }
    style += "fill:red\" d=\"M0 0";
    for (int i = 0; i < 1000000; ++i) {
        style += (i % 2) ? " L4 0" : " L4 4";
    }
    style += "z\"/></svg>";
    Support::LogCapture log;
    EXPECT_NE(draw(style, 4, 4), nullptr);
    EXPECT_EQ(log.of("WARN"),
              (std::vector<std::string>{"Media::SvgDocument::draw|svg drawing cut off after 20000 segments"}));
    // A file that does not exist gives no buffer.
    EXPECT_EQ(Media::SvgDocument::drawToBuffer(L"C:\\no\\such\\file.svg", 4, 4, green, 0), nullptr);
}

TEST_F(SvgDocumentTest, OversizedFilesAreRefusedBeforeReading)
{
    std::string huge = "<svg>";
    // One byte over maxFileSize before the closing tag is added. The file is refused and an error
    // logged.
    huge.resize(Media::SvgDocument::maxFileSize + 1, ' ');
    Support::LogCapture log;
    EXPECT_FALSE(Media::SvgDocument::checkFile(file(huge + "</svg>")));
    EXPECT_FALSE(log.of("ERROR").empty());
}

} // namespace

namespace {

// The folder holding the running test program, taken from its own module path.
std::filesystem::path exeFolder()
{
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

// A picture for a person to look at: "svg-figure.png" beside the test program.
void savePicture(const Picture& picture, const std::filesystem::path& path)
{
    TestPng::Options options;
    options.width = static_cast<uint32_t>(picture.width);
    options.height = static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float* p = picture.at(x, y);
            const float a = p[3];
            for (int i = 0; i < 3; ++i) {
                // Pixels are premultiplied, so each colour is divided by alpha to store straight
                // colour in the PNG, and fully transparent pixels store black. For example (0,
                // 0.5, 0, 0.5) becomes 0, 255, 0, 128.
                rows.push_back(static_cast<uint8_t>(std::lround(255.0f * (a > 0.0f ? p[i] / a : 0.0f))));
            }
            rows.push_back(static_cast<uint8_t>(std::lround(255.0f * a)));
        }
    }
    const std::vector<uint8_t> png = TestPng::write(options, rows);
    TempInstall::write(path, std::string(png.begin(), png.end()));
}

TEST_F(SvgDocumentTest, AnIconWithGroupsTransformsAndStrokesDraws)
{
    // A gear-like badge: a rotated square, a ring drawn with a stroke, a star path and a cut-out.
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
        "<g transform=\"translate(12 12)\">"
        "<rect x=\"-7\" y=\"-7\" width=\"14\" height=\"14\" rx=\"2\" transform=\"rotate(45)\" fill=\"#3a78c8\"/>"
        "<circle r=\"9.5\" fill=\"none\" stroke=\"#e8e8e8\" stroke-width=\"1.5\"/>"
        "<path fill=\"#ffd400\" fill-rule=\"evenodd\" d=\"M0-6 1.8-1.8 6 0 1.8 1.8 0 6-1.8 1.8-6 0-1.8-1.8z"
        "M0-1.5a1.5 1.5 0 1 0 .01 0z\"/>"
        "</g></svg>";
    // 96 / 24 gives 4 pixels per unit, with the group's centre at (48,48).
    const auto buffer = draw(svg, 96, 96);
    ASSERT_NE(buffer, nullptr);
    const Picture picture(*buffer);
    savePicture(picture, std::filesystem::path(exeFolder()) / L"svg-figure.png");
    // Several colours: drawn in its own. The star's centre is cut out and shows the square.
    expectPixel(picture, 48, 30, {1, 0.83f, 0, 1});
    expectPixel(picture, 48, 48, {0.227f, 0.47f, 0.784f, 1});
    // The ring at radius 9.5 of 24 (38 pixels of 96) right of the centre.
    EXPECT_GT(picture.at(48 + 38, 48)[0], 0.8f);
    // Outside the ring, nothing.
    expectPixel(picture, 1, 1, {0, 0, 0, 0});
}

} // namespace
