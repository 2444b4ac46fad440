/*
 * Checks how OutputView places an object: the object matrix built from centre, zoom, rotation and
 * position, the screen projection of a render target, the choice between camera, group and screen
 * view-projections, the shadow matrix from a light, and shownPart, which picks the part of a large
 * image that the target can show. Controls are supplied as Edit::Object wrappers holding a
 * FixedControl, so the view reads fixed matrices instead of running a real group or camera. Tests
 * that only use matrices run without a device; those that need a RenderBuffer target use the
 * Direct3D fixture. Points are compared after transform, and after the w divide where perspective
 * is involved.
 */
#include "effect/OutputView.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/ViewControl.h"
#include "media/LightRecord.h"
#include "media/RenderBuffer.h"
#include "support/Direct3DFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Anchor::Float4;
using Anchor::Matrix4;
using Effect::OutputView;

namespace {

// A control that hands out fixed matrices, as group and camera controls do after their task.
class FixedControl : public Effect::EffectBase, public Effect::ViewControl {
public:
    // Stores the three values as given; the target point defaults to the origin with w = 1.
    FixedControl(Matrix4 world, Matrix4 viewProjection, Float4 target = {0.0f, 0.0f, 0.0f, 1.0f})
        : EffectBase(L"グループ制御", KindControl, MediaVideo), world(world), viewProjection(viewProjection),
          target(target)
    {
    }
    // Returns no instance; these tests only read matrices from the control.
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    Matrix4 getWorldMatrix() const override { return world; }
    Matrix4 getViewProjectionMatrix() const override { return viewProjection; }
    Float4 getTargetPoint() const override { return target; }

    Matrix4 world;
    Matrix4 viewProjection;
    Float4 target;
};

// Wraps the control in an object's effect list, the form in which OutputView's cameraControl and
// groupControl receive it.
std::shared_ptr<Edit::Object> control(Matrix4 world, Matrix4 viewProjection, Float4 target = {0, 0, 0, 1})
{
    auto object = std::make_shared<Edit::Object>();
    object->effects = {std::make_shared<FixedControl>(world, viewProjection, target)};
    return object;
}

// Compares each component with a 1e-4 tolerance, which absorbs float rounding from the
// degree-based turns.
void expectPoint(const Float4& actual, const Float4& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    EXPECT_NEAR(actual.w, expected.w, 1e-4f);
}

void expectMatrix(const Matrix4& actual, const Matrix4& expected)
{
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Streams the row and column, so a failure names the element.
            EXPECT_NEAR(actual.m[row][column], expected.m[row][column], 1e-4f) << row << "," << column;
        }
    }
}

// Perspective divide; w is set to 1 so expectPoint can compare the result. A w of zero gives
// infinities.
Float4 divided(const Float4& p)
{
    return {p.x / p.w, p.y / p.w, p.z / p.w, 1.0f};
}

} // namespace

TEST(OutputViewTest, ObjectMatrixCentresZoomsRotatesThenMoves)
{
    const struct {
        float rx, ry, rz, zoom;
        Float4 point, expected;
    } cases[] = {
        // The rotation centre (1, 0, 0) lands on the position.
        {0, 0, 0, 2, {1, 0, 0, 1}, {10, 20, 30, 1}},
        // One unit right of the centre, doubled, turned a quarter about Z: down the Y axis.
        {0, 0, 90, 2, {2, 0, 0, 1}, {10, 22, 30, 1}},
        // A quarter about Y takes +X to -Z; about X takes +Y to +Z.
        {0, 90, 0, 1, {2, 0, 0, 1}, {10, 20, 29, 1}},
        {90, 0, 0, 1, {1, 1, 0, 1}, {10, 20, 31, 1}},
    };
    for (const auto& c : cases) {
        OutputView view;
        view.x = 10;
        view.y = 20;
        view.z = 30;
        // Only cx is set, so the centre is (1, 0, 0) in every case.
        view.cx = 1;
        view.rx = c.rx;
        view.ry = c.ry;
        view.rz = c.rz;
        view.zoomX = view.zoomY = view.zoomZ = c.zoom;
        // Case two traced: (2, 0, 0) minus the centre is (1, 0, 0), zoom 2 gives (2, 0, 0), 90°
        // about Z gives (0, 2, 0), and adding the position gives (10, 22, 30).
        expectPoint(view.getObjectMatrix().transform(c.point), c.expected);
        // Without a group the world matrix is the object matrix.
        expectMatrix(view.getWorldMatrix(), view.getObjectMatrix());
    }
}

