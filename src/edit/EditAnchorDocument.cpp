/*
 * Adapts the edit service to the anchor code's document interface: the current scene, switches
 * read from the edit settings, focus and selection through the edit service, one undo group per
 * drag and one update section per drag step.
 */
#include "edit/EditAnchorDocument.h"

#include "edit/EditService.h"

namespace Edit {

std::shared_ptr<Scene> EditAnchorDocument::getAnchorScene() const
{
    return edit_.getCurrentScene();
}

Anchor::AnchorOptions EditAnchorDocument::getAnchorOptions() const
{
    const EditSettings& settings = edit_.settings;
    // The order must match the fields of AnchorOptions; any non-zero setting counts as on.
    return {settings.anchorObjectMoveSnap != 0, settings.clickAnchorObjectSelectGroup != 0,
            settings.singleClickFocusAnchorObject != 0, settings.mouseHoverHideOtherAnchor != 0};
}

void EditAnchorDocument::focusAnchorObject(const std::shared_ptr<Object>& object)
{
    edit_.getFocus().setFocusObject(object);
}

void EditAnchorDocument::selectAnchorObject(const std::shared_ptr<Object>& object)
{
    edit_.getFocus().selectObject(object, true);
}

void EditAnchorDocument::beginAnchorDrag()
{
    // Paired with endAnchorDrag, so all the steps of one drag commit as one undo step.
    edit_.getHooks().getUndo().beginGroup();
}

void EditAnchorDocument::endAnchorDrag() noexcept
{
    edit_.getHooks().getUndo().commitGroup();
}

void EditAnchorDocument::runAnchorStep(const std::shared_ptr<Object>& target, const std::function<void()>& step)
{
    // The step runs inside this section, so its changes to `target` are refreshed when the section
    // closes.
    UpdateSection scope = edit_.createUpdateSection();
    scope.contentChanged = true;
    // The setting and time-curve windows show the values the drag changes.
    scope.effectStatesChanged = true;
    scope.timeWindowRefresh = true;
    scope.target = target;
    step();
}

void EditAnchorDocument::jumpToFrame(int frame)
{
    edit_.getFocus().setCursorFrame(frame);
}

} // namespace Edit
