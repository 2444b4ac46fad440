#pragma once

#include "../support/TempInstall.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemNumber.h"
#include "support/MessageBoxRecorder.h"
#include "system/FileName.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace RegistryTest {

// A registrable effect class with a fixed header; `Tag` only makes classes distinct.
template <int Tag> class TestEffect : public Effect::EffectBase {
public:
    static inline const wchar_t* nextName = L"";
    static inline uint8_t nextKind = KindFilter;
    static inline uint8_t nextMedia = MediaVideo;
    static inline uint8_t nextTarget = TargetVideo;
    static inline const wchar_t* nextCategory = L"";

    TestEffect() : EffectBase(nextName, nextKind, nextMedia)
    {
        target = nextTarget;
        category = nextCategory;
    }
    std::shared_ptr<EffectBase> createInstance() const override
    {
        auto effect = std::make_shared<TestEffect>();
        // Instances carry their prototype's header, as the built-in classes' constructors do.
        effect->name = name;
        effect->kind = kind;
        effect->media = media;
        effect->target = target;
        effect->category = category;
        return effect;
    }
    void shareResource(const EffectBase& prototype) override { sharedFrom = &prototype; }
    Effect::EffectDefine* getInputEffect() const override { return inputEffect; }

    Effect::EffectItemNumber size{items, L"サイズ", 100, 0, 1000, 1};
    Effect::EffectItemCheck invert{items, L"反転", false};
    const EffectBase* sharedFrom = nullptr;
    Effect::EffectDefine* inputEffect = nullptr;
};

// Registers TestEffect<Tag> with the given header.
template <int Tag>
std::shared_ptr<TestEffect<Tag>>
registerTestEffect(Effect::EffectService& registry, const wchar_t* name, uint8_t kind = Effect::EffectBase::KindFilter,
                   uint8_t media = Effect::EffectBase::MediaVideo, uint8_t target = Effect::EffectBase::TargetVideo,
                   const wchar_t* category = L"")
{
    TestEffect<Tag>::nextName = name;
    TestEffect<Tag>::nextKind = kind;
    TestEffect<Tag>::nextMedia = media;
    TestEffect<Tag>::nextTarget = target;
    TestEffect<Tag>::nextCategory = category;
    return registry.registerEffect<TestEffect<Tag>>();
}

// A fake installation that points the path variables back at the test program's folder when it
// goes, as the other tests of this program expect.
class ScopedInstall : public TempInstall {
public:
    ~ScopedInstall()
    {
        wchar_t module[MAX_PATH];
        const std::wstring exe(module, ::GetModuleFileNameW(nullptr, module, MAX_PATH));
        System::FileName::initializeVariableList(exe.substr(0, exe.rfind(L'\\')));
    }
};

// A fake installation, an in-memory main settings store and effect.conf.
class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override { Support::MessageBoxRecorder::instance().reset(); }

    std::unique_ptr<Effect::EffectService> makeRegistry()
    {
        return std::make_unique<Effect::EffectService>(mainStore, effectConf);
    }

    static std::vector<std::wstring> boxTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    ScopedInstall install;
    System::IniFile mainStore;
    System::IniFile effectConf;
};

} // namespace RegistryTest
