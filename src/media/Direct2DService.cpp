#include "media/Direct2DService.h"

#include "system/Exception.h"

#include <cassert>
#include <mutex>

namespace Media {

namespace {

constexpr const char* place = "Media::Direct2DService::Direct2DService";

std::mutex holderLock;
Direct2DService* instance = nullptr;
int holders = 0;

} // namespace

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

void Direct2DService::create(System::IniFile* menuStore, const std::wstring& defaultFamily)
{
    std::lock_guard lock(holderLock);
    if (instance == nullptr) {
        instance = new Direct2DService(menuStore, defaultFamily);
    }
    ++holders;
}

void Direct2DService::release()
{
    std::lock_guard lock(holderLock);
    assert(holders > 0);
    if (--holders == 0) {
        delete instance;
        instance = nullptr;
    }
}

Direct2DService& Direct2DService::Get()
{
    assert(instance != nullptr);
    return *instance;
}

bool Direct2DService::exists()
{
    std::lock_guard lock(holderLock);
    return instance != nullptr;
}

} // namespace Media
