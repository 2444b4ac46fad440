/*
 * Exercises EffectBase's parameter persistence: ordered section values from its flags and items,
 * writing them through an IniFile and reading them back, legacy-section loading through the old
 * script key table, copying item data between instances, and fitsTarget's media matching.
 * SampleEffect carries one item of each kind, SmallEffect a single check item, and StringEffect a
 * string item followed by a number. Section turns a list of key/value pairs into an in-memory
 * section, so loadIniSectionParameter can be fed without a file.
 */
#include "effect/EffectBase.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/item/EffectItemText.h"
#include "effect/script/OldScriptTable.h"
#include "support/LogCapture.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Effect;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;

namespace {

const EffectItemSelect::SharedList& getBlendList()
{
    // Built once on first call; being a static, it outlives every effect whose select item points
    // at it.
    static const EffectItemSelect::SharedList list = [] {
        EffectItemSelect::SharedList l;
        l.append(0, L"通常");
        l.append(1, L"加算");
        return l;
    }();
    return list;
}

// The expected section lists "effect.name", then the set flags, then these items in declaration
// order.
class SampleEffect : public EffectBase {
public:
    SampleEffect() : EffectBase(L"縁取り", KindFilter, MediaVideo) { category = L"装飾"; }

    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SampleEffect>(); }

    EffectItemNumber size{items, L"サイズ", 3, 0, 500, 1};
    EffectItemNumber blur{items, L"ぼかし", 10, 0, 100, 0.1};
    EffectItemCheck invert{items, L"反転", false};
    EffectItemText text{items, L"テキスト", L""};
    EffectItemColor color{items, L"color", 0, 0, 0};
    // Keyed "_name", the same key a legacy section uses for the effect name; LegacySections checks
    // that the two stay apart.
    EffectItemSelect blend{items, L"_name", &getBlendList(), 0};
};

// Its only item is "a", so any other key in its section is the name or a flag, and its items
// cannot take SampleEffect's data.
class SmallEffect : public EffectBase {
public:
    SmallEffect() : EffectBase(L"小", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<SmallEffect>(); }

    EffectItemCheck a{items, L"a", true};
};

// An in-memory store holding the keys in one section "0.0".
class Section {
public:
    explicit Section(const EffectBase::SectionValues& values)
    {
        for (const auto& [key, value] : values) {
            // Each key gets its text value in section "0.0".
            ini_.getValue("0.0", key).text = value;
        }
    }
    // Used as Section(...).get() inside a load call, the temporary Section lasts until that full
    // expression ends.
    System::IniFile::SectionRef get() const { return ini_.getSection("0.0"); }

private:
    System::IniFile ini_;
};

TEST(EffectBaseTest, SectionsRoundTrip)
{
    SampleEffect effect;
    effect.blur.fromString("0.0,10.0,直線移動,1");
    effect.invert.value = true;
    effect.text.text = L"一行目\r\n[effect]\\";
    effect.color.fromString("ff8000");
    effect.blend.value = 1;
    effect.folded = true;

    // Per the expected list, folded is written as display.hide "1", the select item by its list
    // text rather than its number, and the text with CR LF turned into \n and the backslash
    // doubled.
    const auto section = effect.makeIniSectionValues();
    EXPECT_THAT(section,
                ElementsAre(Pair("effect.name", "縁取り"), Pair("display.hide", "1"), Pair("サイズ", "3"),
                            Pair("ぼかし", "0.0,10.0,直線移動,1"), Pair("反転", "1"),
                            Pair("テキスト", "一行目\\n[effect]\\\\"), Pair("color", "ff8000"), Pair("_name", "加算")));

    // Through a real file: saved, read back and loaded into a fresh effect.
    wchar_t folder[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, folder);
    // The process id keeps concurrently running test processes from sharing a file.
    const std::wstring path =
        std::wstring(folder) + L"sorvel-effect-" + std::to_wstring(::GetCurrentProcessId()) + L".svp2";
    {
        // The Save lives in its own scope so it is finished before the file is loaded.
        System::IniFile::Save save(path);
        save.writeSection("0.0");
        effect.saveIniSectionParameter(save);
        save.commit();
    }
    System::IniFile file;
    file.loadFile(path);
    ::DeleteFileW(path.c_str());
    // A key count equal to the in-memory section means the escaped text neither split into extra
    // keys nor lost any.
    ASSERT_EQ(file.getSection("0.0").getValues().size(), section.size());
    SampleEffect copy;
    copy.loadIniSectionParameter(file.getSection("0.0"));
    EXPECT_EQ(copy.makeIniSectionValues(), section);
    EXPECT_FALSE(copy.disabled);
    EXPECT_TRUE(copy.folded);
    EXPECT_FALSE(copy.locked);
    // The CR LF comes back as a lone LF, so the round trip is exact only on the saved form, not on
    // the original text.
    EXPECT_EQ(copy.text.text, L"一行目\n[effect]\\");
}

