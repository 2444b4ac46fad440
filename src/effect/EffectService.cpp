/*
 * Builds the registry of effects, movements and aliases in a fixed order, then serves lookups by
 * name and menu lists. The constructor loads old-script tables, registers built-in movements,
 * takes the three default movement prototypes, installs itself as the movement source, and
 * registers built-in effects, scripts, filter plug-ins and aliases. Presets and palettes are
 * loaded last, and only then is the registry marked ready. Each registration takes a running index
 * as the entry's default order, and menu lists sort on that order, with the name as a tie-break.
 */
#include "effect/EffectService.h"

#include "effect/script/OldScriptTable.h"
#include "setting/SettingService.h"
#include "system/ErrorReport.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace Effect {

namespace {

Setting::SettingService& getSettings()
{
    return System::Singleton<Setting::SettingService>::get();
}

// Media or target of an entry against the requested one: 0 asks for anything, a request for
// both takes either one, and an entry for both fits every request but the camera.
bool fitsRequest(uint8_t entry, uint8_t request)
{
    // Target types are compared with the same media constants.
    if (request == entry || request == 0) {
        return true;
    }
    if ((entry == EffectBase::MediaVideo || entry == EffectBase::MediaAudio) &&
        request == EffectBase::MediaVideoAudio) {
        return true;
    }
    // An entry for video+audio fits a video request, and a video entry fits a video+audio request,
    // but a video+audio entry does not fit a camera request.
    return entry == EffectBase::MediaVideoAudio && request != EffectBase::MediaCamera;
}

template <class Define> void sortByOrder(std::vector<Define*>& list)
{
    std::sort(list.begin(), list.end(), [](const Define* a, const Define* b) {
        // Equal orders (a user's choice) fall back to the name so that menus stay put between runs.
        return a->order != b->order ? a->order < b->order : a->getName() < b->getName();
    });
}

} // namespace

EffectService::EffectService() : EffectService(getSettings().getMainStore(), getSettings().getEffectConf()) {}

EffectService::EffectService(System::IniFile& mainStore, const System::IniFile& effectConf)
    : mainStore_(mainStore), effectConf_(effectConf)
{
    // Before any legacy file or script parameter can be read.
    loadOldScriptTables(effectConf_);
    registerBuiltinMovements();
    // These names must come from registerBuiltinMovements; otherwise findMovement throws and
    // construction fails.
    defaultMovement = &findMovement(L"移動無し").getPrototype();
    defaultTimeControlMovement = &findMovement(L"直線移動(時間制御)").getPrototype();
    defaultPlayRangeMovement = &findMovement(L"再生範囲").getPrototype();
    // Before any effect is built: their number items take the default movement from here.
    movementSource().install(this);
    registerBuiltinEffects();
    registerScript();
    registerFilterPlugin();
    reloadAlias();
    movementParams_.loadMovementParams();
    palettes_.loadPalette();
    // Set last, so registerScript called by the constructor sees a registry that is not yet ready.
    ready_ = true;
}

EffectService::~EffectService()
{
    // Uninstalled first so that no movement lookup reaches a registry being torn down; the static
    // pointers point into prototypes owned by movements_.
    movementSource().install(nullptr);
    defaultMovement = nullptr;
    defaultTimeControlMovement = nullptr;
    defaultPlayRangeMovement = nullptr;
    // Explicit clears fix the release order of aliases, movements, effects before the members are
    // destroyed.
    aliases_.clear();
    movements_.clear();
    effects_.clear();
}

bool EffectService::addMovement(std::shared_ptr<MovementBase> prototype, std::string_view typeName)
{
    // The index is taken before insertion, so a refused duplicate still uses one up and orders may
    // have gaps.
    const int order = takeIndex();
    const std::wstring name = prototype->name;
    try {
        const auto [entry, inserted] = movements_.try_emplace(name, mainStore_, std::move(prototype), order);
        if (!inserted) {
            System::ErrorReport::showError(L"Failed to register movement. [%s]\n\n%s", name.c_str(),
                                           L"Duplicate movements with the same key exist.");
            return false;
        }
    } catch (const std::exception& error) {
        movements_.erase(name);
        reportFailure("Failed to register movement. [%s]\n\n%s", typeName, error);
        return false;
    }
    System::Log::infoW("Effect::EffectService::registerMovement", L"register movement [%s]", name.c_str());
    return true;
}

