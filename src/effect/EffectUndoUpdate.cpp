/*
 * Copies an effect's items and flags for undo, later writes them back, and trims a before/after
 * pair down to what differs. capture must run on both snapshots before isChanged, which empties
 * equal entries in both; restore then writes only the entries left.
 */
#include "effect/EffectUndoUpdate.h"

#include "effect/EffectBase.h"
#include "effect/item/EffectItemText.h"
#include "system/Exception.h"

namespace Effect {

namespace {

void checkItemCount(size_t stored, const EffectBase& effect, const char* place)
{
    if (stored != effect.items.size()) {
        throw System::Exception::fromMessage(place, "different number of items.");
    }
}

} // namespace

void EffectUndoUpdate::capture(const EffectBase& effect)
{
    // A second capture replaces the earlier copies rather than adding to them.
    items_.clear();
    items_.reserve(effect.items.size());
    for (const EffectItem* item : effect.items) {
        items_.push_back(item->clone());
    }
    disabled_ = effect.disabled;
    locked_ = effect.locked;
}

void EffectUndoUpdate::restore(EffectBase& effect) const
{
    checkItemCount(items_.size(), effect, "Effect::EffectUndoUpdate::restore");
    for (size_t i = 0; i < items_.size(); ++i) {
        // An entry emptied by isChanged was unchanged, so the live item keeps its current value.
        if (items_[i]) {
            effect.items[i]->copyFrom(*items_[i]);
        }
    }
    effect.disabled = disabled_;
    effect.locked = locked_;
}

bool EffectUndoUpdate::isChanged(EffectUndoUpdate& before, EffectUndoUpdate& after)
{
    if (before.items_.size() != after.items_.size()) {
        throw System::Exception::fromMessage("Effect::EffectUndoUpdate::commit", "different number of items.");
    }
    bool changed = false;
    for (size_t i = 0; i < before.items_.size(); ++i) {
        auto& a = before.items_[i];
        auto& b = after.items_[i];
        if (!a || !b) {
            // One entry empty and the other not counts as a change; two empty entries do not.
            changed |= static_cast<bool>(a) != static_cast<bool>(b);
            continue;
        }
        if (a->equals(*b)) {
            a.reset();
            b.reset();
            continue;
        }
        changed = true;
        if (a->type == EffectItem::TypeText) {
            EffectItemText::makeUndoDiff(a->to<EffectItemText>(), b->to<EffectItemText>());
        }
    }
    return changed || before.disabled_ != after.disabled_ || before.locked_ != after.locked_;
}

bool EffectUndoUpdate::hasOnlyEffectItem(const EffectBase& effect, const EffectItem& item) const
{
    checkItemCount(items_.size(), effect, "Effect::EffectUndoUpdate::hasOnlyEffectItem");
    bool any = false;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!items_[i]) {
            continue;
        }
        // Compared by address: a stored entry at any other position gives false, and a snapshot
        // with no stored entries also gives false.
        if (effect.items[i] != &item) {
            return false;
        }
        any = true;
    }
    return any;
}

} // namespace Effect
