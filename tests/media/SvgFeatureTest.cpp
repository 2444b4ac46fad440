#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDocument.h"
#include "support/Direct2DFixture.h"
#include "support/EdgeCoverage.h"
#include "support/FileTime.h"
#include "support/LogCapture.h"
#include "support/PngWriter.h"
#include "support/TempInstall.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const D2D1_COLOR_F svgFeatureGreen = D2D1::ColorF(0.0f, 1.0f, 0.0f, 1.0f);

// How far a drawing is from librsvg's: the mean difference of the premultiplied channels, and
// the share of pixels where a channel differs by more than a fifth.
struct Difference {
    double mean = 0;
    double badShare = 0;
};

Difference compareWithReference(const Picture& picture, const std::filesystem::path& reference)
{
    const auto image = Media::ImageService::get().loadFromFile(reference.wstring());
    EXPECT_EQ(int(image->width), picture.width);
    EXPECT_EQ(int(image->height), picture.height);
    double total = 0;
    int bad = 0;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = image->row(uint32_t(y));
        for (int x = 0; x < picture.width; ++x) {
            const float a = row[x * 4 + 3] / 255.0f;
            float worst = 0;
            for (int c = 0; c < 4; ++c) {
                const float expected = c == 3 ? a : row[x * 4 + c] / 255.0f * a;
                const float d = std::fabs(picture.at(x, y)[c] - expected);
                total += d;
                worst = std::max(worst, d);
            }
            bad += worst > 0.2f ? 1 : 0;
        }
    }
    const double pixels = double(picture.width) * picture.height;
    return {total / (pixels * 4), bad / pixels};
}

// Our drawing of a test file, for a person to hold beside the reference: "svg-<name>.png" in the
// test data's folder.
void saveFeaturePicture(const Picture& picture, const std::filesystem::path& path)
{
    TestPng::Options options;
    options.width = uint32_t(picture.width);
    options.height = uint32_t(picture.height);
    std::vector<uint8_t> rows;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const float* p = picture.at(x, y);
            for (int i = 0; i < 3; ++i) {
                rows.push_back(uint8_t(std::lround(255.0f * (p[3] > 0.0f ? std::min(p[i] / p[3], 1.0f) : 0.0f))));
            }
            rows.push_back(uint8_t(std::lround(255.0f * p[3])));
        }
    }
    const std::vector<uint8_t> png = TestPng::write(options, rows);
    TempInstall::write(path, std::string(png.begin(), png.end()));
}

class SvgFeatureTest : public Direct2DTest {
protected:
    std::unique_ptr<Media::ResourceBuffer> drawFile(const std::filesystem::path& path, uint32_t size = 64,
                                                    D2D1_COLOR_F color = svgFeatureGreen)
    {
        return Media::SvgDocument::drawToBuffer(path.wstring(), size, size, color, 0);
    }

    std::filesystem::path write(const std::string& text, const wchar_t* name = L"figure.svg")
    {
        const auto path = install.install() / L"Figure" / name;
        TempInstall::write(path, text);
        return path;
    }

    TempInstall install;
};

