#include "edit/EditService.h"

namespace Edit {

Anchor::AnchorOptions EditService::getAnchorOptions() const
{
    return {settings.anchorObjectMoveSnap != 0, settings.clickAnchorObjectSelectGroup != 0,
            settings.singleClickFocusAnchorObject != 0, settings.mouseHoverHideOtherAnchor != 0};
}

void EditService::runAnchorStep(const std::shared_ptr<Object>& target, const std::function<void()>& step)
{
    UpdateSection scope = createUpdateSection();
    scope.contentChanged = true;
    // The setting and time-curve windows show the values the drag changes.
    scope.effectStatesChanged = true;
    scope.timeWindowRefresh = true;
    scope.target = target;
    step();
}

} // namespace Edit
