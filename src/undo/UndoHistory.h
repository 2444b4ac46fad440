#pragma once

#include "edit/Scene.h"
#include "undo/UndoItem.h"

#include <deque>
#include <memory>
#include <vector>

namespace Undo {

// The items of one committed change, in push order.
struct UndoStep {
    std::vector<std::unique_ptr<UndoItem>> items;
};

// The steps of one scene, newest first. The first `undoneCount` steps have been undone and can be
// redone; the step at `undoneCount` is the next to undo. Kept by its scene; UI thread.
struct UndoHistory : Edit::SceneHistory {
    std::deque<UndoStep> steps;
    int undoneCount = 0;
};

} // namespace Undo
