#pragma once

#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <objbase.h>

#include <memory>

// The GPU, Direct2D and the shared drawing resources of a benchmark program, made on first use
// and kept until the program ends.
struct BenchmarkServices {
    BenchmarkServices()
    {
        Media::Direct3DService::SystemConfig config;
        config.shadowBufferSize = 8;
        direct3D = std::make_unique<Media::Direct3DService>(config, settings);
        // Buffers and the effects' shader sets reach the service through Get().
        System::Singleton<Media::Direct3DService>::instance = direct3D.get();
        style.getValue("Font", "Control").text = "12";
        const Resource::FontSettings fonts{
            [this](const char* key) -> const System::IniFile::VALUE& { return style.getValue("Font", key); },
            L"DejaVu Sans"};
        resources = std::make_unique<Resource::ResourceService>(*direct3D, fonts);
        // Figures are drawn through Direct2D into WIC bitmaps, which need COM on this thread for
        // the program's life.
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        Media::Direct2DService::create(nullptr, L"DejaVu Sans");
        images = std::make_unique<Media::ImageService>();
        System::Singleton<Media::ImageService>::instance = images.get();
    }

    static BenchmarkServices& get()
    {
        static BenchmarkServices instance;
        return instance;
    }

    // The "Direct3D" section is written here, never to a file.
    System::IniFile settings;
    // The interface fonts' [Font].
    System::IniFile style;
    std::unique_ptr<Media::Direct3DService> direct3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::unique_ptr<Media::ImageService> images;
};

// A 1080p frame of one translucent colour: the input of the filter benchmarks.
inline std::unique_ptr<Media::ResourceBuffer> makeFlatFrame()
{
    auto frame = std::make_unique<Media::ResourceBuffer>(1920, 1080);
    const float colour[4] = {0.4f, 0.3f, 0.2f, 0.6f};
    frame->clear(colour);
    return frame;
}