TEST(OutputViewTest, RotationMatrixHasNoCentreAndNoTranslation)
{
    OutputView view;
    view.x = 100;
    view.cx = 5;
    view.rz = 90;
    view.zoomX = view.zoomY = 3;
    // (1, 0, 0) is zoomed to (3, 0, 0) and turned to (0, 3, 0); neither the position of 100 nor
    // the centre of 5 may appear.
    expectPoint(view.getRotationMatrix().transform({1, 0, 0, 1}), {0, 3, 0, 1});
}

TEST(OutputViewTest, ScreenMatrixKeepsThePositionAndGivesDepthByDistance)
{
    OutputView view;
    view.x = 10;
    view.y = 20;
    // For a 200×100 target, the half-width 100 and half-height 50 map to 1, so x 10 becomes 0.1
    // and y 20 becomes -0.4 with y flipped.
    const Matrix4 screen = view.getScreenMatrix(200, 100);
    // (x, y, 0) lands where an unrotated object would; depth 51.2 / 1024.
    expectPoint(divided(screen.transform({10, 20, 0, 1})), {0.1f, -0.4f, 0.05f, 1});
    // The origin lands on the target's centre whatever the view's own position.
    expectPoint(divided(screen.transform({0, 0, 0, 1})), {0, 0, 0.05f, 1});
    // Twice the focal distance away: half the size around the object, half the depth.
    const Float4 distant = divided(screen.transform({110, 20, 1024, 1}));
    // The 100 units beyond the object's x of 10 are halved to 0.5 while the object's own 0.1 is
    // kept, so perspective shrinks around the object and not around the target centre.
    EXPECT_NEAR(distant.x, 0.1f + 0.5f, 1e-5f);
    // Depth goes from 51.2/1024 at z 0 to 51.2/2048 here, falling as the reciprocal of 1024 + z.
    EXPECT_NEAR(distant.z, 51.2f / 2048.0f, 1e-6f);
}

TEST(OutputViewTest, ViewProjectionPrefersCameraThenGroupThenScreen)
{
    const Matrix4 groupWorld = Matrix4::translation(100, 0, 0);
    const Matrix4 groupProjection = Matrix4::scaling(0.5f, 0.5f, 0.5f);
    const Matrix4 cameraProjection = Matrix4::scaling(0.25f, 0.25f, 0.25f);
    OutputView view;
    view.x = 10;
    view.z = 4;
    view.groupControl = control(groupWorld, groupProjection);
    // Only a group is set, so its view-projection is the one used.
    expectMatrix(view.getViewProjectionMatrix(), groupProjection);
    // The group's world matrix is applied after the object's.
    expectMatrix(view.getWorldMatrix(), view.getObjectMatrix() * groupWorld);
    expectMatrix(view.getGroupViewMatrix(), groupWorld * groupProjection);
    // The origin is moved by the object matrix to (10, 0, 4), by the group world to (110, 0, 4),
    // and by the 0.5 group projection to (55, 0, 2).
    expectPoint(view.getWorldViewProjectionMatrix().transform({0, 0, 0, 1}), {55, 0, 2, 1});

    view.cameraControl = control(Matrix4::identity(), cameraProjection);
    // Once a camera is set it wins over the group, while the group's world matrix is still
    // combined with it.
    expectMatrix(view.getViewProjectionMatrix(), cameraProjection);
    expectMatrix(view.getGroupViewMatrix(), groupWorld * cameraProjection);

    view.groupControl.reset();
    // Without a group, the group-view matrix is just the camera's view-projection.
    expectMatrix(view.getGroupViewMatrix(), cameraProjection);
    expectMatrix(view.getWorldMatrix(), view.getObjectMatrix());
}

class OutputViewScreenTest : public Direct3DTest {};

TEST_F(OutputViewScreenTest, WithoutControlsTheTargetsScreenProjects)
{
    Media::RenderBuffer frame;
    // The screen matrix is taken from this 200×100 size.
    frame.createTexture2D(200, 100);
    OutputView view;
    view.x = 10;
    view.y = 20;
    view.z = 4;
    view.target = &frame;
    // With no camera or group, the view-projection is the screen matrix for the target's size.
    expectMatrix(view.getViewProjectionMatrix(), view.getScreenMatrix(200, 100));
    // The group-view matrix first removes the view's own z of 4, and the object then sits at depth
    // 51.2/1028 where z = 0 gave 51.2/1024.
    expectMatrix(view.getGroupViewMatrix(), Matrix4::translation(0, 0, -4) * view.getScreenMatrix(200, 100));
    // The object's own position lands on its pixel position, in front of the focal plane.
    expectPoint(divided(view.getWorldViewProjectionMatrix().transform({0, 0, 0, 1})),
                {0.1f, -0.4f, 51.2f / 1028.0f, 1});
}