bool EffectService::addEffect(std::shared_ptr<EffectBase> prototype, std::string_view typeName)
{
    const int order = takeIndex();
    const std::wstring name = prototype->name;
    bool inserted = false;
    try {
        // Taken before the move so the prototype stays reachable; the entry's shared pointer keeps
        // it alive.
        EffectBase& effect = *prototype;
        inserted = effects_.try_emplace(name, mainStore_, std::move(prototype), order).second;
        if (!inserted) {
            System::ErrorReport::showError(L"Failed to register effect. [%s]\n\n%s", name.c_str(),
                                           L"Duplicate effects with the same key exist.");
            return false;
        }
        // Every step from here may throw, and a throw erases the just-inserted entry.
        effect.createCommonResource();
        // Plug-in and built-in items are known here; a script's once its header is read.
        effect.reportItemKeyCollisions();
        System::Log::infoW("Effect::EffectService::registerEffect", L"register effect [%s]", name.c_str());
        effect.onRegistered();
    } catch (const std::exception& error) {
        if (inserted) {
            // Its menu settings are written back as the entry goes.
            effects_.erase(name);
        }
        reportFailure("Failed to register effect. [%s]\n\n%s", typeName, error);
        return false;
    }
    return true;
}

void EffectService::reportFailure(const char* format, std::string_view typeName, const std::exception& error)
{
    // Copied into a std::string because a string_view need not end in a null for "%s".
    System::ErrorReport::showError(format, std::string(typeName).c_str(), error.what());
}

AliasDefine& EffectService::addAlias(std::wstring name, uint8_t kind)
{
    assert(kind == EffectMenuDefine::KindObjectAlias || kind == EffectMenuDefine::KindEffectAlias);
    // Kind 100 gives ".object"; any other kind that passes the assert gives ".effect".
    const wchar_t* extension = kind == EffectMenuDefine::KindObjectAlias ? L"object" : L"effect";
    aliases_.push_back(std::make_unique<AliasDefine>(mainStore_, *this, std::move(name), extension, kind, takeIndex()));
    return *aliases_.back();
}

EffectDefine& EffectService::findEffect(const std::wstring& name)
{
    // The non-const object makes the const_cast valid; the const overload does the lookup.
    return const_cast<EffectDefine&>(std::as_const(*this).findEffect(name));
}

const EffectDefine& EffectService::findEffect(const std::wstring& name) const
{
    const auto found = effects_.find(name);
    if (found == effects_.end()) {
        throw System::Exception::fromMessageFormat("Effect::EffectService::findEffect", "not found effect.", L"%s",
                                                   name.c_str());
    }
    return found->second;
}

MovementDefine& EffectService::findMovement(const std::wstring& name)
{
    const auto found = movements_.find(name);
    if (found == movements_.end()) {
        throw System::Exception::fromMessage("Effect::EffectService::findMovement", "not found movement.");
    }
    return found->second;
}

const MovementBase* EffectService::findMovementPrototype(const std::wstring& name) const
{
    const auto found = movements_.find(name);
    // Goes through the entry's getPrototype, whereas findPrototype below returns the registered
    // effect prototype without reading defaults.
    return found == movements_.end() ? nullptr : &found->second.getPrototype();
}

const EffectBase* EffectService::findPrototype(const std::wstring& name) const
{
    const auto found = effects_.find(name);
    return found == effects_.end() ? nullptr : found->second.getRegisteredPrototype().get();
}

std::shared_ptr<EffectBase> EffectService::createEffect(const std::wstring& name) const
{
    const auto found = effects_.find(name);
    return found == effects_.end() ? nullptr : found->second.createEffect();
}

EffectDefine& EffectService::findLegacyEffect(const std::wstring& name)
{
    const auto found = effects_.find(name);
    if (found != effects_.end()) {
        return found->second;
    }
    // A name with no mapping maps to itself, so findEffect then throws "not found effect.".
    return findEffect(mapOldScriptName(name));
}

