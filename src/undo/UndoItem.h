#pragma once

#include <memory>
#include <utility>

namespace Edit {
class UpdateSection;
}

namespace Undo {

// One target's state before and after a change. Owned by the pending list or by one step.
// UI thread.
class UndoItem {
public:
    virtual ~UndoItem() = default;

    // Takes the after-snapshot; false when the target did not change (the item is then dropped).
    virtual bool commit() = 0;
    virtual void captureBefore() = 0;
    virtual void captureAfter() = 0;
    virtual void undo(Edit::UpdateSection& section) = 0;
    virtual void redo(Edit::UpdateSection& section) = 0;
};

// An item over a target and a snapshot class. The snapshot class provides
//   void capture(const Target&);
//   void restore(const std::shared_ptr<Target>&, Edit::UpdateSection&) const;
//   static bool isChanged(Update& before, Update& after);  // may drop what did not change
// The item shares ownership of its target, so a deleted object stays alive while a step holds it.
template <typename Target, typename Update> class UndoItemTemplate : public UndoItem {
public:
    explicit UndoItemTemplate(std::shared_ptr<Target> target) : target_(std::move(target)) {}

    bool commit() override
    {
        captureAfter();
        return Update::isChanged(before_, after_);
    }
    void captureBefore() override { before_.capture(*target_); }
    void captureAfter() override { after_.capture(*target_); }
    void undo(Edit::UpdateSection& section) override { before_.restore(target_, section); }
    void redo(Edit::UpdateSection& section) override { after_.restore(target_, section); }

    const std::shared_ptr<Target>& getTarget() const { return target_; }
    Update& getBefore() { return before_; }
    Update& getAfter() { return after_; }

private:
    std::shared_ptr<Target> target_;
    Update before_;
    Update after_;
};

} // namespace Undo
