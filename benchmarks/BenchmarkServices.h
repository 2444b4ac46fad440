#pragma once

#include "effect/EffectService.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/movement/MovementCatalog.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ResourceBuffer.h"
#include "resource/ResourceService.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <objbase.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The GPU, Direct2D and the shared drawing resources of a benchmark program, made on first use
// and kept until the program ends.
struct BenchmarkServices {
    BenchmarkServices()
    {
        Media::Direct3DService::SystemConfig config;
        config.shadowBufferSize = 8;
        direct3D = std::make_unique<Media::Direct3DService>(config, settings);
        // Buffers and the effects' shader sets reach the service through get().
        installedDirect3D.emplace(*direct3D);
        style.getValue("Font", "Control").text = "12";
        const Resource::FontSettings fonts{
            [this](const char* key) -> const System::IniFile::VALUE& { return style.getValue("Font", key); },
            L"DejaVu Sans"};
        resources = std::make_unique<Resource::ResourceService>(*direct3D, fonts);
        installedResources.emplace(*resources);
        // Figures are drawn through Direct2D into WIC bitmaps, which need COM on this thread for
        // the program's life.
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        direct2D = std::make_unique<System::SingletonHolder<Media::Direct2DService>>(nullptr, L"DejaVu Sans");
        images = std::make_unique<Media::ImageService>();
        installedImages.emplace(*images);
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
    std::optional<System::Singleton<Media::Direct3DService>::Scoped> installedDirect3D;
    std::unique_ptr<Resource::ResourceService> resources;
    std::optional<System::Singleton<Resource::ResourceService>::Scoped> installedResources;
    std::unique_ptr<System::SingletonHolder<Media::Direct2DService>> direct2D;
    std::unique_ptr<Media::ImageService> images;
    std::optional<System::Singleton<Media::ImageService>::Scoped> installedImages;
};

// A 1080p frame of one translucent colour: the input of the filter benchmarks.
inline std::unique_ptr<Media::ResourceBuffer> makeFlatFrame()
{
    auto frame = std::make_unique<Media::ResourceBuffer>(1920, 1080);
    const float colour[4] = {0.4f, 0.3f, 0.2f, 0.6f};
    frame->clear(colour);
    return frame;
}

// The built-in effects, registered once, so that filters reach the shared blurs and box passes
// through their registered prototypes.
inline Effect::EffectService& builtinEffects()
{
    BenchmarkServices::get();
    struct Registry {
        System::IniFile mainStore;
        System::IniFile effectConf;
        Effect::EffectService effects{mainStore, effectConf};
        System::Singleton<Effect::EffectService>::Scoped installed{effects};
    };
    static Registry instance;
    return instance.effects;
}

// Gives the named number items a fixed value and the named choice items a choice.
inline void setItemValues(Effect::EffectBase& effect, const std::vector<std::pair<const wchar_t*, double>>& values)
{
    for (const auto& [item, value] : values) {
        for (Effect::EffectItem* candidate : effect.items) {
            if (candidate->name != item) {
                continue;
            }
            if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(candidate)) {
                number->movement = &Effect::findMovement(L"移動無し");
                number->values.assign(1, 0);
                number->setValue(value, 0);
            } else if (auto* choice = dynamic_cast<Effect::EffectItemSelect*>(candidate)) {
                choice->value = static_cast<int>(value);
            }
        }
    }
}
