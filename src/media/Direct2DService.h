#pragma once

#include <d2d1_1.h>
#include <dwrite_3.h>
#include <wrl/client.h>

namespace Media {

// The process-wide Direct2D factory (multi-threaded) and DirectWrite factory (shared). Created at
// start-up before the Direct3D service and held by counted start-up holders.
class Direct2DService {
public:
    // Creates the service on the first call; later calls only count the holder.
    static void create();
    // Counts a holder down; the last one destroys the service.
    static void release();
    static Direct2DService& Get();
    static bool exists();

    // ID2D1Factory1: the newest factory interface the platform headers and Wine both offer.
    Microsoft::WRL::ComPtr<ID2D1Factory1> factory;
    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;

private:
    Direct2DService();
    ~Direct2DService();
};

// Mix-in of classes that draw with Direct2D.
struct Direct2DInstance {
    Direct2DService& Direct2D = Direct2DService::Get();
};

} // namespace Media
