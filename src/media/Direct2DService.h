#pragma once

#include "media/FontManager.h"
#include "system/IniFile.h"

#include <d2d1_1.h>
#include <dwrite_3.h>
#include <wrl/client.h>

#include <string>

namespace Media {

// The process-wide Direct2D factory (multi-threaded) and DirectWrite factory (shared). Created at
// start-up before the Direct3D service and held by counted start-up holders.
class Direct2DService {
public:
    // Creates the service on the first call; later calls only count the holder. The fonts' menu
    // settings go to menuStore (a store of the service's own when null), which must outlive the
    // service; an empty defaultFamily keeps "Yu Gothic UI".
    static void create(System::IniFile* menuStore = nullptr, const std::wstring& defaultFamily = {});
    // Counts a holder down; the last one destroys the service.
    static void release();
    static Direct2DService& Get();
    static bool exists();

private:
    // Declared first: the registered fonts write their settings into it when they go.
    System::IniFile ownMenuStore;

public:
    FontManager fontManager;
    // ID2D1Factory1: the newest factory interface the platform headers and Wine both offer.
    Microsoft::WRL::ComPtr<ID2D1Factory1> factory;
    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;

private:
    Direct2DService(System::IniFile* menuStore, const std::wstring& defaultFamily);
    ~Direct2DService();
};

// Mix-in of classes that draw with Direct2D.
struct Direct2DInstance {
    Direct2DService& Direct2D = Direct2DService::Get();
};

} // namespace Media
