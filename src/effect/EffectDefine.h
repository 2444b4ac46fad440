#pragma once

#include "effect/EffectMenuDefine.h"

#include <memory>
#include <string>

namespace Effect {

// The name as shown: through the effect texts of the active language file, if any.
std::wstring translateEffectName(const std::wstring& name);

// The registry's entry of one effect: its prototype, the menu settings of section
// "Effect.<name>" and the user's default parameters in "%Default%\<name>.effect". The prototype
// is read from any thread once registered; the defaults change on the UI thread only.
class EffectDefine : public EffectMenuDefine {
public:
    // The default label is the prototype's category; the entry is shown.
    EffectDefine(System::IniFile& store, std::shared_ptr<EffectBase> prototype, int order);

    std::wstring getName() const override;
    // Translated through the effect texts when a language file is active.
    std::wstring getDisplayName() const override;
    uint8_t getType() override;
    uint8_t getMediaType() override;
    uint8_t getTargetType() override;
    // The instance carries the very name text of the prototype.
    bool isSameEffect(const EffectBase& effect) const override;

    // A new instance with the class defaults that shares the prototype's resources.
    std::shared_ptr<EffectBase> createEffect() const;
    // The prototype with the user's defaults, read on first use. A bad file throws once; the
    // file is not read again before the defaults are saved anew.
    EffectBase& getPrototype();
    // The prototype as registered, without reading the defaults.
    const std::shared_ptr<EffectBase>& getRegisteredPrototype() const { return prototype_; }

    // "%Default%\<name>.effect", expanded. Throws "invalid default file name." for a name that
    // cannot be a file name inside that folder (names of script entries and plug-ins).
    std::wstring getDefaultFilePath() const;
    // Writes the effect as this entry's defaults; effects of other entries are ignored.
    void saveDefaultFile(const EffectBase& effect);
    // Removes the defaults and returns the prototype to the class defaults; effects of other
    // entries are ignored.
    void deleteDefaultFile(const EffectBase& effect);

private:
    std::shared_ptr<EffectBase> prototype_;
    bool defaultsLoaded_ = false;
};

} // namespace Effect
