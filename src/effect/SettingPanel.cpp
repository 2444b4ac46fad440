#include "effect/SettingPanel.h"

#include "system/Log.h"

#include <atomic>

namespace Effect {

namespace {

class MissingPopups final : public SettingPanel::Popups {
public:
    void showMenu(const std::vector<PanelMenuEntry>&) const override { warnOnce(); }
    void showTip(const std::wstring&, TipText) const override { warnOnce(); }

    // Every install starts a new warning.
    void rearm() const { warned_ = false; }

private:
    void warnOnce() const
    {
        if (!warned_.exchange(true)) {
            System::Log::warn("Effect::SettingPanel", "no setting window installed: menus and tooltips not shown");
        }
    }
    mutable std::atomic<bool> warned_{false};
};

const MissingPopups missing;
std::atomic<const SettingPanel::Popups*> installedPopups{&missing};

} // namespace

void SettingPanel::installPopups(const Popups* popups)
{
    missing.rearm();
    installedPopups.store(popups ? popups : &missing);
}

const SettingPanel::Popups& SettingPanel::popups()
{
    return *installedPopups.load();
}

} // namespace Effect
