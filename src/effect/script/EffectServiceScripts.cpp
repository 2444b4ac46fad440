/*
 * Registers script effects, script movements and filter plugins into the effect registry, and
 * lists the user's scripts. registerScript reads the application's bundled collections, then the
 * script folder and each of its sub-folders. It passes every allowed file to a registration method
 * chosen by its extension. While ready_ is unset, each entry becomes a new prototype with a label.
 * Once ready_ is set, the same walk only replaces the text of entries already known, so a reload
 * never adds or removes effects.
 */
#include "effect/EffectService.h"

#include "effect/script/SceneChangeScript.h"
#include "effect/script/ScriptEffectDropFile.h"
#include "effect/script/ScriptFileParser.h"
#include "effect/script/ScriptMovement.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"
#include "translate/TranslateService.h"

#include <cwctype>

namespace Effect {

namespace {

// A file of %Script% or one of its sub-folders that the user allows; without a trust store
// nothing outside the application folder is run.
bool isScriptTrusted(const std::wstring& path, const std::wstring& subFolder)
{
    // The seam's default refuses every path, so folder scripts are only registered once a trust
    // store is installed.
    return EffectService::scriptTrust().get()(path, subFolder);
}

std::wstring translateDialogText(const wchar_t* text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    // The text stays untranslated when translation is off or the service does not exist.
    if (!Translate::TranslateService::isActive() || !translate) {
        return text;
    }
    return Translate::TranslateService::findText(translate->dialog, text);
}

// Whether the script's folder lies in the script folder, letter case ignored.
bool isInFolder(const std::wstring& directory, const std::wstring& folder)
{
    // This is a prefix test: the directory counts as inside when its first folder.size()
    // characters match the folder, after towlower.
    if (directory.size() < folder.size()) {
        return false;
    }
    for (size_t i = 0; i < folder.size(); ++i) {
        if (std::towlower(directory[i]) != std::towlower(folder[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void EffectService::registerScript()
{
    // Bundled files are marked builtIn, get an empty sub-folder and skip the trust check.
    constexpr ScriptFileKind builtIn{.builtIn = true};
    // The collections shipped with the application are not put to the user.
    registerScriptEffect<ScriptInput>(System::FileName::makeExpandedPath(L"%AppInstall%\\script.obj2"), {}, builtIn,
                                      nullptr);
    registerScriptEffect<ScriptFilter>(System::FileName::makeExpandedPath(L"%AppInstall%\\script.anm2"), {}, builtIn,
                                       nullptr);
    registerScriptEffect<CameraScript>(System::FileName::makeExpandedPath(L"%AppInstall%\\script.cam2"), {}, builtIn,
                                       nullptr);
    registerScriptEffect<SceneChangeScript>(System::FileName::makeExpandedPath(L"%AppInstall%\\script.scn2"), {},
                                            builtIn, nullptr);
    registerScriptMovement(System::FileName::makeExpandedPath(L"%AppInstall%\\script.tra2"), {}, builtIn, nullptr);
    // The empty sub-folder stands for %Script% itself.
    registerScriptFolder({});
    for (const std::wstring& subFolder : System::File::getDirectoryList(L"%Script%\\*")) {
        registerScriptFolder(subFolder);
    }
}

void EffectService::registerScriptFolder(const std::wstring& subFolder)
{
    // For example, the sub-folder "fx" gives %Script%\fx\.
    const std::wstring folder = subFolder.empty() ? L"%Script%\\" : L"%Script%\\" + subFolder + L"\\";
    using Register = void (EffectService::*)(std::wstring, const std::wstring&, ScriptFileKind, const char*);
    struct Pattern {
        const wchar_t* pattern;
        Register registration;
        bool legacy;
    };
    // Each extension maps to the registration for its kind. The legacy flag both marks the file
    // kind for the parser and selects ScriptEffect::legacyEngine as the language, while the others
    // pass null.
    static const Pattern patterns[] = {
        {L"*.obj2", &EffectService::registerScriptEffect<ScriptInput>, false},
        {L"*.anm2", &EffectService::registerScriptEffect<ScriptFilter>, false},
        {L"*.cam2", &EffectService::registerScriptEffect<CameraScript>, false},
        {L"*.scn2", &EffectService::registerScriptEffect<SceneChangeScript>, false},
        {L"*.tra2", &EffectService::registerScriptMovement, false},
        {L"*.obj", &EffectService::registerScriptEffect<ScriptInput>, true},
        {L"*.anm", &EffectService::registerScriptEffect<ScriptFilter>, true},
        {L"*.cam", &EffectService::registerScriptEffect<CameraScript>, true},
        {L"*.scn", &EffectService::registerScriptEffect<SceneChangeScript>, true},
        {L"*.tra", &EffectService::registerScriptMovement, true},
    };
    for (const Pattern& pattern : patterns) {
        for (const System::File::FileInfo& file : System::File::getFilePathList(folder + pattern.pattern)) {
            // Trust is asked per file, before anything in it is read.
            if (isScriptTrusted(file.name, subFolder)) {
                (this->*pattern.registration)(file.name, subFolder, {.legacy = pattern.legacy},
                                              pattern.legacy ? ScriptEffect::legacyEngine : nullptr);
            }
        }
    }
    // Native modules beside the scripts are put to the user with them: `require` loads only the
    // ones accepted here.
    if (!ready_) {
        for (const System::File::FileInfo& file : System::File::getFilePathList(folder + L"*.dll")) {
            // The answer is dropped. The call exists so that the trust store is asked about each
            // module beside the scripts, and only on the first pass.
            isScriptTrusted(file.name, subFolder);
        }
    }
}

template <class T>
void EffectService::registerScriptEffect(std::wstring path, const std::wstring& subFolder, ScriptFileKind kind,
                                         const char* language)
{
    // One file can hold several entries, and all of them share the file's directory.
    std::vector<ScriptEntry> entries = ScriptFileParser::readScriptFile(path, kind);
    const std::wstring directory = System::FileName::getDirectory(path);
    for (ScriptEntry& entry : entries) {
        if (ready_) {
            // A reload replaces texts only: new entries wait for the next start.
            const auto found = effects_.find(entry.name);
            if (found != effects_.end()) {
                // Only a registered ScriptEffect gets the new text. A name now held by another
                // kind of effect is left alone.
                if (auto* script = dynamic_cast<ScriptEffect*>(found->second.getRegisteredPrototype().get())) {
                    script->setScriptText(std::move(entry));
                }
            }
            // Names not registered at start-up are skipped on a reload.
            continue;
        }
        const std::shared_ptr<T> prototype = registerEffect<T>(entry.name.c_str());
        // A null prototype means the registry declined the name, and the file's other entries
        // still go on.
        if (!prototype) {
            continue;
        }
        const auto found = effects_.find(entry.name);
        // registerEffect just succeeded for this name, so a missing map entry means the registry
        // is inconsistent, and this throws instead of going on.
        if (found == effects_.end()) {
            throw System::Exception::fromMessage("Effect::EffectService::registerScriptEffect",
                                                 "not found script effect.");
        }
        // A label the user stored wins over the sub-folder and the script's own "--label".
        std::wstring* label = nullptr;
        // Only without a stored section does the label start as the sub-folder, and only then is
        // its address passed on so setScriptSource may change it. With a stored section, null is
        // passed and the stored label is kept.
        if (!mainStore_.hasSection(found->second.getSectionName())) {
            if (!subFolder.empty()) {
                found->second.label = subFolder;
            }
            label = &found->second.label;
        }
        prototype->setScriptSource(std::move(entry), directory, label, language);
        prototype->reportItemKeyCollisions();
    }
}

// These explicit instantiations cover the four script kinds, so code outside this file can link
// against the template.
template void EffectService::registerScriptEffect<ScriptInput>(std::wstring, const std::wstring&, ScriptFileKind,
                                                               const char*);
template void EffectService::registerScriptEffect<ScriptFilter>(std::wstring, const std::wstring&, ScriptFileKind,
                                                                const char*);
template void EffectService::registerScriptEffect<CameraScript>(std::wstring, const std::wstring&, ScriptFileKind,
                                                                const char*);
template void EffectService::registerScriptEffect<SceneChangeScript>(std::wstring, const std::wstring&, ScriptFileKind,
                                                                     const char*);

void EffectService::registerScriptMovement(std::wstring path, const std::wstring& subFolder, ScriptFileKind kind,
                                           const char* language)
{
    std::vector<ScriptEntry> entries = ScriptFileParser::readScriptFile(path, kind);
    const std::wstring directory = System::FileName::getDirectory(path);
    for (ScriptEntry& entry : entries) {
        if (ready_) {
            const auto found = movements_.find(entry.name);
            if (found != movements_.end()) {
                if (auto* script = dynamic_cast<ScriptMovement*>(&found->second.getPrototype())) {
                    // Movements take only the new text; the name, engine and parameters stay as
                    // first registered.
                    script->setScriptText(std::move(entry.text));
                }
            }
            continue;
        }
        // A null language means the default engine, as for .tra2 files; legacy .tra files pass
        // ScriptEffect::legacyEngine.
        const std::wstring engine = System::utf8ToWide(language ? language : ScriptEffect::defaultEngine);
        const std::shared_ptr<ScriptMovement> prototype =
            registerMovement<ScriptMovement>(entry.name, std::move(entry.text), engine);
        // A null prototype means registerMovement declined the name, and the next entry is tried.
        if (!prototype) {
            continue;
        }
        const auto found = movements_.find(entry.name);
        if (found == movements_.end()) {
            throw System::Exception::fromMessage("Effect::EffectService::registerScriptMovement",
                                                 "not found script movement.");
        }
        std::wstring* label = nullptr;
        // This follows the same label rule as script effects: a stored section keeps the user's
        // label, and makeScriptParams then receives null.
        if (!mainStore_.hasSection(found->second.getSectionName())) {
            if (!subFolder.empty()) {
                found->second.label = subFolder;
            }
            label = &found->second.label;
        }
        prototype->setDirectory(directory);
        prototype->makeScriptParams(label);
    }
}

System::Seam<EffectService::ScriptTrust>& EffectService::scriptTrust()
{
    // The default refuses every path.
    static System::Seam<ScriptTrust> seam(System::SeamThread::Ui,
                                          [](const std::wstring&, const std::wstring&) { return false; });
    return seam;
}

System::Seam<EffectService::FilterPrototypeFactory>& EffectService::filterPrototypeFactory()
{
    static System::Seam<FilterPrototypeFactory> seam(System::SeamThread::Ui,
                                                     [] { return std::vector<FilterPrototype>(); });
    return seam;
}

void EffectService::registerFilterPlugin()
{
    // The factory is called once per registration and builds the list afresh. The default factory
    // yields no plugins.
    for (const FilterPrototype& plugin : filterPrototypeFactory().get()()) {
        std::shared_ptr<EffectBase> prototype;
        try {
            // A plugin whose create throws is reported and skipped, so the remaining plugins still
            // register.
            prototype = plugin.create();
        } catch (const std::exception& error) {
            reportFailure("Failed to register effect. [%s]\n\n%s", plugin.typeName, error);
            continue;
        }
        if (!addEffect(prototype, plugin.typeName)) {
            continue;
        }
        // After a successful addEffect, the map must hold the prototype's name; a miss throws.
        const auto found = effects_.find(prototype->name);
        if (found == effects_.end()) {
            throw System::Exception::fromMessage("Effect::EffectService::registerFilterPlugin",
                                                 "not found filter plugin effect.");
        }
        if (!mainStore_.hasSection(found->second.getSectionName())) {
            if (plugin.label) {
                found->second.label = *plugin.label;
            } else {
                // A plugin with no label of its own goes under カスタムオブジェクト when it is an input, and
                // under 加工 for any other kind.
                found->second.label = plugin.kind == EffectBase::KindInput ? L"カスタムオブジェクト" : L"加工";
            }
        }
    }
}

std::vector<EffectService::ScriptListRow> EffectService::getScriptList() const
{
    std::wstring folder = System::FileName::makeExpandedPath(L"%Script%");
    // The trailing backslash is dropped so the prefix test does not require it in each script's
    // directory.
    if (folder.ends_with(L'\\')) {
        folder.pop_back();
    }
    std::vector<ScriptListRow> rows;
    const auto addRow = [&](const std::wstring& directory, const std::wstring& information, const std::wstring& name,
                            const wchar_t* kind) {
        if (isInFolder(directory, folder)) {
            // A row shows the script's information text, or its name when that text is empty,
            // beside the translated kind label.
            rows.push_back({information.empty() ? name : information, translateDialogText(kind)});
        }
    };
    // This template lambda filters the effect map by prototype type, and is called below with
    // explicit template arguments.
    const auto addEffects = [&]<class T>(const wchar_t* kind) {
        for (const auto& [name, entry] : effects_) {
            if (const auto* script = dynamic_cast<const T*>(entry.getRegisteredPrototype().get())) {
                const ScriptEffect::CommonResource& source = *script->getCommonResource();
                addRow(source.directory, source.information, source.name, kind);
            }
        }
    };
    addEffects.operator()<ScriptFilter>(L"フィルタ効果");
    addEffects.operator()<ScriptInput>(L"オブジェクト");
    addEffects.operator()<CameraScript>(L"カメラ効果");
    // Script movements are read from the movement map and listed after the effects.
    for (const auto& [name, entry] : movements_) {
        if (const auto* script = dynamic_cast<const ScriptMovement*>(&entry.getPrototype())) {
            addRow(script->getDirectory(), script->getInformation(), script->name, L"トラックバー");
        }
    }
    // Rows are grouped by kind. Within a kind they follow the unordered map's iteration order,
    // which is unspecified.
    return rows;
}

} // namespace Effect