std::wstring EffectService::mapOldScriptName(const std::wstring& name) const
{
    const System::IniFile::VALUE* mapped =
        effectConf_.getSection("OldScript").getValues().find(System::wideToUtf8(name));
    // The name is looked up in UTF-8; no entry returns the name unchanged.
    return mapped ? System::utf8ToWide(mapped->text) : name;
}

EffectDefine& EffectService::getOutputEffect(const EffectDefine& input)
{
    const EffectBase& prototype = *input.getRegisteredPrototype();
    switch (prototype.media) {
    case EffectBase::MediaVideo:
        // Video inputs get "標準描画", except the input named "フレームバッファ", which gets "基本出力".
        return findEffect(prototype.name == std::wstring_view(L"フレームバッファ") ? L"基本出力" : L"標準描画");
    case EffectBase::MediaAudio:
        return findEffect(L"音声再生");
    case EffectBase::MediaVideoAudio:
        return findEffect(L"映像再生");
    default:
        throw System::Exception::fromMessage("Effect::EffectService::getOutputEffect", "invalid input effect type.");
    }
}

std::vector<EffectMenuDefine*> EffectService::getEffectMenuList(uint8_t selector, uint8_t media, uint8_t target)
{
    const auto passesKind = [selector](EffectMenuDefine& entry, const EffectBase* prototype) {
        const uint8_t kind = entry.getType();
        switch (selector) {
        case SelectorAll:
            return true;
        case SelectorObject:
            // Aliases pass a null prototype, so only their kind decides; effects also pass when
            // their prototype has an input effect.
            return kind == EffectBase::KindInput || kind == EffectBase::KindControl ||
                   kind == EffectMenuDefine::KindObjectAlias || (prototype && prototype->getInputEffect());
        case SelectorEffect:
            return kind == EffectBase::KindFilter || kind == EffectMenuDefine::KindEffectAlias;
        default:
            // Any other selector is compared with the kind itself, so 3 takes filters.
            return kind == selector;
        }
    };
    const auto passes = [&](EffectMenuDefine& entry, const EffectBase* prototype) {
        return passesKind(entry, prototype) && fitsRequest(entry.getMediaType(), media) &&
               fitsRequest(entry.getTargetType(), target);
    };

    std::vector<EffectMenuDefine*> list;
    for (auto& [name, entry] : effects_) {
        if (passes(entry, entry.getRegisteredPrototype().get())) {
            list.push_back(&entry);
        }
    }
    for (const auto& alias : aliases_) {
        if (passes(*alias, nullptr)) {
            list.push_back(alias.get());
        }
    }
    // Effects and aliases are sorted together, so an alias can sit between effects.
    sortByOrder(list);
    return list;
}

std::vector<const std::wstring*> EffectService::getEffectLabelList()
{
    std::vector<EffectMenuDefine*> entries;
    for (auto& [name, entry] : effects_) {
        entries.push_back(&entry);
    }
    for (const auto& alias : aliases_) {
        entries.push_back(alias.get());
    }
    sortByOrder(entries);

    std::vector<const std::wstring*> labels;
    for (const EffectMenuDefine* entry : entries) {
        // Pointers into the entries, valid while the entries and their labels stay.
        const std::wstring& label = entry->label;
        const bool taken =
            std::any_of(labels.begin(), labels.end(), [&label](const std::wstring* other) { return *other == label; });
        if (!label.empty() && !taken) {
            labels.push_back(&label);
        }
    }
    return labels;
}

EffectService::MovementList EffectService::getMovementMenuList(std::function<void(MovementList& list)> edit)
{
    MovementList list;
    for (auto& [name, entry] : movements_) {
        // Reads the prototype through getPrototype, not the registered prototype.
        if (entry.getPrototype().inMenu) {
            list.push_back(&entry);
        }
    }
    // Runs before sorting, so entries the callback adds or reorders end up sorted too.
    if (edit) {
        edit(list);
    }
    sortByOrder(list);
    return list;
}

void EffectService::setAliasLabel(const std::wstring& name, const std::wstring& label)
{
    for (const auto& alias : aliases_) {
        // Only the first alias with this name is changed, whatever its kind.
        if (alias->getName() == name) {
            alias->label = label;
            return;
        }
    }
}

} // namespace Effect
