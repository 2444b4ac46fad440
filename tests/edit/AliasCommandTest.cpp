/*
 * Exercises the commands that save the selected objects or one effect as an alias file in the data
 * folder's Alias directory and load them back onto the timeline or into an effect chain. The
 * fixture replaces the alias-name dialog and the error poster with hooks: each dialog call records
 * the word and starting name it was shown and pops the next queued Answer, returning false once
 * the queue is empty. A local effect registry is installed as the singleton so saved aliases
 * appear as entries, and message boxes go to a recorder whose answers can be queued. Tests compare
 * the saved project text and undo history to show what a command left behind.
 */
#include "edit/EditCommand.h"
#include "edit/Group.h"
#include "effect/EffectService.h"
#include "support/EditHookScript.h"
#include "support/LogCapture.h"
#include "support/MessageBoxRecorder.h"
#include "system/FileName.h"
#include "system/Text.h"
#include "undo/UndoTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace UndoTest;
namespace Command = Edit::EditCommand;
namespace fs = std::filesystem;
using testing::Contains;

namespace {

// The sample project, a registry for the alias entries and a scripted alias dialog.
class AliasCommandTest : public UndoFixture {
protected:
    // One queued reply of the alias dialog: the file name typed and the label stored on the
    // registry entry.
    struct Answer {
        std::wstring name;
        std::wstring label;
    };

    AliasCommandTest()
    {
        // The recorder is a single shared instance, so it is reset to keep boxes or queued answers
        // of an earlier test out of this one.
        Support::MessageBoxRecorder::instance().reset();
        Support::scriptHooks(edit()).postError = [this](const std::wstring& text) { posted.push_back(text); };
        Support::scriptHooks(edit()).showAliasDialog = [this](const std::wstring& word, std::wstring& name,
                                                              std::wstring& label, const std::vector<std::wstring>&) {
            words.push_back(word);
            shownNames.push_back(name);
            // An empty queue acts as a cancelled dialog; the overwrite test relies on this to end
            // its second prompt.
            if (answers.empty()) {
                return false;
            }
            name = answers.front().name;
            label = answers.front().label;
            answers.pop_front();
            return true;
        };
    }

    // Alias files live under data()/Alias, e.g. 単体.object for the name 単体.
    fs::path aliasFile(const wchar_t* fileName) const { return install.data() / L"Alias" / fileName; }
    std::wstring aliasPath(const wchar_t* fileName) const { return aliasFile(fileName).wstring(); }

    // The registry's alias entry of that name and kind, if any.
    Effect::EffectMenuDefine* findAlias(const std::wstring& name, uint8_t kind)
    {
        // Linear search by name; the first match wins, and null means the save registered no entry
        // of that kind.
        for (Effect::EffectMenuDefine* entry : registry->getEffectMenuList(kind, 0, 0)) {
            if (entry->getName() == name) {
                return entry;
            }
        }
        return nullptr;
    }

