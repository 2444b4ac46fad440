/*
 * Checks how legacy track texts turn into the current "start,end,mode name,number" form, and how
 * the tables driving that are loaded. shippedModes builds the mode table by hand. The second test
 * installs it globally with setOldTrackModes and clears it afterwards, so the global never leaks
 * into other tests. The third fills the tables from an IniFile through loadOldScriptTables.
 */
#include "EffectTestSupport.h"

#include "effect/script/OldScriptTable.h"
#include "system/IniFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace Effect;
using testing::HasSubstr;

namespace {

// The track modes as the shipped effect.conf lists them.
OldTrackModes shippedModes()
{
    OldTrackModes modes;
    modes.names = {{"0", "移動無し"}, {"1", "直線移動"},   {"2", "補間移動"},    {"3", "瞬間移動"},
                   {"4", "直線移動"}, {"5", "移動量指定"}, {"6", "ランダム移動"}};
    // The mode listed as singleSection comes out with trailing number 4. The case for 4 here shows
    // this, and so does the case for 1 when the conf sets SingleSection to 1.
    modes.singleSection = 4;
    return modes;
}

TEST(OldTrackValueTest, ConvertsLegacyTrackTexts)
{
    const struct {
        const char* text;
        const char* converted;
    } cases[] = {
        {"12", "12"},
        {"0,100", "0,100"},
        {"0,100,1", "0,100,直線移動,0"},
        {"0,100, 1 ", "0,100,直線移動,0"},
        {"0,100,65", "0,100,直線移動,1"},
        {"0,100,33", "0,100,直線移動,2"},
        {"0,100,97", "0,100,直線移動,3"},
        {"0,100,4", "0,100,直線移動,4"},
        {"0,100,6,30", "0,100,ランダム移動,0|30"},
        {"0,100,6,30,7", "0,100,ランダム移動,0|30"},
        {"0,100,15@揺れ", "0,100,揺れ,0"},
        {"0,100,79@揺れ", "0,100,揺れ,1"},
        {"0,100,15", "0,100,,0"},
        {"0,100,17@揺れ", "0,100,直線移動,0"},
    };
    // Mode 1 with 65, 33 and 97 keeps its name but gives trailing numbers 1, 2 and 3. A name after
    // @ replaces the table's name for 15 and 79, and 15 without a name gives an empty name.
    const OldTrackModes modes = shippedModes();
    for (const auto& c : cases) {
        EXPECT_EQ(convertOldTrackValue(c.text, modes), c.converted) << c.text;
    }
    // Returns empty when no exception is thrown. Bad mode numbers surface as std::stoi's messages.
    const auto errorOf = [&](const char* text) {
        try {
            convertOldTrackValue(text, modes);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(errorOf("0,100,@揺れ"), "invalid stoi argument");
    EXPECT_EQ(errorOf("0,100,99999999999"), "stoi argument out of range");
}

TEST(OldTrackValueTest, NumberItemsReadLegacyTexts)
{
    const struct {
        const char* value;
        bool isNumber;
        const char* written;
    } cases[] = {
        {"1.5,2.5,1", false, "1.5,2.5,直線移動,0"},
        {"1.5,2.5,0", false, "1.5"},
        {"1.5,2.5,4", false, "1.5,2.5,直線移動,4"},
        {"-3,9,70,25", false, "-3.0,9.0,ランダム移動,1|25"},
        {"7.25", false, "7.3"},
        {"7.25", true, "7.3"},
        {"1,2,直線移動,3", true, "1.0,2.0,直線移動,3"},
    };
    setOldTrackModes(shippedModes());
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemNumber item(items, L"X", 0, -1000, 1000, 0.1);
        // Mode 0 collapses a legacy text to the start value alone. Written values carry one
        // decimal, so 7.25 becomes 7.3 and -3 becomes -3.0.
        item.fromLroParameter(c.value, L"x", L"座標", c.isNumber);
        EXPECT_EQ(item.toString(), c.written) << c.value;
    }
    setOldTrackModes({});
}

TEST(OldTrackValueTest, TablesComeFromEffectConf)
{
    System::IniFile conf;
    // getValue creates the entry it names, so these lines build the conf in place.
    conf.getValue("OldScript", "シャドー").text = "ドロップシャドウ";
    conf.getValue("OldScript.縁取り", "size").text = "サイズ";
    conf.getValue("OldScript.trackmode", "1").text = "直線移動";
    conf.getValue("OldScript.trackmode", "SingleSection").text = "1";
    loadOldScriptTables(conf);
    EXPECT_EQ(findOldScriptName(L"縁取り", L"size"), L"サイズ");
    EXPECT_EQ(findOldScriptName(L"縁取り", L"color"), L"");
    // Names under the trackmode section feed the mode table, not the name lookup.
    EXPECT_EQ(findOldScriptName(L"trackmode", L"1"), L"");
    EXPECT_EQ(convertOldTrackValue("0,1,1", getOldTrackModes()), "0,1,直線移動,4");

    // A SingleSection that isn't a number makes loading throw. Loading an empty conf afterwards
    // resets singleSection to -1.
    conf.getValue("OldScript.trackmode", "SingleSection").text = "x";
    EXPECT_THROW(loadOldScriptTables(conf), std::exception);
    loadOldScriptTables(System::IniFile());
    EXPECT_EQ(getOldTrackModes().singleSection, -1);
}

} // namespace
