#include "effect/EffectService.h"

#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <memory>

// The alias entries of the registry, one per file of "%Alias%".
namespace Effect {

namespace {

// The file name up to its last "."; the whole name when it has none.
std::wstring getAliasName(const std::wstring& fileName)
{
    const size_t slash = fileName.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos) {
        name.resize(dot);
    }
    return name;
}

} // namespace

void EffectService::registerAlias(const std::wstring& extension, uint8_t kind)
{
    for (const auto& info : System::File::getFileList(L"%Alias%\\*." + extension)) {
        const std::wstring name = getAliasName(info.name);
        const int order = takeIndex();
        try {
            // The entry's name comes back as a path when the alias is used and is the key of its
            // menu settings: an empty name or one that could not be typed is no entry.
            if (!System::FileName::isSafeFileName(name)) {
                throw System::Exception::fromMessageFormat("Effect::EffectService::registerAlias",
                                                           "the name cannot be used as a file name.", L"%s",
                                                           info.name.c_str());
            }
            aliases_.push_back(std::make_unique<AliasDefine>(mainStore_, *this, name, extension, kind, order));
            System::Log::infoW("Effect::EffectService::registerAlias", L"register alias [%s]", name.c_str());
        } catch (const std::exception& error) {
            System::ErrorReport::showError(L"Failed to register alias. [%s]\n\n%s", name.c_str(),
                                           System::ansiToWide(error.what()).c_str());
        }
    }
}

void EffectService::reloadAlias()
{
    aliases_.clear();
    registerAlias(L"object", EffectMenuDefine::KindObjectAlias);
    registerAlias(L"effect", EffectMenuDefine::KindEffectAlias);
}

} // namespace Effect