TEST_F(SvgFeatureTest, EachFeatureMatchesAnIndependentRenderer)
{
    struct Case {
        const char* name;
        double mean;
        double badShare;
        // A drawing of one plain colour takes the figure's: given its own, it keeps it.
        D2D1_COLOR_F color = svgFeatureGreen;
        // librsvg's picture of another file when its own of this one is wrong.
        const char* reference = nullptr;
    };
    // Test data made by tests/TestData.cmake from tests/media/svg/<name>.svg.
    const Case cases[] = {
        {"linear-gradient", 0.03, 0.02},
        {"radial-gradient", 0.03, 0.05},
        {"use-symbol", 0.02, 0.06},
        {"clip-path", 0.03, 0.06, D2D1::ColorF(0x202020)},
        {"mask", 0.03, 0.03},
        {"stroke", 0.03, 0.08, D2D1::ColorF(D2D1::ColorF::White)},
        {"text", 0.03, 0.06},
        {"image", 0.05, 0.15, D2D1::ColorF(0x808080)},
        // Every keyword in a cell of its own, aligned to pixels: one unknown name is 16 pixels.
        {"color-names", 0.002, 0.001},
        {"current-color", 0.01, 0.03},
        // Stops of different opacities: interpolating their premultiplied colours instead of
        // the straight ones is 0.02 away.
        {"radial-opacity", 0.005, 0.005},
        {"clip-bounding-box", 0.015, 0.04},
        // The overlap of a group faded shape by shape is 0.18 of the pixels.
        {"group-opacity", 0.01, 0.02},
        // The running program's figure (tests/app/ProgramSvgFigureTest.cpp).
        {"figure", 0.01, 0.04},
        // Inner drawings clipped to their viewports unless their overflow is visible or auto.
        {"overflow", 0.01, 0.02},
        // librsvg 2.54 clips a used symbol only where its overflow says visible: the same drawing
        // as inner drawings is the reference.
        {"overflow-symbol", 0.01, 0.02, svgFeatureGreen, "overflow-symbol-nested"},
        // Hidden groups whose children are visible again.
        {"visibility", 0.005, 0.01},
    };
    const std::filesystem::path folder = Support::testDataFolder() / L"svg";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Support::LogCapture log;
        const auto buffer = drawFile(folder / (std::string(c.name) + ".svg"), 64, c.color);
        ASSERT_NE(buffer, nullptr);
        const Picture picture(*buffer);
        saveFeaturePicture(picture, folder / ("svg-" + std::string(c.name) + ".png"));
        const Difference difference =
            compareWithReference(picture, folder / (std::string(c.reference ? c.reference : c.name) + ".png"));
        EXPECT_LT(difference.mean, c.mean) << "share of differing pixels " << difference.badShare;
        EXPECT_LT(difference.badShare, c.badShare);
        // Everything in these files is drawn: nothing is logged as left out.
        EXPECT_EQ(log.of("WARN"), std::vector<std::string>{});
    }
}

// A stroked ring and a rectangle clipped by an ellipse have anti-aliased edges: where librsvg's
// pixels are partly covered, ours are covered alike.
TEST_F(SvgFeatureTest, EdgesAreAntialiasedAsAnIndependentRendererDrawsThem)
{
    const std::filesystem::path folder = Support::testDataFolder() / L"svg";
    const auto buffer = drawFile(folder / L"ring.svg");
    ASSERT_NE(buffer, nullptr);
    const Picture picture(*buffer);
    saveFeaturePicture(picture, folder / L"svg-ring.png");
    const auto reference = Media::ImageService::get().loadFromFile((folder / L"ring.png").wstring());
    ASSERT_EQ(int(reference->width), picture.width);
    // librsvg's partly covered pixels, those a fair share of which is covered, and of those the
    // ones drawn partly covered.
    Support::EdgeCoverage coverage;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            coverage.add(reference->row(uint32_t(y))[x * 4 + 3] / 255.0f, picture.alpha(x, y));
        }
    }
    // librsvg's picture has 312 partly covered pixels on the ring's two edges and the ellipse's.
    ASSERT_GT(coverage.edges, 250);
    // Under Wine, drawn at 4 x 4 points a pixel: about 0.024 and 0.08.
    coverage.expectAlike(0.04, 0.15f);
}

