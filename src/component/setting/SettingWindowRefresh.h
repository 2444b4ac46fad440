#pragma once

#include "edit/EditHooks.h"

namespace Edit {
class EditService;
}

namespace Component {

// The setting windows' refreshes as the edit service asks for them when a scope closes: the object
// setting, colour, time-curve and text windows are found as the singletons they are, and a window
// that does not exist has nothing to refresh. Each window installs it when it is built. UI thread.
class SettingWindowRefresh : public Edit::SettingWindows {
public:
    // The refresh installed on the edit service, installing one first when another is there.
    static SettingWindowRefresh& installOn(Edit::EditService& edit);

    void resetSettingSectionCount() override;
    void rebuildSettingPanels() override;
    void refreshSettingEffectStates() override;
    void refreshTimeWindow(const std::shared_ptr<Edit::Object>& target) override;
    void refreshColorWindow() override;
    void refreshTextWindow(const std::shared_ptr<Edit::Object>& target) override;
};

} // namespace Component
