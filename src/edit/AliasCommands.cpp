/*
 * The public commands log each request and hand the file contents to AliasFile inside a
 * CommandScope, which carries the undo record and the window refresh flags. A load failure is
 * posted as an error message instead of leaving the command as an exception. Saving goes through
 * saveAlias: a name dialog loop, a path check, an overwrite prompt, the write, and a reload of the
 * effect registry's alias list.
 */
#include "edit/EditCommand.h"

#include "edit/AliasFile.h"
#include "edit/CommandScope.h"
#include "edit/EditText.h"
#include "edit/Group.h"
#include "edit/Object.h"
#include "edit/ObjectList.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

// Saving timeline objects and effects as alias files, loading them back, and adding effects by name.
namespace Edit::EditCommand {

namespace {

constexpr wchar_t loadFailedText[] = L"エイリアスの読み込みに失敗しました";

// Missing paths and directories both count as absent, so a folder with the alias's name does not
// trigger the overwrite prompt.
bool fileExists(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void loadObjectList(const System::IniFile& file, int layer, int frame)
{
    ObjectList list;
    GroupNumberMap groups;
    // Sections "0", "1" and so on are read until the first one that is missing or empty, so a gap
    // ends the list. The shared group map makes equal group numbers join one group.
    for (int i = 0; AliasFile::pushObjectAliasFileToObjectList(list, file, std::to_string(i), groups); ++i) {
    }
    if (list.empty()) {
        throw System::Exception::fromMessage("Edit::EditCommand::loadObjectAlias", "no object defined.");
    }
    // The objects keep their relative places, so two that overlap in the file would overlap on
    // the timeline.
    std::vector<const Object*> sorted;
    for (const auto& object : list.objects) {
        sorted.push_back(object.get());
    }
    // Sorting by layer, then start, puts overlapping neighbours next to each other. Ends are
    // inclusive: on one layer, 0..10 followed by 10..20 fails because 10 <= 10.
    std::sort(sorted.begin(), sorted.end(), [](const Object* a, const Object* b) {
        return a->layer != b->layer ? a->layer < b->layer : a->start < b->start;
    });
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i]->layer == sorted[i - 1]->layer && sorted[i]->start <= sorted[i - 1]->end) {
            throw System::Exception::fromMessage("Edit::EditCommand::loadObjectAlias", "invalid frame number list.");
        }
    }
    placeObjectList(list, layer, frame, true);
}

void loadSingleObject(const System::IniFile& file, bool effectAlias, int layer, int frame)
{
    CommandScope scope;
    scope.section.layersChanged = true;
    scope.section.contentChanged = true;
    scope.section.timeWindowRefresh = true;
    Scene& scene = scope.getScene();
    // The zoom is held at no less than 1 so the division cannot be by zero. The default length is
    // 800000/zoom frames; for example, zoom 1000 at frame 50 gives end 850. The sum is taken in
    // long long and capped at maxFrame.
    const int zoom = std::max(scene.editState.zoom.value, 1);
    const int end = static_cast<int>(
        std::min<long long>(static_cast<long long>(frame) + 800000 / zoom, LayerObjectManager::maxFrame));
    const auto object = effectAlias ? AliasFile::loadObjectAliasFileEffect(scene, file, layer, frame, end)
                                    : AliasFile::loadObjectAliasFile(scene, file, layer, frame, end);
    // The undo record is made from the created object. Focus is moved, and focusChanged is flagged
    // only when it really changes.
    scope.undo.pushObjectCreate(object);
    auto& focus = scene.editState.focusObject;
    if (focus != object) {
        focus = object;
        scope.section.focusChanged = true;
    }
}

// The effect-chain scope shared by loadEffectAlias and setEffect; `change` adds the effects.
template <typename Change>
void changeEffects(const std::shared_ptr<Object>& object, const Effect::EffectBase* after, bool replace,
                   const Change& change)
{
    CommandScope scope;
    scope.section.settingPanelsRebuild = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.textWindowRefresh = true;
    scope.section.contentChanged = true;
    scope.section.target = object;
    // The undo snapshot is taken before change runs, so undo restores the chain as it was before
    // the effects were added.
    scope.undo.pushObjectEffect(object);
    change(*object);
    // With replace, `after` is removed only after the new effects were placed behind it, so they
    // take its place in the chain.
    if (replace) {
        object->removeEffect(after);
    }
    object->fixEffectList();
}

