#include "media/Direct2DService.h"

#include "system/Exception.h"
#include "system/Singleton.h"

#include <cassert>

namespace Media {

namespace {

constexpr const char* place = "Media::Direct2DService::Direct2DService";

} // namespace

Direct2DService::Direct2DService()
{
    D2D1_FACTORY_OPTIONS options{};
    options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
    HRESULT hr = ::D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                                     reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("D2D1CreateFactory", place, hr);
    }
    hr = ::DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory4),
                               reinterpret_cast<IUnknown**>(writeFactory.GetAddressOf()));
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("DWriteCreateFactory", place, hr);
    }
    // The registered fonts (font manager) are added with the font Part.
}

Direct2DService::~Direct2DService()
{
    writeFactory.Reset();
    factory.Reset();
}

Direct2DService& Direct2DService::Get()
{
    assert(System::Singleton<Direct2DService>::instance != nullptr);
    return *System::Singleton<Direct2DService>::instance;
}

} // namespace Media