TEST_F(SvgFeatureTest, ImagesAreReadOnlyFromTheSvgsFolder)
{
    const std::string png = TempInstall::read(Support::testDataFolder() / L"svg" / L"image.png");
    const auto folder = install.install() / L"Figure";
    TempInstall::write(folder / L"beside.png", png);
    TempInstall::write(folder / L"inner" / L"under.png", png);
    TempInstall::write(install.install() / L"outside.png", png);
    // The files' own times, for the stamps the drawing takes of them.
    constexpr uint64_t time = 0x01D0'0000'1234'5678;
    ASSERT_TRUE(setLastWriteTime(folder / L"beside.png", time));
    ASSERT_TRUE(setLastWriteTime(folder / L"inner" / L"under.png", time));
    struct Case {
        const char* href;
        bool drawn;
        // The file the drawing stamps, in the SVG's folder; none for an image that reads no file.
        const wchar_t* stamped;
    };
    const Case cases[] = {
        {"beside.png", true, L"beside.png"},
        {"inner/under.png", true, L"inner\\under.png"},
        {"inner\\under.png", true, L"inner\\under.png"},
        {"../outside.png", false, nullptr},
        {"inner/../beside.png", false, nullptr},
        {"./beside.png", false, nullptr},
        {"/outside.png", false, nullptr},
        {"C:\\windows\\win.ini", false, nullptr},
        {"file:///C:/windows/win.ini", false, nullptr},
        {"http://example.com/a.png", false, nullptr},
        {"\\\\server\\share\\a.png", false, nullptr},
        {"CON", false, nullptr},
        {"nul.png", false, nullptr},
        // Stamped as missing: a picture that appears later is drawn.
        {"missing.png", false, L"missing.png"},
        {"data:image/png;base64,!!!!", false, nullptr},
        {"data:image/png;base64,iVBORw0KGgo=", false, nullptr},
        {"data:text/html;base64,PGh0bWw+", false, nullptr},
        {"data:image/png,raw", false, nullptr},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        // A file of its own: what a file leaves out is logged once a process.
        const std::wstring name = L"image" + std::to_wstring(serial++) + L".svg";
        const auto path = write(std::string("<svg width=\"64\" height=\"64\"><rect width=\"64\" height=\"64\" "
                                            "fill=\"#000000\" fill-opacity=\"0\"/><rect width=\"1\" height=\"1\" "
                                            "fill=\"#ffffff\"/><image width=\"64\" height=\"64\" href=\"") +
                                    c.href + "\"/></svg>",
                                name.c_str());
        Support::LogCapture log;
        System::StampedFiles stamped;
        const auto buffer = Media::SvgDocument::drawToBuffer(path.wstring(), 64, 64, svgFeatureGreen, 0, &stamped);
        ASSERT_NE(buffer, nullptr);
        const Picture picture(*buffer);
        // The image is the reference picture of image.svg: grey at its corner.
        EXPECT_EQ(picture.alpha(40, 2) > 0.9f, c.drawn);
        EXPECT_EQ(log.of("WARN").size(), c.drawn ? 0u : 1u);
        if (!c.stamped) {
            EXPECT_TRUE(stamped.empty());
            continue;
        }
        ASSERT_EQ(stamped.size(), 1u);
        std::wstring file = stamped.begin()->first;
        std::replace(file.begin(), file.end(), L'/', L'\\');
        EXPECT_EQ(file, (folder / c.stamped).wstring());
        const System::FileStamp expected = c.drawn ? System::FileStamp{true, time, png.size()} : System::FileStamp{};
        EXPECT_EQ(stamped.begin()->second, expected);
    }
}

