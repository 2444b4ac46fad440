#pragma once

#include "effect/movement/MovementBase.h"
#include "setting/MenuDefineBase.h"

#include <memory>

namespace Effect {

// The registry's entry of one movement with the menu settings of section "Movement.<name>".
class MovementDefine : public Menu::MenuDefineBase {
public:
    // Empty default label; the entry is shown.
    MovementDefine(System::IniFile& store, std::shared_ptr<MovementBase> prototype, int order);

    std::wstring getName() const override { return prototype_->name; }
    std::wstring getDisplayName() const override;

    const MovementBase& getPrototype() const { return *prototype_; }
    // For the registry only: a reload of scripts, inside an edit scope, changes a script's text.
    MovementBase& getPrototype() { return *prototype_; }

private:
    std::shared_ptr<MovementBase> prototype_;
};

} // namespace Effect
