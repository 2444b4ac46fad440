/*
 * A small 4x4 matrix toolkit for row vectors, where a point is transformed as p * M and
 * translation sits in the last row. The builders start from scaling(1, 1, 1) as the identity, and
 * products compose left to right. inverse undoes a transform for drags and falls back to the
 * identity when the matrix is singular.
 */
#include "anchor/AnchorMath.h"

#include <cmath>
#include <utility>

namespace Anchor {

Matrix4 Matrix4::identity()
{
    return scaling(1.0f, 1.0f, 1.0f);
}

Matrix4 Matrix4::translation(float x, float y, float z)
{
    Matrix4 result = identity();
    // Row 3 holds the translation, which a row vector's W of 1 picks up: (0, 0, 0, 1) maps to (x,
    // y, z, 1).
    result.m[3] = {x, y, z, 1.0f};
    return result;
}

Matrix4 Matrix4::scaling(float x, float y, float z)
{
    Matrix4 result;
    result.m[0][0] = x;
    result.m[1][1] = y;
    result.m[2][2] = z;
    result.m[3][3] = 1.0f;
    return result;
}

Matrix4 Matrix4::rotationX(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    Matrix4 result = identity();
    result.m[1] = {0.0f, c, s, 0.0f};
    result.m[2] = {0.0f, -s, c, 0.0f};
    return result;
}

Matrix4 Matrix4::rotationY(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    Matrix4 result = identity();
    result.m[0] = {c, 0.0f, -s, 0.0f};
    result.m[2] = {s, 0.0f, c, 0.0f};
    return result;
}

Matrix4 Matrix4::rotationZ(float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    Matrix4 result = identity();
    // An angle of pi / 2 gives c = 0 and s = 1, so (1, 0, 0, 1) maps to (0, 1, 0, 1).
    result.m[0] = {c, s, 0.0f, 0.0f};
    result.m[1] = {-s, c, 0.0f, 0.0f};
    return result;
}

namespace {

Float4 normalized(const Float4& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) {
        return {};
    }
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

Float4 cross(const Float4& a, const Float4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float dot(const Float4& a, const Float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

Matrix4 Matrix4::lookToLH(const Float4& eye, const Float4& direction, const Float4& up)
{
    // r2 is the forward axis, r0 the right axis from up x forward, and r1 the true up from forward
    // x right. A zero direction, or an up parallel to it, gives zero axes, since normalized
    // returns zero for zero length.
    const Float4 r2 = normalized(direction);
    const Float4 r0 = normalized(cross(up, r2));
    const Float4 r1 = cross(r2, r0);
    const Float4 back{-eye.x, -eye.y, -eye.z, 0.0f};
    Matrix4 result;
    result.m[0] = {r0.x, r1.x, r2.x, 0.0f};
    result.m[1] = {r0.y, r1.y, r2.y, 0.0f};
    result.m[2] = {r0.z, r1.z, r2.z, 0.0f};
    // The axes fill the columns so that transform projects onto them, and row 3 is minus the eye
    // on each axis, so the eye itself maps to the origin.
    result.m[3] = {dot(r0, back), dot(r1, back), dot(r2, back), 1.0f};
    return result;
}

Float4 Matrix4::transform(const Float4& p) const
{
    const float in[4] = {p.x, p.y, p.z, p.w};
    float out[4] = {};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            out[column] += in[row] * m[row][column];
        }
    }
    return {out[0], out[1], out[2], out[3]};
}

Matrix4 Matrix4::operator*(const Matrix4& right) const
{
    Matrix4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // With row vectors, (p * A) * B equals p * (A * B), so A * B applies A first.
                sum += m[row][k] * right.m[k][column];
            }
            result.m[row][column] = sum;
        }
    }
    return result;
}

Matrix4 Matrix4::inverse() const
{
    // Gauss-Jordan with partial pivoting in double, so that drags through large projection
    // values keep their precision.
    double a[4][8];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            a[row][column] = m[row][column];
            a[row][column + 4] = row == column ? 1.0 : 0.0;
        }
    }
    for (int column = 0; column < 4; ++column) {
        // Partial pivoting: the largest absolute value in this column, from this row down, becomes
        // the pivot.
        int pivot = column;
        for (int row = column + 1; row < 4; ++row) {
            if (std::fabs(a[row][column]) > std::fabs(a[pivot][column])) {
                pivot = row;
            }
        }
        // Below 1e-12 the column has no usable pivot, and the matrix counts as singular.
        if (std::fabs(a[pivot][column]) < 1e-12) {
            return identity();
        }
        if (pivot != column) {
            for (int k = 0; k < 8; ++k) {
                std::swap(a[pivot][k], a[column][k]);
            }
        }
        const double divisor = a[column][column];
        for (int k = 0; k < 8; ++k) {
            a[column][k] /= divisor;
        }
        // Clearing every other row, above and below, leaves the identity on the left, so the right
        // half is the inverse with no back substitution.
        for (int row = 0; row < 4; ++row) {
            if (row == column) {
                continue;
            }
            const double factor = a[row][column];
            for (int k = 0; k < 8; ++k) {
                a[row][k] -= factor * a[column][k];
            }
        }
    }
    Matrix4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result.m[row][column] = static_cast<float>(a[row][column + 4]);
        }
    }
    return result;
}

} // namespace Anchor
