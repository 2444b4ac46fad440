#pragma once

#include "system/IniFile.h"

#include <string>

namespace Effect {
class EffectBase;
}

namespace Edit {

class Object;
class Scene;

// Reads legacy object files (".lro": CP932 text, frames and layers from 1, sections joined by
// "chain") into a scene, converting old effect names and old track texts through the
// [OldScript...] tables of effect.conf. UI thread, inside the caller's edit scope.
class ProjectConvert {
public:
    // The code page legacy files were written in, whatever the system's ANSI code page is.
    static constexpr unsigned legacyCodePage = 932;

    explicit ProjectConvert(const System::IniFile& effectConf) : effectConf_(effectConf) {}

    // Throws "layrix section not found" or a header error; returns the number of objects that
    // failed (each logged where it failed), the rest are in the scene.
    int loadSceneFromLro(Scene& scene, const std::wstring& path) const;
    // The current effect name of a legacy effect section.
    std::wstring convertOldScript(const System::IniFile::SectionRef& section) const;

private:
    // The effects of one object section; a media object may not start with a filter.
    void loadEffects(Object& object, const System::IniFile& file, const std::string& objectSection) const;
    // By name, else through effect.conf [OldScript]; throws "not found effect.".
    const Effect::EffectBase& findLegacyEffect(const std::wstring& name) const;

    const System::IniFile& effectConf_;
};

} // namespace Edit
