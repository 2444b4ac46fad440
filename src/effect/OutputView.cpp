/*
 * Computes the matrices that place an object in the frame, and the part of its image the target
 * actually shows. The object, world and screen matrices are row-vector products read left to
 * right. A group control's world matrix is appended after the object's, and a camera or group
 * control's view projection replaces the flat screen. shownPart inverts the affine screen mapping
 * at the target's corners to crop the image, and gives up when a control or an out-of-plane turn
 * makes that mapping unreliable.
 */
#include "effect/OutputView.h"

#include "edit/Object.h"
#include "effect/ControlStates.h"
#include "effect/EffectBase.h"
#include "effect/ViewControl.h"
#include "media/LightRecord.h"
#include "media/RenderBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Effect {

using Anchor::Matrix4;

namespace {

constexpr float degreeToRadian = 0.017453292f;
constexpr float focalDistance = 1024.0f;
// Target pixels beyond its edges, and image pixels beyond what they reach, that a part keeps: the
// draw's bilinear reads and its box of samples over a shrunk image's footprint.
constexpr double targetMargin = 4.0;
constexpr double imageMargin = 4.0;
// How far the projective depth may vary over the image before it counts as turned.
constexpr double flatDepth = 1e-4;

// A point of the object's plane (z 0) through the row-vector matrix, in doubles.
std::array<double, 4> project(const Matrix4& matrix, double x, double y)
{
    std::array<double, 4> out{};
    for (size_t column = 0; column < 4; ++column) {
        out[column] = x * matrix.m[0][column] + y * matrix.m[1][column] + matrix.m[3][column];
    }
    return out;
}

// [first, end) of a length, widened by one where it can be so that end - first has the
// length's parity.
void keepParity(double& first, double& end, double length)
{
    // Parities are compared as remainders of 2. For example, first 0, end 7, length 10: 7 is odd
    // and 10 is even, so end grows to 8. When end already reaches the length, the part grows
    // leftwards instead, so [3, 10) of 10 becomes [2, 10).
    if (std::fmod(end - first, 2.0) == std::fmod(length, 2.0)) {
        return;
    }
    if (end < length) {
        end += 1;
    } else {
        first -= 1;
    }
}

} // namespace

const ViewControl* OutputView::findView(const std::shared_ptr<Edit::Object>& control) const
{
    if (!control) {
        return nullptr;
    }
    // The control states take precedence over the control object's own first effect; a control
    // with no entry and no effects gives null.
    if (controlStates) {
        if (const ViewControl* state = controlStates->findView(control.get())) {
            return state;
        }
    }
    if (control->effects.empty()) {
        return nullptr;
    }
    return dynamic_cast<const ViewControl*>(control->effects.front().get());
}

const ViewControl* OutputView::getCameraView() const
{
    return findView(cameraControl);
}

const ViewControl* OutputView::getGroupView() const
{
    return findView(groupControl);
}

Matrix4 OutputView::getRotationMatrix() const
{
    return Matrix4::scaling(zoomX, zoomY, zoomZ) * Matrix4::rotationZ(rz * degreeToRadian) *
           Matrix4::rotationY(ry * degreeToRadian) * Matrix4::rotationX(rx * degreeToRadian);
}

Matrix4 OutputView::getObjectMatrix() const
{
    // The rotation centre is moved to the origin first, so zoom and rotation act about (cx, cy,
    // cz), and the position is added last.
    return Matrix4::translation(-cx, -cy, -cz) * getRotationMatrix() * Matrix4::translation(x, y, z);
}

Matrix4 OutputView::getWorldMatrix() const
{
    if (const ViewControl* group = getGroupView()) {
        return getObjectMatrix() * group->getWorldMatrix();
    }
    return getObjectMatrix();
}

