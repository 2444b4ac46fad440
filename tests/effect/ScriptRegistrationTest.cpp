/*
 * Tests how the registry finds script files and registers them as effects and movements. The
 * fixture answers the trust question for each user script and records what was asked. writeScripts
 * lays out collections in the application folder and single files in the script folder, one
 * sub-folder and one hidden folder, and stores one label. The tests check kinds, labels, engines,
 * duplicates and the script list. They also check that a reload replaces only texts, that a
 * declined file is asked about again at the next start, and how item labels that collide get their
 * own keys through save and load.
 */
#include "RegistryTestSupport.h"

#include "effect/script/ScriptEffectDropFile.h"
#include "effect/script/ScriptMovement.h"
#include "plugin/filter/TrustModuleService.h"
#include "support/LogCapture.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using namespace Effect;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

class ScriptRegistrationTest : public RegistryTest::RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // Records each key it is asked about and accepts any key that does not contain "Declined".
        trust().setQuestion([this](const std::wstring& key) {
            asked.push_back(key);
            return key.find(L"Declined") == std::wstring::npos;
        });
    }

    void writeScript(const std::wstring& relative, const std::string& bytes)
    {
        // User scripts go under the data folder's Script directory; the relative path may name a
        // sub-folder.
        TempInstall::write(install.data() / L"Script" / relative, bytes);
    }
    void writeCollection(const wchar_t* name, const std::string& bytes)
    {
        // Collections go straight into the install folder, and the tests expect them never to be
        // asked about.
        TempInstall::write(install.install() / name, bytes);
    }

    // The collections of the application folder and a script folder with a sub-folder.
    void writeScripts()
    {
        // The collection's Shake collides with the user file Shake.anm2, and 直線移動.tra2 collides
        // with a built-in movement name. Each collision shows one box.
        writeCollection(L"script.anm2", "@Shake\n--track0:Amount,0,10,5\n@Fade\n");
        writeCollection(L"script.obj2", "@Circle\n");
        writeCollection(L"script.cam2", "@Pan\n");
        writeCollection(L"script.scn2", "@Wipe\n");
        writeCollection(L"script.tra2", "@Swing\n--information:swing\n");
        writeScript(L"Shake.anm2", "-- the name of a collection entry\n");
        writeScript(L"Mine.anm2", "--track0:Size,0,100,10\nold()\n");
        writeScript(L"Current.obj2", "--information:current object\n");
        writeScript(L"Legacy.obj", "-- legacy\n");
        writeScript(L"Look.cam2", "-- camera\n");
        writeScript(L"Change.scn2", "-- scene change\n");
        writeScript(L"Declined.anm2", "-- refused\n");
        writeScript(L"直線移動.tra2", "-- a built-in movement's name\n");
        writeScript(L"Move.tra2", "--information:my movement\nold()\n");
        writeScript(L"Sub\\Plain.anm2", "-- no label\n");
        writeScript(L"Sub\\Labelled.anm2", "--label:Own\n");
        writeScript(L"Sub\\Stored.anm2", "--label:Own\n");
        writeScript(L"Sub\\SubMove.tra2", "-- movement\n");
        // A dot-prefixed folder is skipped, so Hidden is never asked about or registered.
        writeScript(L".hidden\\Hidden.anm2", "-- never\n");
        // The stored label "Kept" wins over the file's own "--label:Own" for Stored.
        mainStore.getValue("Effect.Stored", "label").text = "Kept";
    }

    const ScriptEffect& script(EffectService& registry, const wchar_t* name)
    {
        // Reads a script back through the registered prototype to reach its items and common
        // resource.
        return dynamic_cast<const ScriptEffect&>(*registry.findEffect(name).getRegisteredPrototype());
    }

    static Plugin::TrustModuleService& trust() { return System::Singleton<Plugin::TrustModuleService>::get(); }

    // Keeps the trust service in place for trust() for the whole of each test.
    System::SingletonHolder<Plugin::TrustModuleService> trustHolder;
    std::vector<std::wstring> asked;
};

