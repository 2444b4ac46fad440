/*
 * Checks where an effect's menus and tooltips go. The panel's popup seam is installed for a scope,
 * and popups() forwards to whatever it holds. RecordedPopups stores what it is asked to show,
 * while a null seam must show nothing and warn.
 */
#include "effect/SettingPanel.h"
#include "effect/input/WaveImageInput.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct RecordedPopups : Effect::SettingPanel::Popups {
    void showMenu(const std::vector<Effect::PanelMenuEntry>& entries) const override
    {
        for (const Effect::PanelMenuEntry& entry : entries) {
            menuLabels.push_back(entry.label);
        }
    }
    void showTip(const std::wstring& text, TipText) const override { tips.push_back(text); }

    // Declared mutable because the overrides are const.
    mutable std::vector<std::wstring> menuLabels;
    mutable std::vector<std::wstring> tips;
};

TEST(SettingPanelPopupsTest, WithoutTheWindowsNothingIsShownAndTheFirstRequestAfterEachRemovalSaysWhy)
{
    Support::LogCapture log;
    // Each of the two rounds has a fresh null install, which shows that the warning comes once per
    // removal, not once per process. The menu and the tip in one round share that single warning.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        const System::SeamInstall<const Effect::SettingPanel::Popups*> noWindows(Effect::SettingPanel::popupSeam(),
                                                                                 nullptr);
        // The entry's action fails the test if anything chooses it.
        Effect::SettingPanel::popups().showMenu({{L"entry", [] { FAIL() << "nothing may be chosen"; }}});
        Effect::SettingPanel::popups().showTip(L"tip", Effect::SettingPanel::Popups::TipText::AsIs);
        EXPECT_EQ(
            log.of("WARN"),
            std::vector<std::string>{"Effect::SettingPanel|no setting window installed: menus and tooltips not shown"});
    }
}

TEST(SettingPanelPopupsTest, AnEffectsMenuGoesToTheInstalledPopups)
{
    const RecordedPopups popups;
    {
        const System::SeamInstall<const Effect::SettingPanel::Popups*> installed(Effect::SettingPanel::popupSeam(),
                                                                                 &popups);
        const auto wave = std::make_shared<Effect::WaveImageInput>();
        wave->showPresetMenu();
    }
    // The seam is gone by this point; the labels were recorded while it was installed.
    EXPECT_EQ(popups.menuLabels, (std::vector<std::wstring>{L"Type1", L"Type2", L"Type3", L"Type4", L"Type5"}));
}

} // namespace
