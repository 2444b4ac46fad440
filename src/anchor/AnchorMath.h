#pragma once

#include <array>

namespace Anchor {

struct Float2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A 4x4 matrix used with row vectors: transform(p) = p * M, as the renderer builds its matrices.
struct Matrix4 {
    static Matrix4 identity();
    static Matrix4 translation(float x, float y, float z);
    static Matrix4 scaling(float x, float y, float z);
    // Rotations about one axis by an angle in radians, as DirectXMath builds them.
    static Matrix4 rotationX(float angle);
    static Matrix4 rotationY(float angle);
    static Matrix4 rotationZ(float angle);
    // A left-handed view looking from eye along direction (x, y, z of each are used).
    static Matrix4 lookToLH(const Float4& eye, const Float4& direction, const Float4& up);

    Float4 transform(const Float4& point) const;
    Matrix4 operator*(const Matrix4& right) const;
    // The general inverse; a singular matrix gives the identity, so a drag through it stands still.
    Matrix4 inverse() const;

    std::array<std::array<float, 4>, 4> m{};
};

} // namespace Anchor
