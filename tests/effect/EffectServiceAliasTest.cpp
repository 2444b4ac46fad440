#include "RegistryTestSupport.h"

#include "support/LogCapture.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <utility>
#include <vector>

using namespace Effect;
using namespace RegistryTest;
using testing::Contains;
using testing::IsEmpty;

namespace {

class EffectServiceAliasTest : public RegistryFixture {
protected:
    void writeAlias(const wchar_t* fileName)
    {
        TempInstall::write(install.data() / L"Alias" / fileName, "[Effect.0]\r\neffect.name=ぼかし\r\n");
    }

    // (name, kind, order) of the alias entries in menu order.
    static std::vector<std::tuple<std::wstring, int, int>> aliases(EffectService& registry)
    {
        std::vector<std::tuple<std::wstring, int, int>> result;
        for (EffectMenuDefine* entry : registry.getEffectMenuList(EffectService::SelectorAll, 0, 0)) {
            if (entry->getType() >= EffectMenuDefine::KindObjectAlias) {
                result.emplace_back(entry->getName(), entry->getType(), entry->order);
            }
        }
        return result;
    }
};

TEST_F(EffectServiceAliasTest, TheRegistryListsObjectAliasesThenEffectAliasesAndReloadsWithNewOrders)
{
    // The same base name under both extensions gives two entries.
    writeAlias(L"同名.object");
    writeAlias(L"同名.effect");
    writeAlias(L"字幕.object");
    Support::LogCapture log;
    auto registry = makeRegistry();

    const auto first = aliases(*registry);
    ASSERT_EQ(first.size(), 3u);
    // Object aliases come first in listing order, then the effect aliases: their orders follow
    // the last built-in.
    int previous = -1;
    std::vector<std::pair<std::wstring, int>> kinds;
    for (const auto& [name, kind, order] : first) {
        EXPECT_GT(order, previous);
        previous = order;
        kinds.emplace_back(name, kind);
    }
    EXPECT_EQ(kinds.back(), (std::pair<std::wstring, int>{L"同名", EffectMenuDefine::KindEffectAlias}));
    EXPECT_THAT(kinds, Contains(std::pair<std::wstring, int>{L"同名", EffectMenuDefine::KindObjectAlias}));
    EXPECT_THAT(kinds, Contains(std::pair<std::wstring, int>{L"字幕", EffectMenuDefine::KindObjectAlias}));
    EXPECT_THAT(log.of("INFO"),
                Contains("Effect::EffectService::registerAlias|" + System::wideToAnsi(L"register alias [同名]")));

    // Label and order survive the reload through the main settings; a new file takes the next
    // running index, past every earlier one.
    registry->setAliasLabel(L"字幕", L"文字\\字幕");
    writeAlias(L"新規.effect");
    registry->reloadAlias();
    auto second = aliases(*registry);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second.back(), std::make_tuple(std::wstring(L"新規"), 101, std::get<2>(first.back()) + 4));
    second.pop_back();
    EXPECT_EQ(second, first);
    for (const EffectMenuDefine* entry : registry->getEffectMenuList(EffectMenuDefine::KindObjectAlias, 0, 0)) {
        if (entry->getName() == L"字幕") {
            EXPECT_EQ(entry->label, L"文字\\字幕");
        }
    }
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(EffectServiceAliasTest, AnAliasFileThatFailsIsReportedAndTheScanGoesOn)
{
    // ".object" would be an entry without a name.
    writeAlias(L".object");
    writeAlias(L"a.object");
    writeAlias(L"b.effect");
    auto registry = makeRegistry();
    const auto entries = aliases(*registry);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::get<0>(entries[0]), L"a");
    EXPECT_EQ(std::get<0>(entries[1]), L"b");
    const auto boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(L"Failed to register alias. []\n\n", 0), 0u) << System::wideToUtf8(boxes[0]);
}

TEST_F(EffectServiceAliasTest, TheRegistryLoadsPresetsAndPalettesAfterTheAliases)
{
    TempInstall::write(install.install() / L"preset.params", "ゆっくり=0,0.2,1\r\n速く=0,0.8,1\r\n");
    auto registry = makeRegistry();
    EXPECT_NE(registry->getMovementParamsManager().findMovementParams(L"ゆっくり"), nullptr);
    EXPECT_NE(registry->getMovementParamsManager().findMovementParams(L"速く"), nullptr);
    // Without any palette the default one is made and saved.
    EXPECT_NE(registry->getPaletteManager().findPalette(L"default"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(install.data() / L"Default" / L"default.palette"));
    EXPECT_THAT(boxTexts(), IsEmpty());
}

} // namespace
