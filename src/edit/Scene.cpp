/*
 * Builds, copies and describes scenes, and answers selection queries on their edit state. A new
 * scene starts with the header's literal defaults and then takes the new-scene settings when the
 * setting service exists. Its zoom is given the check the shared zoom seam holds when the scene is
 * built. copyFrom rebuilds another scene's objects in this one and regroups them. The edit-state
 * helpers read the selection and focus to find the objects and matching effects a command should
 * act on.
 */
#include "edit/Scene.h"

#include "edit/EditService.h"
#include "edit/EditText.h"
#include "edit/FrameRate.h"
#include "edit/Group.h"
#include "edit/MenuBuilder.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <unordered_map>

namespace Edit {

Scene::Scene(int id, int displayOrder) : name(getDefaultName(id)), id_(id)
{
    editState.displayOrder = displayOrder;
    // Without a timeline, the seam's default check leaves a zoom value as it was read.
    editState.zoom.setCheck(zoomCheck().get());
    const auto* settings = System::Singleton<Setting::SettingService>::find();
    if (!settings) {
        return;
    }
    videoWidth = settings->projectWidth;
    videoHeight = settings->projectHeight;
    videoRate = settings->projectVideoRate;
    videoScale = settings->projectVideoScale;
    audioRate = settings->projectAudioRate;
    editState.tempoBeatPerMinute = settings->tempoBeatPerMinute;
    editState.tempoBeatTime = settings->tempoBeatTime;
    editState.tempoOffsetTime = settings->tempoOffsetTime;
    // The grid lines come from the settings as text and are converted by stringToIntList.
    editState.gridX = stringToIntList(settings->gridX);
    editState.gridY = stringToIntList(settings->gridY);
    editState.gridWidth = settings->gridWidth;
    editState.gridHeight = settings->gridHeight;
    editState.gridStep = settings->gridStep;
    editState.gridRange = settings->gridRange;
}

std::wstring Scene::getDefaultName(int id)
{
    if (id == 0) {
        return translateName(L"Root");
    }
    // Example: id 3 gives the translated "Scene" followed by "3".
    return translateName(L"Scene") + std::to_wstring(id);
}

System::Seam<FrameZoom::Check>& Scene::zoomCheck()
{
    // Without a timeline a zoom is kept as read.
    static System::Seam<FrameZoom::Check> seam(System::SeamThread::Ui, [](int&) {});
    return seam;
}

void Scene::copyFrom(const Scene& source)
{
    videoRate = source.videoRate;
    videoScale = source.videoScale;
    videoWidth = source.videoWidth;
    videoHeight = source.videoHeight;
    audioRate = source.audioRate;
    // The display order is this scene's own place in the scene list, so it survives the wholesale
    // state copy.
    const int ownOrder = editState.displayOrder;
    editState = source.editState;
    editState.displayOrder = ownOrder;
    // The copied selection names the source's objects: drop it without touching their flags.
    editState.focusObject.reset();
    editState.selection.objects.clear();
    editState.selection.alreadySelected = nullptr;
    editState.selection.rangeObjectSelected = false;
    editState.selection.highestLayer = 0;

    // Maps each source group to its new group, so objects that shared a group in the source share
    // one in the copy. The first member met creates the group and later members join it.
    std::unordered_map<const Group*, std::shared_ptr<Group>> groups;
    for (int layer = 0; layer <= source.getLastLayer(); ++layer) {
        for (const auto& object : source.getLayer(layer).objects) {
            const auto copy = addObject(layer, object->start, object->end);
            copy->points = object->points;
            copy->clipping = object->clipping;
            copy->camera = object->camera;
            object->copyEffectList(*copy);
            if (object->group) {
                auto& group = groups[object->group.get()];
                if (!group) {
                    group = std::make_shared<Group>();
                }
                Group::join(group, *copy);
            }
        }
    }
    // Called once, after every object has been added.
    updateLayerObjects();
}

std::wstring Scene::getInfoText() const
{
    // Frames run from 0 to the last frame, hence the +1: last frame 299 at rate 30 and scale 1
    // gives 10 seconds. A non-positive rate divides by 1 instead of 0. Audio 48000 is shown as 48
    // khz.
    const double seconds =
        static_cast<double>(getLastFrame() + 1) * videoScale / static_cast<double>(videoRate > 0 ? videoRate : 1);
    return System::formatWideString(L"%s\nTotalTime: %s\n", name.c_str(), System::formatTimeSecond(seconds).c_str()) +
           System::formatWideString(L"Video: %d x %d / %sfps\n", videoWidth, videoHeight,
                                    System::toNumberString(frameRateToDouble(videoRate, videoScale)).c_str()) +
           System::formatWideString(L"Audio: %skhz\n", System::toNumberString(audioRate / 1000.0).c_str());
}

bool SceneEditState::isAnyTargetObject(const std::function<bool(Object*)>& predicate) const
{
    if (selection.objects.empty()) {
        // With nothing selected only the focus object counts, and only while its layer is not -1.
        return focusObject && focusObject->layer != -1 && predicate(focusObject.get());
    }
    for (const auto& object : selection.objects) {
        if (predicate(object.get())) {
            return true;
        }
    }
    return false;
}

std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>>
SceneEditState::getSelectedObjectEffectList(const Object& object, const Effect::EffectBase& effect) const
{
    std::vector<std::pair<std::shared_ptr<Object>, std::shared_ptr<Effect::EffectBase>>> list;
    // The place compared is the effect's index in its own chain. An effect not found there (index
    // < 0), or an empty selection, gives an empty list.
    const int index = object.findEffectIndex(&effect);
    if (selection.objects.empty() || index < 0) {
        return list;
    }
    for (const auto& other : selection.objects) {
        // Skips the object itself and any chain too short to have that place: for index 2, an
        // object with two effects is left out.
        if (other.get() == &object || static_cast<int>(other->effects.size()) <= index) {
            continue;
        }
        const auto& candidate = other->effects[index];
        // Instances of one registered effect share its name, which is the registry key.
        if (std::wstring_view(candidate->name) == effect.name) {
            list.emplace_back(other, candidate);
        }
    }
    return list;
}

std::vector<std::shared_ptr<Effect::EffectBase>>
SceneEditState::getSelectedSameEffectList(const Object& object, const Effect::EffectBase& effect) const
{
    std::vector<std::shared_ptr<Effect::EffectBase>> list;
    // Drops the owning objects from the pairs and moves each effect pointer out of the temporary
    // list.
    for (auto& [other, candidate] : getSelectedObjectEffectList(object, effect)) {
        list.push_back(std::move(candidate));
    }
    return list;
}

void Scene::appendSceneMenu(MenuBuilder& menu, EditService& edit) const
{
    // The id is captured by value and the edit service by reference, so the actions need the
    // service alive when they run. Delete and duplicate are disabled for the root scene, id 0.
    const int id = id_;
    menu.addItem(L"シーンを新規作成", true, [&edit] { edit.getSceneCommands().createNewScene(); });
    menu.addItem(L"シーンを削除", id != 0, [&edit, id] { edit.getSceneCommands().deleteScene(id); });
    menu.addItem(L"シーンを複製", id != 0, [&edit, id] { edit.getSceneCommands().duplicateScene(id); });
    menu.addSeparator();
    menu.addItem(L"シーン名を変更", true, [&edit, id] { edit.getSceneCommands().renameScene(id); });
    menu.addItem(L"シーンの設定", true, [&edit, id] { edit.getSceneCommands().settingScene(id); });
}

} // namespace Edit