TEST_F(SvgFeatureTest, HostileDrawingsAreBoundedAndDrawWhatTheyCan)
{
    // Uses ten deep, each using the level below ten times: 10^10 shapes if followed blindly.
    std::string laughs = "<svg viewBox=\"0 0 10 10\"><rect x=\"5\" width=\"5\" height=\"5\" fill=\"blue\"/>"
                         "<defs><rect id=\"l0\" width=\"1\" height=\"1\" fill=\"red\"/>";
    for (int level = 1; level <= 10; ++level) {
        laughs += "<g id=\"l" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) {
            laughs += "<use href=\"#l" + std::to_string(level - 1) + "\"/>";
        }
        laughs += "</g>";
    }
    laughs += "</defs><use href=\"#l10\"/></svg>";
    // Groups of nothing but uses draw no segment: the count of elements reached bounds them.
    std::string empty = "<svg><g id=\"e0\"/>";
    for (int level = 1; level <= 10; ++level) {
        empty += "<g id=\"e" + std::to_string(level) + "\">";
        for (int i = 0; i < 10; ++i) {
            empty += "<use href=\"#e" + std::to_string(level - 1) + "\"/>";
        }
        empty += "</g>";
    }
    empty += "</svg>";
    // Turned inner drawings each take a layer: past the budget they are left out.
    std::string turned = "<svg><svg width=\"nan\" height=\"inf\" x=\"-1e38\"><rect width=\"9\" height=\"9\"/></svg>";
    for (int i = 0; i < 40; ++i) {
        turned += "<g transform=\"rotate(30)\"><svg width=\"4\" height=\"4\" viewBox=\"0 0 0 4\">"
                  "<use href=\"#s\"/></svg><svg width=\"1e38\" height=\"4\"><circle r=\"3\"/></svg></g>";
    }
    turned += "<symbol id=\"s\" overflow=\"nan\"><rect width=\"9\" height=\"9\"/></symbol></svg>";
    const std::string cases[] = {
        laughs,
        empty,
        turned,
        "<svg><g id=\"a\"><use href=\"#a\"/></g><use id=\"b\" href=\"#b\"/><rect width=\"9\" height=\"9\" "
        "fill=\"red\"/></svg>",
        "<svg><use id=\"x\" href=\"#y\"/><use id=\"y\" href=\"#x\"/><rect width=\"9\" height=\"9\"/></svg>",
        "<svg><linearGradient id=\"g\" href=\"#h\"/><linearGradient id=\"h\" href=\"#g\"/>"
        "<rect width=\"9\" height=\"9\" fill=\"url(#g)\"/><rect width=\"9\" height=\"9\" fill=\"url(#nothing) red\"/>"
        "</svg>",
        "<svg><clipPath id=\"c\" clip-path=\"url(#c)\"><rect width=\"9\" height=\"9\" clip-path=\"url(#c)\"/>"
        "</clipPath><rect width=\"9\" height=\"9\" clip-path=\"url(#c)\"/></svg>",
        "<svg><mask id=\"m\"><rect width=\"9\" height=\"9\" fill=\"white\" mask=\"url(#m)\"/></mask>"
        "<g mask=\"url(#m)\"><g mask=\"url(#m)\"><rect width=\"9\" height=\"9\" mask=\"url(#m)\"/></g></g></svg>",
        "<svg><linearGradient id=\"n\" x1=\"nan\" x2=\"inf\" gradientTransform=\"scale(1e38) scale(1e38)\">"
        "<stop offset=\"nan\" stop-color=\"red\" stop-opacity=\"-inf\"/><stop offset=\"1e999\"/></linearGradient>"
        "<rect width=\"1e38\" height=\"9\" fill=\"url(#n)\" transform=\"scale(1e38) scale(1e38)\"/></svg>",
        "<svg><path d=\"M0 0 L 1e30 1e30\" stroke=\"red\" stroke-width=\"2\" stroke-dasharray=\"1e-9 1e-9\"/>"
        "<path d=\"M0 0 L 9 9\" stroke=\"red\" stroke-dasharray=\"-1 2\" stroke-width=\"1e38\" "
        "stroke-miterlimit=\"-5\" stroke-linejoin=\"x\"/></svg>",
        "<svg><text font-size=\"1e30\">big</text><text font-size=\"-4\">neg</text><text>" + std::string(100000, 'W') +
            "</text><text font-family=\"No Such Font\" x=\"nan\">&lt;&#x1F600;&nbsp;&bogus;</text></svg>",
        "<svg><clipPath id=\"b\" clipPathUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"nan\"/></clipPath>"
        "<g id=\"g\" clip-path=\"url(#b)\"><use href=\"#g\"/><rect width=\"9\" height=\"9\"/></g>"
        "<rect width=\"0\" height=\"9\" clip-path=\"url(#b)\"/><path d=\"M0 0\" clip-path=\"url(#b)\"/>"
        "<rect width=\"1e38\" height=\"1e38\" transform=\"scale(1e38)\" clip-path=\"url(#b)\"/>"
        "<mask id=\"m\" maskContentUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"1\" fill=\"white\"/></mask>"
        "<g mask=\"url(#m)\" opacity=\"0.5\"><text>t</text><image width=\"4\" height=\"4\"/></g></svg>",
        "<svg><g opacity=\"nan\"><g opacity=\"-1\"><rect width=\"9\" height=\"9\" stroke=\"red\" opacity=\"0\"/>"
        "</g></g><g opacity=\"1e999\"><circle r=\"3\"/></g></svg>",
        "<svg><image width=\"1e30\" height=\"1e30\" href=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAEC\"/>"
        "<symbol id=\"s\" viewBox=\"0 0 0 0\"><rect width=\"1\" height=\"1\"/></symbol><use href=\"#s\" width=\"nan\"/>"
        "<foreignObject/><pattern id=\"p\"/><rect width=\"9\" height=\"9\" fill=\"url(#p)\"/></svg>",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        Support::LogCapture log;
        EXPECT_NE(drawFile(write(text), 16), nullptr);
        // Whatever was left out is said once, not once an element.
        std::vector<std::string> warnings = log.of("WARN");
        std::sort(warnings.begin(), warnings.end());
        EXPECT_EQ(std::adjacent_find(warnings.begin(), warnings.end()), warnings.end());
    }
    // The laughs draw what came before and what the budget reached, and say where they stopped.
    Support::LogCapture log;
    const auto buffer = drawFile(write(laughs), 10);
    ASSERT_NE(buffer, nullptr);
    const Picture picture(*buffer);
    EXPECT_GT(picture.at(0, 0)[0], 0.9f);
    EXPECT_GT(picture.at(7, 2)[2], 0.9f);
    EXPECT_EQ(log.of("WARN"),
              std::vector<std::string>{"Media::SvgDocument::draw|svg drawing cut off after 20000 segments"});
    // Groups of nothing but uses draw no segment: the count of elements reached bounds them.
    log.clear();
    EXPECT_NE(drawFile(write(empty), 10), nullptr);
    EXPECT_EQ(log.of("WARN"),
              std::vector<std::string>{"Media::SvgDocument::draw|svg drawing cut off after 50000 elements"});
}