TEST_F(ScriptRegistrationTest, ScriptsRegisterByKindWithLabelsAndTrust)
{
    writeScripts();
    auto registry = makeRegistry();
    EXPECT_THAT(boxTexts(),
                ElementsAre(L"Failed to register effect. [Shake]\n\nDuplicate effects with the same key exist.",
                            L"Failed to register movement. [直線移動]\n\nDuplicate movements with the same "
                            L"key exist."));
    // The collections are never put to the user; every file of the script folders is.
    EXPECT_THAT(asked, UnorderedElementsAre(L"Shake.anm2", L"Mine.anm2", L"Current.obj2", L"Legacy.obj", L"Look.cam2",
                                            L"Change.scn2", L"Declined.anm2", L"直線移動.tra2", L"Move.tra2",
                                            L"Sub\\Plain.anm2", L"Sub\\Labelled.anm2", L"Sub\\Stored.anm2",
                                            L"Sub\\SubMove.tra2"));
    // Declined and hidden scripts are not registered, and looking them up throws.
    EXPECT_THROW(registry->findEffect(L"Declined"), System::Exception);
    EXPECT_THROW(registry->findEffect(L"Hidden"), System::Exception);

    struct Expected {
        const wchar_t* name;
        uint8_t kind, media, target;
        const wchar_t* label;
        const char* engine;
    };
    // The default labels and numbers come from the file extension. A sub-folder name becomes the
    // label unless --label or a stored label is set. Only the legacy .obj file gets the "lua"
    // engine.
    const Expected expected[] = {
        {L"Shake", 3, 1, 1, L"アニメーション効果", "luaJIT"},
        {L"Circle", 1, 1, 1, L"カスタムオブジェクト", "luaJIT"},
        {L"Pan", 3, 4, 4, L"カメラ効果", "luaJIT"},
        {L"Wipe", 4, 1, 5, L"シーンチェンジ", "luaJIT"},
        {L"Mine", 3, 1, 1, L"アニメーション効果", "luaJIT"},
        {L"Current", 1, 1, 1, L"カスタムオブジェクト", "luaJIT"},
        {L"Legacy", 1, 1, 1, L"カスタムオブジェクト", "lua"},
        {L"Plain", 3, 1, 1, L"Sub", "luaJIT"},
        {L"Labelled", 3, 1, 1, L"Own", "luaJIT"},
        {L"Stored", 3, 1, 1, L"Kept", "luaJIT"},
    };
    for (const Expected& entry : expected) {
        EffectDefine& define = registry->findEffect(entry.name);
        EXPECT_EQ(define.getType(), entry.kind) << define.getSectionName();
        EXPECT_EQ(define.getMediaType(), entry.media) << define.getSectionName();
        EXPECT_EQ(define.getTargetType(), entry.target) << define.getSectionName();
        EXPECT_EQ(define.label, entry.label) << define.getSectionName();
        EXPECT_EQ(script(*registry, entry.name).getCommonResource()->engine, entry.engine) << define.getSectionName();
    }
    // Shake is the collection entry with its one track; the user file of the same name was
    // refused.
    EXPECT_EQ(script(*registry, L"Shake").items.size(), 1u);
    // A script's directory is the folder it was found in, including a sub-folder.
    EXPECT_EQ(script(*registry, L"Plain").getCommonResource()->directory,
              (install.data() / L"Script" / L"Sub").wstring());
    EXPECT_EQ(registry->findMovement(L"SubMove").label, L"Sub");
    EXPECT_EQ(registry->findMovement(L"Move").label, L"");
    const auto& move = dynamic_cast<const ScriptMovement&>(registry->findMovement(L"Move").getPrototype());
    EXPECT_EQ(move.getInformation(), L"my movement");
    EXPECT_EQ(move.getDirectory(), (install.data() / L"Script").wstring());

    // The user's scripts only, in the four kind groups, information text before the name.
    const auto rows = registry->getScriptList();
    EXPECT_THAT(rows, UnorderedElementsAre(
                          ElementsAre(L"Mine", L"フィルタ効果"), ElementsAre(L"Plain", L"フィルタ効果"),
                          ElementsAre(L"Labelled", L"フィルタ効果"), ElementsAre(L"Stored", L"フィルタ効果"),
                          ElementsAre(L"current object", L"オブジェクト"), ElementsAre(L"Legacy", L"オブジェクト"),
                          ElementsAre(L"Look", L"カメラ効果"), ElementsAre(L"my movement", L"トラックバー"),
                          ElementsAre(L"SubMove", L"トラックバー")));
    const std::vector<std::wstring> groupOrder{L"フィルタ効果", L"オブジェクト", L"カメラ効果", L"トラックバー"};
    // group only moves forward, so a row of an earlier group after a later one pushes it to 4 and
    // fails the check.
    int group = 0;
    for (const auto& row : rows) {
        while (group < 4 && row[1] != groupOrder[group]) {
            ++group;
        }
        EXPECT_LT(group, 4) << "rows out of their group order";
    }
}