TEST(OutputViewTest, ShadowMatrixLooksFromTheLightAtTheCameraTarget)
{
    OutputView view;
    // The camera's target point is the origin, and the shadow matrix aims the light there.
    view.cameraControl = control(Matrix4::identity(), Matrix4::identity(), {0, 0, 0, 1});
    Media::LightRecord light{};
    // Only the fields this light needs are set; the rest stay zero from the value-initialisation.
    light.type = 2;
    light.direction[2] = 1.0f;
    light.shadowRange[0] = 100.0f;
    light.shadowRange[1] = 1000.0f;
    // Eye (0, 0, 1) looking down -Z: x mirrors, y stays, depth 1 from the eye.
    expectPoint(view.getShadowMatrix(light).transform({10, 20, 0, 1}), {-0.2f, -0.4f, 0.501f, 1});

    // The light follows the camera's target.
    view.cameraControl = control(Matrix4::identity(), Matrix4::identity(), {10, 20, 0, 1});
    // With the target moved to (10, 20, 0), that same point lands on the centre of the light's
    // view, and its depth is unchanged.
    expectPoint(view.getShadowMatrix(light).transform({10, 20, 0, 1}), {0, 0, 0.501f, 1});
}

// Every image pixel that a target pixel (or one just beyond its edges) shows lies in the part,
// two pixels inside its edges; the part keeps the image's parity. Checked against the placement
// undone on the CPU: position, perspective of the depth, turn, zoom and centre.
TEST_F(OutputViewScreenTest, AShownPartHoldsWhatTheTargetShowsOfTheImage)
{
    struct Case {
        uint32_t width, height;
        float x, y, z, rz, zoomX, zoomY, cx, cy;
    };
    // Covers a near-square image, a wide one, odd sizes with a fractional offset, turns, an
    // unequal zoom below 1 with an off-centre pivot, a zoom of 3, and depths of ±500.
    const Case cases[] = {
        {15279, 15279, 0, 0, 0, 0, 1, 1, 0, 0},
        {16384, 9216, 0, 0, 0, 0, 1, 1, 0, 0},
        {4001, 2999, 123.5f, -40, 0, 0, 1, 1, 0, 0},
        {4000, 3000, 0, 0, 0, 30, 1, 1, 0, 0},
        {4000, 3000, 50, 20, 0, -135, 0.5f, 0.25f, 300, -200},
        {4000, 3000, 0, 0, 0, 10, 3, 3, 0, 0},
        {4000, 3000, 0, 0, 500, 0, 1, 1, 0, 0},
        {4000, 3000, -30, 0, -500, 0, 1, 1, 0, 0},
    };
    constexpr int targetWidth = 640;
    constexpr int targetHeight = 360;
    Media::RenderBuffer target;
    // One 640×360 target is shared by all cases, and the view reads its size.
    target.createTexture2D(targetWidth, targetHeight);
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                                 std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) +
                                 " turned " + std::to_string(c.rz) + " zoom " + std::to_string(c.zoomX);
        OutputView view;
        view.target = &target;
        view.x = c.x;
        view.y = c.y;
        view.z = c.z;
        view.rz = c.rz;
        view.zoomX = c.zoomX;
        view.zoomY = c.zoomY;
        view.cx = c.cx;
        view.cy = c.cy;
        // shownPart gives an empty result when nothing can be told; every case here expects a
        // part.
        const auto part = view.shownPart(c.width, c.height);
        ASSERT_TRUE(part) << what;
        EXPECT_EQ(part->fullWidth, c.width);
        EXPECT_EQ(part->fullHeight, c.height);
        EXPECT_EQ(part->width % 2, c.width % 2) << what;
        EXPECT_EQ(part->height % 2, c.height % 2) << what;
        EXPECT_LE(part->left + part->width, c.width) << what;
        EXPECT_LE(part->top + part->height, c.height) << what;
        // Every case here must cut the image down to less than half its area.
        EXPECT_LT(uint64_t(part->width) * part->height, uint64_t(c.width) * c.height / 2) << what;

        const double radians = c.rz * 3.14159265358979 / 180;
        const double cosine = std::cos(radians), sine = std::sin(radians);
        // Undoes the perspective: at z = 500 a target pixel covers (1024 + 500)/1024 ≈ 1.49 units,
        // and at z = -500 about 0.51.
        const double depthScale = (1024.0 + c.z) / 1024.0;
        int outside = 0;
        // Scans two pixels beyond each target edge, matching the margin the part must keep.
        for (int py = -2; py < targetHeight + 2; ++py) {
            for (int px = -2; px < targetWidth + 2; ++px) {
                // Takes the centre of the target pixel relative to the target centre, subtracts
                // the object position and scales back to the object's depth.
                const double wx = (px + 0.5 - targetWidth / 2.0 - c.x) * depthScale;
                const double wy = (py + 0.5 - targetHeight / 2.0 - c.y) * depthScale;
                // Applies the inverse turn, then the zoom and centre, then shifts so the image's
                // top-left corner is 0. For example, in the third case pixel (0, 0) gives wx = 0.5
                // − 320 − 123.5 = −443 and u = −443 + 2000.5 = 1557.5.
                const double u = (wx * cosine + wy * sine) / c.zoomX + c.cx + c.width / 2.0;
                const double v = (-wx * sine + wy * cosine) / c.zoomY + c.cy + c.height / 2.0;
                // Target pixels that fall off the image show nothing, so they place no demand on
                // the part.
                if (u < 0 || v < 0 || u >= c.width || v >= c.height) {
                    continue;
                }
                // Each side needs a two-pixel margin, unless the part reaches that edge of the
                // image, where no margin can exist.
                const bool inside = u >= part->left + 2.0 || part->left == 0;
                const bool insideRight = u <= part->left + part->width - 2.0 || part->left + part->width == c.width;
                const bool insideTop = v >= part->top + 2.0 || part->top == 0;
                const bool insideBottom = v <= part->top + part->height - 2.0 || part->top + part->height == c.height;
                // Only the first miss in each case is printed; the rest are just counted.
                if (!(inside && insideRight && insideTop && insideBottom) && outside++ == 0) {
                    ADD_FAILURE() << what << ": target pixel " << px << "," << py << " shows " << u << "," << v
                                  << " outside the part " << part->left << "," << part->top << " " << part->width << "x"
                                  << part->height;
                }
            }
        }
        EXPECT_EQ(outside, 0) << what;
    }
}

