/*
 * Setting-window commands: enabling, locking and removing effects, the clipping and camera flags,
 * and spacing an object's section points evenly. Each command returns early on a null object or
 * effect, logs, then opens a CommandScope. It marks in the scope's section which windows and
 * listeners must run when the scope closes. It then pushes the undo record for the state it will
 * change before changing the model, so the record holds the previous value.
 */
#include "edit/CommandScope.h"
#include "edit/EditCommand.h"
#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "system/Log.h"

namespace Edit::EditCommand {

namespace {

// The panel's check states and item values follow the effect flags; the object is redrawn.
void requestEffectRefresh(UpdateSection& section, const std::shared_ptr<Object>& object)
{
    section.effectStatesChanged = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.contentChanged = true;
    section.target = object;
}

// The panels hold their own flag buttons: a flag change rebuilds them.
void requestPanelRebuild(UpdateSection& section, const std::shared_ptr<Object>& object)
{
    section.settingPanelsRebuild = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
    section.contentChanged = true;
    section.target = object;
}

// Clipping and camera control exclude each other: setting one clears the other.
void setExclusiveObjectFlag(const std::shared_ptr<Object>& object, bool Object::*flag, bool Object::*other, bool enable)
{
    CommandScope scope;
    requestPanelRebuild(scope.section, object);
    scope.undo.pushObjectFlag(object);
    (*object).*flag = enable;
    if (enable) {
        (*object).*other = false;
    }
}

} // namespace

void setEnableEffect(const std::shared_ptr<Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                     bool enable)
{
    if (!object || !effect) {
        return;
    }
    System::Log::infoW("Edit::EditCommand::setEnableEffect", L"set enable effect [%s] layer=%d frame=%d enable=%d",
                       effect->name, object->layer, object->start, enable ? 1 : 0);
    CommandScope scope;
    requestEffectRefresh(scope.section, object);
    scope.undo.pushEffectUpdate(effect);
    // The effect stores a disabled flag, so the argument is inverted: enable=true writes
    // disabled=false.
    effect->disabled = !enable;
}

void setLockEffect(const std::shared_ptr<Object>& object, const std::shared_ptr<Effect::EffectBase>& effect, bool lock)
{
    if (!object || !effect) {
        return;
    }
    System::Log::infoW("Edit::EditCommand::setLockEffect", L"set lock effect [%s] layer=%d frame=%d lock=%d",
                       effect->name, object->layer, object->start, lock ? 1 : 0);
    CommandScope scope;
    requestEffectRefresh(scope.section, object);
    scope.undo.pushEffectUpdate(effect);
    effect->locked = lock;
    // An input effect's lock covers its output effect, which follows it in the chain.
    if (effect->kind == Effect::EffectBase::KindInput && object->effects.size() >= 2) {
        scope.undo.pushEffectUpdate(object->effects[1]);
        object->effects[1]->locked = lock;
    }
}

void setEnableClippingObject(const std::shared_ptr<Object>& object, bool enable)
{
    if (!object) {
        return;
    }
    System::Log::info("Edit::EditCommand::setEnableClippingObject", "set enable clipping layer=%d frame=%d enable=%d",
                      object->layer, object->start, enable ? 1 : 0);
    setExclusiveObjectFlag(object, &Object::clipping, &Object::camera, enable);
}

void setEnableCameraObject(const std::shared_ptr<Object>& object, bool enable)
{
    if (!object) {
        return;
    }
    System::Log::info("Edit::EditCommand::setEnableCameraObject", "set enable camera layer=%d frame=%d enable=%d",
                      object->layer, object->start, enable ? 1 : 0);
    setExclusiveObjectFlag(object, &Object::camera, &Object::clipping, enable);
}

void removeEffect(const std::shared_ptr<Object>& object, const std::shared_ptr<Effect::EffectBase>& effect)
{
    if (!object || !effect) {
        return;
    }
    System::Log::infoW("Edit::EditCommand::removeEffect", L"remove effect [%s] layer=%d frame=%d", effect->name,
                       object->layer, object->start);
    CommandScope scope;
    // Removal asks for a panel rebuild rather than a state refresh. The object's effect record is
    // pushed for undo before the effect is taken out.
    requestPanelRebuild(scope.section, object);
    scope.undo.pushObjectEffect(object);
    object->removeEffect(effect.get());
}

void changeSectionSpaceEvenly(const std::shared_ptr<Object>& object)
{
    if (!object) {
        return;
    }
    System::Log::info("Edit::EditCommand::changeSectionSpaceEvenly", "change section space evenly");
    CommandScope scope;
    scope.section.layersChanged = true;
    scope.section.settingSectionCountReset = true;
    scope.section.timeWindowRefresh = true;
    scope.section.contentChanged = true;
    scope.section.target = object;
    scope.undo.pushObjectUpdate(object);
    // The inclusive span from start to end is cut into n+1 equal parts. Example: start 10, end 29
    // gives length 20; with 3 points, k*20/4 yields 5, 10 and 15. The product is formed in 64
    // bits, so k*length cannot overflow int.
    const auto n = static_cast<int64_t>(object->points.size());
    const int64_t length = static_cast<int64_t>(object->end) - object->start + 1;
    // With no points the loop does not run, and n+1 is at least 1, so the division never divides
    // by zero.
    for (int64_t k = 1; k <= n; ++k) {
        object->points[static_cast<size_t>(k - 1)] = static_cast<int>(k * length / (n + 1));
    }
    // Only an object on a layer (0 or above) is marked changed in the scene.
    if (object->layer >= 0) {
        scope.getScene().markChanged(*object, false);
    }
}

} // namespace Edit::EditCommand