TEST_F(ScriptRegistrationTest, AReloadReplacesTextsOnly)
{
    writeScripts();
    auto registry = makeRegistry();
    boxTexts();
    asked.clear();
    const ScriptEffect& mine = script(*registry, L"Mine");
    // An instance made before the reload must see the new text too.
    auto instance = registry->createEffect(L"Mine");

    writeScript(L"Mine.anm2", "--track0:Size,0,100,10\n--track1:Added\nnew()\n");
    writeScript(L"Move.tra2", "--information:changed\nnew()\n");
    writeScript(L"Later.anm2", "-- put in after the start\n");
    // Scanning again gives the known scripts their new texts but keeps their items (still 1) and
    // their information. A new file is asked about but not registered, and the known duplicates
    // raise no boxes again.
    registry->registerScript();

    EXPECT_EQ(mine.getCommonResource()->text, "--track0:Size,0,100,10\n--track1:Added\nnew()\n");
    EXPECT_EQ(dynamic_cast<ScriptEffect&>(*instance).getCommonResource()->text, mine.getCommonResource()->text);
    EXPECT_EQ(mine.items.size(), 1u);
    const auto& move = dynamic_cast<const ScriptMovement&>(registry->findMovement(L"Move").getPrototype());
    EXPECT_EQ(move.getSource(), "--information:changed\nnew()\n");
    EXPECT_EQ(move.getInformation(), L"my movement");
    // Asked about, yet not registered before the next start; no duplicate boxes again.
    EXPECT_THAT(asked, Contains(L"Later.anm2"));
    EXPECT_THROW(registry->findEffect(L"Later"), System::Exception);
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(ScriptRegistrationTest, ADeclinedFileIsAskedAgainAtTheNextStart)
{
    writeScripts();
    // The first start is made and dropped, so the second one asks only about the file that was
    // declined.
    makeRegistry().reset();
    asked.clear();
    auto registry = makeRegistry();
    EXPECT_THAT(asked, ElementsAre(L"Declined.anm2"));
    // The stored sections now carry the labels.
    EXPECT_EQ(registry->findEffect(L"Plain").label, L"Sub");
}

} // namespace

// Labels that collide with a reserved key, with an earlier label, or that hold '=' get the key
// "item." plus their index and are warned about once. Here the indexes 0, 2 and 3 give three
// warnings. "item.1" itself does not collide, because index 1 kept "Size".
TEST_F(ScriptRegistrationTest, CollidingLabelsGetTheirOwnKeysReportedOnceAtRegistration)
{
    writeScript(L"Clash.anm2", "--track0:effect.disable,0,100,10\n--track1:Size,0,100,10\n"
                               "--track2:Size,0,100,20\n--track3:a=b,0,100,30\n--track4:item.1,0,100,40\n");
    Support::LogCapture log;
    auto registry = makeRegistry();
    std::vector<std::string> warnings = log.of("WARN");
    std::erase_if(warnings, [](const std::string& line) { return line.find("collides") == std::string::npos; });
    EXPECT_EQ(warnings.size(), 3u) << testing::PrintToString(log.lines());

    const auto saved = registry->createEffect(L"Clash");
    ASSERT_EQ(saved->items.size(), 5u);
    for (size_t i = 0; i < saved->items.size(); ++i) {
        // Values 1 to 5 differ from every default (10, 10, 20, 30, 40), so a load that fell back
        // to defaults would be caught.
        saved->items[i]->fromString(std::to_string(i + 1));
    }
    const std::filesystem::path path = install.data() / L"clash.ini";
    {
        // The section is committed and the Save closed before the file is read back.
        System::IniFile::Save save(path.wstring());
        save.writeSection("0.0");
        saved->saveIniSectionParameter(save);
        save.commit();
    }
    System::IniFile file;
    file.loadFile(path.wstring());
    const auto loaded = registry->createEffect(L"Clash");
    loaded->loadIniSectionParameter(file.getSection("0.0"));
    // The item labelled effect.disable does not switch on the effect's own disabled flag.
    EXPECT_FALSE(loaded->disabled);
    for (size_t i = 0; i < loaded->items.size(); ++i) {
        EXPECT_EQ(loaded->items[i]->toString(), saved->items[i]->toString()) << i;
        EXPECT_NE(loaded->items[i]->toString(), registry->createEffect(L"Clash")->items[i]->toString()) << i;
    }
    EXPECT_EQ(registry->createEffect(L"Clash")->getItemKeys(),
              (std::vector<std::string>{"item.0", "Size", "item.2", "item.3", "item.1"}));
}
