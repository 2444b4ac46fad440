/*
 * Answers the edit service's setting-window refresh hooks by finding each window's singleton and
 * calling its refresh. A window that does not exist is skipped. installOn puts a single instance
 * into the service's hooks and returns it.
 */
#include "component/setting/SettingWindowRefresh.h"

#include "component/color/EffectColorSettingComponent.h"
#include "component/setting/SettingComponent.h"
#include "component/text/EffectTextSettingComponent.h"
#include "component/timecurve/EffectTimeSettingComponent.h"
#include "edit/EditService.h"
#include "system/Singleton.h"

namespace Component {

// An instance already installed is reused, so repeated installs from several windows share one
// object.
SettingWindowRefresh& SettingWindowRefresh::installOn(Edit::EditService& edit)
{
    if (auto* installed = dynamic_cast<SettingWindowRefresh*>(&edit.getHooks().getSettingWindows())) {
        return *installed;
    }
    auto refresh = std::make_unique<SettingWindowRefresh>();
    SettingWindowRefresh& result = *refresh;
    // The hooks take ownership; the returned reference stays valid while the hooks keep it.
    edit.getHooks().setSettingWindows(std::move(refresh));
    return result;
}

void SettingWindowRefresh::resetSettingSectionCount()
{
    if (auto* window = System::Singleton<SettingComponent>::find()) {
        window->invalidateSections();
    }
}

void SettingWindowRefresh::rebuildSettingPanels()
{
    if (auto* window = System::Singleton<SettingComponent>::find()) {
        window->rebuildPanels();
    }
}

void SettingWindowRefresh::refreshSettingEffectStates()
{
    if (auto* window = System::Singleton<SettingComponent>::find()) {
        window->refreshPanels();
    }
}

void SettingWindowRefresh::refreshTimeWindow(const std::shared_ptr<Edit::Object>& target)
{
    auto* window = System::Singleton<EffectTimeSettingComponent>::find();
    // A null target refreshes the time window unconditionally. Otherwise it refreshes only when
    // the window's curve targets that same object.
    if (window != nullptr && (!target || target == window->curve.target.object)) {
        window->refreshTarget();
    }
}

void SettingWindowRefresh::refreshColorWindow()
{
    if (auto* window = System::Singleton<EffectColorSettingComponent>::find()) {
        window->updateColor();
    }
}

// The target is ignored; any open text window refreshes.
void SettingWindowRefresh::refreshTextWindow(const std::shared_ptr<Edit::Object>&)
{
    if (auto* window = System::Singleton<EffectTextSettingComponent>::find()) {
        window->refreshTarget();
    }
}

} // namespace Component