// The save flow common to the three alias kinds; `write` throws when the file cannot be written.
template <typename Write> void saveAlias(const std::wstring& word, const wchar_t* extension, const Write& write)
{
    EditDialogs& dialogs = CommandScope::getEditService().getHooks().getDialogs();
    auto* registry = System::Singleton<Effect::EffectService>::find();
    // The labels are copied out of the registry, so the dialog gets an empty list when there is no
    // registry.
    std::vector<std::wstring> labels;
    if (registry) {
        for (const std::wstring* label : registry->getEffectLabelList()) {
            labels.push_back(*label);
        }
    }
    std::wstring name;
    std::wstring label;
    std::wstring path;
    // Cancel returns without writing. A name that makeAliasPath rejects shows an error and opens
    // the dialog again, and so does declining to overwrite an existing file.
    for (;;) {
        if (!dialogs.showAliasDialog(word, name, label, labels)) {
            return;
        }
        try {
            path = AliasFile::makeAliasPath(name, extension);
        } catch (const std::exception& error) {
            // A name that could write outside the alias folder never reaches the disk.
            System::ErrorReport::showError(
                "%s\n\n%s", System::wideToAnsi(translateMessage(L"エイリアスの保存に失敗しました")).c_str(),
                error.what());
            continue;
        }
        if (!fileExists(path) ||
            System::ErrorReport::showConfirm(translateMessage(L"同名のエイリアスが存在しています\n上書きしますか？"))) {
            break;
        }
    }
    // A write failure is shown to the user and not rethrown, so the registry reload below still
    // runs.
    try {
        write(path);
    } catch (const std::exception&) {
        System::ErrorReport::showError(L"%s", translateMessage(L"エイリアスの保存に失敗しました").c_str());
    }
    // Also after a failure, so that the menus list the alias files as the disk holds them.
    if (registry) {
        registry->reloadAlias();
        registry->setAliasLabel(name, label);
    }
}

} // namespace

void loadObjectAlias(const std::wstring& path, int layer, int frame)
{
    System::Log::infoW("Edit::EditCommand::loadObjectAlias", L"load object [%s] layer=%d frame=%d", path.c_str(), layer,
                       frame);
    EditService& edit = CommandScope::getEditService();
    try {
        System::IniFile file;
        file.loadFile(path);
        // Dropped files keep the case the user gave them; the file system ignores it.
        const bool effectAlias = System::FileName::getExtension(path) == L"effect";
        // A .effect file, or a file with an "Object" section, becomes one object; any other file
        // is read as a numbered object list.
        if (effectAlias || file.getSection("Object").exists()) {
            loadSingleObject(file, effectAlias, layer, frame);
        } else {
            loadObjectList(file, layer, frame);
        }
    } catch (const std::exception&) {
        // Any exception from reading or placing ends up here as one posted message, and it does
        // not propagate out of the command.
        edit.getHooks().postError(loadFailedText);
    }
}

void loadEffectAlias(const std::shared_ptr<Object>& object, const std::wstring& path, const Effect::EffectBase* after,
                     bool replace)
{
    // A null object is a no-op, checked before the log line reads its layer.
    if (!object) {
        return;
    }
    System::Log::infoW("Edit::EditCommand::loadEffectAlias", L"load effect [%s] layer=%d frame=%d", path.c_str(),
                       object->layer, object->start);
    EditService& edit = CommandScope::getEditService();
    try {
        System::IniFile file;
        file.loadFile(path);
        changeEffects(object, after, replace,
                      [&](Object& target) { AliasFile::loadEffectAliasFile(target, file, after); });
    } catch (const std::exception&) {
        edit.getHooks().postError(loadFailedText);
    }
}

void setEffect(const std::shared_ptr<Object>& object, const std::wstring& name, const Effect::EffectBase* after,
               bool replace)
{
    if (!object) {
        return;
    }
    System::Log::infoW("Edit::EditCommand::setEffect", L"set effect [%s] layer=%d frame=%d", name.c_str(),
                       object->layer, object->start);
    // Unlike loadEffectAlias, no exception is caught here, so a failing addEffectByName reaches
    // the caller.
    changeEffects(object, after, replace, [&](Object& target) { target.addEffectByName(name, after); });
}

void saveObjectAlias()
{
    // Nothing is saved, and no dialog opens, when there are no target objects.
    const auto targets = getTargetObjects(*CommandScope::getEditService().getCurrentScene());
    if (targets.empty()) {
        return;
    }
    saveAlias(L"オブジェクト", L"object", [&](const std::wstring& path) { AliasFile::saveObjectAlias(path, targets); });
}

void saveObjectAliasSingle(const std::shared_ptr<Object>& object)
{
    if (!object) {
        return;
    }
    // Saving with withFrame false writes no frame line, so loading this alias gives the object the
    // default length.
    saveAlias(L"全体", L"object", [&](const std::wstring& path) { AliasFile::saveObjectAlias(path, {object}, false); });
}

void saveEffectAlias(const std::shared_ptr<Effect::EffectBase>& effect)
{
    if (!effect) {
        return;
    }
    saveAlias(effect->getDisplayName(), L"effect",
              [&](const std::wstring& path) { AliasFile::saveEffectAlias(path, *effect); });
}

} // namespace Edit::EditCommand