// All of the image shows, nothing can be told (turned out of the plane, under a camera or a
// group, no zoom), or none of it shows (the least part of its parity).
TEST_F(OutputViewScreenTest, AShownPartIsNoneWhenAllShowsOrThePlacementIsNotFlat)
{
    Media::RenderBuffer target;
    target.createTexture2D(640, 360);
    // Each call builds a fresh view on the 640×360 target, applies one change, and asks about a
    // 4000×3000 image unless other sizes are given.
    const auto part = [&](auto change, uint32_t width = 4000, uint32_t height = 3000) {
        OutputView view;
        view.target = &target;
        change(view);
        return view.shownPart(width, height);
    };
    // A 600×300 image fits inside the 640×360 target with the default placement, so the whole
    // image shows and no part is needed.
    EXPECT_FALSE(part([](OutputView&) {}, 600, 300));
    EXPECT_FALSE(part([](OutputView& v) { v.rx = 30; }));
    // Even half a degree about Y counts as out of the plane.
    EXPECT_FALSE(part([](OutputView& v) { v.ry = 0.5f; }));
    EXPECT_FALSE(part([](OutputView& v) { v.zoomX = v.zoomY = 0; }));
    EXPECT_FALSE(part([](OutputView& v) { v.x = NAN; }));
    // Sets the depth term 1024 + z, seen in the screen test, to zero.
    EXPECT_FALSE(part([](OutputView& v) { v.z = -1024; }));
    EXPECT_FALSE(part([](OutputView& v) { v.target = nullptr; }));
    // Empty objects without effects are enough: a camera or group object being present at all
    // rules out a part.
    EXPECT_FALSE(part([](OutputView& v) { v.cameraControl = std::make_shared<Edit::Object>(); }));
    EXPECT_FALSE(part([](OutputView& v) { v.groupControl = std::make_shared<Edit::Object>(); }));
    // A whole turn leaves it flat.
    EXPECT_TRUE(part([](OutputView& v) { v.rx = 360; }));

    // Moved far off the target, none of the image shows, and the part shrinks to the smallest size
    // of the image's parity: 1 for the odd width 4001 and 2 for the even height 3000.
    const auto away = part([](OutputView& v) { v.x = 100000; }, 4001, 3000);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->width, 1u);
    EXPECT_EQ(away->height, 2u);
}