Matrix4 OutputView::getScreenMatrix(float width, float height) const
{
    Matrix4 projection;
    projection.m[0] = {2.0f * focalDistance / width, 0.0f, 0.0f, 0.0f};
    projection.m[1] = {0.0f, -2.0f * focalDistance / height, 0.0f, 0.0f};
    projection.m[2] = {0.0f, 0.0f, 0.0f, 1.0f};
    projection.m[3] = {0.0f, 0.0f, 51.2f, 0.0f};
    // The first translation puts the object's own position on the axis at depth 1024 and the
    // projection divides by that depth. The last translation shifts clip space back so the object
    // lands at (x, y). Worked case: x = y = 0, width 1920; a point at px reaches clip x
    // 2*1024*px/1920 with w 1024, which is px/960 in NDC, so one object unit covers one target
    // pixel at z 0.
    return Matrix4::translation(-x, -y, focalDistance) * projection *
           Matrix4::translation(2.0f * x / width, -2.0f * y / height, 0.0f);
}

std::optional<ImagePart> OutputView::shownPart(uint32_t width, uint32_t height) const
{
    // A control brings in a projection this function does not model, so it returns none rather
    // than a wrong crop.
    if (!target || target->width == 0 || target->height == 0 || width == 0 || height == 0 || cameraControl ||
        groupControl) {
        return std::nullopt;
    }
    const double targetWidth = target->width;
    const double targetHeight = target->height;
    const Matrix4 matrix =
        getWorldMatrix() * getScreenMatrix(static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    // Flat to the screen, the projection is affine over the image: the depth w is the same at
    // its corners.
    const double w = project(matrix, 0, 0)[3];
    if (!(w > 0) || !std::isfinite(w)) {
        return std::nullopt;
    }
    for (const double sx : {-0.5, 0.5}) {
        for (const double sy : {-0.5, 0.5}) {
            const double corner = project(matrix, sx * width, sy * height)[3];
            // Each corner's depth must match the centre's within a relative 1e-4. An rx or ry turn
            // that changes depth across the image fails this test and returns none.
            if (!(std::fabs(corner - w) <= flatDepth * w)) {
                return std::nullopt;
            }
        }
    }
    // Object point -> target pixel: origin + p.x * ax + p.y * ay.
    const auto pixel = [&](double x, double y) {
        const auto c = project(matrix, x, y);
        // This is the perspective divide by the centre's w, then NDC to pixels with y flipped, so
        // NDC (-1, 1) is pixel (0, 0).
        return std::array<double, 2>{(c[0] / w + 1) * 0.5 * targetWidth, (1 - c[1] / w) * 0.5 * targetHeight};
    };
    const auto origin = pixel(0, 0);
    const auto alongX = pixel(1, 0);
    const auto alongY = pixel(0, 1);
    // These are the columns of the 2x2 linear part: how one object unit in x and in y moves on the
    // target.
    const double a = alongX[0] - origin[0];
    const double b = alongY[0] - origin[0];
    const double c = alongX[1] - origin[1];
    const double d = alongY[1] - origin[1];
    const double determinant = a * d - b * c;
    if (!(std::fabs(determinant) > 1e-12) || !std::isfinite(determinant)) {
        return std::nullopt;
    }
    double left = INFINITY;
    double top = INFINITY;
    double right = -INFINITY;
    double bottom = -INFINITY;
    // Each margin-widened target corner is mapped back through the inverse 2x2, and the box around
    // the four results bounds the visible part. Example: no controls, zoom 1, no turn, x = y = 0,
    // target 1920x1080, image 4000x60. Then u runs from 1036 to 2964, the margin widens this to
    // 1032..2968, and the part is left 1032, width 1936, with the full height of 60.
    for (const double tx : {-targetMargin, targetWidth + targetMargin}) {
        for (const double ty : {-targetMargin, targetHeight + targetMargin}) {
            const double px = tx - origin[0];
            const double py = ty - origin[1];
            // Back to the image's pixels, whose origin is its top left corner.
            const double u = (d * px - b * py) / determinant + width * 0.5;
            const double v = (a * py - c * px) / determinant + height * 0.5;
            left = std::min(left, u);
            right = std::max(right, u);
            top = std::min(top, v);
            bottom = std::max(bottom, v);
        }
    }
    if (!std::isfinite(left + right + top + bottom)) {
        return std::nullopt;
    }
    const double fullWidth = width;
    const double fullHeight = height;
    left = std::clamp(std::floor(left - imageMargin), 0.0, fullWidth);
    right = std::clamp(std::ceil(right + imageMargin), 0.0, fullWidth);
    top = std::clamp(std::floor(top - imageMargin), 0.0, fullHeight);
    bottom = std::clamp(std::ceil(bottom + imageMargin), 0.0, fullHeight);
    // Nothing of the image shows: the least part of its parity, drawn outside the target.
    if (right <= left || bottom <= top) {
        left = top = 0;
        // The width is 2 for an even image and 1 for an odd one, so keepParity leaves it as it is.
        right = 2 - std::fmod(fullWidth, 2.0);
        bottom = 2 - std::fmod(fullHeight, 2.0);
    }
    keepParity(left, right, fullWidth);
    keepParity(top, bottom, fullHeight);
    // When parity widening makes both axes whole, cropping saves nothing. A part that is full in
    // one axis only is still returned.
    if (right - left >= fullWidth && bottom - top >= fullHeight) {
        return std::nullopt;
    }
    return ImagePart{static_cast<uint32_t>(left),
                     static_cast<uint32_t>(top),
                     static_cast<uint32_t>(right - left),
                     static_cast<uint32_t>(bottom - top),
                     width,
                     height};
}

Matrix4 OutputView::getViewProjectionMatrix() const
{
    // A camera takes precedence over a group. Without either, this is the target's flat screen,
    // with zero sizes when there is no target.
    if (const ViewControl* camera = getCameraView()) {
        return camera->getViewProjectionMatrix();
    }
    if (const ViewControl* group = getGroupView()) {
        return group->getViewProjectionMatrix();
    }
    const float width = target ? static_cast<float>(target->width) : 0.0f;
    const float height = target ? static_cast<float>(target->height) : 0.0f;
    return getScreenMatrix(width, height);
}

Matrix4 OutputView::getWorldViewProjectionMatrix() const
{
    return getWorldMatrix() * getViewProjectionMatrix();
}

Matrix4 OutputView::getGroupViewMatrix() const
{
    const ViewControl* group = getGroupView();
    if (const ViewControl* camera = getCameraView()) {
        return group ? group->getWorldMatrix() * camera->getViewProjectionMatrix() : camera->getViewProjectionMatrix();
    }
    if (group) {
        return group->getWorldMatrix() * group->getViewProjectionMatrix();
    }
    return Matrix4::translation(0.0f, 0.0f, -z) * getViewProjectionMatrix();
}

Matrix4 OutputView::getShadowMatrix(const Media::LightRecord& light) const
{
    const ViewControl* camera = getCameraView();
    const Anchor::Float4 p = camera ? camera->getTargetPoint() : Anchor::Float4{0.0f, 0.0f, 0.0f, 1.0f};
    const float* d = light.direction;
    // The light's eye sits one direction vector away from the camera's target point (the origin
    // without a camera) and looks back along the negated direction, with +y up.
    const Matrix4 view = Matrix4::lookToLH({p.x + d[0], p.y + d[1], p.z + d[2], 1.0f}, {-d[0], -d[1], -d[2], 0.0f},
                                           {0.0f, 1.0f, 0.0f, 0.0f});
    const float size = light.shadowRange[0];
    const float depth = light.shadowRange[1];
    Matrix4 projection;
    // This is an orthographic projection: shadowRange[0] is the width and height covered, and view
    // z maps to z/depth + 0.5 with w kept at 1.
    projection.m[0] = {2.0f / size, 0.0f, 0.0f, 0.0f};
    projection.m[1] = {0.0f, -2.0f / size, 0.0f, 0.0f};
    projection.m[2] = {0.0f, 0.0f, 1.0f / depth, 0.0f};
    projection.m[3] = {0.0f, 0.0f, 0.5f, 1.0f};
    return view * projection;
}

} // namespace Effect
