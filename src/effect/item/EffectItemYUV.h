#pragma once

#include "effect/item/EffectItem.h"

namespace Effect {

// The YUV colour space and range of a movie file (code 19). Spaces are numbered from 1 in the
// order of the colour settings' list of YUV colour spaces; 0 is automatic.
class EffectItemYUV : public EffectItem {
public:
    // spaceNames: the colour settings' list, which outlives the item.
    EffectItemYUV(ItemList& owner, std::wstring name, const std::vector<std::wstring>& spaceNames);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // Empty for automatic and limited; else the space's name, then "," and the range when full.
    std::string toString() const override;
    // Conversion errors keep what was read so far.
    void fromString(const std::string& text) override;

    const std::vector<std::wstring>& getSpaceNames() const { return *spaceNames_; }

    int space = 0;
    // 0 limited, 1 full.
    int range = 0;

private:
    explicit EffectItemYUV(const EffectItemYUV* source);

    const std::vector<std::wstring>* spaceNames_;
};

} // namespace Effect
