// Drags on the camera anchor of カメラ制御 through the preview's anchor control: orbits, the free
// view and the forbidden cursor.
#include "anchor/AnchorFixture.h"
#include "effect/ControlStates.h"
#include "effect/builtin/CameraControl.h"
#include "render/context/DisplaySettings.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

namespace {

using AnchorTest::setTrack;
using Effect::CameraControl;

class CameraDragTest : public AnchorTest::AnchorFixture {
protected:
    CameraDragTest()
    {
        control = std::make_unique<Anchor::AnchorControl>(service.getAnchorDocument(), makeHost());
        control->setVideoRect(AnchorTest::halfSizeView(), 960.0f);
        settings.cameraGrid = 0;
        object = addObject(0, 0, 100, camera);
        setTrack(camera->x, L"移動無し", {0});
        setTrack(camera->y, L"移動無し", {-300});
        setTrack(camera->z, L"移動無し", {-400});
    }

    // The camera's second turn of a preview frame publishes its anchor.
    const Anchor::AnchorItem& publish()
    {
        list.clear();
        Render::RenderContext context;
        context.scene = service.getCurrentScene().get();
        context.object = object;
        context.frame = frame;
        context.time = frame;
        context.anchors = &pass;
        Render::ObjectSection::set(context.section, *object, frame, frame);
        camera->preInputVideo(context);
        context.view.cameraControl = object;
        camera->procAnchor(context, 0, 0);
        show();
        const auto found = find(Anchor::AnchorItem::KindCamera);
        EXPECT_EQ(found.size(), 1u);
        return *found.at(0);
    }

    // A right-button drag on the camera anchor by (dx, dy) pixels.
    void orbit(int dx, int dy)
    {
        auto* anchor = const_cast<Anchor::AnchorItem*>(&publish());
        control->beginDrag(0, 0, Anchor::AnchorControl::PressButton::right, anchor, false);
        control->dragAnchors(dx, dy);
        control->endDrag();
    }

    Anchor::Float4 eye() const
    {
        return {static_cast<float>(camera->x.getKeyValue(0)), static_cast<float>(camera->y.getKeyValue(0)),
                static_cast<float>(camera->z.getKeyValue(0)), 1};
    }

    Render::DisplaySettings settings;
    System::Singleton<Render::DisplaySettings>::Scoped settingsScope{settings};
    // At 0 the anchor edits the first key; inside a section every key.
    int frame = 0;
    std::shared_ptr<CameraControl> camera = std::make_shared<CameraControl>();
    std::shared_ptr<Edit::Object> object;
};

TEST_F(CameraDragTest, OrbitsKeepThePitchOffThePoles)
{
    const float distance = 500;
    struct Case {
        int dx, dy;
        float pitch;
    };
    // Start: eye (0, -300, -400) about the origin: pitch atan2(400, -300), yaw pi.
    const float start = std::atan2(400.0f, -300.0f);
    const float step = 6.2831855f * 0.0005f;
    const Case cases[] = {
        {0, 100, start + 100 * step},
        {0, 100000, 3.1405928f},
        {0, -100000, 0.001f},
        {200, -100000, 0.001f},
    };
    for (const Case& c : cases) {
        setTrack(camera->x, L"移動無し", {0});
        setTrack(camera->y, L"移動無し", {-300});
        setTrack(camera->z, L"移動無し", {-400});
        orbit(c.dx, c.dy);
        const float yaw = 3.14159265f + c.dx * step;
        const Anchor::Float4 expected = {std::sin(c.pitch) * distance * std::sin(yaw), std::cos(c.pitch) * distance,
                                         std::sin(c.pitch) * distance * std::cos(yaw), 1};
        const Anchor::Float4 got = eye();
        EXPECT_NEAR(got.x, expected.x, 0.02) << c.dx << "," << c.dy;
        EXPECT_NEAR(got.y, expected.y, 0.02) << c.dx << "," << c.dy;
        EXPECT_NEAR(got.z, expected.z, 0.02) << c.dx << "," << c.dy;
    }
}

TEST_F(CameraDragTest, TheFreeViewStaysAtLeast256FromItsTarget)
{
    settings.cameraFreeView = 1;
    Edit::Scene& scene = *service.getCurrentScene();
    scene.editState.cameraView.values = {0, 0, -1000, 0, 0, 0};
    host->ctrl = true;
    // Ctrl pulls the eye towards the target, down to 4; the target then moves away to 256.
    orbit(0, -100000);
    const auto& v = scene.editState.cameraView.values;
    const double distance =
        std::sqrt((v[3] - v[0]) * (v[3] - v[0]) + (v[4] - v[1]) * (v[4] - v[1]) + (v[5] - v[2]) * (v[5] - v[2]));
    EXPECT_NEAR(distance, 256, 1e-3);
    // The eye stood 4 in front of the old target; the items stay as they were.
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 4, 1e-3);
    EXPECT_EQ(eye().y, -300);
}

TEST_F(CameraDragTest, ANonEditableKeyShowsTheForbiddenCursorAndChangesNothing)
{
    // Three key values over two sections: the every-section handle cannot move them.
    object->points = {50};
    setTrack(camera->x, L"直線移動", {0, 10, 20});
    frame = 10;
    const Anchor::AnchorItem& anchor = publish();
    ASSERT_EQ(anchor.id, Anchor::AnchorItem::allSectionsId);
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    orbit(40, 40);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_NO));
    EXPECT_EQ(camera->x.getKeyValue(1), 10);
    EXPECT_EQ(camera->y.getKeyValue(0), -300);

    // An editable camera changes and keeps the arrow.
    setTrack(camera->x, L"移動無し", {0});
    object->points = {};
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    orbit(40, 40);
    EXPECT_NE(::GetCursor(), ::LoadCursorW(nullptr, IDC_NO));
    EXPECT_NE(camera->y.getKeyValue(0), -300);
}

} // namespace
