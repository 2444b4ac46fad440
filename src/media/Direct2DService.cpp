#include "media/Direct2DService.h"

#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"

namespace Media {

std::recursive_mutex& direct2DDrawLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace {

constexpr const char* place = "Media::Direct2DService::Direct2DService";

} // namespace

namespace {

// The main settings store once the setting service runs; before it (tests) the service's own.
System::IniFile* mainStore()
{
    auto* settings = System::Singleton<Setting::SettingService>::find();
    return settings != nullptr ? &settings->getMainStore() : nullptr;
}

} // namespace

Direct2DService::Direct2DService() : Direct2DService(mainStore(), Setting::Metric::DefaultFamily) {}

Direct2DService::Direct2DService(System::IniFile* menuStore, const std::wstring& defaultFamily)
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
    if (!defaultFamily.empty()) {
        fontManager.defaultFamily = defaultFamily;
    }
    fontManager.registerFont(writeFactory.Get(), menuStore != nullptr ? *menuStore : ownMenuStore);
}

Direct2DService::~Direct2DService()
{
    writeFactory.Reset();
    factory.Reset();
}

ID2D1StrokeStyle* Direct2DService::getRoundStrokeStyle()
{
    std::call_once(roundStrokeOnce_, [this] {
        const D2D1_STROKE_STYLE_PROPERTIES properties = D2D1::StrokeStyleProperties(
            D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND);
        const HRESULT result = factory->CreateStrokeStyle(properties, nullptr, 0, roundStroke_.GetAddressOf());
        if (FAILED(result)) {
            throw System::Exception::fromHResult("Direct2D.factory->CreateStrokeStyle",
                                                 "Media::Direct2DService::getRoundStrokeStyle", result);
        }
    });
    return roundStroke_.Get();
}

} // namespace Media
