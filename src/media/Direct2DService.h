#pragma once

#include <d2d1_1.h>
#include <dwrite_3.h>
#include <wrl/client.h>

namespace Media {

// The process-wide Direct2D factory (multi-threaded) and DirectWrite factory (shared). Created at
// start-up before the Direct3D service by its singleton holder, on the UI thread; the factories
// themselves may be used from any thread.
class Direct2DService {
public:
    Direct2DService();
    ~Direct2DService();
    Direct2DService(const Direct2DService&) = delete;
    Direct2DService& operator=(const Direct2DService&) = delete;

    // The singleton built at start-up.
    static Direct2DService& Get();

    // ID2D1Factory1: the newest factory interface the platform headers and Wine both offer.
    Microsoft::WRL::ComPtr<ID2D1Factory1> factory;
    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;
};

// Mix-in of classes that draw with Direct2D.
struct Direct2DInstance {
    Direct2DService& Direct2D = Direct2DService::Get();
};

} // namespace Media