    // Keeps only the text of each recorded box, in the order the recorder returns them.
    static std::vector<std::wstring> boxTexts()
    {
        std::vector<std::wstring> texts;
        for (const auto& box : Support::MessageBoxRecorder::instance().takeBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    System::IniFile mainStore;
    System::IniFile effectConf;
    std::unique_ptr<Effect::EffectService> registry = std::make_unique<Effect::EffectService>(mainStore, effectConf);
    // Declared after registry, so by member initialization order the registry exists before the
    // scope installs it, and the scope is destroyed before the registry.
    System::Singleton<Effect::EffectService>::Scoped registryScope{*registry};
    // Replies for the alias dialog, consumed front first.
    std::deque<Answer> answers;
    // The word each dialog call was shown, such as オブジェクト or an effect's name.
    std::vector<std::wstring> words;
    // The name field each dialog call started with, showing what a repeated prompt was given.
    std::vector<std::wstring> shownNames;
    // Every text given to postError, in order.
    std::vector<std::wstring> posted;
};

constexpr uint8_t objectAlias = Effect::EffectMenuDefine::KindObjectAlias;
constexpr uint8_t effectAlias = Effect::EffectMenuDefine::KindEffectAlias;

TEST_F(AliasCommandTest, OneObjectSavesWithItsFramesAndBecomesAnEntryWithTheLabel)
{
    const std::string before = saved();
    const size_t steps = history().steps.size();
    select({objectAt(3, 200)});
    answers.push_back({L"単体", L"素材\\画像"});
    Command::saveObjectAlias();

    EXPECT_EQ(words, (std::vector<std::wstring>{L"オブジェクト"}));
    const std::string text = TempInstall::read(aliasFile(L"単体.object"));
    // rfind(text, 0) == 0 checks that the file begins with this text; frame=200,259 is the
    // object's start and end.
    EXPECT_EQ(text.rfind("[Object]\r\nframe=200,259\r\n[Object.0]\r\neffect.name=画像ファイル\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("[Object.1]\r\neffect.name=標準描画\r\n"), std::string::npos) << text;
    const auto* entry = findAlias(L"単体", objectAlias);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->label, L"素材\\画像");
    // Saving changes nothing of the project.
    EXPECT_EQ(saved(), before);
    // An unchanged step count shows saving pushes no undo step.
    EXPECT_EQ(history().steps.size(), steps);
}

TEST_F(AliasCommandTest, GroupedObjectsSaveByNumberAndLoadTogetherRightOfBusyFrames)
{
    // Layer 0 [0, 119] and layer 1 [10, 50], grouped.
    select({objectAt(0, 0), objectAt(1, 10)});
    answers.push_back({L"組", L""});
    Command::saveObjectAlias();
    const std::string text = TempInstall::read(aliasFile(L"組.object"));
    // frame lists start, middle points and end (0, 30, 60, 119); group=1 ties both numbered
    // objects to one group in the file.
    EXPECT_EQ(text.rfind("[0]\r\nlayer=0\r\nframe=0,30,60,119\r\ngroup=1\r\n[0.0]\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("[1]\r\nlayer=1\r\nframe=10,50\r\ngroup=1\r\n[1.0]\r\n"), std::string::npos) << text;

    // Dropped at (2, 0): layer 2 is busy over [0, 99] and [120, 149], layer 3 from 200 on, so the
    // pair moves right until both fit.
    Command::loadObjectAlias(aliasPath(L"組.object"), 2, 0);
    // The pair lands 250 frames right of the drop and the second keeps its offsets of one layer
    // and ten frames, so 260..300 keeps the 41 frames of 10..50.
    const auto first = objectAt(2, 250);
    const auto second = objectAt(3, 260);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->start, 250);
    EXPECT_EQ(first->end, 369);
    // Points stay {30, 60} after the move to 250, so they are kept relative to the object's start.
    EXPECT_EQ(first->points, (std::vector<int>{30, 60}));
    EXPECT_EQ(second->end, 300);
    ASSERT_TRUE(first->group);
    EXPECT_EQ(first->group, second->group);
    // The loaded pair gets a group of its own, apart from the source objects' group.
    EXPECT_NE(first->group, objectAt(0, 0)->group);
    EXPECT_EQ(scene().editState.focusObject, first);
    EXPECT_TRUE(posted.empty());

    // One step for the whole alias.
    undo().undo();
    EXPECT_FALSE(objectAt(2, 250));
    EXPECT_FALSE(objectAt(3, 260));
}

// The file numbers its objects 0, 1 and 3; loading stops at the missing 2, so the third is never
// created though its sections are valid.
TEST_F(AliasCommandTest, AMultiObjectAliasStopsAtTheFirstMissingNumber)
{
    TempInstall::write(aliasFile(L"穴.object"), "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=ぼかし\r\n"
                                                "[1]\r\nlayer=1\r\nframe=0,9\r\n[1.0]\r\neffect.name=ぼかし\r\n"
                                                "[3]\r\nlayer=2\r\nframe=0,9\r\n[3.0]\r\neffect.name=ぼかし\r\n");
    Support::LogCapture log;
    Command::loadObjectAlias(aliasPath(L"穴.object"), 10, 1000);
    EXPECT_TRUE(objectAt(10, 1000));
    EXPECT_TRUE(objectAt(11, 1000));
    EXPECT_FALSE(objectAt(12, 1000));
    // An INFO line is the qualified function name, a bar, then the message converted to the ANSI
    // code page.
    EXPECT_THAT(log.of("INFO"),
                Contains("Edit::EditCommand::loadObjectAlias|" +
                         System::wideToAnsi(L"load object [" + aliasPath(L"穴.object") + L"] layer=10 frame=1000")));
}

TEST_F(AliasCommandTest, AnEffectAliasBecomesANewObjectOrJoinsAChain)
{
    const auto filter = objectAt(2, 0);
    answers.push_back({L"ぼかし1", L""});
    // The dialog is shown the effect's own name as its word.
    Command::saveEffectAlias(filter->effects.front());
    EXPECT_EQ(words.back(), L"ぼかし");
    EXPECT_EQ(TempInstall::read(aliasFile(L"ぼかし1.effect")).rfind("[Effect.0]\r\neffect.name=ぼかし\r\n", 0), 0u);
    EXPECT_NE(findAlias(L"ぼかし1", effectAlias), nullptr);

    // No "Object" section: the extension makes it a single object, default length 800000 / zoom.
    Command::loadObjectAlias(aliasPath(L"ぼかし1.effect"), 4, 0);
    // A .effect file given to loadObjectAlias becomes a new object holding just that effect.
    const auto created = objectAt(4, 0);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->end, 80);
    EXPECT_EQ(scene().editState.focusObject, created);

    // Into the lone image's chain: after its input the filter still follows the output.
    const auto image = objectAt(3, 200);
    const std::string before = saved();
    Command::loadEffectAlias(image, aliasPath(L"ぼかし1.effect"), image->effects.front().get(), false);
    ASSERT_EQ(image->effects.size(), 3u);
    EXPECT_EQ(image->effects.back()->name, EditTest::blurName);
    undo().undo();
    EXPECT_EQ(saved(), before);

    // Replacing the filter object's only effect.
    const auto old = filter->effects.front();
    // replace = true swaps the given effect for the loaded one: the count stays 1 and the effect
    // object differs from old.
    Command::loadEffectAlias(filter, aliasPath(L"ぼかし1.effect"), old.get(), true);
    ASSERT_EQ(filter->effects.size(), 1u);
    EXPECT_NE(filter->effects.front(), old);
    EXPECT_EQ(filter->effects.front()->name, EditTest::blurName);
    EXPECT_TRUE(posted.empty());
}

TEST_F(AliasCommandTest, SetEffectAddsTheRegisteredEffectByName)
{
    Support::LogCapture log;
    const auto image = objectAt(3, 200);
    Command::setEffect(image, EditTest::blurName, nullptr, false);
    ASSERT_EQ(image->effects.size(), 3u);
    EXPECT_EQ(image->effects.back()->name, EditTest::blurName);
    EXPECT_THAT(log.of("INFO"), Contains("Edit::EditCommand::setEffect|" +
                                         System::wideToAnsi(L"set effect [ぼかし] layer=3 frame=200")));
    undo().undo();
    EXPECT_EQ(image->effects.size(), 2u);
    // An unregistered name throws instead of being posted.
    EXPECT_THROW(Command::setEffect(image, L"未登録", nullptr, false), std::exception);
}

TEST_F(AliasCommandTest, LoadFailuresArePostedAndLeaveNothing)
{
    // frame holds a single value here, which makes the load fail.
    TempInstall::write(aliasFile(L"壊れ.object"), "[0]\r\nlayer=0\r\nframe=9\r\n");
    // Two objects that would overlap on their layer.
    TempInstall::write(aliasFile(L"重なり.object"), "[0]\r\nlayer=0\r\nframe=0,9\r\n[0.0]\r\neffect.name=ぼかし\r\n"
                                                    "[1]\r\nlayer=0\r\nframe=5,20\r\n[1.0]\r\neffect.name=ぼかし\r\n");
    for (const std::wstring& path :
         {aliasPath(L"無い.object"), aliasPath(L"壊れ.object"), aliasPath(L"重なり.object")}) {
        const std::string before = saved();
        // Each failure must leave the saved project text identical, so a partial load never
        // remains.
        Command::loadObjectAlias(path, 5, 0);
        EXPECT_EQ(saved(), before);
    }
    Command::loadEffectAlias(objectAt(3, 200), aliasPath(L"無い.effect"), nullptr, false);
    // Three object loads and one effect load give four identical posts.
    EXPECT_EQ(posted, std::vector<std::wstring>(4, L"エイリアスの読み込みに失敗しました"));
}

TEST_F(AliasCommandTest, DecliningTheOverwriteAsksForTheNameAgain)
{
    TempInstall::write(aliasFile(L"既存.object"), "kept");
    registry->reloadAlias();
    const int order = findAlias(L"既存", objectAlias)->order;
    // Only the first overwrite question is answered IDCANCEL.
    Support::MessageBoxRecorder::instance().queueAnswer(IDCANCEL);
    answers.push_back({L"既存", L"新"});
    // Saves the given object without a selection; its dialog word is 全体.
    Command::saveObjectAliasSingle(objectAt(3, 200));

    EXPECT_EQ(words.front(), L"全体");
    // Asked again with what was typed; then cancelled.
    EXPECT_EQ(shownNames, (std::vector<std::wstring>{L"", L"既存"}));
    EXPECT_EQ(boxTexts(), (std::vector<std::wstring>{L"同名のエイリアスが存在しています\n上書きしますか？"}));
    EXPECT_EQ(TempInstall::read(aliasFile(L"既存.object")), "kept");
    // Declining keeps both the file content and the entry's place in the registry.
    EXPECT_EQ(findAlias(L"既存", objectAlias)->order, order);

    // Accepted: written without frames.
    answers.push_back({L"既存", L"新"});
    // This save writes [Object] with no frame key, and the existing entry takes the new label.
    Command::saveObjectAliasSingle(objectAt(3, 200));
    EXPECT_EQ(TempInstall::read(aliasFile(L"既存.object")).rfind("[Object]\r\n[Object.0]\r\n", 0), 0u);
    EXPECT_EQ(findAlias(L"既存", objectAlias)->label, L"新");
}

TEST_F(AliasCommandTest, ANameThatCouldLeaveTheAliasFolderIsRefused)
{
    select({objectAt(3, 200)});
    // Parent steps, separators, device names (also with an extension), a control character, a bare
    // parent and a drive prefix.
    for (const wchar_t* name : {L"..\\..\\外", L"a/b", L"CON", L"NUL.txt", L"タブ\t名", L"..", L"c:x"}) {
        SCOPED_TRACE(System::wideToUtf8(name));
        answers.push_back({name, L""});
        Command::saveObjectAlias();
        const auto boxes = boxTexts();
        // Each refused name gives exactly one box, the save-failure text followed by a blank line.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind(L"エイリアスの保存に失敗しました\n\n", 0), 0u);
    }
    // Nothing was written, neither in the alias folder nor above it.
    EXPECT_TRUE(fs::is_empty(install.data() / L"Alias"));
    EXPECT_FALSE(fs::exists(install.install() / L"外.object"));
    EXPECT_FALSE(fs::exists(install.data() / L"外.object"));
}

} // namespace
