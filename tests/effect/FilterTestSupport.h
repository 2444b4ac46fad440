/*
 * Suite setup builds two empty INI stores and the effect service over them, then installs that
 * service as the scoped singleton. Teardown undoes these steps in reverse, removing the singleton
 * first so that nothing reaches a registry that has already been destroyed. The item setters look
 * items up by name and throw out_of_range when the name is missing.
 */
#pragma once

// A registry of the built-in effects, made the process-wide one for a suite, so that filters
// reach the shared blurs, and small setters for their items; a cache service over fake media files.
#include "cache/CacheService.h"
#include "effect/BlurReference.h"
#include "effect/EffectService.h"
#include "effect/EffectTestSupport.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "event/EventService.h"
#include "support/Direct3DFixture.h"
#include "support/FakeMedia.h"
#include "system/IniFile.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// A cache service reading the fake media files, the process-wide one while it lives.
struct FakeMediaCaches {
    // Members are built top to bottom: the input service from the media, the cache service from
    // the input and events, and the scoped installation last. Destruction runs the other way, so
    // the singleton is removed before the service goes.
    FakeMedia media;
    std::unique_ptr<Plugin::InputService> input = makeFakeInputService(media);
    Event::EventService events;
    Cache::CacheService service{*input, events};
    System::Singleton<Cache::CacheService>::Scoped installed{service};
};

class RegisteredFilterTest : public Direct3DTest {
protected:
    static void SetUpTestSuite()
    {
        Direct3DTest::SetUpTestSuite();
        mainStore = std::make_unique<System::IniFile>();
        effectConf = std::make_unique<System::IniFile>();
        registry = std::make_unique<Effect::EffectService>(*mainStore, *effectConf);
        // Emplaced only after the registry exists; being optional, it can be reset before the
        // registry is.
        installedRegistry.emplace(*registry);
    }
    static void TearDownTestSuite()
    {
        installedRegistry.reset();
        registry.reset();
        effectConf.reset();
        mainStore.reset();
        Direct3DTest::TearDownTestSuite();
    }

    // A new instance sharing the registered prototype's resources.
    static std::shared_ptr<Effect::EffectBase> create(const wchar_t* name)
    {
        auto effect = registry->createEffect(name);
        if (!effect) {
            // Throwing makes a misspelt name fail the test at once instead of handing back null.
            throw std::out_of_range("effect not registered");
        }
        return effect;
    }

    static std::unique_ptr<Media::ResourceBuffer> upload(const BlurReference::Image& image)
    {
        return makeHalfBuffer(uint32_t(image.width), uint32_t(image.height), image.pixels);
    }
    BlurReference::Image read(Media::ResourceBuffer& image) { return BlurReference::read(service(), image); }

    template <typename T> static T& item(Effect::EffectBase& effect, const std::wstring& name)
    {
        for (Effect::EffectItem* item : effect.items) {
            if (item->name == name) {
                // The first item with the name wins. A dynamic_cast to a reference throws
                // std::bad_cast when that item is of another kind.
                return dynamic_cast<T&>(*item);
            }
        }
        throw std::out_of_range("no item");
    }
    static void setNumber(Effect::EffectBase& effect, const std::wstring& name, double value)
    {
        // A single key under the movement named 移動無し, with flags 0, so the value is the track's
        // only key.
        EffectTest::setTrack(item<Effect::EffectItemNumber>(effect, name), L"移動無し", {value});
    }
    static void setCheck(Effect::EffectBase& effect, const std::wstring& name, bool value)
    {
        item<Effect::EffectItemCheck>(effect, name).value = value;
    }
    static void setSelect(Effect::EffectBase& effect, const std::wstring& name, int value)
    {
        item<Effect::EffectItemSelect>(effect, name).value = value;
    }
    static void setColor(Effect::EffectBase& effect, const std::wstring& name, uint8_t r, uint8_t g, uint8_t b)
    {
        auto& color = item<Effect::EffectItemColor>(effect, name);
        color.r = r;
        color.g = g;
        color.b = b;
        // none is cleared along with the channels, so the item is not left marked as having no
        // colour.
        color.none = false;
    }

    static inline std::unique_ptr<System::IniFile> mainStore;
    static inline std::unique_ptr<System::IniFile> effectConf;
    static inline std::unique_ptr<Effect::EffectService> registry;
    static inline std::optional<System::Singleton<Effect::EffectService>::Scoped> installedRegistry;
};
