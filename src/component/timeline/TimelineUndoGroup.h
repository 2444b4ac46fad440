#pragma once

#include "edit/EditService.h"

namespace Component {

// The undo group of one timeline gesture: opened at the press, closed exactly once, by the
// gesture's end or by whatever destroys the gesture first (a cancel, a rebuilt window).
class TimelineUndoGroup {
public:
    explicit TimelineUndoGroup(Edit::EditService& edit) : edit_(edit) { edit_.getHooks().getUndo().beginGroup(); }
    ~TimelineUndoGroup() { close(); }
    TimelineUndoGroup(const TimelineUndoGroup&) = delete;
    TimelineUndoGroup& operator=(const TimelineUndoGroup&) = delete;

    void close() noexcept
    {
        if (open_) {
            open_ = false;
            edit_.getHooks().getUndo().commitGroup();
        }
    }

private:
    Edit::EditService& edit_;
    bool open_ = true;
};

} // namespace Component
