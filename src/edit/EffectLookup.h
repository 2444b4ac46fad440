#pragma once

#include "system/Seam.h"

#include <string>
#include <string_view>

namespace Effect {
class EffectBase;
}

namespace Edit {

// What the project model asks of the effect registry: the registered prototypes by name and the
// pairings of inputs and outputs. The registry installs one at start-up (after registration, so
// the prototypes stay put); tests install their own. Read from any thread afterwards.
class EffectLookup {
public:
    virtual ~EffectLookup() = default;

    // The registered prototype of that name, or null.
    virtual const Effect::EffectBase* findEffect(std::wstring_view name) const = 0;
    // The output effect a new object of this input gets, or null when there is none.
    virtual const Effect::EffectBase* getOutputEffect(const Effect::EffectBase& input) const = 0;
    // The input effect an output brings along when it starts a chain (particles), or null.
    virtual const Effect::EffectBase* getInputEffect(const Effect::EffectBase& output) const;
    // The input effect that takes a dropped file, or empty when none does.
    virtual std::wstring getInputEffectName(const std::wstring& path) const;
    // A quick test while files are dragged over: whether some input may take the file. The
    // default asks getInputEffectName.
    virtual bool isInputFile(const std::wstring& path) const;
    // How many layers below its own the effect's layer-range item controls; 0 = all of them.
    virtual int getLayerRange(const Effect::EffectBase& effect) const;

    // Replaced only while no edit scope or render task runs; null puts back the default, whose
    // every question throws "not found effect.".
    static System::Seam<const EffectLookup*>& seam();
    static const EffectLookup& get();
    // The prototype; throws "not found effect." (place "Effect::EffectService::findEffect").
    static const Effect::EffectBase& find(std::wstring_view name);
};

} // namespace Edit
