/*
 * Creates Direct2D brushes on a given render target. Any failed HRESULT becomes a System exception
 * that names the failing call and this function.
 */
#include "resource/Brush.h"

#include "system/Exception.h"

namespace Resource {

Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> ColorBrush::create(ID2D1RenderTarget* target, const D2D1_COLOR_F& color)
{
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> brush;
    // The ComPtr's address operator hands Direct2D an empty slot to fill with the new brush.
    const HRESULT hr = target->CreateSolidColorBrush(color, &brush);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("target->CreateSolidColorBrush", "Resource::ColorBrush::create", hr);
    }
    return brush;
}

Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush>
GradientBrush::create(ID2D1RenderTarget* target, const D2D1_COLOR_F& first, const D2D1_COLOR_F& last)
{
    constexpr const char* place = "Resource::GradientBrush::create";
    // Position 0 takes the first colour and position 1 the last; the count of 2 passed below must
    // match the length of this array.
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, first}, {1.0f, last}};
    Microsoft::WRL::ComPtr<ID2D1GradientStopCollection> collection;
    HRESULT hr = target->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &collection);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("target->CreateGradientStopCollection", place, hr);
    }
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> brush;
    // The stop collection is passed into the brush here; a failure at either step throws with the
    // same place name.
    hr = target->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(D2D1::Point2F(), D2D1::Point2F()),
                                           collection.Get(), &brush);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("target->CreateLinearGradientBrush", place, hr);
    }
    return brush;
}

} // namespace Resource
