#pragma once

#include "effect/MoveEffect.h"
#include "effect/SharedGpuResource.h"
#include "effect/ViewControl.h"
#include "effect/builtin/OutputShaderEffect.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemLayerObject.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "media/PixelShader.h"
#include "media/VertexList.h"

#include <array>
#include <optional>
#include <utility>

namespace Edit {
class Scene;
}
namespace Gpu {
class Buffer;
}

namespace Effect {

// One camera: where it stands, what it looks at, its tilt and its focal distance in pixels (at
// that distance one world unit is one pixel). Coordinates: x right, y down, z into the screen.
struct CameraSetup {
    Anchor::Float4 eye{0.0f, 0.0f, -1024.0f, 1.0f};
    Anchor::Float4 target{0.0f, 0.0f, 0.0f, 1.0f};
    Anchor::Float4 up{0.0f, 1.0f, 0.0f, 0.0f};
    // Degrees about the line of sight.
    float roll = 0.0f;
    float focal = 1024.0f;
};

// The camera as scripts read and write it (obj.getoption / obj.setoption "camera_param"): d is the
// focal distance and the up vector is kept negated, as scripts have always seen them.
struct CameraRecord {
    float x, y, z, d, tx, ty, tz, rz, ux, uy, uz;
};

// What a camera control computed for its frame: the view its range is seen through. Written once
// by the walk before any object of the range is queued, read-only afterwards.
class CameraState final : public ViewControl {
public:
    CameraState(const CameraSetup& own, const CameraSetup& used, const Anchor::Matrix4& matrix, bool freeView)
        : own(own), used(used), matrix(matrix), freeView(freeView)
    {
    }

    Anchor::Matrix4 getWorldMatrix() const override { return Anchor::Matrix4::identity(); }
    Anchor::Matrix4 getViewProjectionMatrix() const override { return matrix; }
    Anchor::Float4 getTargetPoint() const override { return used.target; }
    Anchor::Float4 getEyePoint() const override { return used.eye; }

    // From the camera's items.
    const CameraSetup own;
    // The view of the frame: the scene's free camera in free view, else own.
    const CameraSetup used;
    const Anchor::Matrix4 matrix;
    const bool freeView;
};

// "カメラ制御": the layers below it become a 3D scene seen through a perspective camera. The walk
// gives it two turns per frame: the first (no camera in the context yet) fixes the view and lets
// the camera effects of its chain add lights; the second, after the range was drawn and depth
// sorted, lights the frame, resolves the translucent layer and runs the chain's finishing effects.
class CameraControl : public MoveEffect, public OutputShaderEffect {
public:
    static constexpr const wchar_t* effectName = L"カメラ制御";
    static constexpr int cameraMedia = 4;

    // The guide-line pixel shader and its colour.
    struct CommonResource {
        CommonResource();
        ~CommonResource();
        ::Media::PixelShader guideLine;
        std::unique_ptr<Gpu::Buffer> colour;
    };

    CameraControl();

    std::shared_ptr<EffectBase> createInstance() const override;
    // On the walk, before the range is queued: the first turn's view goes into the control states
    // so that the depth sort and every object of the range see it.
    void preInputVideo(Render::RenderContext& context) override;
    void controlVideo(Render::RenderContext& context) override;
    // Second turn only, once the view of the frame is known: the camera anchor, in free view the
    // position anchors, then the anchors of the chain's camera effects.
    void procAnchor(Render::RenderContext& context, float width, float height) override;
    bool anchorEvent(Anchor::AnchorEvent& event) override;

    // The point looked at: relative to the camera when 目標レイヤー names its own layer without
    // movement, else the target object's position, each plus the target offset; w = 1.
    Anchor::Float4 getTargetPosition(const Render::RenderContext& context) const;
    // The own view of the context's frame.
    CameraSetup getOwnSetup(const Render::RenderContext& context) const;
    bool hasRelativeTarget(const Render::RenderContext& context) const;

