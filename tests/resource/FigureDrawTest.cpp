#include "resource/FigureList.h"

#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "resource/PathList.h"
#include "support/Direct2DFixture.h"
#include "support/EdgeCoverage.h"
#include "support/FileTime.h"
#include "support/PixelTable.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

class FigureDrawTest : public Direct2DTest {
protected:
    std::vector<Pixel> draw(int index, uint32_t width, uint32_t height, float lineWidth)
    {
        const auto lock = service().context->lock();
        auto figure =
            resources().figures.createFigure(index, nullptr, width, height, D2D1::ColorF(1, 0, 0, 1), lineWidth, false);
        return readHalfPixels(service(), figure->createShaderResourceView());
    }
};

// Outlines while the line stays below half the inscribed circle, filled from there on.
TEST_F(FigureDrawTest, ShapesAreOutlinedOrFilledByTheirLineWidth)
{
    struct Case {
        int index;
        uint32_t width, height;
        float line;
        // A point inside the shape, away from any edge, and whether it holds ink.
        uint32_t x, y;
        bool inked;
    };
    const Case cases[] = {
        // "四角形": 30 · 2 reaches the height, so the texture is filled; 20 leaves a hole.
        {2, 100, 60, 30, 50, 30, true},
        {2, 100, 60, 20, 50, 30, false},
        {2, 100, 60, 20, 5, 30, true},
        // "三角形" (inner ratio 0.5) of 100 x 100 is outlined below 25 (a hole about its inner centre),
        // filled from 25.
        {3, 100, 100, 10, 50, 45, false},
        {3, 100, 100, 25, 50, 45, true},
        // "円" filled by a wide line; its corners stay empty.
        {1, 41, 41, 1000, 20, 20, true},
        {1, 41, 41, 1000, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::vector<Pixel> pixels = draw(c.index, c.width, c.height, c.line);
        const Pixel& p = pixels[size_t(c.y) * c.width + c.x];
        const std::string what = "figure " + std::to_string(c.index) + " line " + std::to_string(c.line);
        if (c.inked) {
            EXPECT_NEAR(p[0], 1, 0.01f) << what;
            EXPECT_NEAR(p[3], 1, 0.01f) << what;
        } else {
            EXPECT_NEAR(p[3], 0, 0.01f) << what;
        }
    }
    const auto lock = service().context->lock();
    EXPECT_EQ(resources().figures.createFigure(99, nullptr, 4, 4, D2D1::ColorF(1, 1, 1, 1), 1, false), nullptr);
}

// "円" has anti-aliased edges: each pixel's alpha is the share of it that the circle (filled) or
// its outline covers, measured on a grid of 64 x 64 points a pixel.
TEST_F(FigureDrawTest, CircleEdgesAreCoveredAsTheCircleCoversThePixels)
{
    struct Case {
        uint32_t width, height;
        float line;
    };
    const Case cases[] = {{64, 64, 65536}, {64, 64, 6}, {41, 29, 65536}, {120, 120, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " line " + std::to_string(c.line));
        const std::vector<Pixel> pixels = draw(1, c.width, c.height, c.line);
        // The circle's box is one pixel smaller, half a pixel in; an outline lies inside it.
        const double cx = c.width / 2.0, cy = c.height / 2.0;
        const double rx = (c.width - 1) / 2.0, ry = (c.height - 1) / 2.0;
        const double line = std::min<double>(c.line, std::min(rx, ry) * 2);
        const auto inside = [&](double x, double y, double shrink) {
            const double dx = (x - cx) / (rx - shrink), dy = (y - cy) / (ry - shrink);
            return shrink < std::min(rx, ry) && dx * dx + dy * dy <= 1.0;
        };
        constexpr int grid = 64;
        // Pixels a fair share of which the shape covers, and of those the ones drawn partly covered.
        Support::EdgeCoverage coverage;
        for (uint32_t y = 0; y < c.height; ++y) {
            for (uint32_t x = 0; x < c.width; ++x) {
                int covered = 0;
                for (int j = 0; j < grid; ++j) {
                    for (int i = 0; i < grid; ++i) {
                        const double px = x + (i + 0.5) / grid, py = y + (j + 0.5) / grid;
                        covered += inside(px, py, 0) && !inside(px, py, line) ? 1 : 0;
                    }
                }
                coverage.add(double(covered) / (grid * grid), pixels[size_t(y) * c.width + x][3]);
            }
        }
        ASSERT_GT(coverage.middle, 0);
        // Drawn at 4 x 4 points a pixel under Wine: about 0.02 and 0.09.
        coverage.expectAlike(0.04, 0.15);
    }
}

// Built-in figures come from a cache after their first drawing: each later one has the pixels of a
// fresh drawing of its own look, whatever the caller did to the copies it had before.
TEST_F(FigureDrawTest, AFigureFromTheCacheHasThePixelsOfAFreshDrawing)
{
    struct Look {
        const char* what;
        int index;
        uint32_t width, height;
        D2D1_COLOR_F color;
        float line;
        bool round;
    };
    const Look looks[] = {
        {"a triangle", 3, 20, 20, {1, 0, 0, 1}, 4, false},
        {"another colour", 3, 20, 20, {0, 0, 1, 1}, 4, false},
        {"another line width", 3, 20, 20, {1, 0, 0, 1}, 2, false},
        {"round corners", 3, 20, 20, {1, 0, 0, 1}, 4, true},
        {"another width", 3, 21, 20, {1, 0, 0, 1}, 4, false},
        {"another shape", 6, 20, 20, {1, 0, 0, 1}, 4, false},
        {"a filled half-transparent circle", 1, 33, 17, {0, 1, 0, 0.5f}, 1000, false},
    };
    const auto lock = service().context->lock();
    const float blue[4] = {0, 0, 1, 1};
    for (const int pass : {1, 2}) {
        for (const Look& look : looks) {
            SCOPED_TRACE(std::string(look.what) + ", pass " + std::to_string(pass));
            const auto drawn = resources().figures.createFigure(look.index, nullptr, look.width, look.height,
                                                                look.color, look.line, look.round);
            const auto fresh =
                Resource::FigureList::drawFigure(*resources().figures.find(look.index), nullptr, look.width,
                                                 look.height, look.color, look.line, look.round, 0);
            ASSERT_TRUE(drawn && fresh);
            EXPECT_EQ(readHalfPixels(service(), drawn->createShaderResourceView()),
                      readHalfPixels(service(), fresh->createShaderResourceView()));
            drawn->clear(blue);
        }
    }
}

// The text padded with spaces to `bytes` bytes, so that files of different drawings can have the
// same size.
std::string paddedTo(std::string text, size_t bytes)
{
    text.resize(std::max(text.size(), bytes), ' ');
    return text;
}

// A drawing of one white rectangle, which the figure colour recolours.
std::string svgRectangle(const char* rectangle)
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
                       "<rect ") +
           rectangle + "/></svg>";
}

