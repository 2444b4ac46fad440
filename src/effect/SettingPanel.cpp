/*
 * Supplies the default popups that the setting panel's seam holds until the setting window
 * installs its own. The default shows no menu or tooltip and logs one warning per install, and the
 * seam is bound to the UI thread.
 */
#include "effect/SettingPanel.h"

#include "system/Log.h"

#include <atomic>

namespace Effect {

namespace {

class MissingPopups final : public SettingPanel::Popups {
public:
    void showMenu(const std::vector<PanelMenuEntry>&) const override { warnOnce(); }
    void showTip(const std::wstring&, TipText) const override { warnOnce(); }

private:
    // Once after each install.
    void warnOnce() const
    {
        const uint64_t generation = SettingPanel::popupSeam().generation();
        // warnedAt_ starts at UINT64_MAX, so the first request logs. Later requests find the same
        // generation and stay silent until the seam's generation changes.
        if (warnedAt_.exchange(generation) != generation) {
            System::Log::warn("Effect::SettingPanel", "no setting window installed: menus and tooltips not shown");
        }
    }
    mutable std::atomic<uint64_t> warnedAt_{UINT64_MAX};
};

const MissingPopups missing;

} // namespace

System::Seam<const SettingPanel::Popups*>& SettingPanel::popupSeam()
{
    static System::Seam<const Popups*> seam(System::SeamThread::Ui, &missing);
    return seam;
}

const SettingPanel::Popups& SettingPanel::popups()
{
    return *popupSeam().get();
}

} // namespace Effect
