/*
 * Tests Resource::PathList shapes placed on a target rectangle through Direct2D. RecordingSink
 * turns each call a shape feeds to a geometry sink into a string, so whole command sequences can
 * be compared. Geometries from createPathGeometry are checked for their bounds and for which
 * points they contain. The fixture keeps a Direct2D service singleton alive alongside the list for
 * each test.
 */
#include "resource/PathList.h"

#include "media/Direct2DService.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes down what a path feeds to its sink, points rounded to hundredths.
class RecordingSink : public ID2D1GeometrySink {
public:
    // One string per sink call, kept in call order.
    std::vector<std::string> calls;

    // Refuses every interface; the tests only need the sink methods called directly.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: the sink is a stack object and is never freed through its count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    void STDMETHODCALLTYPE SetFillMode(D2D1_FILL_MODE) override { calls.push_back("fill mode"); }
    void STDMETHODCALLTYPE SetSegmentFlags(D2D1_PATH_SEGMENT) override { calls.push_back("segment flags"); }
    void STDMETHODCALLTYPE BeginFigure(D2D1_POINT_2F point, D2D1_FIGURE_BEGIN begin) override
    {
        calls.push_back("begin " + text(point) + (begin == D2D1_FIGURE_BEGIN_FILLED ? " filled" : " hollow"));
    }
    // Batched calls record only their name, so a sequence that uses them shows as a single entry.
    void STDMETHODCALLTYPE AddLines(const D2D1_POINT_2F*, UINT32) override { calls.push_back("lines"); }
    void STDMETHODCALLTYPE AddBeziers(const D2D1_BEZIER_SEGMENT*, UINT32) override { calls.push_back("beziers"); }
    void STDMETHODCALLTYPE EndFigure(D2D1_FIGURE_END end) override
    {
        calls.push_back(end == D2D1_FIGURE_END_CLOSED ? "end closed" : "end open");
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    // AddBezier is recorded as "cubic" and AddQuadraticBezier as "bezier".
    void STDMETHODCALLTYPE AddLine(D2D1_POINT_2F point) override { calls.push_back("line " + text(point)); }
    void STDMETHODCALLTYPE AddBezier(const D2D1_BEZIER_SEGMENT* bezier) override
    {
        calls.push_back("cubic " + text(bezier->point1) + " " + text(bezier->point2) + " " + text(bezier->point3));
    }
    void STDMETHODCALLTYPE AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* bezier) override
    {
        calls.push_back("bezier " + text(bezier->point1) + " " + text(bezier->point2));
    }
    void STDMETHODCALLTYPE AddQuadraticBeziers(const D2D1_QUADRATIC_BEZIER_SEGMENT*, UINT32) override
    {
        calls.push_back("quadratic beziers");
    }
    void STDMETHODCALLTYPE AddArc(const D2D1_ARC_SEGMENT* arc) override
    {
        char size[64];
        // Sizes are printed to two decimals and the rotation to whole degrees.
        std::snprintf(size, sizeof(size), " %.2f x %.2f rotation %.0f", arc->size.width, arc->size.height,
                      arc->rotationAngle);
        calls.push_back("arc " + text(arc->point) + size +
                        (arc->sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE ? " clockwise" : " counter") +
                        (arc->arcSize == D2D1_ARC_SIZE_LARGE ? " large" : " small"));
    }

private:
    static std::string text(D2D1_POINT_2F point)
    {
        char buffer[64];
        // Two decimals; 93.301 prints as "93.30", which lets exact string comparison absorb float
        // error.
        std::snprintf(buffer, sizeof(buffer), "(%.2f, %.2f)", point.x, point.y);
        return buffer;
    }
};

class PathListTest : public ::testing::Test {
protected:
    // Declared before paths, so it is constructed first and destroyed last.
    const System::SingletonHolder<Media::Direct2DService> direct2D;

    const Resource::PathList paths;
};

