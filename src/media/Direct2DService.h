#pragma once

#include "media/FontManager.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <d2d1_1.h>
#include <dwrite_3.h>
#include <wrl/client.h>

#include <mutex>
#include <string>

namespace Media {

// Every Direct2D drawing of the process, window targets on the UI thread and picture targets on
// the render workers, runs one at a time under this lock: Wine's Direct2D draws through a
// Direct3D device that two threads must not drive at once.
std::recursive_mutex& direct2DDrawLock();

// The process-wide Direct2D factory (multi-threaded) and DirectWrite factory (shared). Created at
// start-up before the Direct3D service by its singleton holder, on the UI thread; the factories
// themselves may be used from any thread.
class Direct2DService {
public:
    // Built at start-up: the fonts' menu settings go to the main settings store.
    Direct2DService();
    // The fonts' menu settings go to menuStore (a store of the service's own when null), which
    // must outlive the service; an empty defaultFamily keeps the setting's default.
    Direct2DService(System::IniFile* menuStore, const std::wstring& defaultFamily);
    ~Direct2DService();
    Direct2DService(const Direct2DService&) = delete;
    Direct2DService& operator=(const Direct2DService&) = delete;

    // Round start, end and dash caps and round joins (vector icons); made on first use.
    ID2D1StrokeStyle* getRoundStrokeStyle();
    // Whether gradient brushes premultiply their stops' colours as Direct2D specifies: Wine's
    // draws them as given into premultiplied targets. Found once by drawing a pixel.
    bool premultipliesGradientStops();
    // Whether geometry drawn with D2D1_ANTIALIAS_MODE_PER_PRIMITIVE has anti-aliased edges: Wine's
    // draws every edge aliased. Found once by drawing a triangle.
    bool antialiasesGeometry();

private:
    // Declared first: the registered fonts write their settings into it when they go.
    System::IniFile ownMenuStore;

public:
    FontManager fontManager;
    // ID2D1Factory1: the newest factory interface the platform headers and Wine both offer.
    Microsoft::WRL::ComPtr<ID2D1Factory1> factory;
    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;

private:
    std::once_flag roundStrokeOnce_;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> roundStroke_;
    std::once_flag gradientProbeOnce_;
    bool premultipliesGradientStops_ = true;
    std::once_flag geometryProbeOnce_;
    bool antialiasesGeometry_ = true;
};

} // namespace Media
