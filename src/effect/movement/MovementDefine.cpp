/*
 * Binds a shared movement prototype to its menu entry: the prototype's name is the entry's key,
 * and its translation is the label shown.
 */
#include "effect/movement/MovementDefine.h"

#include "effect/EffectDefine.h"

namespace Effect {

MovementDefine::MovementDefine(System::IniFile& store, std::shared_ptr<MovementBase> prototype, int order)
    : Menu::MenuDefineBase(store, "Movement", prototype->name, order, L"", true), prototype_(std::move(prototype))
{
}

std::wstring MovementDefine::getDisplayName() const
{
    return translateEffectName(prototype_->name);
}

} // namespace Effect