TEST_F(PathListTest, CommandsArePlacedFromTheBoxOntoTheRectangle)
{
    struct Case {
        size_t shape;
        float x, y, width, height;
        std::vector<std::string> calls;
    };
    // Triangle: a circle of radius 50 about (50, 50) puts the base corners at 50 ± 50 sin 60 =
    // 93.30 and 6.70, with y = 50 + 25 = 75. Circle: centre (60, 45) and radii 50 and 25, with
    // control offsets 0.5523 × 25 = 13.81 and × 50 = 27.61. Star: the inner radius is cos 72 / cos
    // 36 ≈ 0.38, which gives (0.00, 0.38).
    const Case cases[] = {
        // The circumcircle fills the rectangle: apex at the top, base at three quarters.
        {Resource::PathList::Triangle,
         0,
         0,
         100,
         100,
         {"begin (50.00, 0.00) filled", "line (93.30, 75.00)", "line (6.70, 75.00)", "end closed"}},
        // Radii take the scales; two clockwise halves, through the bottom first, in quarter-turn curves.
        {Resource::PathList::Circle,
         10,
         20,
         100,
         50,
         {"begin (110.00, 45.00) filled", "cubic (110.00, 58.81) (87.61, 70.00) (60.00, 70.00)",
          "cubic (32.39, 70.00) (10.00, 58.81) (10.00, 45.00)", "cubic (10.00, 31.19) (32.39, 20.00) (60.00, 20.00)",
          "cubic (87.61, 20.00) (110.00, 31.19) (110.00, 45.00)", "end closed"}},
        // Inner corners at a + 36 degrees on radius cos 72 / cos 36.
        {Resource::PathList::Star,
         -1,
         -1,
         2,
         2,
         {"begin (0.00, -1.00) filled", "line (0.22, -0.31)", "line (0.95, -0.31)", "line (0.36, 0.12)",
          "line (0.59, 0.81)", "line (0.00, 0.38)", "line (-0.59, 0.81)", "line (-0.36, 0.12)", "line (-0.95, -0.31)",
          "line (-0.22, -0.31)", "end closed"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the shape index.
        SCOPED_TRACE(c.shape);
        RecordingSink sink;
        paths[c.shape].addToSink(&sink, c.x, c.y, c.width, c.height);
        EXPECT_EQ(sink.calls, c.calls);
    }

    // Mapped from the box starting at 0.09, not from the outline's bounds: scale 100, offset -9.
    // The lobes' radius 0.2 cannot span their chord, so each is a half circle of two curves.
    RecordingSink heart;
    // Box point (0.10, 0.35) maps to 0.10 × 100 - 9 = 1 and 0.35 × 100 - 9 = 26.
    paths[Resource::PathList::Heart].addToSink(&heart, 0, 0, 82, 82);
    // Begin, two curves for each lobe, two quadratic curves and the end make 8 calls.
    ASSERT_EQ(heart.calls.size(), 8u);
    EXPECT_EQ(heart.calls[0], "begin (1.00, 26.00) filled");
    EXPECT_TRUE(heart.calls[2].ends_with(" (41.00, 21.00)")) << heart.calls[2];
    EXPECT_TRUE(heart.calls[4].ends_with(" (81.00, 26.00)")) << heart.calls[4];
    EXPECT_EQ(heart.calls[5], "bezier (81.00, 41.00) (41.00, 81.00)");
    EXPECT_EQ(heart.calls[6], "bezier (1.00, 41.00) (1.00, 26.00)");
    EXPECT_EQ(heart.calls[7], "end closed");
}

TEST_F(PathListTest, GeometriesHaveTheShapesBounds)
{
    struct Case {
        size_t shape;
        float x, y, width, height;
        D2D1_RECT_F bounds;
    };
    const Case cases[] = {
        {Resource::PathList::Circle, 0, 0, 100, 50, {0, 0, 100, 50}},
        {Resource::PathList::Square, 10, 20, 30, 40, {10, 20, 40, 60}},
        {Resource::PathList::Triangle, 0, 0, 100, 100, {6.70f, 0, 93.30f, 75}},
        {Resource::PathList::Pentagon, 0, 0, 100, 100, {2.45f, 0, 97.55f, 90.45f}},
        {Resource::PathList::Hexagon, 0, 0, 100, 100, {6.70f, 0, 93.30f, 100}},
        {Resource::PathList::Star, 0, 0, 100, 100, {2.45f, 0, 97.55f, 90.45f}},
        {Resource::PathList::Diamond, -50, -50, 100, 100, {-50, -50, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        const auto geometry = paths[c.shape].createPathGeometry(c.x, c.y, c.width, c.height);
        D2D1_RECT_F bounds{};
        ASSERT_EQ(geometry->GetBounds(nullptr, &bounds), S_OK);
        // 0.05 covers the two-decimal rounding of the expected values.
        EXPECT_NEAR(bounds.left, c.bounds.left, 0.05);
        EXPECT_NEAR(bounds.top, c.bounds.top, 0.05);
        EXPECT_NEAR(bounds.right, c.bounds.right, 0.05);
        EXPECT_NEAR(bounds.bottom, c.bounds.bottom, 0.05);
    }
}

TEST_F(PathListTest, GeometriesContainTheirInsideOnly)
{
    struct Case {
        size_t shape;
        D2D1_POINT_2F point;
        bool inside;
    };
    // Circle over (0, 0, 100, 50); star over (0, 0, 100, 100); heart over (0, 0, 82, 82).
    const Case cases[] = {
        {Resource::PathList::Circle, {50, 25}, true},      {Resource::PathList::Circle, {98, 25}, true},
        {Resource::PathList::Circle, {50, 2}, true},       {Resource::PathList::Circle, {3, 3}, false},
        {Resource::PathList::Circle, {97, 47}, false},     {Resource::PathList::Star, {50, 50}, true},
        {Resource::PathList::Star, {50, 3}, true},         {Resource::PathList::Star, {58.8f, 37.9f}, true},
        {Resource::PathList::Star, {67.6f, 25.7f}, false}, {Resource::PathList::Heart, {41, 41}, true},
        {Resource::PathList::Heart, {21, 11}, true},       {Resource::PathList::Heart, {61, 11}, true},
        {Resource::PathList::Heart, {41, 11}, false},      {Resource::PathList::Heart, {41, 86}, false},
        {Resource::PathList::Heart, {6, 61}, false},
    };
    // Indexed below: Circle uses 0, Star uses 1, and every other shape, here only Heart, uses 2.
    const float rectangles[][4] = {{0, 0, 100, 50}, {0, 0, 100, 100}, {0, 0, 82, 82}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " at " << c.point.x << ", " << c.point.y);
        const float* r = rectangles[c.shape == Resource::PathList::Circle ? 0
                                    : c.shape == Resource::PathList::Star ? 1
                                                                          : 2];
        const auto geometry = paths[c.shape].createPathGeometry(r[0], r[1], r[2], r[3]);
        BOOL contains = FALSE;
        // No transform, with a flattening tolerance of 0.01. (41, 11) lies in the notch between
        // the lobes and (41, 86) lies below the tip, so both are outside.
        ASSERT_EQ(geometry->FillContainsPoint(c.point, nullptr, 0.01f, &contains), S_OK);
        EXPECT_EQ(contains != FALSE, c.inside);
    }
}

} // namespace