// An SVG figure is drawn once per look while its file keeps its last write time and size, by the
// figure list's entry and by its path alike: rewritten in place under its old time and size, the
// file still shows the kept pixels; any other change draws it anew; a file that cannot be drawn
// or read keeps nothing.
TEST_F(FigureDrawTest, AnSvgFigureIsKeptWhileItsFileKeepsItsTimeAndSize)
{
    const std::map<std::string, std::string> texts = {
        {"top", svgRectangle("width=\"10\" height=\"5\"")},
        {"bottom", svgRectangle("y=\"5\" width=\"10\" height=\"5\"")},
        {"left", svgRectangle("width=\"5\" height=\"10\"")},
        {"broken", "<svg"},
    };
    constexpr size_t bytes = 300;
    constexpr uint64_t time = 0x01D0'0000'1234'5678, second = 10'000'000;
    enum Through { List, Path };
    struct Step {
        const char* what;
        // The text written, padded to `bytes` plus extraBytes, under the time; none removes the file.
        const char* text;
        size_t extraBytes;
        uint64_t time;
        Through through;
        // The drawing shown; none for no figure.
        const char* shown;
    };
    const Step steps[] = {
        {"the first drawing", "top", 0, time, List, "top"},
        {"rewritten in place, its time and size put back", "bottom", 0, time, Path, "top"},
        {"a new write time", "bottom", 0, time + second, List, "bottom"},
        {"another size under the same time", "left", 1, time + second, Path, "left"},
        {"a broken file", "broken", 0, time + 2 * second, List, nullptr},
        {"a drawing under the broken file's time and size", "left", 0, time + 2 * second, Path, "left"},
        {"the file removed", nullptr, 0, 0, List, nullptr},
    };
    const TempInstall install;
    const std::filesystem::path file = install.install() / L"figure.svg";
    const Resource::PathList paths;
    const Resource::FigureList figures(paths, {file.wstring()});
    const int entry = 8;
    ASSERT_EQ(figures.find(entry)->file, file.wstring());
    constexpr uint32_t side = 24;
    const D2D1_COLOR_F red = D2D1::ColorF(1, 0, 0, 1);
    const auto lock = service().context->lock();
    // What each drawing looks like, drawn afresh from a file of its own.
    std::map<std::string, std::vector<Pixel>> expected;
    for (const char* name : {"top", "bottom", "left"}) {
        const std::filesystem::path own = install.install() / (std::string(name) + ".svg");
        TempInstall::write(own, texts.at(name));
        const auto drawn = Media::SvgDocument::drawToBuffer(own.wstring(), side, side, red, 0);
        ASSERT_NE(drawn, nullptr) << name;
        expected[name] = readHalfPixels(service(), drawn->createShaderResourceView());
    }
    ASSERT_NE(expected["top"], expected["bottom"]);
    ASSERT_NE(expected["top"], expected["left"]);
    ASSERT_NE(expected["bottom"], expected["left"]);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.text) {
            TempInstall::write(file, paddedTo(texts.at(step.text), bytes + step.extraBytes));
            ASSERT_EQ(std::filesystem::file_size(file), bytes + step.extraBytes);
            ASSERT_TRUE(setLastWriteTime(file, step.time));
        } else {
            ASSERT_TRUE(std::filesystem::remove(file));
        }
        const auto figure = step.through == List ? figures.createFigure(entry, nullptr, side, side, red, 4, false)
                                                 : figures.createFileFigure(file.wstring(), side, side, red);
        if (!step.shown) {
            EXPECT_EQ(figure, nullptr);
            continue;
        }
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(readHalfPixels(service(), figure->createShaderResourceView()), expected.at(step.shown));
    }
}