    // 視野角 in degrees over a frame height: 0 or less is the focal distance 1024.
    static float focalDistance(double fieldOfView, float height);
    // Look-to times the roll; a target on the eye is moved 1 along z first.
    static Anchor::Matrix4 getViewMatrix(const CameraSetup& setup);
    static Anchor::Matrix4 getProjectionMatrix(float focal, float width, float height);
    static Anchor::Matrix4 getViewProjectionMatrix(const CameraSetup& setup, float width, float height);
    // Unit rays from the eye through the image corners: top-left, top-right, bottom-right,
    // bottom-left.
    static std::array<Anchor::Float4, 4> getFrustumRays(const CameraSetup& setup, float width, float height);
    // A line in clip space cut at the near plane (w / z - 1 >= 0 in front); none when both ends
    // lie behind it.
    static std::optional<std::pair<Anchor::Float4, Anchor::Float4>> clipToNearPlane(Anchor::Float4 q0,
                                                                                    Anchor::Float4 q1);

    // The quad of a guide line from p0 to p1 (world) reaching width pixels to each side, cut at
    // the near plane; none when it lies wholly behind it. Corners in ring order, u along the
    // line, v across it.
    static std::optional<std::array<::Media::XYZ_UV, 4>> guideQuad(const Anchor::Float4& p0, const Anchor::Float4& p1,
                                                                   const Anchor::Matrix4& m, float halfWidth,
                                                                   float halfHeight, float width);

    // The payload of the camera anchor: the drag matrix, (目標X, 目標Y, 目標Z, 1), the target and
    // (pitch, yaw, distance, relative) of eye - target.
    static Anchor::Float4 orbitOf(const Anchor::Float4& eye, const Anchor::Float4& target, bool relative);
    // An orbit drag of (dx, dy) pixels: yaw and pitch turn (pitch kept off the poles), Ctrl
    // changes the distance (at least 4); the new eye around the target.
    static Anchor::Float4 orbit(Anchor::Float4& angles, int dx, int dy, bool ctrl, const Anchor::Float4& target);
    // A free-view eye never comes nearer than 256 to its target.
    static Anchor::Float4 keepFreeViewDistance(const Anchor::Float4& eye, Anchor::Float4 target);
    // Whether the drag's key point may change: every section needs single key values, a middle
    // point needs the groups to move by section.
    bool isCameraEditable(const Anchor::AnchorEvent& event) const;

    // The camera the context's objects are seen through, as scripts see it; none without one.
    static std::optional<CameraRecord> getCameraRecord(const Render::RenderContext& context);
    // Replaces that camera for the objects drawn after the call; false without one.
    static bool setCameraRecord(Render::RenderContext& context, const CameraRecord& record);

    // The scene's free preview camera: written by the preview's drags on the UI thread, read by
    // the render worker; both go through here.
    static CameraSetup readFreeView(const Edit::Scene& scene);
    static void writeFreeView(Edit::Scene& scene, const Anchor::Float4& eye, const Anchor::Float4& target);

    EffectItemNumber x{items, L"X", 0, -100000, 100000, 0.01};
    EffectItemNumber y{items, L"Y", 0, -100000, 100000, 0.01};
    EffectItemNumber z{items, L"Z", -1024, -100000, 100000, 0.01};
    EffectItemNumberGroup position{items, L"Group", {&x, &y, &z}, true};
    EffectItemNumber targetX{items, L"目標X", 0, -100000, 100000, 0.01};
    EffectItemNumber targetY{items, L"目標Y", 0, -100000, 100000, 0.01};
    EffectItemNumber targetZ{items, L"目標Z", 0, -100000, 100000, 0.01};
    EffectItemNumberGroup targetOffset{items, L"Group2", {&targetX, &targetY, &targetZ}, true};
    EffectItemLayerObject targetLayer{items, 0, 0, 1000};
    EffectItemNumber roll{items, L"傾き", 0, -3600, 3600, 0.01};
    EffectItemNumber fieldOfView{items, L"視野角", 0, 0, 120, 0.01};
    // 0 is every following layer.
    EffectItemInteger layerRange{items, L"対象レイヤー数", 0, 0, 1000, EffectItem::TypeLayerRange};

private:
    void createCameraAnchor(Render::RenderContext& context, AnchorPass& pass, const CameraState& state);
    void dragCamera(Anchor::AnchorEvent& event);
    // The preview's guides: ground grid, the focused camera's target axes, in free view its own
    // frustum. Only for renders that collect anchors.
    void drawGuides(Render::RenderContext& context, ::Media::RenderBuffer& frame, const CameraState& state);
    void firstTurn(Render::RenderContext& context);
    void secondTurn(Render::RenderContext& context);

    SharedGpuResource<CommonResource> resource{gpuResources};
};

} // namespace Effect
