/*
 * Keeps one registered effect prototype as a menu entry and manages the user's default parameters
 * for it in a per-name ".effect" file. getPrototype reads that file into the prototype on first
 * use and then marks it loaded. saveDefaultFile writes a file and clears the mark, so the next
 * getPrototype reads the saved values back. deleteDefaultFile removes the file and copies a fresh
 * instance's item data into the prototype. The path comes from the prototype's name and is refused
 * for names that are not safe file names.
 */
#include "effect/EffectDefine.h"

#include "effect/EffectBase.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "translate/TranslateService.h"

#include <windows.h>

namespace Effect {

namespace {

// Saving writes the section as "%hs.%d", giving "Effect.0", and loading reads the indexed section
// of this kind and index, so both sides must change together.
constexpr const char* defaultSectionKind = "Effect";
constexpr int defaultSectionIndex = 0;

// True whenever the attributes can be read, and also for any error other than file or path not
// found.
bool fileExists(const std::wstring& path)
{
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = ::GetLastError();
    // Anything else (no access, a locked folder) is left to the reader, which reports it.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

} // namespace

// The find result is checked for null, so a missing service instance or an inactive service
// returns the name unchanged.
std::wstring translateEffectName(const std::wstring& name)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (!Translate::TranslateService::isActive() || !translate) {
        return name;
    }
    return Translate::TranslateService::findText(translate->effect, name.c_str());
}

// The base is built before prototype_ is moved into, so prototype->name and category are still
// read from a live pointer.
EffectDefine::EffectDefine(System::IniFile& store, std::shared_ptr<EffectBase> prototype, int order)
    : EffectMenuDefine(store, "Effect", prototype->name, order, prototype->category, true),
      prototype_(std::move(prototype))
{
}

std::wstring EffectDefine::getName() const
{
    return prototype_->name;
}

std::wstring EffectDefine::getDisplayName() const
{
    return translateEffectName(prototype_->name);
}

uint8_t EffectDefine::getType()
{
    return prototype_->kind;
}

uint8_t EffectDefine::getMediaType()
{
    return prototype_->media;
}

uint8_t EffectDefine::getTargetType()
{
    return prototype_->target;
}

bool EffectDefine::isSameEffect(const EffectBase& effect) const
{
    return effect.name == prototype_->name;
}

std::shared_ptr<EffectBase> EffectDefine::createEffect() const
{
    std::shared_ptr<EffectBase> effect = prototype_->createInstance();
    effect->shareResource(*prototype_);
    return effect;
}

EffectBase& EffectDefine::getPrototype()
{
    if (defaultsLoaded_) {
        return *prototype_;
    }
    // Set first: a file that fails to read is not read again until the defaults are saved anew.
    defaultsLoaded_ = true;
    // An unsafe name returns early, so getDefaultFilePath's throw is never reached from here and
    // the class defaults stay.
    if (!System::FileName::isSafeFileName(prototype_->name)) {
        return *prototype_;
    }
    const std::wstring path = getDefaultFilePath();
    if (!fileExists(path)) {
        return *prototype_;
    }
    System::IniFile file;
    file.loadFile(path);
    // Flags missing from the section reset to 0, and items whose key is missing keep their current
    // values.
    prototype_->loadIniSectionParameter(file.getIndexedSection(defaultSectionKind, defaultSectionIndex));
    return *prototype_;
}

std::wstring EffectDefine::getDefaultFilePath() const
{
    // Script and plug-in names come from files; one like "..\x" must not leave the folder.
    if (!System::FileName::isSafeFileName(prototype_->name)) {
        throw System::Exception::fromMessageFormat("Effect::EffectDefine::getDefaultFilePath",
                                                   "invalid default file name.", L"%s", prototype_->name);
    }
    // A name "Blur" gives "%Default%\Blur.effect" before the expansion.
    return System::FileName::makeExpandedPath(std::wstring(L"%Default%\\") + prototype_->name + L".effect");
}

void EffectDefine::saveDefaultFile(const EffectBase& effect)
{
    if (!isSameEffect(effect)) {
        return;
    }
    // Cleared before writing, so the next getPrototype reads the file again even if the write
    // below throws.
    defaultsLoaded_ = false;
    System::IniFile::Save save(getDefaultFilePath());
    save.writeSection(System::wideToUtf8(System::formatWideString(L"%hs.%d", defaultSectionKind, defaultSectionIndex)));
    effect.saveIniSectionParameter(save);
    save.commit();
}

void EffectDefine::deleteDefaultFile(const EffectBase& effect)
{
    if (!isSameEffect(effect)) {
        return;
    }
    const std::wstring path = getDefaultFilePath();
    // A file or folder that is already missing counts as deleted; any other error throws before
    // the prototype is touched.
    if (!::DeleteFileW(path.c_str())) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            throw System::Exception::fromWin32Error("Effect::EffectDefine::deleteDefaultFile", error);
        }
    }
    // Running onRegistered as registration does, then copying the item data, gives existing
    // holders of the prototype reference the class defaults.
    const std::shared_ptr<EffectBase> fresh = prototype_->createInstance();
    fresh->onRegistered();
    prototype_->setItemData(*fresh);
}

} // namespace Effect
