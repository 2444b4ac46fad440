/*
 * Describes an effect alias file under %Alias% as an effect-menu entry. The media and target types
 * are read lazily from the file's first Effect section, through the registered prototype of the
 * effect that section names. A media_ of 0 stands for "not yet known", so every query reloads the
 * file until a read succeeds.
 */
#include "effect/AliasDefine.h"

#include "effect/EffectService.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Text.h"

#include <exception>

namespace Effect {

AliasDefine::AliasDefine(System::IniFile& store, const EffectService& registry, std::wstring name,
                         std::wstring extension, uint8_t kind, int order)
    : EffectMenuDefine(store, System::wideToUtf8(L"Effect." + extension).c_str(), name, order, L"", true),
      registry_(registry), name_(std::move(name)), extension_(std::move(extension)), kind_(kind)
{
}

uint8_t AliasDefine::getMediaType()
{
    if (media_ == 0) {
        loadAliasInfo();
    }
    return media_;
}

uint8_t AliasDefine::getTargetType()
{
    if (media_ == 0) {
        loadAliasInfo();
    }
    return target_;
}

std::wstring AliasDefine::getFilePath() const
{
    return System::FileName::makeExpandedPath(L"%Alias%\\" + name_ + L"." + extension_);
}

void AliasDefine::loadAliasInfo()
{
    try {
        System::IniFile file;
        file.loadFile(getFilePath());
        const System::IniFile::SectionRef section = file.getIndexedSection("Effect", 0);
        // A file without an Effect section leaves both types unknown, the same as a failed read.
        if (!section.exists()) {
            return;
        }
        const EffectDefine& define = registry_.findEffect(section.getValue("effect.name").toString());
        const EffectBase& prototype = *define.getRegisteredPrototype();
        media_ = prototype.media;
        target_ = prototype.target;
    } catch (const std::exception&) {
        // An unreadable alias stays unknown (media 0) and is read again at the next query.
    }
}

} // namespace Effect
