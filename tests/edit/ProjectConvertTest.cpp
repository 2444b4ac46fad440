/*
 * Tests the legacy import paths. Old track value strings are converted to the current number-text
 * form, using mode tables loaded from an effect configuration. Legacy .lro scene files are loaded
 * through the edit service: adjacent chained objects merge into one object with sections, invalid
 * objects are dropped, and errors are reported through a hook that the fixture captures.
 */
#include "edit/ProjectConvert.h"
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "effect/script/OldScriptTable.h"
#include "support/EditHookScript.h"
#include "support/TempInstall.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace EditTest;
using Edit::EditService;
using Edit::ProjectConvert;

namespace {

// Legacy files are CP932 whatever the running system uses.
std::string cp932(const std::wstring& text)
{
    // The first call passes no buffer and only returns the byte count. The second call fills a
    // string of that size. Empty input gives size 0 and an empty string.
    const int size =
        ::WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size, '\0');
    ::WideCharToMultiByte(932, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

TEST(ProjectConvert, OldTrackValuesBecomeNumberTexts)
{
    TempInstall install;
    // The conf file is written and then parsed, so the mode table the conversion reads comes from
    // the same loading path as a real install.
    TempInstall::write(install.data() / L"effect.conf",
                       System::wideToUtf8(L"[OldScript.trackmode]\r\n1=直線移動\r\n2=瞬間移動\r\nSingleSection=2\r\n"));
    System::IniFile conf;
    conf.loadFile((install.data() / L"effect.conf").wstring());
    Effect::loadOldScriptTables(conf);
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // A pair with no mode field passes through unchanged. Otherwise the mode field becomes a
    // movement name, taken from the loaded table or from the text after '@', followed by a
    // trailing field.
    for (const Case& c : {
             Case{L"1,2", L"1,2"},
             Case{L"0,100,1", L"0,100,直線移動,0"},
             Case{L"0,100, 15@スクリプト", L"0,100,スクリプト,0"},
             Case{L"0,100,97,p,extra", L"0,100,直線移動,3|p"},
             Case{L"0,1,2", L"0,1,瞬間移動,4"},
         }) {
        EXPECT_EQ(
            System::utf8ToWide(Effect::convertOldTrackValue(System::wideToUtf8(c.text), Effect::getOldTrackModes())),
            c.expected)
            << c.text;
    }
    // A mode field that is not a number cannot be converted, and the conversion throws instead of
    // guessing.
    EXPECT_THROW(Effect::convertOldTrackValue("0,1,x", Effect::getOldTrackModes()), std::exception);
}

class LegacyImportTest : public testing::Test {
protected:
    LegacyImportTest()
    {
        // Error messages are collected in order, so tests compare the exact list of reports.
        auto& hooks = Support::scriptHooks(service);
        hooks.postError = [this](const std::wstring& text) { errors.push_back(text); };
    }

    std::wstring writeLro(const std::wstring& name, const std::wstring& text)
    {
        const auto path = install.data() / name;
        // The file is written as CP932 bytes, so the importer reads the same encoding a legacy
        // file has.
        TempInstall::write(path, cp932(text));
        return path.wstring();
    }

    TestLookup lookup;
    TempInstall install;
    Event::EventService events;
    EditService service{events};
    std::vector<std::wstring> errors;
};

TEST_F(LegacyImportTest, ASampleFileImportsAsANewSceneWithItsChains)
{
    const std::wstring path =
        writeLro(L"サンプル.lro", L"[layrix]\r\nwidth=640\r\nheight=480\r\nrate=30\r\nscale=1\r\n"
                                  L"[0]\r\nlayer=1\r\nstart=1\r\nend=10\r\ngroup=1\r\n"
                                  L"[0.0]\r\n_name=画像ファイル\r\n[0.1]\r\n_name=ぼかし\r\n反転=1\r\n"
                                  L"[1]\r\nlayer=1\r\nstart=11\r\nend=20\r\nchain=1\r\n[1.0]\r\n_name=画像ファイル\r\n"
                                  L"[2]\r\nlayer=1\r\nstart=21\r\nend=30\r\nchain=1\r\n[2.0]\r\n_name=画像ファイル\r\n"
                                  L"[3]\r\nlayer=1\r\nstart=40\r\nend=50\r\nchain=1\r\ngroup=1\r\n"
                                  L"[3.0]\r\n_name=画像ファイル\r\n"
                                  L"[4]\r\nlayer=2\r\nstart=1\r\nend=5\r\n[4.0]\r\n_name=ぼかし\r\n"
                                  L"[5]\r\nlayer=3\r\nstart=1\r\nend=5\r\noverlay=1\r\n[5.0]\r\n_name=ぼかし\r\n");
    // File frames are one-based: objects 1–10, 11–20 and 21–30 are chained and touching, so they
    // merge into one object from 0 to 29 with points at 10 and 20.
    ASSERT_TRUE(service.getSceneCommands().loadSceneFromLroFile(path));
    const auto& scene = service.getCurrentScene();
    // The imported scene takes the next free id after the root scene (0) and takes its name from
    // the file name without the extension.
    EXPECT_EQ(scene->getId(), 1);
    EXPECT_EQ(scene->name, L"サンプル");
    EXPECT_EQ(scene->videoWidth, 640);
    EXPECT_EQ(scene->audioRate, 48000);

    const auto& first = scene->getLayer(0).objects;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->start, 0);
    EXPECT_EQ(first[0]->end, 29);
    EXPECT_EQ(first[0]->points, (std::vector<int>{10, 20}));
    EXPECT_EQ(first[0]->effects.size(), 3u);
    // The chain that does not touch stays its own object, still in the file's group.
    EXPECT_EQ(first[1]->start, 39);
    ASSERT_TRUE(first[0]->group);
    EXPECT_EQ(first[0]->group, first[1]->group);
    // A media object may not start with a filter; an overlay may.
    EXPECT_TRUE(scene->getLayer(1).objects.empty());
    EXPECT_EQ(scene->getLayer(2).objects.size(), 1u);
    // The dropped filter-first object produces the single partial-failure message. The rest of the
    // file still loads.
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"一部のオブジェクトの読み込みに失敗しました"}));
}

TEST_F(LegacyImportTest, AFileWithoutItsHeaderLeavesNoScene)
{
    // Without the header section the file is rejected as a whole. No scene is added, the root
    // stays current, and one load-failure message is posted.
    const std::wstring path = writeLro(L"broken.lro", L"[0]\r\nlayer=1\r\nstart=1\r\nend=10\r\n");
    EXPECT_FALSE(service.getSceneCommands().loadSceneFromLroFile(path));
    EXPECT_FALSE(service.getProject().findScene(1));
    EXPECT_EQ(service.getCurrentScene()->getId(), 0);
    EXPECT_EQ(errors, (std::vector<std::wstring>{L"シーンの読み込みに失敗しました"}));
}

} // namespace
