/*
 * Turns the changes of the edit scopes into undo steps of the current scene's history and replays
 * them. A group begins by dropping any pending items. Each push makes one item for its target,
 * usually taking its before snapshot at once, and appends it to the pending list. Committing takes
 * every after snapshot, keeps the changed items as one step at the front of the history and trims
 * the history to "UndoMax". Undo and redo replay the step at the history's position into one
 * update section of the edit service, so connect must have run first.
 */
#include "undo/UndoService.h"

#include "edit/EditService.h"
#include "edit/Layer.h"
#include "edit/LayerUndo.h"
#include "edit/Object.h"
#include "edit/ObjectUndo.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "setting/SettingService.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "undo/EffectUpdate.h"

#include <cassert>
#include <exception>
#include <iterator>

namespace Undo {

// Every effect restore, undo or redo, asks for all four refreshes. A text-only replay later clears
// three of them again, so only the text window refresh and the content change remain.
void EffectUpdate::restore(const std::shared_ptr<Effect::EffectBase>& effect, Edit::UpdateSection& section) const
{
    EffectUndoUpdate::restore(*effect);
    section.settingPanelsRebuild = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
}

UndoService::UndoService()
{
    // Without a setting service no binding is made, and undoMax_ keeps 100 unless setUndoMax
    // changes it.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
}

UndoService::~UndoService() = default;

void UndoService::connect(Edit::EditService& edit)
{
    edit_ = &edit;
    edit.getHooks().setUndoConnection(this);
    // With no current scene history_ stays empty: undo and redo then do nothing, and committed
    // steps are dropped until setHistory gives a history.
    if (const auto& scene = edit.getCurrentScene()) {
        setHistory(*scene);
    }
}

void UndoService::beginGroup()
{
    openGroup();
}

void UndoService::openGroup()
{
    groupOpen_ = true;
    // Dropping the pending items here also discards those that a failed commit left behind.
    clearPending();
}

void UndoService::commitGroup() noexcept
{
    // An exception from commitUndo is logged rather than passed to the scope that ends the group;
    // the items not yet committed stay pending.
    try {
        commitUndo();
    } catch (const std::exception& e) {
        System::Log::error("Undo::UndoService::commitUndo", "%s", e.what());
    }
}

void UndoService::setHistory(Edit::Scene& scene)
{
    // Each scene keeps its own history, made on first use, so switching scenes switches the steps
    // and position that undo and redo see.
    if (!scene.undoHistory) {
        scene.undoHistory = std::make_shared<UndoHistory>();
    }
    history_ = std::static_pointer_cast<UndoHistory>(scene.undoHistory);
}

// Example: with steps [A B C D] and undoneCount 2 (A and B undone), a new step N pops A and B,
// giving [N C D] and undoneCount 0, so the undone steps can no longer be redone.
void UndoService::commitUndo()
{
    groupOpen_ = false;
    UndoStep step;
    // The list is moved out and then cleared, because a moved-from vector is only guaranteed to be
    // valid, not empty.
    std::vector<std::unique_ptr<UndoItem>> pending = std::move(pending_);
    pending_.clear();
    // Items whose commit reports no change are left behind and destroyed with the local vector.
    for (size_t i = 0; i < pending.size(); ++i) {
        bool changed = false;
        try {
            changed = pending[i]->commit();
        } catch (...) {
            // The items not yet committed stay pending until the next group drops them.
            pending_.assign(std::make_move_iterator(pending.begin() + static_cast<std::ptrdiff_t>(i)),
                            std::make_move_iterator(pending.end()));
            throw;
        }
        if (changed) {
            step.items.push_back(std::move(pending[i]));
        }
    }
    // With no change, or no history to hold the step, nothing is recorded, the modified flag stays
    // as it was and the committed items are destroyed.
    if (step.items.empty() || !history_) {
        return;
    }
    auto& steps = history_->steps;
    for (; history_->undoneCount > 0; --history_->undoneCount) {
        steps.pop_front();
    }
    steps.push_front(std::move(step));
    // A limit of 0 or less keeps no step, so the new step is removed at once while the modified
    // flag is still set. With the default 100, the 101st step pops the oldest from the back.
    const size_t keep = undoMax_ > 0 ? static_cast<size_t>(undoMax_) : 0;
    while (steps.size() > keep) {
        steps.pop_back();
    }
    modified_ = true;
}

void UndoService::replay(UndoStep& step, Direction direction, bool textOnly)
{
    // The update section comes from the edit service, so connect must have run.
    assert(edit_);
    Edit::UpdateSection section = edit_->createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    auto& items = step.items;
    const int count = static_cast<int>(items.size());
    // Undo walks the items from last pushed to first, redo in push order: with three items undo
    // applies indexes 2, 1, 0 and redo applies 0, 1, 2. done counts the items already applied.
    const bool backwards = direction == Direction::Undo;
    int done = 0;
    try {
        for (; done < count; ++done) {
            UndoItem& item = *items[backwards ? count - 1 - done : done];
            if (backwards) {
                item.undo(section);
            } else {
                item.redo(section);
            }
        }
    } catch (...) {
        // Put back what this step already restored, so that the step stays where it was and the
        // history still describes the model.
        section.layersChanged = true;
        try {
            // The rollback runs the applied items in the opposite direction and order: an undo of
            // three items that fails on index 0 (done 2) redoes index 1, then index 2.
            for (int i = done - 1; i >= 0; --i) {
                UndoItem& item = *items[backwards ? count - 1 - i : i];
                if (backwards) {
                    item.redo(section);
                } else {
                    item.undo(section);
                }
            }
        } catch (const std::exception& e) {
            // The model is now in no recorded state: no step can be trusted any more.
            System::Log::error("Undo::UndoService::replay", "rollback failed, history cleared: %s", e.what());
            history_->steps.clear();
            history_->undoneCount = 0;
        }
        // The original exception goes on, so the callers skip moving undoneCount.
        throw;
    }
    // Text-only replays keep the content change and the text window refresh.
    if (textOnly) {
        section.settingPanelsRebuild = false;
        section.timeWindowRefresh = false;
        section.colorWindowRefresh = false;
    }
}

void UndoService::undo()
{
    // The position equals the step count when every step has been undone.
    if (!history_ || history_->undoneCount >= static_cast<int>(history_->steps.size())) {
        return;
    }
    // Held by the pointer: a failed rollback may clear the history under the loop.
    const auto history = history_;
    UndoStep& step = history->steps[history->undoneCount];
    System::Log::info("Undo::UndoService::undo", "Undo: %d", static_cast<int>(step.items.size()));
    replay(step, Direction::Undo, false);
    // Reached only when replay returned, so a failed undo leaves the position as it was.
    ++history->undoneCount;
}

// The step just before the position is the most recently undone one: with undoneCount 2, redo
// replays steps[1] and sets the position to 1.
void UndoService::redo()
{
    if (!history_ || history_->undoneCount <= 0 ||
        history_->undoneCount - 1 >= static_cast<int>(history_->steps.size())) {
        return;
    }
    const auto history = history_;
    UndoStep& step = history->steps[history->undoneCount - 1];
    System::Log::info("Undo::UndoService::redo", "Redo: %d", static_cast<int>(step.items.size()));
    replay(step, Direction::Redo, false);
    --history->undoneCount;
}

bool UndoService::isSingleEffectItemStep(const UndoStep& step, const Effect::EffectItem& item)
{
    // True only for a step of exactly one effect item whose before and after snapshots both hold
    // nothing but the given item; a step from pushObjectSection, which adds the object item too,
    // never matches.
    if (step.items.size() != 1) {
        return false;
    }
    auto* effectItem = dynamic_cast<EffectUndoItem*>(step.items.front().get());
    if (!effectItem) {
        return false;
    }
    const Effect::EffectBase& effect = *effectItem->getTarget();
    return effectItem->getBefore().hasOnlyEffectItem(effect, item) &&
           effectItem->getAfter().hasOnlyEffectItem(effect, item);
}

void UndoService::undoText(const Effect::EffectItem& item)
{
    if (!history_ || history_->undoneCount >= static_cast<int>(history_->steps.size())) {
        return;
    }
    const auto history = history_;
    UndoStep& step = history->steps[history->undoneCount];
    // When the next step is not this item's own change, nothing is undone, not even the usual
    // step.
    if (!isSingleEffectItemStep(step, item)) {
        return;
    }
    System::Log::info("Undo::UndoService::undoText", "UndoText: %d", static_cast<int>(step.items.size()));
    replay(step, Direction::Undo, true);
    ++history->undoneCount;
}

void UndoService::redoText(const Effect::EffectItem& item)
{
    if (!history_ || history_->undoneCount <= 0 ||
        history_->undoneCount - 1 >= static_cast<int>(history_->steps.size())) {
        return;
    }
    const auto history = history_;
    UndoStep& step = history->steps[history->undoneCount - 1];
    if (!isSingleEffectItemStep(step, item)) {
        return;
    }
    System::Log::info("Undo::UndoService::redoText", "Redo: %d", static_cast<int>(step.items.size()));
    replay(step, Direction::Redo, true);
    --history->undoneCount;
}

template <typename Item, typename Target> void UndoService::push(const std::shared_ptr<Target>& target, bool capture)
{
    // Without capture the before snapshot stays as the Update class default-constructs it. Items
    // are appended in call order, which becomes the step's order.
    auto item = std::make_unique<Item>(target);
    if (capture) {
        item->captureBefore();
    }
    pending_.push_back(std::move(item));
}

void UndoService::pushObjectUpdate(const std::shared_ptr<Edit::Object>& object)
{
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoUpdate>>(object, true);
}

void UndoService::pushObjectCreate(const std::shared_ptr<Edit::Object>& object)
{
    // The before state of a new object is "on no layer", whatever it is now.
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>>(object, false);
}

void UndoService::pushObjectDelete(const std::shared_ptr<Edit::Object>& object)
{
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoCreateDelete>>(object, true);
}

void UndoService::pushObjectSection(const std::shared_ptr<Edit::Object>& object)
{
    // The section item comes first and one effect item per effect follows, so an undo restores the
    // effects before the object's section.
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoSection>>(object, true);
    for (const auto& effect : object->effects) {
        pushEffectUpdate(effect);
    }
}

void UndoService::pushObjectGroup(const std::shared_ptr<Edit::Object>& object)
{
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoGroup>>(object, true);
}

void UndoService::pushObjectEffect(const std::shared_ptr<Edit::Object>& object)
{
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoEffect>>(object, true);
}

void UndoService::pushObjectFlag(const std::shared_ptr<Edit::Object>& object)
{
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoFlag>>(object, true);
}

void UndoService::pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object)
{
    push<UndoItemTemplate<Edit::Object, Edit::ObjectUndoLayerRange>>(object, true);
}

void UndoService::pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect)
{
    push<EffectUndoItem>(effect, true);
}

void UndoService::pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer)
{
    push<UndoItemTemplate<Edit::Layer, Edit::LayerUndoUpdate>>(layer, true);
}

void UndoService::pushItem(std::unique_ptr<UndoItem> item)
{
    // The item is taken as it is: no before snapshot is captured here, and commitUndo calls its
    // commit like any other.
    pending_.push_back(std::move(item));
}

} // namespace Undo
