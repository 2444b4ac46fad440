/*
 * Drives each command of a setting panel's context menu. A seam replaces the popup menu's chooser
 * so that the command is picked by its caption, not by a shown menu. The tests then check the
 * focused object's effect chain by name and value, the window's effect clipboard, and how many
 * undo steps each command makes. A separate table-driven test covers fitsMedia for pairs of media
 * and target.
 */
#include "SettingFixture.h"

#include "../../window/MenuItems.h"

#include "effect/item/EffectItemNumber.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <vector>

namespace ComponentTest {
namespace {

class PanelCommandTest : public SettingFixture {
protected:
    // Chooses the item of the panel's context menu.
    void choose(size_t panelIndex, const wchar_t* caption)
    {
        {
            // The seam is installed only for this block and is restored before the pump. Its
            // lambda ignores the point and returns the command whose caption matches.
            const System::SeamInstall<Window::PopupMenu::Chooser> chosen(
                Window::PopupMenu::chooser(),
                [caption](HMENU menu, POINT) { return WindowTest::findCommand(menu, caption); });
            panel(panelIndex).procContextMenu(0, 0);
        }
        // Pumping lets the messages posted by the chosen command run before the test inspects the
        // chain.
        WindowTest::RealInput::pump(20);
    }

    static std::vector<std::wstring> chainNames()
    {
        std::vector<std::wstring> names;
        for (const auto& effect : objectAt(0)->effects) {
            names.push_back(effect->name);
        }
        return names;
    }
    static double valueOf(const Effect::EffectBase& effect)
    {
        // Reads the first item's key value at index 0.
        return effect.items.at(0)->to<Effect::EffectItemNumber>().getKeyValue(0);
    }
};

TEST(PanelMediaTest, AnEffectFitsByItsMediaAndTheObjectsTarget)
{
    struct Case {
        uint8_t media;
        uint8_t target;
        bool fits;
    };
    // Each row gives a media, a target and the expected fit; a failure prints the pair.
    const Case cases[] = {{1, 1, true},  {2, 1, false}, {3, 1, true},  {3, 2, true},  {0, 2, true},  {4, 3, false},
                          {1, 3, true},  {2, 3, true},  {4, 4, true},  {1, 4, false}, {3, 4, false}, {0, 5, true},
                          {1, 5, false}, {2, 2, true},  {1, 2, false}, {4, 1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(Component::EffectSetting::fitsMedia(c.media, c.target), c.fits)
            << int(c.media) << " " << int(c.target);
    }
}

TEST_F(PanelCommandTest, ACutFilterPastedOnTheFirstPanelComesBeforeTheOtherFilters)
{
    const auto focus = objectAt(0);
    // The chain starts with six effects, and effects[4] is the filter behind panel 3.
    const auto cut = focus->effects[4];
    focus->effects[4]->items.at(0)->to<Effect::EffectItemNumber>().values = {70, 80};
    choose(3, L"切り取り");
    EXPECT_EQ(chainNames(), (std::vector<std::wstring>{L"画像ファイル", L"標準描画", L"ぼかし", L"フェード", L"座標"}));
    ASSERT_EQ(window().effectClipboard.size(), 1u);
    // The clipboard holds a copy, not the removed effect itself.
    EXPECT_NE(window().effectClipboard[0], cut);
    WindowTest::RealInput::pump(20);
    choose(0, L"貼り付け");
    EXPECT_EQ(chainNames(),
              (std::vector<std::wstring>{L"画像ファイル", L"標準描画", L"ぼかし", L"ぼかし", L"フェード", L"座標"}));
    // The pasted filter lands at index 2 and carries the cut filter's edited values, which
    // getKeyValue(0) reports as 7.0.
    EXPECT_DOUBLE_EQ(valueOf(*focus->effects[2]), 7.0);
    // Paste keeps the clipboard.
    choose(0, L"貼り付け");
    EXPECT_EQ(focus->effects.size(), 7u);
    // The three undos revert two pastes and the cut, bringing back the original shared pointer at
    // index 4.
    undo().undo();
    undo().undo();
    undo().undo();
    EXPECT_EQ(focus->effects[4], cut);
    EXPECT_EQ(focus->effects.size(), 6u);
}

TEST_F(PanelCommandTest, CutFollowingIsOneUndoStepAndCopyFollowingKeepsSnapshots)
{
    const auto focus = objectAt(0);
    const auto before = focus->effects;
    const size_t steps = undoSteps();
    // Cutting from panel 2 on removes effects 3 to 5 together.
    choose(2, L"以降を切り取り");
    EXPECT_EQ(chainNames(), (std::vector<std::wstring>{L"画像ファイル", L"標準描画", L"ぼかし"}));
    EXPECT_EQ(window().effectClipboard.size(), 3u);
    EXPECT_EQ(undoSteps(), steps + 1);
    undo().undo();
    EXPECT_EQ(focus->effects, before);
    WindowTest::RealInput::pump(20);

    // Copies of the second filter on; an edit of the third afterwards is not pasted.
    choose(2, L"以降をコピー");
    ASSERT_EQ(window().effectClipboard.size(), 3u);
    // This edits the live third copied filter after the copy was taken.
    focus->effects[4]->items.at(0)->to<Effect::EffectItemNumber>().values = {90, 90};
    choose(1, L"貼り付け");
    ASSERT_EQ(focus->effects.size(), 9u);
    EXPECT_EQ(focus->effects[4]->name, std::wstring(L"ぼかし"));
    // The copy pasted after index 2 still holds the value taken at copy time, not 9.0.
    EXPECT_DOUBLE_EQ(valueOf(*focus->effects[4]), 1.0);
}

TEST_F(PanelCommandTest, FoldAllFoldsWhileAnyIsOpenAndResetRestoresTheDefaults)
{
    const auto focus = objectAt(0);
    // Any panel still open means every effect gets folded; the second choice finds all folded and
    // opens them all.
    choose(1, L"全ての項目を折りたたみ/展開");
    for (const auto& effect : focus->effects) {
        EXPECT_TRUE(effect->folded);
    }
    EXPECT_TRUE(panel(2).items.empty());
    choose(1, L"全ての項目を折りたたみ/展開");
    for (const auto& effect : focus->effects) {
        EXPECT_FALSE(effect->folded);
    }

    choose(0, L"設定を初期化");
    // After the reset the first two effects read 0 and the third keeps 1.0.
    EXPECT_DOUBLE_EQ(valueOf(*focus->effects[0]), 0.0);
    EXPECT_DOUBLE_EQ(valueOf(*focus->effects[1]), 0.0);
    EXPECT_DOUBLE_EQ(valueOf(*focus->effects[2]), 1.0);
    undo().undo();
    EXPECT_DOUBLE_EQ(valueOf(*focus->effects[0]), 1.0);

    choose(2, L"フィルタ効果を削除");
    // Deleting through panel 2 takes the chain from six effects to five.
    EXPECT_EQ(focus->effects.size(), 5u);
    // The first panel's delete is greyed: choosing it does nothing.
    choose(0, L"フィルタ効果を削除");
    EXPECT_EQ(focus->effects.size(), 5u);
}

} // namespace
} // namespace ComponentTest