// A picture of 4 x 4 pixels of one colour, stored uncompressed: its file's size depends only on
// whether it holds alpha, never on the colour.
std::string plainPicture(const Pixel& color, bool alpha)
{
    std::vector<uint8_t> pixel;
    for (size_t c = 0; c < (alpha ? 4u : 3u); ++c) {
        pixel.push_back(uint8_t(std::lround(color[c] * 255)));
    }
    const std::vector<uint8_t> png = TestPng::plain(4, 4, pixel);
    return std::string(png.begin(), png.end());
}

// A picture an SVG figure shows from beside its file counts as the file does: the kept figure
// shows while the picture keeps its last write time and size, and any other change, the picture
// appearing or going included, draws it anew.
TEST_F(FigureDrawTest, AnSvgFigureIsDrawnAnewOnceAPictureItShowsChangesOnDisk)
{
    const std::map<std::string, Pixel> colors = {
        {"red", {1, 0, 0, 1}}, {"blue", {0, 0, 1, 1}}, {"green", {0, 1, 0, 1}}};
    constexpr uint64_t time = 0x01D0'0000'1234'5678, second = 10'000'000;
    struct Step {
        const char* what;
        // The picture's colour, written with alpha or without (a smaller file), under the time;
        // none removes the picture.
        const char* written;
        bool alpha;
        uint64_t time;
        // The colour at the figure's centre; none for a transparent one.
        const char* shown;
    };
    const Step steps[] = {
        {"the picture missing at first", nullptr, false, 0, nullptr},
        {"the picture written", "red", true, time, "red"},
        {"rewritten in place, its time and size put back", "blue", true, time, "red"},
        {"a new write time, the same size", "blue", true, time + second, "blue"},
        {"another size under the same time", "green", false, time + second, "green"},
        {"the picture removed", nullptr, false, 0, nullptr},
        {"written again under an earlier time", "red", true, time, "red"},
    };
    const TempInstall install;
    const std::filesystem::path svg = install.install() / L"framed.svg";
    const std::filesystem::path picture = install.install() / L"pic.png";
    TempInstall::write(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\" viewBox=\"0 0 8 8\">"
                            "<image width=\"8\" height=\"8\" href=\"pic.png\"/></svg>");
    ASSERT_TRUE(setLastWriteTime(svg, time));
    const Resource::PathList paths;
    const Resource::FigureList figures(paths, {});
    constexpr uint32_t side = 16;
    const auto lock = service().context->lock();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.written) {
            TempInstall::write(picture, plainPicture(colors.at(step.written), step.alpha));
            ASSERT_TRUE(setLastWriteTime(picture, step.time));
        } else {
            std::filesystem::remove(picture);
        }
        const auto figure = figures.createFileFigure(svg.wstring(), side, side, D2D1::ColorF(1, 1, 1, 1));
        ASSERT_NE(figure, nullptr);
        const Pixel centre = readHalfPixels(service(), figure->createShaderResourceView())[side / 2 * side + side / 2];
        const Pixel expected = step.shown ? colors.at(step.shown) : Pixel{0, 0, 0, 0};
        for (size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(centre[c], expected[c], 0.01f) << "channel " << c;
        }
    }
}

} // namespace
