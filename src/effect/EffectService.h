#pragma once

#include "effect/AliasDefine.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "effect/NameHash.h"
#include "effect/Palette.h"
#include "effect/movement/MovementCatalog.h"
#include "effect/movement/MovementDefine.h"
#include "effect/movement/MovementParams.h"
#include "system/Exception.h"
#include "system/IniFile.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Effect {

struct ScriptFileKind;

// The registry that knows every effect, movement and alias by name, with their menu settings.
// Filled on the UI thread while it is built; afterwards its maps are read without a lock, also by
// render workers, and only the alias list and the menu settings change (UI thread).
class EffectService final : private MovementSource {
public:
    // Binds the menu settings to the setting service's main store and reads effect.conf there.
    EffectService();
    EffectService(System::IniFile& mainStore, const System::IniFile& effectConf);
    ~EffectService();
    EffectService(const EffectService&) = delete;
    EffectService& operator=(const EffectService&) = delete;

    // Prototypes of movement and effect classes. Each call takes the next running index (the
    // entry's default menu order) once the prototype is built. A name registered before is
    // refused with one error box and the first entry stays; a class that throws is reported in
    // an error box. Either way registration goes on and the result is empty.
    template <class T, class... Args> std::shared_ptr<T> registerMovement(Args&&... args)
    {
        std::shared_ptr<T> prototype;
        try {
            prototype = std::make_shared<T>(std::forward<Args>(args)...);
        } catch (const std::exception& error) {
            reportFailure("Failed to register movement. [%s]\n\n%s", System::Detail::typeName<T>(), error);
            return nullptr;
        }
        return addMovement(prototype, System::Detail::typeName<T>()) ? prototype : nullptr;
    }
    template <class T, class... Args> std::shared_ptr<T> registerEffect(Args&&... args)
    {
        std::shared_ptr<T> prototype;
        try {
            prototype = std::make_shared<T>(std::forward<Args>(args)...);
        } catch (const std::exception& error) {
            reportFailure("Failed to register effect. [%s]\n\n%s", System::Detail::typeName<T>(), error);
            return nullptr;
        }
        return addEffect(prototype, System::Detail::typeName<T>()) ? prototype : nullptr;
    }
    // An alias file "%Alias%\<name>.object" (kind 100) or ".effect" (kind 101); takes the next
    // running index.
    AliasDefine& addAlias(std::wstring name, uint8_t kind);
    // Every "%Alias%\*.<extension>" in listing order as an alias entry of that kind, each taking
    // the next running index. A file that fails is reported in an error box and skipped.
    void registerAlias(const std::wstring& extension, uint8_t kind);
    // Drops every alias entry (their menu settings are written back), then registers "object"
    // (kind 100) and "effect" (kind 101) again; the orders keep growing with each reload.
    void reloadAlias();

    // Throw "not found effect." (the name as note) / "not found movement.".
    EffectDefine& findEffect(const std::wstring& name);
    const EffectDefine& findEffect(const std::wstring& name) const;
    MovementDefine& findMovement(const std::wstring& name);
    // The registered prototype, or null; for lookups where a missing name is no error.
    const EffectBase* findPrototype(const std::wstring& name) const;
    // Dropped files: whether the extension is one an input takes (text, figure, model, media
    // readers), and the input effect for the file itself, empty when none reads it.
    static bool isInputFile(const std::wstring& path);
    static const wchar_t* getInputEffectName(const std::wstring& path);
    // A new instance with the class defaults, or empty for an unregistered name.
    std::shared_ptr<EffectBase> createEffect(const std::wstring& name) const;
    // The entry of a name read from a legacy file, registered as it is or under the name that
    // effect.conf [OldScript] maps it to; throws as findEffect.
    EffectDefine& findLegacyEffect(const std::wstring& name);
    std::wstring mapOldScriptName(const std::wstring& name) const;
    // The prototype of a built-in whose passes other effects reuse ("ぼかし", "放射ブラー");
    // throws "default effect not found" when it is absent or of another class.
    template <class T> T& getDefaultEffect(const wchar_t* name) const
    {
        const auto found = effects_.find(name);
        T* prototype =
            found == effects_.end() ? nullptr : dynamic_cast<T*>(found->second.getRegisteredPrototype().get());
        if (!prototype) {
            throw System::Exception::fromMessage("Effect::EffectService::getDefaultEffect", "default effect not found",
                                                 std::string(System::Detail::typeName<T>()));
        }
        return *prototype;
    }
    // The output a new object of this input effect gets; throws "invalid input effect type.".
    EffectDefine& getOutputEffect(const EffectDefine& input);