class StringEffect : public EffectBase {
public:
    StringEffect() : EffectBase(L"文字", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<StringEffect>(); }

    EffectItemString label{items, L"label", L""};
    EffectItemNumber after{items, L"after", 1, 0, 10, 1};
};

TEST(EffectBaseTest, StringsCannotBreakTheSection)
{
    StringEffect effect;
    // The label embeds line breaks, a section header, a fake "after=9" line and the control
    // character 0x1a before a tail.
    effect.label.text = L"a\r\n[x]\r\nafter=9\x1a tail";
    wchar_t folder[MAX_PATH + 1];
    ::GetTempPathW(MAX_PATH + 1, folder);
    const std::wstring path =
        std::wstring(folder) + L"sorvel-effect-string-" + std::to_wstring(::GetCurrentProcessId()) + L".svp2";
    {
        System::IniFile::Save save(path);
        save.writeSection("0.0");
        effect.saveIniSectionParameter(save);
        save.commit();
    }
    System::IniFile file;
    file.loadFile(path);
    ::DeleteFileW(path.c_str());
    // None of the embedded lines may become a section or key of their own.
    EXPECT_FALSE(file.hasSection("x"));
    StringEffect copy;
    copy.loadIniSectionParameter(file.getSection("0.0"));
    // after keeps its default of 1, so the fake "after=9" line was not read as a key.
    EXPECT_EQ(copy.after.values, std::vector<int>{1});
    // Text after the control character must survive the save and load.
    EXPECT_THAT(System::wideToUtf8(copy.label.text), HasSubstr("tail"));
}

// Each flag is written as "1" only when set, in the order disable, hide, lock after the name, and
// reads back the same through an in-memory section.
TEST(EffectBaseTest, FlagsAreWrittenOnlyWhenSet)
{
    const struct {
        bool disabled, folded, locked;
        std::vector<std::string> keys;
    } cases[] = {
        {false, false, false, {"effect.name"}},
        {true, false, false, {"effect.name", "effect.disable"}},
        {false, true, true, {"effect.name", "display.hide", "display.lock"}},
        {true, true, true, {"effect.name", "effect.disable", "display.hide", "display.lock"}},
    };
    for (const auto& c : cases) {
        SmallEffect effect;
        effect.disabled = c.disabled;
        effect.folded = c.folded;
        effect.locked = c.locked;
        const auto section = effect.makeIniSectionValues();
        std::vector<std::string> keys;
        for (const auto& [key, value] : section) {
            // The item key "a" is skipped so only the name and flag keys are compared.
            if (key != "a") {
                keys.push_back(key);
                EXPECT_TRUE(key == "effect.name" || value == "1") << key;
            }
        }
        EXPECT_EQ(keys, c.keys);
        SmallEffect copy;
        copy.loadIniSectionParameter(Section(section).get());
        EXPECT_EQ(copy.disabled, c.disabled);
        EXPECT_EQ(copy.folded, c.folded);
        EXPECT_EQ(copy.locked, c.locked);
    }
}

TEST(EffectBaseTest, FlagValues)
{
    const struct {
        const char* value;
        bool disabled;
    } cases[] = {{"0", false}, {"", false}, {"2", true}, {"-1", true}, {" 1x", true}};
    for (const auto& c : cases) {
        SmallEffect effect;
        effect.loadIniSectionParameter(Section({{"effect.name", "小"}, {"effect.disable", c.value}}).get());
        EXPECT_EQ(effect.disabled, c.disabled) << c.value;
        if (c.disabled) {
            EXPECT_THAT(effect.makeIniSectionValues(), testing::Contains(Pair("effect.disable", "1")));
        }
    }
    SmallEffect effect;
    // A missing flag key leaves the flag unset.
    effect.loadIniSectionParameter(Section(EffectBase::SectionValues{{"effect.name", "小"}}).get());
    EXPECT_FALSE(effect.disabled);
    try {
        // A value with no number at all, such as "yes", throws the int-format exception instead.
        effect.loadIniSectionParameter(Section(EffectBase::SectionValues{{"display.lock", "yes"}}).get());
        ADD_FAILURE() << "no exception";
    } catch (const System::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("ini file parameter invalid format(int)."));
    }
}

