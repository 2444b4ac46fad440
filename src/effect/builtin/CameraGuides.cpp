/*
 * Draws the camera's guides into the preview frame: a ground grid when the display setting asks
 * for it, three axis lines through the target when this camera is the focused object, and, in free
 * view, the camera's own frustum with shaded sides. Each segment goes through guideQuad, which
 * clips it to the near plane and widens it to a quad in normalised device coordinates. The quads
 * are gathered into colour groups first and drawn only afterwards. Identity projection constants
 * let these ready-made coordinates pass through the object vertex stage, and the groups are tested
 * against the frame's own depth buffers.
 */
#include "effect/builtin/CameraControl.h"

#include "anchor/AnchorItem.h"
#include "edit/Scene.h"
#include "media/Direct3DService.h"
#include "media/GpuBuffers.h"
#include "media/GpuPass.h"
#include "media/RenderBuffer.h"
#include "render/context/DisplaySettings.h"
#include "render/context/RenderContext.h"
#include "resource/ObjectConstants.h"
#include "resource/ResourceService.h"
#include "shaders/CameraGuide_ps.h"
#include "system/Singleton.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The guides the camera draws into the edited scene's preview, through the object vertex stage
// with a guide-line pixel stage of its own. Every line of one colour goes into one vertex list.
namespace Effect {

namespace {

using Colour = std::array<float, 4>;

// A grid of more lines than this per axis is drawn with a coarser step.
constexpr float maxGridLines = 1000.0f;
// Half length, in world units, of each axis line through the target; ends behind the camera are
// cut away by the near-plane clipping in guideQuad.
constexpr float farAxis = 1000000.0f;

// One draw colour. The colour constant buffer is rewritten once per group, so lines that differ in
// colour must go into separate groups.
struct GuideGroup {
    Colour colour;
    ::Media::VertexListQuadPosUv lines;
    ::Media::VertexListTrianglePosUv triangles;
};

} // namespace

// One guide-line pixel stage, and a constant buffer sized for a single RGBA colour that drawGuides
// rewrites before each group.
CameraControl::CommonResource::CommonResource()
{
    guideLine.loadFromMemory(CameraGuide_ps);
    ::Media::ConstantBufferCommon::create(colour, nullptr, sizeof(Colour));
}

CameraControl::CommonResource::~CommonResource() = default;

// Empty when the segment lies wholly behind the near plane. Otherwise the ends are divided by w,
// and the quad is pushed out by width pixels on each side of the on-screen direction. u runs along
// the line and v across it.
std::optional<std::array<::Media::XYZ_UV, 4>> CameraControl::guideQuad(const Anchor::Float4& p0,
                                                                       const Anchor::Float4& p1,
                                                                       const Anchor::Matrix4& m, float halfWidth,
                                                                       float halfHeight, float width)
{
    const auto clipped = clipToNearPlane(m.transform(p0), m.transform(p1));
    if (!clipped) {
        return std::nullopt;
    }
    const Anchor::Float4& q0 = clipped->first;
    const Anchor::Float4& q1 = clipped->second;
    const Anchor::Float4 s0{q0.x / q0.w, q0.y / q0.w, q0.z / q0.w, 1.0f};
    const Anchor::Float4 s1{q1.x / q1.w, q1.y / q1.w, q1.z / q1.w, 1.0f};
    const float dx = (s1.x - s0.x) * halfWidth;
    const float dy = (s1.y - s0.y) * halfHeight;
    // A segment whose ends meet on screen gets a zero normal, and so a flat quad that draws
    // nothing.
    const float length = std::sqrt(dx * dx + dy * dy);
    const float nx = length > 0.0f ? dx / length : 0.0f;
    const float ny = length > 0.0f ? dy / length : 0.0f;
    // The normal (-ny, nx) in pixels is turned back into device units. Example: halfHeight 540 and
    // width 1 give oy = 1/540 ≈ 0.00185, which is one pixel, since the 2 units of device space
    // span 1080 pixels.
    const float ox = -ny / halfWidth * width;
    const float oy = nx / halfHeight * width;
    return std::array<::Media::XYZ_UV, 4>{{
        {s0.x - ox, s0.y - oy, s0.z, 0.0f, 0.0f, 1.0f, 0.0f},
        {s1.x - ox, s1.y - oy, s1.z, 1.0f, 0.0f, 1.0f, 0.0f},
        {s1.x + ox, s1.y + oy, s1.z, 1.0f, 1.0f, 1.0f, 0.0f},
        {s0.x + ox, s0.y + oy, s0.z, 0.0f, 1.0f, 1.0f, 0.0f},
    }};
}

void CameraControl::drawGuides(Render::RenderContext& context, ::Media::RenderBuffer& frame, const CameraState& state)
{
    // Without the shared resource or a scene nothing is drawn, and no GPU state is touched.
    if (!resource || !context.scene) {
        return;
    }
    const float halfWidth = static_cast<float>(frame.width) * 0.5f;
    const float halfHeight = static_cast<float>(frame.height) * 0.5f;
    const Anchor::Matrix4& m = state.matrix;
    std::vector<GuideGroup> groups;
    // Each call appends a new group. A returned reference stays good only until the next call,
    // which may move the vector's elements, so each reference below is used up before the next
    // group is made.
    const auto group = [&](const Colour& colour) -> GuideGroup& {
        GuideGroup& added = groups.emplace_back();
        added.colour = colour;
        return added;
    };
    // A segment wholly cut away by the near plane adds nothing.
    const auto line = [&](GuideGroup& into, const Anchor::Float4& p0, const Anchor::Float4& p1, float width) {
        if (const auto quad = guideQuad(p0, p1, m, halfWidth, halfHeight, width)) {
            into.lines.vertices.insert(into.lines.vertices.end(), quad->begin(), quad->end());
        }
    };

    const auto* settings = System::Singleton<Render::DisplaySettings>::find();
    const Edit::SceneEditState& edit = context.scene->editState;
    // A step or range of zero or less would give no grid, or a loop that never ends, so both must
    // be positive.
    if (settings && settings->cameraGrid && edit.gridRange > 0.0f && edit.gridStep > 0.0f) {
        GuideGroup& grid = group({0.4f, 0.4f, 0.4f, 0.8f});
        const float r = edit.gridRange;
        // The step is raised so that no axis gets many more than maxGridLines lines. Example:
        // range 5000 and step 1 give a step of 10, so u takes 1001 values, and each value draws
        // one line along z and one along x on the y = 0 plane.
        const float step = std::max(edit.gridStep, 2.0f * r / maxGridLines);
        for (float u = -r; u <= r; u += step) {
            line(grid, {u, 0.0f, -r, 1.0f}, {u, 0.0f, r, 1.0f}, 1.0f);
            line(grid, {-r, 0.0f, u, 1.0f}, {r, 0.0f, u, 1.0f}, 1.0f);
        }
    }
    // The axes appear only while this camera object is the one being edited. They are tinted red
    // for x, blue for z and green for y.
    if (edit.focusObject && edit.focusObject == context.object) {
        const Anchor::Float4 t = state.own.target;
        line(group({0.4f, 0.15f, 0.15f, 0.4f}), {-farAxis, t.y, t.z, 1.0f}, {farAxis, t.y, t.z, 1.0f}, 1.5f);
        line(group({0.15f, 0.15f, 0.4f, 0.4f}), {t.x, t.y, -farAxis, 1.0f}, {t.x, t.y, farAxis, 1.0f}, 1.5f);
        line(group({0.1f, 0.2f, 0.1f, 0.4f}), {t.x, -farAxis, t.z, 1.0f}, {t.x, farAxis, t.z, 1.0f}, 1.5f);
    }
    if (state.freeView) {
        const Anchor::Float4 eye = state.own.eye;
        // The corners of the picture at the focal distance, in the camera's own view space, are
        // taken back to world space through the inverse of its view matrix.
        const Anchor::Matrix4 inverse = getViewMatrix(state.own).inverse();
        const float f = state.own.focal;
        const Anchor::Float4 a = inverse.transform({-halfWidth, -halfHeight, f, 1.0f});
        const Anchor::Float4 b = inverse.transform({halfWidth, -halfHeight, f, 1.0f});
        const Anchor::Float4 c = inverse.transform({halfWidth, halfHeight, f, 1.0f});
        const Anchor::Float4 d = inverse.transform({-halfWidth, halfHeight, f, 1.0f});
        GuideGroup& frustum = group({1.0f, 1.0f, 1.0f, 0.8f});
        line(frustum, eye, state.own.target, 1.5f);
        line(frustum, a, b, 1.0f);
        line(frustum, b, c, 1.0f);
        line(frustum, c, d, 1.0f);
        line(frustum, d, a, 1.0f);
        for (const Anchor::Float4* corner : {&a, &b, &c, &d}) {
            line(frustum, eye, *corner, 1.5f);
        }
        // The sides of the frustum, its bottom lighter; drawn through the same stage with the
        // texture coordinate inside the line so that nothing is faded.
        const auto triangle = [&](GuideGroup& into, const Anchor::Float4& p, const Anchor::Float4& q,
                                  const Anchor::Float4& r) {
            for (const Anchor::Float4* corner : {&p, &q, &r}) {
                const Anchor::Float4 clip = m.transform(*corner);
                into.triangles.vertices.push_back(
                    {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 0.5f, 0.5f, 1.0f, 0.0f});
            }
        };
        // Only when the whole frustum lies in front of the free camera: a cut triangle would
        // need the near-plane clipping of the lines.
        const Anchor::Float4 points[] = {eye, a, b, c, d};
        // Each of the five points is tested after the preview matrix m, the same transform the
        // triangles use.
        const bool inFront = std::all_of(std::begin(points), std::end(points),
                                         [&](const Anchor::Float4& p) { return Anchor::isInFront(m.transform(p)); });
        if (inFront) {
            GuideGroup& sides = group({0.0f, 0.0f, 0.0f, 0.3f});
            triangle(sides, eye, a, b);
            triangle(sides, eye, b, c);
            triangle(sides, eye, d, a);
            triangle(group({1.0f, 1.0f, 1.0f, 0.3f}), eye, c, d);
        }
    }
    // When there are no groups, no GPU state is set at all.
    if (groups.empty()) {
        return;
    }

    ::Media::Direct3DService& service = System::Singleton<::Media::Direct3DService>::get();
    Resource::ResourceService& resources = System::Singleton<Resource::ResourceService>::get();
    // An identity projection lets the vertices, already in device coordinates, pass through
    // unchanged.
    Resource::ObjectConstants constants{};
    for (size_t i = 0; i < 4; ++i) {
        constants.projection[i][i] = 1.0f;
    }
    constants.alpha = 1.0f;
    resources.shaders.setObjectConstants(constants);
    // The binding of the objects' depth pass: the lines are tested against what they drew.
    Gpu::Texture* views[] = {
        &frame.getDepthBuffer().createUnorderedAccessView(),
        &frame.getTransparentBuffer().createUnorderedAccessView(),
        &frame.getTransparentDepthBuffer().createUnorderedAccessView(),
    };
    ::Media::GpuBindings bindings(service);
    // The render target, then the three depth and transparency views from slot 1.
    bindings.target(&frame.createRenderTargetView(), 1, 3, views);
    service.bindBlendState(resources.blendStates.get(BlendOver), nullptr);
    service.bindRasterizerState(resources.rasterizerStates.get(0));
    // Bound once. Only its contents change per group, through writeConstants inside the loop.
    bindings.constants(Gpu::ShaderStage::Pixel, 1, *resource->colour);
    for (const GuideGroup& guides : groups) {
        ::Media::writeConstants(*resource->colour, guides.colour);
        // The lines of a group are drawn before its triangles, and empty lists are skipped.
        for (const ::Media::VertexList* list : {static_cast<const ::Media::VertexList*>(&guides.lines),
                                                static_cast<const ::Media::VertexList*>(&guides.triangles)}) {
            if (list->isEmpty()) {
                continue;
            }
            list->setShaderDepth();
            service.bindPixelShader(resource->guideLine.get());
            list->draw();
        }
    }
}

} // namespace Effect
