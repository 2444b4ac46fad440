/*
 * Gives double-precision CPU versions of the vector helpers and of one light's shading term, for
 * comparing with the GPU light pass.
 */
#pragma once

// The CPU reference of the light pass's shading.
#include <algorithm>
#include <cmath>

namespace LightingReference {

struct Vec {
    double x, y, z;
};

inline double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec normalized(const Vec& v)
{
    const double length = std::sqrt(dot(v, v));
    // A zero vector stays zero instead of being divided by zero, e.g. the half vector when v = -l.
    return length > 0 ? Vec{v.x / length, v.y / length, v.z / length} : Vec{0, 0, 0};
}

inline double saturate(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// One light's term for a surface: GGX distribution, Smith visibility, Schlick Fresnel.
inline double lightTerm(const Vec& n, double gloss, const Vec& v, const Vec& l)
{
    // Roughness is (1 - gloss)²: gloss 0.5 gives a = 0.25 and a2 = 0.0625.
    const double a = (1 - gloss) * (1 - gloss);
    const double a2 = a * a;
    const Vec h = normalized({v.x + l.x, v.y + l.y, v.z + l.z});
    const double f = 0.04 + 0.96 * std::pow(saturate(1 - dot(h, l)), 5);
    const double nl = saturate(dot(n, l));
    const double nh = saturate(dot(n, h));
    const double nv = saturate(dot(n, v));
    const double spread = nh * nh * (a2 - 1) + 1;
    const double distribution = a2 / (spread * spread);
    const double visibility =
        0.5 / (nl * std::sqrt(nv * nv * (1 - a2) + a2) + nv * std::sqrt(nl * nl * (1 - a2) + a2) + 0.00001);
    // The diffuse share 1 - f is added to the specular product, and the sum is scaled by n·l, so a
    // light behind the surface (nl = 0) contributes 0.
    return (distribution * visibility * f + 1 - f) * nl;
}

} // namespace LightingReference
