/*
 * Sets up the four shared Direct2D stroke styles as ComResource slots, each holding a creator that
 * calls the Direct2D factory. get checks the index, then asks the slot for its style under one
 * mutex, so the creator runs on first use. Creation failures become System::Exception values that
 * carry the factory call, a place name and the HRESULT.
 */
#include "resource/StrokeStyleList.h"

#include "media/Direct2DService.h"
#include "system/Exception.h"

namespace Resource {

namespace {

// Every style goes through the one factory of the Direct2D service singleton. A failed HRESULT
// throws with the place name that identifies which style failed.
void createStyle(ID2D1StrokeStyle** style, const D2D1_STROKE_STYLE_PROPERTIES& properties, const float* dashes,
                 UINT32 dashCount, const char* place)
{
    const HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreateStrokeStyle(properties, dashes,
                                                                                                   dashCount, style);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult(
            "System::Singleton<Media::Direct2DService>::get().factory->CreateStrokeStyle", place, hr);
    }
}

} // namespace

StrokeStyleList::StrokeStyleList()
    : styles_{
          Media::ComResource<ID2D1StrokeStyle>([](ID2D1StrokeStyle** style) {
              // In Direct2D, custom dash lengths are multiples of the stroke width: 3 on, 3 off.
              static const float dashes[] = {3.0f, 3.0f};
              // Flat caps, mitre joins with limit 10, and dash offset 0. The custom dash style is
              // what makes the factory use the two dash lengths.
              createStyle(style,
                          D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                      D2D1_LINE_JOIN_MITER, 10.0f, D2D1_DASH_STYLE_CUSTOM, 0.0f),
                          dashes, 2, "Resource::StrokeStyleList::createDashCustom");
          }),
          Media::ComResource<ID2D1StrokeStyle>([](ID2D1StrokeStyle** style) {
              // The predefined dash style takes no dash array, so it passes null and a count of 0.
              createStyle(style,
                          D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                      D2D1_LINE_JOIN_MITER, 10.0f, D2D1_DASH_STYLE_DASH, 0.0f),
                          nullptr, 0, "Resource::StrokeStyleList::createDash");
          }),
          Media::ComResource<ID2D1StrokeStyle>([](ID2D1StrokeStyle** style) {
              // Round caps at the start, the end and each dash end, together with round joins.
              createStyle(style,
                          D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                      D2D1_LINE_JOIN_ROUND, 1.0f, D2D1_DASH_STYLE_SOLID, 0.0f),
                          nullptr, 0, "Resource::StrokeStyleList::createRound");
          }),
          Media::ComResource<ID2D1StrokeStyle>([](ID2D1StrokeStyle** style) {
              createStyle(style,
                          D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                      D2D1_LINE_JOIN_BEVEL, 1.0f, D2D1_DASH_STYLE_SOLID, 0.0f),
                          nullptr, 0, "Resource::StrokeStyleList::createBevel");
          }),
      }
{
}

ID2D1StrokeStyle* StrokeStyleList::get(size_t index)
{
    // count is 4, so index 4 or higher throws before the lock is taken.
    if (index >= count) {
        throw System::Exception::fromMessage("Resource::StrokeStyleList::get", "index out of range");
    }
    // The lock serialises the slots' createResource calls, so two threads asking at the same time
    // do not both run a creator. The returned pointer is used after the lock is released.
    std::lock_guard guard(lock_);
    return styles_[index].createResource();
}

} // namespace Resource
