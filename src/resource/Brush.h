#pragma once

#include <d2d1.h>
#include <wrl/client.h>

namespace Resource {

// Solid brushes on any Direct2D target; a failure throws the target's error.
struct ColorBrush {
    static Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> create(ID2D1RenderTarget* target, const D2D1_COLOR_F& color);
};

// Two-stop linear gradients (gamma 2.2, clamped). Start and end points are both (0, 0): the user
// sets them before filling.
struct GradientBrush {
    static Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> create(ID2D1RenderTarget* target, const D2D1_COLOR_F& first,
                                                                   const D2D1_COLOR_F& last);
};

} // namespace Resource
