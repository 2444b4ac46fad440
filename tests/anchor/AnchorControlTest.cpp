/*
 * Tests the anchor control against the fixture's scene, host, anchor list and undo counters. The
 * tests cover the order used to pick among overlapping anchors and the growth of degenerate
 * outlines into grabbable shapes. They also cover painting order with a bad anchor, the clipping
 * button and section anchors reaching the host, and the refusal of a null host. The last two check
 * that a throwing drag step ends only that drag, and that shift and arrow keys constrain movement.
 */
#include "anchor/AnchorFixture.h"
#include "support/LogCapture.h"

#include <windows.h>

#include <cmath>
#include <stdexcept>

using namespace AnchorTest;
using Anchor::AnchorItem;
using Anchor::Float2;

namespace {

// Adds a helper that places an anchor by screen pixel rather than by normalised coordinate.
class AnchorControlTest : public AnchorFixture {
protected:
    // An anchor of the kind at a screen position (the preview maps normalised x, y to pixels).
    AnchorItem point(int kind, float x, float y, int id, const std::shared_ptr<Edit::Object>& object,
                     AnchorItem::Flags flags = {})
    {
        AnchorItem item(kind, flags, object, effect, id);
        // Example: x 100 and y 100 give (-0.7917, 0.6296); screen y grows downwards while
        // normalised y grows upwards.
        item.vertices = {{(x - 480.0f) / 480.0f, (270.0f - y) / 270.0f}};
        return item;
    }

