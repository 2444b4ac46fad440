/*
 * Checks how a ScriptFilter turns the header lines of its script text into items and resources.
 * Each test builds a filter with makeScript, which gives it a common resource and then loads a
 * script source into it. describeScript prints one item as its type number, label and value, so
 * one string covers each expectation. The cases cover single-line and dialog declarations, the
 * label, information and engine directives, a scan that stops on a bad line, block comments,
 * instances that share one source, and a dropped file reaching a file item.
 */
#include "effect/script/ScriptEffectDropFile.h"

#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/item/EffectItemText.h"
#include "support/LogCapture.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Effect;
using testing::HasSubstr;

namespace {

// The resource is created before setScriptSource, which stores the information, engine, directory
// and text in it; later tests read them back from there. The name given here replaces the
// placeholder, as LabelInformationAndEngine shows. A null engine leaves the default luaJIT in
// place. A label pointer, when given, is overwritten by the script's --label text.
std::shared_ptr<ScriptFilter> makeScript(const std::string& text, std::wstring* label = nullptr,
                                         const char* engine = nullptr)
{
    auto effect = std::make_shared<ScriptFilter>(L"placeholder");
    effect->createCommonResource();
    effect->setScriptSource({L"Shake@Pack", text}, L"C:\\scripts", label, engine);
    return effect;
}

// The item under a key, described in one text: type, label and value.
std::string describeScript(const ScriptEffect& effect, const std::string& key)
{
    // Header items are keyed by their track or check number ("track0"). @-named and unnamed ones
    // get "@local " keys, and dialog entries get "@"-prefixed keys. An absent key gives "missing",
    // which BlockCommentsHideDirectives relies on.
    const auto found = effect.getItemMap().find(key);
    if (found == effect.getItemMap().end()) {
        return "missing";
    }
    const EffectItem& item = *found->second;
    // In the cases below the type prints as its number: 1 track, 2 check, 4 text, 5 string value,
    // 6 file, 7 colour, 8 select, 14 colour or none, 100 expression, 101 table.
    std::string text = std::to_string(item.type) + " " + System::wideToUtf8(item.name) + " ";
    switch (item.type) {
    case EffectItem::TypeNumber: {
        const auto& number = item.to<EffectItemNumber>();
        // Default and range print in steps of the scale. "--track0:Size,0,500,100" has no step and
        // gives scale 10, so it prints "1000/10 [0,5000]". A step of 1 gives "100/1 [0,500]".
        return text + std::to_string(number.defaultValue) + "/" + std::to_string(number.scale) + " [" +
               std::to_string(number.minimum) + "," + std::to_string(number.maximum) + "]";
    }
    case EffectItem::TypeColor:
    case EffectItem::TypeColorOrNone: {
        const auto& color = item.to<EffectItemColor>();
        // A "nil" colour sets the none flag, and printing that flag shows "none" where the
        // colour's own text would be.
        return text + (color.none ? "none" : item.toString());
    }
    case EffectItem::TypeSelect: {
        const auto& select = item.to<EffectItemSelect>();
        // Prints the selected value and how many options were read. "Mode=9,A=1,B=2" has no option
        // 9, so the value is 1. In "S=4,bad,L=8" the list stops at "bad", so only one option is
        // read.
        return text + std::to_string(select.value) + " of " + std::to_string(select.list->getNames().size());
    }
    default:
        return text + item.toString();
    }
}

// Each line is placed after a line of code and ended with CR LF, so the header is still found
// below code and the CR stays out of the values.
TEST(ScriptEffectTest, HeaderLinesDeclareItems)
{
    struct Case {
        std::string line;
        std::string key;
        std::string item;
    };
    // A bare "--track1" gives an empty label and a zero range. A colour or file line with no label
    // gets a default label. An expression value keeps only the text before ';'.
    const Case cases[] = {
        {"--track0:Size,0,500,100", "track0", "1 Size 1000/10 [0,5000]"},
        {"--track@size:Size,0,500,100,1", "@local size", "1 Size 100/1 [0,500]"},
        {"--track1", "track1", "1  0/10 [0,0]"},
        {"--check0:Flag,1", "check0", "2 Flag 1"},
        {"--check@on:On", "@local on", "2 On 0"},
        {"--color:0xff0000", "@local color", "7 色 ff0000"},
        {"--color@c:Colour,nil", "@local c", "14 Colour none"},
        {"--color@d:Colour,00ff80", "@local d", "7 Colour 00ff80"},
        {"--select@mode:Mode=2,A=1,B=2,C=3", "@local mode", "8 Mode 2 of 3"},
        {"--select:Mode=9,A=1,B=2", "@local select", "8 Mode 1 of 2"},
        {"--select@s:Size,S=4,bad,L=8", "@local s", "8 Size 4 of 1"},
        {"--file:", "@local file", "6 ファイル "},
        {"--value@v:Val,\"a text\"", "@local v", "5 Val a text"},
        {"--value@t:Table,{1, 2}", "@local t", "101 Table 1, 2"},
        {"--value@e:Expr,1 + 2;ignored", "@local e", "100 Expr 1 + 2"},
        {"--text:Text,Hello\\nWorld", "@local text", "4 Text Hello\\nWorld"},
    };
    for (const Case& test : cases) {
        const auto effect = makeScript("local x = 1\n" + test.line + "\r\n");
        EXPECT_EQ(describeScript(*effect, test.key), test.item) << test.line;
        // Every case line declares exactly one item, so no extra item comes from the code line.
        EXPECT_EQ(effect->items.size(), 1u) << test.line;
    }
    const auto text = makeScript("--text:Text,Hello\\nWorld\n");
    // The stored text holds a real newline, while toString in the table above shows the "\n"
    // escape.
    EXPECT_EQ(text->getItemMap().at("@local text")->to<EffectItemText>().text, L"Hello\nWorld");
}

TEST(ScriptEffectTest, DialogAndParamEntries)
{
    // Dialog entries are separated by ';' and written label/suffix,name=value. In these cases a
    // suffixed entry gets an '@' key whether or not it says "local", and the "local " is dropped
    // from the name. An entry with no suffix keeps its bare name and is an expression (type 100).
    const auto dialog = makeScript("--dialog:Size,size=100;On/chk,local flag=1;Col/col,c=\"0x00ff00\";");
    EXPECT_EQ(describeScript(*dialog, "size"), "100 Size 100");
    EXPECT_EQ(describeScript(*dialog, "@flag"), "2 On 1");
    EXPECT_EQ(describeScript(*dialog, "@c"), "7 Col 00ff00");
    EXPECT_EQ(dialog->items.size(), 3u);
    // A label that is only the suffix still picks the kind.
    EXPECT_EQ(describeScript(*makeScript("--dialog:/chk,x=1;abc,y=2;"), "@x"), "2  1");
    EXPECT_EQ(describeScript(*makeScript("--dialog:/chk,x=1;abc,y=2;"), "y"), "100 abc 2");

    // Param entries keep their names exactly, so the leading space of " b" is part of the key. A
    // quoted value is a string (type 5) and a braced one a table (type 101).
    const auto param = makeScript("--param:a=1; b=\"x\";t={1,2};");
    EXPECT_EQ(describeScript(*param, "a"), "100 a 1");
    EXPECT_EQ(describeScript(*param, " b"), "5  b x");
    EXPECT_EQ(describeScript(*param, "t"), "101 t 1,2");
}

TEST(ScriptEffectTest, LabelInformationAndEngine)
{
    std::wstring label = L"アニメーション効果";
    // The passed label is overwritten by --label. The information and engine go to the shared
    // common resource, not to the filter itself.
    const auto effect = makeScript("--label:Group\\Sub\n--information:揺れる\n--script:lua\n", &label, nullptr);
    EXPECT_EQ(label, L"Group\\Sub");
    EXPECT_EQ(effect->getCommonResource()->information, L"揺れる");
    EXPECT_EQ(effect->getCommonResource()->engine, "lua");
    EXPECT_STREQ(effect->name, L"Shake@Pack");
    EXPECT_EQ(effect->getCommonResource()->directory, L"C:\\scripts");

    // With no --script line, the engine is luaJIT when none is passed, and the passed engine
    // otherwise.
    EXPECT_EQ(makeScript("-- nothing\n")->getCommonResource()->engine, "luaJIT");
    EXPECT_EQ(makeScript("-- nothing\n", nullptr, "lua")->getCommonResource()->engine, "lua");
}

TEST(ScriptEffectTest, ABadDirectiveEndsTheScanAndIsLogged)
{
    Support::LogCapture log;
    // "x" is not a number, so reading check0 fails and the scan stops there. Only track0 stays,
    // the later --script never applies, and the failure is logged once with the script's name.
    const auto effect = makeScript("--track0:A,0,10,5\n--check0:Flag,x\n--track1:B\n--script:nope\n", nullptr, "lua");
    EXPECT_EQ(effect->items.size(), 1u);
    EXPECT_EQ(effect->getCommonResource()->engine, "lua");
    ASSERT_EQ(log.of("WARN").size(), 1u);
    EXPECT_THAT(log.of("WARN")[0], HasSubstr("Effect::ScriptEffect::makeScriptParams|script params load faild "
                                             "[Shake@Pack]\ninvalid stoi argument"));

    // An unknown engine also stops the scan. track1 after it is never read, and the engine stays
    // at the default.
    const auto engine = makeScript("--track0:A\n--script:nope\n--track1:B\n");
    EXPECT_EQ(engine->items.size(), 1u);
    EXPECT_EQ(engine->getCommonResource()->engine, "luaJIT");
    EXPECT_THAT(log.of("WARN").back(), HasSubstr("not found script plugin."));
}

TEST(ScriptEffectTest, BlockCommentsHideDirectives)
{
    // A --[[ block hides lines up to its ]], and the rest of the line holding ]] is hidden as
    // well. An opening with no end hides nothing, so track3 after it is still read.
    const auto effect = makeScript("--[[pixelshader@blur:\n--track0:Hidden\n]] --track1:Same line\n"
                                   "--track2:Seen\n--[[ open without end\n--track3:After\n");
    EXPECT_EQ(describeScript(*effect, "track0"), "missing");
    EXPECT_EQ(describeScript(*effect, "track1"), "missing");
    EXPECT_NE(describeScript(*effect, "track2"), "missing");
    EXPECT_NE(describeScript(*effect, "track3"), "missing");
}

TEST(ScriptEffectTest, InstancesShareTheSourceAndGetFreshItems)
{
    const auto prototype = makeScript("--track0:Size,0,500,100\n--track0:Again,0,1,1\n--check0:On,1\n"
                                      "--color@c:C,nil\n--select@m:M=2,A=1,B=2\n--dialog:V,v=\"x\";\n"
                                      "--file@f:Image\n");
    // The instance is created first and then joined to the prototype's common resource. Its items
    // come out equal to the prototype's but as separate objects.
    auto instance = std::dynamic_pointer_cast<ScriptFilter>(prototype->createInstance());
    instance->shareResource(*prototype);
    EXPECT_EQ(instance->getCommonResource(), prototype->getCommonResource());
    EXPECT_STREQ(instance->name, prototype->name);
    ASSERT_EQ(instance->items.size(), prototype->items.size());
    for (const auto& [key, item] : prototype->getItemMap()) {
        EXPECT_EQ(describeScript(*instance, key), describeScript(*prototype, key)) << key;
        EXPECT_NE(instance->getItemMap().at(key), item);
    }
    // The duplicate key is declared twice with its first item.
    EXPECT_EQ(instance->items[1]->name, L"Size");
    // Because the items are separate, a change made through the instance leaves the prototype's
    // check value true.
    instance->getItemMap().at("check0")->to<EffectItemCheck>().value = false;
    EXPECT_TRUE(prototype->getItemMap().at("check0")->to<EffectItemCheck>().value);

    // A reload replaces the text for every holder; the items stay.
    prototype->setScriptText({L"Shake@Pack", "--track5:New\n"});
    EXPECT_EQ(instance->getCommonResource()->text, "--track5:New\n");
    // Seven items stay from the first text (track0 twice, check0, c, m, v, f), even though the new
    // text declares only track5.
    EXPECT_EQ(prototype->items.size(), 7u);
}

TEST(ScriptEffectTest, AFileGoesToTheFirstFileItem)
{
    const auto withFile = makeScript("--track0:A\n--file@f:Image\n--file@g:Other\n");
    // With a file item present the dropped path is accepted. The FileGiven event carries the path
    // in its last field.
    EXPECT_TRUE(withFile->isDropFileSupported(L"C:\\a.png"));
    ItemEvent event{ItemEvent::FileGiven, nullptr, nullptr, nullptr, std::wstring(L"C:\\a.png")};
    EXPECT_TRUE(withFile->procItemEvent(event));
    // Only the first file item, f, takes the path; g stays empty.
    EXPECT_STREQ(withFile->getItemMap().at("@local f")->getFilePath(), L"C:\\a.png");
    EXPECT_STREQ(withFile->getItemMap().at("@local g")->getFilePath(), L"");

    const auto withoutFile = makeScript("--track0:A\n");
    // Without any file item the drop is refused and the event is not handled.
    EXPECT_FALSE(withoutFile->isDropFileSupported(L"C:\\a.png"));
    EXPECT_FALSE(withoutFile->procItemEvent(event));
}

} // namespace