TEST_F(SvgFeatureTest, FadedGroupsPastTheLayerBudgetAreFadedShapeByShape)
{
    // Forty half-opaque groups side by side, each of two overlapping squares: the first ones
    // drawn as layers (the overlap half opaque), the others shape by shape (three quarters).
    std::string svg = "<svg width=\"160\" height=\"8\">";
    for (int i = 0; i < 40; ++i) {
        const std::string x = std::to_string(i * 4);
        svg += "<g opacity=\"0.5\"><rect x=\"" + x + "\" width=\"4\" height=\"8\" fill=\"red\"/><rect x=\"" + x +
               "\" width=\"4\" height=\"8\" fill=\"blue\"/></g>";
    }
    svg += "</svg>";
    Support::LogCapture log;
    const auto buffer = Media::SvgDocument::drawToBuffer(write(svg).wstring(), 160, 8, svgFeatureGreen, 0);
    ASSERT_NE(buffer, nullptr);
    const Picture picture(*buffer);
    int layered = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const float alpha = picture.alpha(i * 4 + 2, 4);
        EXPECT_TRUE(std::fabs(alpha - 0.5f) < 0.02f || std::fabs(alpha - 0.75f) < 0.02f) << alpha;
        layered += alpha < 0.6f ? 1 : 0;
        // Blue over red either way.
        EXPECT_GT(picture.at(i * 4 + 2, 4)[2], 0.45f);
    }
    EXPECT_GE(layered, 8);
    EXPECT_LT(layered, 40);
    EXPECT_EQ(log.of("WARN"), std::vector<std::string>{});
}

} // namespace
