#pragma once

#include <memory>
#include <vector>

namespace Effect {

class EffectBase;
class EffectItem;

// The snapshot an undo item takes of an effect: a copy of every item (emptied where before and
// after agree, so only changed items are stored), the disabled and the locked flag. The folded
// flag is a view state and not recorded. UI thread inside edit scopes.
class EffectUndoUpdate {
public:
    void capture(const EffectBase& effect);
    // Throws "different number of items." when the effect's items no longer match.
    void restore(EffectBase& effect) const;
    // Empties the entries both agree on; a changed text keeps only its differing middle part.
    static bool isChanged(EffectUndoUpdate& before, EffectUndoUpdate& after);
    // Whether the snapshot stores the given item and no other.
    bool hasOnlyEffectItem(const EffectBase& effect, const EffectItem& item) const;

private:
    std::vector<std::unique_ptr<EffectItem>> items_;
    bool disabled_ = false;
    bool locked_ = false;
};

} // namespace Effect
