/*
 * Commands for the movement settings of number items, for linking a group of number items and for
 * aligning the reach of layer-range objects. Each one opens a CommandScope, sets refresh flags on
 * its section and pushes an undo record of the object before writing anything. It then changes the
 * model, and the scope closes when the function returns. The dialog command gathers a value and
 * hands it on to setMovementSettings.
 */
#include "edit/EditCommand.h"

#include "edit/CommandScope.h"
#include "edit/EditText.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "system/Log.h"

#include <algorithm>

// Movement settings of number items and the reach of layer-range objects.
namespace Edit::EditCommand {

void setMovementSettings(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item,
                         const std::vector<double>& params)
{
    System::Log::info("Edit::EditCommand::setMovementSettings", "set movement settings layer=%d frame=%d",
                      object->layer, object->start);
    // The list may be a member's own: copied before any member is written.
    const std::vector<double> values = params;
    // The undo record is pushed before the writes below, so it holds the old parameters.
    CommandScope scope;
    scope.section.target = object;
    scope.section.timeWindowRefresh = true;
    scope.section.contentChanged = true;
    scope.undo.pushObjectSection(object);
    // In a linked group every member gets the same list, which keeps the linked items in step. An
    // unlinked item changes alone.
    if (item.group && item.group->linked) {
        for (Effect::EffectItemNumber* member : item.group->members) {
            member->params = values;
        }
    } else {
        item.params = values;
    }
}

void showMovementSettingDialog(const std::shared_ptr<Object>& object, Effect::EffectItemNumber& item)
{
    // A movement with no default parameters has no setting value, so no dialog is shown.
    if (item.movement->defaultParams.empty()) {
        return;
    }
    std::vector<double> params = item.getMovementParams();
    // The dialog edits only the first parameter; the rest are passed through unchanged.
    double value = params.front();
    if (!CommandScope::getEditService().getHooks().getDialogs().showInputNumberDialog(
            translateEffect(item.movement->name.c_str()), L"設定値", value, -2147483648.0, 2147483647.0)) {
        return;
    }
    // The value is clamped to the 32-bit integer range again before it is stored, whatever the
    // dialog returned.
    params.front() = std::clamp(value, -2147483648.0, 2147483647.0);
    setMovementSettings(object, item, params);
}

void toggleMovementGroup(const std::shared_ptr<Object>& object, Effect::EffectItemNumberGroup& group,
                         Effect::EffectItemNumber& item)
{
    System::Log::info("Edit::EditCommand::toggleMovementGroup", "toggle move group layer=%d frame=%d", object->layer,
                      object->start);
    CommandScope scope;
    scope.section.target = object;
    scope.section.settingPanelsRebuild = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.textWindowRefresh = true;
    scope.section.contentChanged = true;
    scope.undo.pushObjectSection(object);
    // Unlinking only clears the flag. Linking copies the clicked item's movement, flags, curve and
    // parameters to every other member.
    group.linked = !group.linked;
    if (!group.linked) {
        return;
    }
    // One key value per section boundary. For example, an object with 2 points has 3 sections and
    // so 4 keys.
    const int keyCount = object->getSectionCount() + 1;
    for (Effect::EffectItemNumber* member : group.members) {
        if (member == &item) {
            continue;
        }
        member->movement = item.movement;
        member->flags = item.flags;
        member->curve = item.curve;
        member->params = item.params;
        member->resizeValueList(keyCount);
    }
}

void adjustLayerRange()
{
    const auto& selection = CommandScope::getEditService().getCurrentScene()->editState.selection;
    // Acts only when a range object is selected and at least two objects are selected.
    if (!selection.rangeObjectSelected || selection.objects.size() < 2) {
        return;
    }
    // Copied: the scope's closing may change the selection.
    const auto selected = selection.objects;
    CommandScope scope;
    scope.section.layersChanged = true;
    scope.section.effectStatesChanged = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.contentChanged = true;
    // Ends as the largest layer index in the selection. For example, objects on layers 1, 2 and 5
    // give 5.
    int lowest = 0;
    for (const auto& object : selected) {
        lowest = std::max(lowest, object->layer);
    }
    for (const auto& object : selected) {
        Effect::EffectItemInteger* range = object->getLayerRangeItem();
        // Skips objects without a range item, detached objects (layer -1) and objects already on
        // that layer.
        if (!range || object->layer < 0 || object->layer >= lowest) {
            continue;
        }
        scope.undo.pushObjectLayerRange(object);
        // Sets the range so that it reaches exactly that layer: an object on layer 2 with lowest 5
        // gets 3. markChanged is called with false because the frames do not move, so only the
        // range table needs rebuilding.
        range->value = lowest - object->layer;
        scope.getScene().markChanged(*object, false);
    }
}

} // namespace Edit::EditCommand