    // Every anchor built by point belongs to this one filter.
    std::shared_ptr<PointFilter> effect = std::make_shared<PointFilter>();
};

TEST_F(AnchorControlTest, PickingOrderIsKindThenDistanceThenFocusThenId)
{
    const auto a = addObject(0, 0, 10, effect);
    const auto b = addObject(1, 0, 10, effect);
    // Making b the focus object lets the "focus object" case below tell b from a at equal
    // distance.
    service.getCurrentScene()->editState.focusObject = b;
    struct Case {
        const char* name;
        std::vector<AnchorItem> anchors;
        int picked;
    };
    // Each case puts two anchors at or near (100, 100) and names the one that must win. The kind
    // ranks before distance (a kind 6 anchor 10 pixels away beats a kind 8 anchor at zero), then
    // distance, then the focus object, then the smaller id, and a noHit anchor is never picked.
    const std::vector<Case> cases = {
        {"smaller kind, though farther", {point(8, 100, 100, 1, a), point(6, 110, 100, 2, a)}, 2},
        {"closer centre", {point(8, 108, 100, 1, a), point(8, 103, 100, 2, a)}, 2},
        {"focus object", {point(8, 100, 100, 1, a), point(8, 100, 100, 2, b)}, 2},
        {"smaller id", {point(8, 100, 100, 7, a), point(8, 100, 100, 3, a)}, 3},
        {"never hit", {point(8, 100, 100, 1, a), point(6, 100, 100, 2, a, AnchorItem::Flag::noHit)}, 1},
    };
    for (const Case& c : cases) {
        control->setAnchors(c.anchors);
        const AnchorItem* picked = control->findAnchorAt(100.0f, 100.0f);
        ASSERT_TRUE(picked) << c.name;
        EXPECT_EQ(picked->id, c.picked) << c.name;
    }
    control->setAnchors({point(7, 100, 100, 1, a)});
    // A point 11 pixels below a kind 7 anchor falls outside its reach.
    EXPECT_EQ(control->findAnchorAt(100.0f, 111.0f), nullptr);
}

TEST_F(AnchorControlTest, DegenerateOutlinesBecomeGrabbableRectangles)
{
    struct Case {
        const char* name;
        std::vector<Float2> screen;
        float minimumSide;
    };
    // Both outlines are too thin to grab as given; each must come out with both sides at least 16
    // pixels long.
    const Case cases[] = {
        // Seen edge-on: all corners on one line 100 pixels long.
        {"edge-on", {{100, 100}, {150, 100}, {200, 100}, {150, 100}}, 16.0f},
        {"tiny", {{100, 100}, {100.2f, 100}, {100.2f, 100.2f}, {100, 100.2f}}, 16.0f},
    };
    for (const Case& c : cases) {
        AnchorItem item(AnchorItem::KindQuad, {}, nullptr, nullptr, 0);
        for (const Float2& s : c.screen) {
            item.vertices.push_back({(s.x - 480.0f) / 480.0f, (270.0f - s.y) / 270.0f});
        }
        // A centre of (480, 270) with scales of 480 and -270 undoes the mapping above, so x
        // -0.7917 returns to pixel 100.
        Anchor::AnchorControl::transformToScreen(item, 480.0f, 270.0f, 480.0f, -270.0f);
        ASSERT_EQ(item.screenVertices.size(), 4u) << c.name;
        const auto& v = item.screenVertices;
        const float side1 = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
        const float side2 = std::hypot(v[2].x - v[1].x, v[2].y - v[1].y);
        EXPECT_GE(std::min(side1, side2), c.minimumSide - 1e-3f) << c.name;
        // A point 3 pixels off the centre diagonally must hit the widened outline.
        EXPECT_TRUE(Anchor::AnchorControl::hitTest(item, item.center.x + 3.0f, item.center.y + 3.0f)) << c.name;
    }
    // A corner handle 10 pixels from a neighbour is pushed 3 pixels away from it.
    AnchorItem handle(AnchorItem::KindSquarePoint, {}, nullptr, nullptr, 0);
    // The corner maps to pixel 480, its neighbour to 470, and the third vertex to y 540.
    handle.vertices = {{0.0f, 0.0f}, {-10.0f / 480.0f, 0.0f}, {0.0f, -1.0f}};
    Anchor::AnchorControl::transformToScreen(handle, 480.0f, 270.0f, 480.0f, -270.0f);
    EXPECT_NEAR(handle.screenVertices[0].x, 483.0f, 1e-3);
}

TEST_F(AnchorControlTest, ABadAnchorIsLoggedAndSkippedWhilePainting)
{
    const auto a = addObject(0, 0, 10, effect);
    Anchor::addRect(list, a, effect, AnchorItem::clippingButtonId, 5);
    list.push_back(point(8, 100, 100, 1, a));
    list.push_back(point(8, 200, 100, 2, a, AnchorItem::Flag::noDraw));
    list.push_back(point(8, 300, 100, 3, a, AnchorItem::Flag::specialDraw));
    Anchor::addRect(list, a, effect, AnchorItem::cameraButtonId, 0);
    show();
    Support::LogCapture log;
    CanvasRecorder canvas;
    // Buttons, hidden anchors and special anchors all go into one list, and the canvas records
    // each draw call as a string.
    control->drawAnchors(canvas);
    // Larger kinds first, so the buttons come last; hidden and special anchors are left out.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"circle36 AnchorEdge 1.8", "circle36 Anchor 1.2", "bitmap2"}));
    const auto errors = log.of("ERROR");
    ASSERT_FALSE(errors.empty());
    // rfind with position 0 matches only at the start, so this checks that the last error begins
    // with this place and message.
    EXPECT_EQ(
        errors.back().rfind("Anchor::AnchorControl::drawAnchors|anchor of kind 1 skipped: invalid anchor image", 0),
        0u);
}

// The buttons and section anchors act through the host that made the control: a host without
// them does not compile, where a missing hook once left section anchor clicks doing nothing.
TEST_F(AnchorControlTest, TheClippingButtonAndASectionAnchorReachTheHost)
{
    // The {50} passed here is the value the section anchor press must report to the host.
    const auto a = addObject(0, 0, 99, effect, {50});
    Anchor::addRect(list, a, effect, AnchorItem::clippingButtonId, 5);
    list.push_back(point(8, 300, 100, 1, a));
    show();
    // The helper hovers, presses at the centre and ends the drag of the first hittable anchor with
    // the id, and returns false when no hittable anchor has it.
    const auto press = [this](int id) {
        for (AnchorItem* item : control->hittable) {
            if (item->id == id) {
                control->updateHover(item);
                control->pressLeft(static_cast<int>(item->center.x), static_cast<int>(item->center.y), false);
                control->endDrag();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(press(AnchorItem::clippingButtonId));
    EXPECT_EQ(host->clippingToggles, 1);
    // The clipping button toggles clipping and shows no section.
    EXPECT_TRUE(host->shownSections.empty());
    // The anchor of the first point shows the object's values at that point's frame.
    ASSERT_TRUE(press(1));
    EXPECT_EQ(host->shownSections, std::vector<int>{50});
    // The section press leaves the clipping count unchanged.
    EXPECT_EQ(host->clippingToggles, 1);
}

TEST_F(AnchorControlTest, AControlWithoutAHostIsRefused)
{
    // Constructing with a null host throws.
    EXPECT_THROW(Anchor::AnchorControl(service.getAnchorDocument(), nullptr), std::invalid_argument);
}

class ThrowingFilter : public PointFilter {
public:
    void moveAnchor(Anchor::AnchorEvent& event) override
    {
        // The first move goes through and the second throws, so the test sees exactly one good
        // step.
        if (++steps == 2) {
            throw std::runtime_error("bad script anchor");
        }
        PointFilter::moveAnchor(event);
    }
    int steps = 0;
};

TEST_F(AnchorControlTest, AFailingDragStepEndsThatDragOnly)
{
    auto filter = std::make_shared<ThrowingFilter>();
    const auto object = addObject(0, 0, 10, filter);
    focus(object);
    render(object, 0);
    show();
    Anchor::AnchorControl preview(service.getAnchorDocument(), makeHost());
    preview.setVideoRect(halfSizeView(), 960.0f);
    preview.setAnchors(list);
    Support::LogCapture log;

    preview.updateHover(preview.hittable.front());
    preview.pressLeft(480, 270, false);
    ASSERT_EQ(preview.getDragState(), Anchor::AnchorControl::DragAnchor);
    preview.dragAnchors(5, 0);
    preview.dragAnchors(10, 0);
    // The throw ends the drag, releases the host, and commits the one undo step that was begun,
    // rather than leaving it open.
    EXPECT_EQ(preview.getDragState(), Anchor::AnchorControl::DragNone);
    EXPECT_TRUE(host->released);
    EXPECT_EQ(undo.begun, 1);
    EXPECT_EQ(undo.committed, 1);
    // The first step stays; the next moves do nothing.
    EXPECT_EQ(filter->x.values, (std::vector<int>{100}));
    // After the failed drag ends, further steps change nothing.
    preview.dragAnchors(20, 0);
    EXPECT_EQ(filter->x.values, (std::vector<int>{100}));
    const auto errors = log.of("ERROR");
    // The failure is logged once and carries the task's message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad script anchor"), std::string::npos);
}

TEST_F(AnchorControlTest, ShiftKeepsTheLargerMovementAndArrowKeysStepOnePixel)
{
    auto filter = std::make_shared<PointFilter>();
    const auto object = addObject(0, 0, 10, filter);
    focus(object);
    render(object, 0);
    Anchor::AnchorControl preview(service.getAnchorDocument(), makeHost());
    host->shift = true;
    preview.setVideoRect(halfSizeView(), 960.0f);
    preview.setAnchors(list);
    preview.updateHover(preview.hittable.front());
    preview.pressLeft(480, 270, false);
    // With shift held, only the larger axis of (10, -4) moves: x records 200 and y stays 0.
    preview.dragAnchors(10, -4);
    EXPECT_EQ(filter->x.values, (std::vector<int>{200}));
    EXPECT_EQ(filter->y.values, (std::vector<int>{0}));
    host->shift = false;
    // Without shift, the arrow key steps the dragged anchor, and y records -60.
    EXPECT_TRUE(preview.dragByKey(VK_DOWN));
    EXPECT_EQ(filter->y.values, (std::vector<int>{-60}));
    preview.endDrag();
    // Once the drag has ended, arrow keys are not taken.
    EXPECT_FALSE(preview.dragByKey(VK_DOWN));
}

} // namespace
