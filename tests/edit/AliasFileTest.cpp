/*
 * Tests the alias file functions directly on an EditService scene, without commands, undo or
 * dialogs. makeAliasPath turns a name and extension into a path under data()/Alias and throws on
 * names that could leave it; the save functions write that path, and the load functions read an
 * IniFile into the scene of an open update section. Every object is created through add, which
 * opens its own section with layersChanged set.
 */
#include "edit/AliasFile.h"
#include "edit/EditService.h"
#include "edit/EditTestSupport.h"
#include "edit/Object.h"
#include "support/TempInstall.h"
#include "system/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace EditTest;
using Edit::EditService;
namespace AliasFile = Edit::AliasFile;

namespace {

namespace fs = std::filesystem;

class AliasFileTest : public testing::Test {
protected:
    // The Alias folder is made up front because the saves write straight into it.
    AliasFileTest() { fs::create_directories(install.data() / L"Alias"); }

    std::shared_ptr<Edit::Object> add(const wchar_t* effect, int layer, int start, int end)
    {
        // The section lives until add returns, so createObject runs inside an update.
        auto section = service.createUpdateSection();
        section.layersChanged = true;
        return section.getScene().createObject(effect, layer, start, end);
    }

    TestLookup lookup;
    TempInstall install;
    Event::EventService events;
    EditService service{events};
};

TEST_F(AliasFileTest, AnObjectAliasSavesAndLoadsIntoTheFirstRoom)
{
    const auto source = add(videoInputName, 0, 10, 30);
    {
        auto section = service.createUpdateSection();
        // A middle point at absolute frame 20 on [10, 30], kept as 10 relative to the start.
        source->addSection(20, nullptr);
        source->addEffectByName(blurName);
    }
    const std::wstring path = AliasFile::makeAliasPath(L"マイ素材", L"object");
    AliasFile::saveObjectAlias(path, {source});
    EXPECT_TRUE(fs::exists(install.data() / L"Alias" / L"マイ素材.object"));
    System::IniFile file;
    file.loadFile(path);

    // Layer 1 holds [100, 104] and [118, 200]: the 21 frames wanted at 102 move past the first
    // and are shortened to the gap 105..117.
    add(blurName, 1, 100, 104);
    add(blurName, 1, 118, 200);
    auto section = service.createUpdateSection();
    section.layersChanged = true;
    auto& scene = section.getScene();
    const auto placed = AliasFile::loadObjectAliasFile(scene, file, 1, 102, 0);
    // Frame 102 collides with [100, 104], so the object starts at 105; its 21 frames would run to
    // 125 into the object at 118, so it ends at 117, 13 frames long.
    EXPECT_EQ(placed->start, 105);
    EXPECT_EQ(placed->end, 117);
    EXPECT_EQ(placed->effects.size(), source->effects.size());

    // On a free layer it keeps its length and its point.
    const auto free = AliasFile::loadObjectAliasFile(scene, file, 3, 500, 0);
    // With no neighbours it keeps its length: 500 + 20 = 520.
    EXPECT_EQ(free->end, 520);
    EXPECT_EQ(free->points, (std::vector<int>{10}));
}

TEST_F(AliasFileTest, AnAliasWithoutFramesTakesTheDefaultEnd)
{
    const auto source = add(videoInputName, 0, 10, 30);
    const std::wstring path = AliasFile::makeAliasPath(L"whole", L"object");
    // false saves the object without its frames.
    AliasFile::saveObjectAlias(path, {source}, false);
    System::IniFile file;
    file.loadFile(path);
    auto section = service.createUpdateSection();
    section.layersChanged = true;
    auto& scene = section.getScene();
    // With no frames in the file the end argument sets the end: 119.
    EXPECT_EQ(AliasFile::loadObjectAliasFile(scene, file, 2, 40, 119)->end, 119);
    // An end before the start (39 < 40) throws, and layer 4 stays empty afterwards.
    EXPECT_THROW(AliasFile::loadObjectAliasFile(scene, file, 4, 40, 39), std::exception);
    EXPECT_TRUE(scene.getLayer(4).objects.empty());
}

TEST_F(AliasFileTest, AnEffectAliasLoadsAsAnObjectOrIntoAChain)
{
    const auto source = add(videoInputName, 0, 0, 50);
    {
        auto section = service.createUpdateSection();
        source->addEffectByName(blurName);
    }
    const std::wstring path = AliasFile::makeAliasPath(L"blur", L"effect");
    AliasFile::saveEffectAlias(path, *source->effects.back());
    System::IniFile file;
    file.loadFile(path);

    auto section = service.createUpdateSection();
    section.layersChanged = true;
    auto& scene = section.getScene();
    // The asked [10, 80] overlaps the source's [0, 50] on layer 0, so it starts at 51 and keeps
    // its 71 frames, ending at 121.
    const auto created = AliasFile::loadObjectAliasFileEffect(scene, file, 0, 10, 80);
    EXPECT_EQ(created->start, 51);
    EXPECT_EQ(created->end, 121);
    ASSERT_EQ(created->effects.size(), 1u);
    EXPECT_EQ(created->effects[0]->name, std::wstring(blurName));

    const size_t before = source->effects.size();
    // Loaded after the chain's first effect, the chain grows by exactly one.
    AliasFile::loadEffectAliasFile(*source, file, source->effects.front().get());
    EXPECT_EQ(source->effects.size(), before + 1);
}

TEST_F(AliasFileTest, HostileAliasNamesAreRefused)
{
    // Each name stands for one way out of the Alias folder or one character a file name cannot
    // hold.
    for (const wchar_t* name : {L"..\\..\\x", L"a\\b", L"AUX", L"a:b", L"tab\tname"}) {
        EXPECT_THROW(AliasFile::makeAliasPath(name, L"object"), std::exception) << name;
    }
}

} // namespace