    // Selector 0 takes every kind; 200 the entries that create objects (inputs, controls, object
    // aliases, outputs that bring their input); 201 those that join an effect chain (filters,
    // effect aliases); any other the kind itself. Media and target 0 take everything. Sorted
    // by order.
    enum Selector : uint8_t { SelectorAll = 0, SelectorObject = 200, SelectorEffect = 201 };
    std::vector<EffectMenuDefine*> getEffectMenuList(uint8_t selector, uint8_t media, uint8_t target);
    // The distinct non-empty labels of every effect and alias, in menu order.
    std::vector<const std::wstring*> getEffectLabelList();
    // The movements offered in menus, sorted by order after `edit` (when given) had its say.
    using MovementList = std::vector<MovementDefine*>;
    MovementList getMovementMenuList(std::function<void(MovementList& list)> edit);
    // The label of the first alias of that name (either kind); none: nothing happens.
    void setAliasLabel(const std::wstring& name, const std::wstring& label);

    // The movement-parameter presets and the palettes, loaded by the constructor after the aliases.
    MovementParamsManager& getMovementParamsManager() { return movementParams_; }
    PaletteManager& getPaletteManager() { return palettes_; }

    // False while the constructor runs.
    bool isReady() const { return ready_; }

    // The script collections of the application folder, then the trusted script files of
    // "%Script%" and its sub-folders. Once the registry is ready (a reload, inside an edit
    // scope) only the texts of entries registered before are replaced.
    void registerScript();
    // "%Script%" itself for an empty sub-folder.
    void registerScriptFolder(const std::wstring& subFolder);
    // One entry per script of the file; language: the engine the file's kind names, or none.
    template <class T>
    void registerScriptEffect(std::wstring path, const std::wstring& subFolder, ScriptFileKind kind,
                              const char* language);
    void registerScriptMovement(std::wstring path, const std::wstring& subFolder, ScriptFileKind kind,
                                const char* language);
    // One effect per loaded filter plug-in, in load order.
    void registerFilterPlugin();

    // A filter plug-in as the registry takes it: `create` makes its prototype (and may throw);
    // the label is the plug-in's menu label, if it gives one.
    struct FilterPrototype {
        std::function<std::shared_ptr<EffectBase>()> create;
        std::string_view typeName;
        uint8_t kind = 0;
        std::optional<std::wstring> label;
    };
    // The plug-in layer installs the loaded plug-ins while it lives; the default has none.
    using FilterPrototypeFactory = std::function<std::vector<FilterPrototype>()>;
    static System::Seam<FilterPrototypeFactory>& filterPrototypeFactory();
    // Whether the user allows a script file (subFolder empty for "%Script%" itself); installed
    // by the trust store while it lives. The default trusts none: only the application's own
    // collections run.
    using ScriptTrust = std::function<bool(const std::wstring& path, const std::wstring& subFolder)>;
    static System::Seam<ScriptTrust>& scriptTrust();
    // The user's scripts (not the application's collections, no scene changes): a row is the
    // information text or the name, and the kind text.
    using ScriptListRow = std::vector<std::wstring>;
    std::vector<ScriptListRow> getScriptList() const;

    // Set while the registry lives: 移動無し, 直線移動(時間制御) and 再生範囲.
    static inline const MovementBase* defaultMovement = nullptr;
    static inline const MovementBase* defaultTimeControlMovement = nullptr;
    static inline const MovementBase* defaultPlayRangeMovement = nullptr;

private:
    using EffectMap = std::unordered_map<std::wstring, EffectDefine, NameHash>;
    using MovementMap = std::unordered_map<std::wstring, MovementDefine, NameHash>;

    void registerBuiltinMovements();
    void registerBuiltinEffects();
    int takeIndex() { return runningIndex_++; }
    bool addMovement(std::shared_ptr<MovementBase> prototype, std::string_view typeName);
    bool addEffect(std::shared_ptr<EffectBase> prototype, std::string_view typeName);
    static void reportFailure(const char* format, std::string_view typeName, const std::exception& error);

    const MovementBase& getDefaultMovementPrototype() const override { return *defaultMovement; }
    const MovementBase* findMovementPrototype(const std::wstring& name) const override;

    System::IniFile& mainStore_;
    const System::IniFile& effectConf_;
    // Released after the entries, presets last.
    MovementParamsManager movementParams_{mainStore_};
    PaletteManager palettes_{mainStore_};
    bool ready_ = false;
    int runningIndex_ = 0;
    // Released in reverse: aliases, movements, effects; each entry writes its menu settings back.
    EffectMap effects_{8};
    MovementMap movements_{8};
    std::vector<std::unique_ptr<AliasDefine>> aliases_;
};

} // namespace Effect
