/*
 * Checks the built-in choice lists, file filters, scene-change table and waveform presets against
 * fixed expectations. Each choice list is first copied into plain (value, label) pairs by a
 * helper. It is then checked by its size, by its values running 0, 1, 2, … in order, and by its
 * last label, with a few lookups in both directions as spot checks.
 */
#include "effect/builtin/BuiltinTables.h"
#include "system/FileName.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Effect::BuiltinTables;
using testing::ElementsAre;

namespace {

// Walks getNames in its own order and dereferences each label, so the tests compare plain wide
// strings instead of whatever getNames holds for a label.
std::vector<std::pair<int, std::wstring>> entries(const ChoiceList& list)
{
    std::vector<std::pair<int, std::wstring>> result;
    for (const auto& [value, label] : list.getNames()) {
        result.emplace_back(value, *label);
    }
    return result;
}

// Each table row gives a list's expected size and its last value and label. For example,
// blendModeList must hold 13 entries whose values run 0 to 12, ending at L"差分", so any gap or
// reordering fails the index loop.
TEST(BuiltinTablesTest, ChoiceListsHoldTheirValuesAndLabels)
{
    struct Case {
        const ChoiceList& list;
        size_t size;
        int lastValue;
        const wchar_t* lastLabel;
    };
    const Case cases[] = {
        {blendModeList(), 13, 12, L"差分"},
        {textDecorationList(), 7, 6, L"縁取り文字(角)"},
        {textAlignmentList(), 18, 17, L"縦書 下寄[左]"},
        {flashBlendList(), 3, 2, L"光成分のみ"},
        {glowShapeList(), 7, 6, L"ライン"},
        {luminanceKeyModeList(), 6, 5, L"基準部分を透過(補間無し)"},
        {displacementMethodList(), 3, 2, L"回転変形"},
        {noiseBlendList(), 2, 1, L"明るさと乗算"},
        {noiseTypeList(), 6, 5, L"Type6"},
        {colorShiftTypeList(), 6, 5, L"緑青B"},
        {gradationShapeList(), 4, 3, L"凸形"},
        {deinterlaceMethodList(), 3, 2, L"二重化"},
    };
    for (const Case& c : cases) {
        const auto list = entries(c.list);
        // ASSERT ends the test at the first list of the wrong size, so the index loop and back()
        // only ever run on a list of the expected, nonzero length; the printed last label names
        // the failing row.
        ASSERT_EQ(list.size(), c.size) << testing::PrintToString(std::wstring(c.lastLabel));
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].first, static_cast<int>(i));
        }
        EXPECT_EQ(list.back().second, c.lastLabel);
    }
    // Lookups in both directions: a label to its value, and a value to its label.
    EXPECT_EQ(blendModeList().getValue(L"比較(明)"), 6);
    EXPECT_EQ(textAlignmentList().getName(9), L"縦書 上寄[右]");

    // The camera option stores 3; a stored 1 or 2 names nothing.
    EXPECT_THAT(entries(cameraOptionDirectionList()),
                ElementsAre(std::pair(0, std::wstring(L"標準")), std::pair(3, std::wstring(L"カメラの方を向く"))));
    // hasValue answers only for stored values, so the values between 0 and 3 are absent even
    // though 3 is present.
    EXPECT_FALSE(cameraOptionDirectionList().hasValue(1));
    EXPECT_FALSE(cameraOptionDirectionList().hasValue(2));
}

// The figure filter offers only "svg". The upper-case "a.SVG" is expected to match at index 1, so
// the match ignores the case of the extension.
TEST(BuiltinTablesTest, FileFiltersOfferTheirPatterns)
{
    EXPECT_THAT(System::FileName::getFilterExtensionList(figureFileFilter), ElementsAre(L"svg"));
    EXPECT_EQ(System::FileName::findFilterIndex(figureFileFilter, L"a.SVG"), 1);
    // The model filter has no "AllFile" pair.
    EXPECT_EQ(std::wstring_view(modelFileFilter, std::size(modelFileFilter)),
              std::wstring_view(L"ObjFile (*.obj)\0*.obj\0", 23));
}

// makeSceneChangeList puts the given names after the 13 built-in items (values 0 to 12). With two
// extra names the list holds 15, and the extras take values 13 and 14.
TEST(BuiltinTablesTest, SceneChangesEnableTheirItemsByFlags)
{
    const auto list = makeSceneChangeList({L"円形", L"星形"});
    EXPECT_EQ(list.getNames().size(), 15u);
    EXPECT_EQ(list.getName(0), L"クロスフェード");
    EXPECT_EQ(list.getName(12), L"ぼかし");
    EXPECT_EQ(list.getName(13), L"円形");
    EXPECT_EQ(list.getValue(L"星形"), 14);

    using Flag = SceneChangeType;
    // スライス: 縦方向, 分割数 and 反転.
    EXPECT_EQ(getSceneChangeFlags(3), Flag::Vertical | Flag::Division | Flag::Invert);
    EXPECT_EQ(getSceneChangeFlags(0), 0);
    // Value 0 has no flags at all, while value 5 combines two.
    EXPECT_EQ(getSceneChangeFlags(5), Flag::Invert | Flag::Angle);
    // A transition image: its mask's edge is softened by ぼかし.
    EXPECT_EQ(getSceneChangeFlags(13), Flag::Invert | Flag::Blur | Flag::KeepAspect);
}

// There are five presets. Presets 0 and 3 are checked by summing their four resolution and spacing
// fields, so one check covers all four.
TEST(BuiltinTablesTest, WaveformPresetsSetTheirValues)
{
    EXPECT_EQ(waveformPresets.size(), 5u);
    for (const int zero : {0, 3}) {
        const WaveformPreset& preset = waveformPresets[zero];
        EXPECT_EQ(
            preset.horizontalResolution + preset.verticalResolution + preset.horizontalSpace + preset.verticalSpace, 0);
    }
    EXPECT_TRUE(waveformPresets[3].spectrum);
    EXPECT_TRUE(waveformPresets[4].mirror);
    EXPECT_EQ(waveformPresets[1].horizontalResolution, 200);
}

} // namespace
