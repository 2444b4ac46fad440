#pragma once

#include "effect/item/EffectItem.h"

namespace Render {
struct RenderContext;
}

namespace Effect {

class EffectItemNumber;

// Links number items (X, Y, Z) into one track: when linked they change movement settings
// together and the 3D movements measure distances in their space. Declared after its members.
class EffectItemNumberGroup : public EffectItem {
public:
    EffectItemNumberGroup(ItemList& owner, std::wstring name, std::vector<EffectItemNumber*> members, bool linked);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(const std::string& text) override;

    // "[X,Y,Z]".
    std::wstring getLabelText() const;
    bool isCurrentPointEditable(const Render::RenderContext& context) const;

    std::vector<EffectItemNumber*> members;
    bool linked;

private:
    explicit EffectItemNumberGroup(const EffectItemNumberGroup* source);
};

} // namespace Effect
