/*
 * Checks the per-effect default file under the data folder's Default directory and the menu
 * settings the effect registry keeps. A registry from makeRegistry saves a default file for an
 * entry, and a later registry reads that file lazily, the first time the entry's prototype is
 * used. The tests also check that a file is not written for an effect of another entry, and that a
 * bad file throws only once. A name that cannot form a path under Default throws and never touches
 * the disk. The last test checks that each effect and movement gets its section in sorvel2.ini
 * when the services close.
 */
#include "RegistryTestSupport.h"

#include "setting/SettingService.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace Effect;
using namespace RegistryTest;
using testing::Contains;
using testing::HasSubstr;

namespace {

using DefaultFileTest = RegistryFixture;

// Two registries are used in turn: the first, inside the braces, saves and is destroyed. The
// second stands for the next run and must load what the first wrote.
TEST_F(DefaultFileTest, DefaultsSaveToTheDefaultFolderAndLoadOnFirstUse)
{
    const auto path = install.data() / L"Default" / L"縁取り試験.effect";
    {
        auto registry = makeRegistry();
        registerTestEffect<1>(*registry, L"縁取り試験");
        EffectDefine& entry = registry->findEffect(L"縁取り試験");
        EXPECT_EQ(entry.getDefaultFilePath(), path.wstring());

        const auto edited = registry->createEffect(L"縁取り試験");
        auto& effect = dynamic_cast<TestEffect<1>&>(*edited);
        effect.size.setValue(250, 0);
        effect.invert.value = true;
        effect.folded = true;
        // The capture gathers log lines only while it is alive, so it must be created before the
        // save it watches.
        Support::LogCapture log;
        entry.saveDefaultFile(effect);
        EXPECT_THAT(log.of("VERBOSE"),
                    Contains("System::IniFile::Save::Save|saveFile : " + System::wideToAnsi(path.wstring())));
    }
    // The folded flag is written as display.hide=1, and the item lines use their Japanese labels,
    // each line ending in CRLF.
    EXPECT_EQ(TempInstall::read(path), "[Effect.0]\r\neffect.name=縁取り試験\r\ndisplay.hide=1\r\n"
                                       "サイズ=250\r\n反転=1\r\n");

    // The next run reads the file when the prototype is first used, not at registration.
    auto registry = makeRegistry();
    const auto prototype = registerTestEffect<1>(*registry, L"縁取り試験");
    // The prototype returned at registration still holds the class default of 100, so registration
    // alone did not read the file.
    EXPECT_EQ(prototype->size.getKeyValue(0), 100);
    EffectDefine& entry = registry->findEffect(L"縁取り試験");
    // getPrototype is what triggers the read, and it replaces the default 100 with the saved 250.
    auto& loaded = dynamic_cast<TestEffect<1>&>(entry.getPrototype());
    EXPECT_EQ(loaded.size.getKeyValue(0), 250);
    EXPECT_TRUE(loaded.invert.value);

    // Deleting returns the prototype to the class defaults.
    entry.deleteDefaultFile(*registry->createEffect(L"縁取り試験"));
    EXPECT_FALSE(std::filesystem::exists(path));
    // The checks use the reference taken before deleting, so deleteDefaultFile resets that same
    // prototype object in place rather than replacing it.
    EXPECT_EQ(loaded.size.getKeyValue(0), 100);
    EXPECT_FALSE(loaded.invert.value);
    // A missing file is no error.
    entry.deleteDefaultFile(loaded);
}

// Both calls are given an effect created from the entry 乙 while acting on the entry 甲. The save
// writes neither file, and the delete leaves an existing file in place.
TEST_F(DefaultFileTest, EffectsOfAnotherEntryAreIgnored)
{
    auto registry = makeRegistry();
    registerTestEffect<1>(*registry, L"甲");
    registerTestEffect<2>(*registry, L"乙");
    const auto other = registry->createEffect(L"乙");
    registry->findEffect(L"甲").saveDefaultFile(*other);
    EXPECT_FALSE(std::filesystem::exists(install.data() / L"Default" / L"甲.effect"));
    EXPECT_FALSE(std::filesystem::exists(install.data() / L"Default" / L"乙.effect"));

    TempInstall::write(install.data() / L"Default" / L"甲.effect", "[Effect.0]\r\n");
    registry->findEffect(L"甲").deleteDefaultFile(*other);
    EXPECT_TRUE(std::filesystem::exists(install.data() / L"Default" / L"甲.effect"));
}

// The value effect.disable=abc cannot be read, so the first getPrototype throws System::Exception.
// After that the file is not read again and later calls return the class defaults. Saving rewrites
// the file from the prototype, and reading it afterwards no longer throws.
TEST_F(DefaultFileTest, ABadFileThrowsOnceAndIsNotReadAgainUntilSaved)
{
    TempInstall::write(install.data() / L"Default" / L"壊れ.effect", "[Effect.0]\r\neffect.disable=abc\r\n");
    auto registry = makeRegistry();
    registerTestEffect<1>(*registry, L"壊れ");
    EffectDefine& entry = registry->findEffect(L"壊れ");
    EXPECT_THROW(entry.getPrototype(), System::Exception);
    EXPECT_NO_THROW(entry.getPrototype());

    entry.saveDefaultFile(entry.getPrototype());
    EXPECT_NO_THROW(entry.getPrototype());
}

// Under Default, the name ..\escaped would resolve to the escaped.effect written one level up in
// the data folder. The prototype keeps invert false, so that file was never loaded. The path query
// and the save both throw, and the file's text is unchanged.
TEST_F(DefaultFileTest, NamesThatCannotBeFileNamesNeverReachTheFileSystem)
{
    // A script entry's name comes from its file.
    TempInstall::write(install.data() / L"escaped.effect", "[Effect.0]\r\n反転=1\r\n");
    auto registry = makeRegistry();
    const auto prototype = registerTestEffect<1>(*registry, L"..\\escaped");
    EffectDefine& entry = registry->findEffect(L"..\\escaped");
    EXPECT_FALSE(dynamic_cast<TestEffect<1>&>(entry.getPrototype()).invert.value);
    EXPECT_THROW(entry.getDefaultFilePath(), System::Exception);
    EXPECT_THROW(entry.saveDefaultFile(*prototype), System::Exception);
    EXPECT_EQ(TempInstall::read(install.data() / L"escaped.effect"), "[Effect.0]\r\n反転=1\r\n");
}

// The smallest style file, giving only layout heights, that the settings service is given to load
// in this test.
constexpr const char* minimalStyle = "[Layout]\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=26\r\n"
                                     "ListItemHeight=18\r\n";

// SettingService is held in an outer scope so that it outlives the EffectService. The file is read
// only after both scopes have ended, when the sections are already written.
TEST(MenuSettingsTest, EffectAndMovementSectionsAreInTheMainSettingsFileAtExit)
{
    ScopedInstall install;
    TempInstall::write(install.install() / L"style.conf", minimalStyle);
    TempInstall::write(install.data() / L"sorvel2.ini", "[Effect.既存]\r\nlabel=上\\下\r\norder=-5\r\nhide=1\r\n");
    {
        const System::SingletonHolder<Setting::SettingService> settings;
        {
            EffectService registry;
            registerTestEffect<1>(registry, L"既存", EffectBase::KindFilter, EffectBase::MediaVideo,
                                  EffectBase::TargetVideo, L"装飾");
            registerTestEffect<2>(registry, L"新規", EffectBase::KindFilter, EffectBase::MediaVideo,
                                  EffectBase::TargetVideo, L"装飾");
            EffectDefine& stored = registry.findEffect(L"既存");
            // The label, order and hide values of a registered entry come from its existing
            // [Effect.既存] section. The backslash in the label survives unchanged.
            EXPECT_EQ(stored.label, L"上\\下");
            EXPECT_EQ(stored.order, -5);
            EXPECT_EQ(stored.hide, 1);
            // Changed in memory by the menu-definition dialog.
            registry.findMovement(L"ランダム移動").label = L"特殊";
        }
    }
    const std::string text = TempInstall::read(install.data() / L"sorvel2.ini");
    EXPECT_THAT(text, HasSubstr("[Effect.既存]\r\nlabel=上\\下\r\norder=-5\r\nhide=1\r\n"));
    // An entry with no stored section takes its category name 装飾 as its label and order 91 from
    // the registry.
    EXPECT_THAT(text, HasSubstr("[Effect.新規]\r\nlabel=装飾\r\norder=91\r\nhide=0\r\n"));
    EXPECT_THAT(text, HasSubstr("[Movement.移動無し]\r\nlabel=\r\norder=0\r\nhide=0\r\n"));
    EXPECT_THAT(text, HasSubstr("[Movement.再生範囲]\r\nlabel=\r\norder=1\r\nhide=0\r\n"));
    // The label changed in memory is the one written, so menu edits persist without any explicit
    // save call.
    EXPECT_THAT(text, HasSubstr("[Movement.ランダム移動]\r\nlabel=特殊\r\norder=6\r\nhide=0\r\n"));
}

} // namespace
