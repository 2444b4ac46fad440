#pragma once

#include "setting/MenuDefineBase.h"

#include <cstdint>

namespace Effect {

class EffectBase;

// A menu entry that creates objects or joins an object's effect chain: a registered effect or
// an alias file. The menus above the edit layer turn a picked entry into the edit command.
class EffectMenuDefine : public Menu::MenuDefineBase {
public:
    enum Kind : uint8_t { KindObjectAlias = 100, KindEffectAlias = 101 };

    // 1 input, 2 output, 3 filter, 4 control, 100 object alias, 101 effect alias.
    virtual uint8_t getType() = 0;
    virtual uint8_t getMediaType() = 0;
    virtual uint8_t getTargetType() = 0;
    // Whether the effect was made from this entry.
    virtual bool isSameEffect(const EffectBase&) const { return false; }

protected:
    using Menu::MenuDefineBase::MenuDefineBase;
};

} // namespace Effect