TEST(EffectBaseTest, ASectionWithOnlyTheNameKeepsTheDefaults)
{
    SampleEffect effect;
    // Unknown keys are ignored and a section with no item keys keeps every default.
    effect.loadIniSectionParameter(Section({{"effect.name", "縁取り"}, {"unknown", "5"}}).get());
    EXPECT_EQ(effect.makeIniSectionValues(), SampleEffect().makeIniSectionValues());
}

TEST(EffectBaseTest, BadItemValuesAreLoggedAndSkipped)
{
    Support::LogCapture log;
    SampleEffect effect;
    // A bad value is logged and skipped while the remaining keys still load: "nan" keeps size at
    // 3, "zz" leaves the colour black.
    effect.loadIniSectionParameter(
        Section({{"effect.name", "縁取り"}, {"サイズ", "nan"}, {"反転", "1"}, {"color", "zz"}, {"テキスト", "ok"}})
            .get());
    EXPECT_EQ(effect.size.values, std::vector<int>{3});
    EXPECT_TRUE(effect.invert.value);
    EXPECT_EQ(effect.text.text, L"ok");
    EXPECT_EQ(effect.color.toString(), "000000");
    // Exactly two errors: one for the size, one for the colour.
    ASSERT_EQ(log.of("ERROR").size(), 2u);
    EXPECT_THAT(log.of("ERROR")[0], HasSubstr("Effect::EffectBase::loadIniSectionParameter|ini file effect parameter "
                                              "invalid.(invalid stod argument)"));
    EXPECT_THAT(log.of("ERROR")[1], HasSubstr("RGB argument is invalid."));
}

TEST(EffectBaseTest, LegacySections)
{
    // Maps the effect's legacy short keys to item names; "x" points at an item SampleEffect does
    // not have.
    setOldScriptTable({{L"縁取り", {{L"s", L"反転"}, {L"c", L"color"}, {L"x", L"無い項目"}}}});
    Support::LogCapture log;
    SampleEffect effect;
    effect.loadLroSectionParameter(Section({{"_name", "加算"},
                                            {"_disable", "1"},
                                            {"s", "1"},
                                            {"テキスト", "41004200"},
                                            {"c", "abcdef"},
                                            {"x", "1"},
                                            {"unknown", "1"},
                                            {"no_color", "1"},
                                            {"ぼかし", "5"}})
                                       .get());
    // Cleared right after loading so the mapping does not carry into other tests.
    setOldScriptTable({});
    // A legacy "_disable" of "1" sets disabled.
    EXPECT_TRUE(effect.disabled);
    // "_name" never reaches the item of that name.
    EXPECT_EQ(effect.blend.value, 0);
    EXPECT_TRUE(effect.invert.value);
    // Legacy text is kept verbatim, not taken as encoded data.
    EXPECT_EQ(effect.text.text, L"41004200");
    EXPECT_EQ(effect.color.toString(), "abcdef");
    // A legacy track text of one field is the value itself.
    EXPECT_EQ(effect.blur.values, std::vector<int>{50});
    // Unknown keys, the unmapped "x" target and "no_color" are passed over without any error.
    EXPECT_THAT(log.of("ERROR"), testing::IsEmpty());
    // With the table cleared, the short key no longer resolves.
    EXPECT_EQ(effect.loadOldScriptParameter(L"s"), nullptr);
}

TEST(EffectBaseTest, SetItemData)
{
    SampleEffect source;
    source.size.fromString("1,2,直線移動,0");
    source.text.text = L"copied";
    SampleEffect target;
    // Copying between instances of the same type makes the whole section equal.
    target.setItemData(source);
    EXPECT_EQ(target.makeIniSectionValues(), source.makeIniSectionValues());

    SmallEffect small;
    small.a.value = false;
    // A different effect type throws and leaves the target's item and name untouched.
    EXPECT_THROW(small.setItemData(source), System::Exception);
    EXPECT_FALSE(small.a.value);
    EXPECT_EQ(small.getDisplayName(), L"小");
}

TEST(EffectBaseTest, FilterFitsTarget)
{
    const struct {
        uint8_t media, target;
        bool fits;
    } cases[] = {
        {1, 1, true},  {2, 2, true},  {0, 5, true},  {3, 1, true},  {3, 2, true},  {1, 3, true},
        {2, 3, true},  {3, 3, true},  {4, 3, false}, {1, 2, false}, {2, 1, false}, {4, 4, true},
        {1, 4, false}, {3, 5, false}, {1, 5, false}, {3, 4, false},
    };
    // As the table shows, 3 fits 1, 2 and 3 and they fit 3, 4 fits only 4, and among the listed
    // media only 0 fits target 5.
    for (const auto& c : cases) {
        EXPECT_EQ(EffectBase::fitsTarget(c.media, c.target), c.fits) << int(c.media) << " " << int(c.target);
    }
}

} // namespace
