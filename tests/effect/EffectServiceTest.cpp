/*
 * Checks the registry's bookkeeping: registering, finding and creating effects by name, the fixed
 * order of the built-in movements and effects, and the messages shown when registration fails.
 * Registration never throws to the caller. A failure returns a null prototype and leaves a message
 * box text, which boxTexts collects. A rejected duplicate still uses up an order index, which
 * keeps later orders fixed. The static movement pointers in EffectService belong to the registry
 * and are cleared when it is destroyed.
 */
#include "RegistryTestSupport.h"

#include "effect/movement/BuiltinMovements.h"
#include "effect/movement/MovementCatalog.h"
#include "effect/script/ScriptMovement.h"
#include "support/LogCapture.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace Effect;
using namespace RegistryTest;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

class ThrowingEffect : public EffectBase {
public:
    // Throws while being constructed, before any entry exists; the message box text names the
    // class and carries the message.
    ThrowingEffect() : EffectBase(L"壊れた効果", KindFilter, MediaVideo) { throw std::runtime_error("broken shader"); }
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
};

class FailingResourceEffect : public EffectBase {
public:
    // Constructs normally but throws from createCommonResource, so registration fails after the
    // instance exists and the name is still not found afterwards.
    FailingResourceEffect() : EffectBase(L"資源なし", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<FailingResourceEffect>(); }
    void createCommonResource() override { throw std::runtime_error("no device"); }
};

using RegistryTestFixture = RegistryFixture;

TEST_F(RegistryTestFixture, RegistersFindsAndCreatesByName)
{
    Support::LogCapture log;
    auto registry = makeRegistry();
    const auto prototype = registerTestEffect<1>(*registry, L"試験フィルタ", EffectBase::KindFilter,
                                                 EffectBase::MediaVideo, EffectBase::TargetVideo, L"テスト");
    ASSERT_TRUE(prototype);
    EXPECT_THAT(log.of("INFO"), Contains("Effect::EffectService::registerEffect|" +
                                         System::wideToAnsi(L"register effect [試験フィルタ]")));

    EffectDefine& entry = registry->findEffect(L"試験フィルタ");
    EXPECT_EQ(entry.getRegisteredPrototype(), prototype);
    EXPECT_EQ(entry.getName(), L"試験フィルタ");
    EXPECT_EQ(entry.getType(), EffectBase::KindFilter);

    // Only the prototype's key 0 is changed to 5.
    prototype->size.setValue(5, 0);
    const auto created = registry->createEffect(L"試験フィルタ");
    ASSERT_TRUE(created);
    EXPECT_NE(created, prototype);
    auto& instance = dynamic_cast<TestEffect<1>&>(*created);
    // The created instance is a separate object whose sharedFrom points at the registered
    // prototype.
    EXPECT_EQ(instance.sharedFrom, prototype.get());
    // Class defaults, not the prototype's values.
    EXPECT_EQ(instance.size.getKeyValue(0), 100);
    EXPECT_TRUE(entry.isSameEffect(instance));

    // createEffect returns null for an unknown name, while findEffect throws a System::Exception
    // that names the function.
    EXPECT_EQ(registry->createEffect(L"未登録"), nullptr);
    try {
        registry->findEffect(L"未登録");
        FAIL();
    } catch (const System::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("not found effect."));
        EXPECT_THAT(e.what(), HasSubstr("Effect::EffectService::findEffect"));
    }
    // Effects and movements are looked up separately, so an effect name is not found as a
    // movement.
    EXPECT_THROW(registry->findMovement(L"試験フィルタ"), System::Exception);
    EXPECT_THAT(boxTexts(), IsEmpty());
}

TEST_F(RegistryTestFixture, ADuplicateNameShowsOneErrorKeepsTheFirstAndUsesUpItsIndex)
{
    auto registry = makeRegistry();
    const auto first = registerTestEffect<1>(*registry, L"重複");
    const auto second = registerTestEffect<2>(*registry, L"重複");
    const auto next = registerTestEffect<3>(*registry, L"次");
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_THAT(boxTexts(),
                ElementsAre(L"Failed to register effect. [重複]\n\nDuplicate effects with the same key exist."));
    EXPECT_EQ(registry->findEffect(L"重複").getRegisteredPrototype(), first);
    // The rejected duplicate still took an order index, so 次 sits two past the first 重複 instead of
    // one.
    EXPECT_EQ(registry->findEffect(L"次").order, registry->findEffect(L"重複").order + 2);

    // A movement script named like a built-in movement.
    EXPECT_FALSE(registry->registerMovement<ScriptMovement>(L"直線移動", "", L"lua"));
    EXPECT_THAT(
        boxTexts(),
        ElementsAre(L"Failed to register movement. [直線移動]\n\nDuplicate movements with the same key exist."));
    EXPECT_NE(dynamic_cast<const LinearMove*>(&registry->findMovement(L"直線移動").getPrototype()), nullptr);
}

TEST_F(RegistryTestFixture, AClassThatThrowsIsReportedAndRegistrationGoesOn)
{
    auto registry = makeRegistry();
    EXPECT_FALSE(registry->registerEffect<ThrowingEffect>());
    EXPECT_FALSE(registry->registerEffect<FailingResourceEffect>());
    const auto texts = boxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], HasSubstr(L"Failed to register effect. ["));
    // Only the end of the bracketed class name is matched.
    EXPECT_THAT(texts[0], HasSubstr(L"ThrowingEffect]\n\nbroken shader"));
    EXPECT_THAT(texts[1], HasSubstr(L"FailingResourceEffect]\n\nno device"));
    // A class whose shared resource fails is left unregistered.
    EXPECT_THROW(registry->findEffect(L"資源なし"), System::Exception);
    // Registration keeps working after both failures.
    EXPECT_TRUE(registerTestEffect<1>(*registry, L"その後"));
}

TEST_F(RegistryTestFixture, MovementsComeFirstInTheirFixedOrderAndNumberItemsUseThem)
{
    const wchar_t* const order[] = {L"移動無し",           L"再生範囲", L"直線移動",
                                    L"直線移動(時間制御)", L"補間移動", L"補間移動(時間制御)",
                                    L"ランダム移動",       L"瞬間移動", L"移動量指定"};
    auto registry = makeRegistry();
    // The nine movements take orders 0 to 8, have no label, and each has a Movement.<name>
    // section.
    for (int i = 0; i < 9; ++i) {
        MovementDefine& entry = registry->findMovement(order[i]);
        EXPECT_EQ(entry.order, i) << i;
        EXPECT_EQ(entry.label, L"") << i;
        EXPECT_EQ(entry.getSectionName(), "Movement." + System::wideToUtf8(order[i]));
    }
    // The static pointers point at prototypes the registry owns.
    EXPECT_EQ(EffectService::defaultMovement, &registry->findMovement(L"移動無し").getPrototype());
    EXPECT_EQ(EffectService::defaultTimeControlMovement, &registry->findMovement(L"直線移動(時間制御)").getPrototype());
    EXPECT_EQ(EffectService::defaultPlayRangeMovement, &registry->findMovement(L"再生範囲").getPrototype());

    // The menus offer eight; 再生範囲 is found by name only.
    std::vector<std::wstring> names;
    for (const MovementDefine* entry : registry->getMovementMenuList({})) {
        names.push_back(entry->getName());
    }
    EXPECT_THAT(names, ElementsAre(L"移動無し", L"直線移動", L"直線移動(時間制御)", L"補間移動", L"補間移動(時間制御)",
                                   L"ランダム移動", L"瞬間移動", L"移動量指定"));

    // The registry owns the prototypes the number items use, also those of its effects.
    EXPECT_EQ(&Effect::getDefaultMovement(), EffectService::defaultMovement);
    EXPECT_EQ(&Effect::findMovement(L"補間移動"), &registry->findMovement(L"補間移動").getPrototype());
    const auto effect = registerTestEffect<1>(*registry, L"項目");
    EXPECT_EQ(effect->size.movement, EffectService::defaultMovement);
    // Destroying the registry clears the static pointer, yet getDefaultMovement still returns a
    // movement named 移動無し without one.
    registry.reset();
    EXPECT_EQ(EffectService::defaultMovement, nullptr);
    EXPECT_EQ(Effect::getDefaultMovement().name, L"移動無し");
}

TEST_F(RegistryTestFixture, TheMovementMenuFunctionMayEditTheListBeforeItIsSorted)
{
    auto registry = makeRegistry();
    // Order -1 moves 瞬間移動 ahead. The function keeps two entries and adds 再生範囲, and the result is
    // then sorted by order: -1, then 1 for 再生範囲, then 2 for 直線移動.
    registry->findMovement(L"瞬間移動").order = -1;
    const auto list = registry->getMovementMenuList([&](EffectService::MovementList& movements) {
        std::erase_if(movements, [](const MovementDefine* entry) {
            return entry->getName() != L"瞬間移動" && entry->getName() != L"直線移動";
        });
        movements.push_back(&registry->findMovement(L"再生範囲"));
    });
    std::vector<std::wstring> names;
    for (const MovementDefine* entry : list) {
        names.push_back(entry->getName());
    }
    EXPECT_THAT(names, ElementsAre(L"瞬間移動", L"再生範囲", L"直線移動"));
}

// The built-in effects in their fixed order, right after the nine movements. Entries whose class
// is not registered yet keep their index free.
struct BuiltinEntry {
    const wchar_t* name;
    // The raw numbers compared with getType, getMediaType and getTargetType.
    int kind;
    int media;
    int target;
    // The expected label, empty for entries with no menu category.
    const wchar_t* category;
};
// Entry i is expected at order 9 + i, right after the movements.
const BuiltinEntry builtinEffects[] = {
    {L"動画ファイル", 1, 3, 3, L""},
    {L"画像ファイル", 1, 1, 1, L""},
    {L"音声ファイル", 1, 2, 2, L""},
    {L"モデルファイル", 1, 1, 1, L""},
    {L"テキスト", 1, 1, 1, L""},
    {L"図形", 1, 1, 1, L""},
    {L"シーン", 1, 3, 3, L""},
    {L"フレームバッファ", 1, 1, 1, L""},
    {L"オーディオバッファ", 1, 2, 2, L""},
    {L"直前オブジェクト", 1, 1, 1, L""},
    {L"標準描画", 2, 1, 1, L""},
    {L"音声再生", 2, 2, 2, L""},
    {L"映像再生", 2, 3, 3, L""},
    {L"基本出力", 2, 1, 1, L""},
    {L"パーティクル出力", 2, 1, 1, L""},
    {L"部分フィルタ", 4, 1, 1, L""},
    {L"グループ制御", 4, 1, 1, L"オブジェクト制御"},
    {L"グループ制御(音声)", 4, 2, 2, L"オブジェクト制御"},
    {L"カメラ制御", 4, 1, 4, L"オブジェクト制御"},
    {L"時間制御(オブジェクト)", 4, 3, 5, L"オブジェクト制御"},
    {L"音声波形表示", 1, 1, 1, L"カスタムオブジェクト"},
    {L"色調補正", 3, 1, 1, L"色調整"},
    {L"グラデーション", 3, 1, 1, L"色調整"},
    {L"単色化", 3, 1, 1, L"色調整"},
    {L"特定色域変換", 3, 1, 1, L"色調整"},
    {L"拡張色設定", 3, 1, 1, L"色調整"},
    {L"クリッピング", 3, 1, 1, L"クリッピング"},
    {L"斜めクリッピング", 3, 1, 1, L"クリッピング"},
    {L"扇クリッピング", 3, 1, 1, L"クリッピング"},
    {L"マスク", 3, 1, 1, L"クリッピング"},
    {L"ぼかし", 3, 1, 1, L"ぼかし"},
    {L"レンズブラー", 3, 1, 1, L"ぼかし"},
    {L"放射ブラー", 3, 1, 1, L"ぼかし"},
    {L"方向ブラー", 3, 1, 1, L"ぼかし"},
    {L"境界ぼかし", 3, 1, 1, L"ぼかし"},
    {L"グロー", 3, 1, 1, L"光効果"},
    {L"発光", 3, 1, 1, L"光効果"},
    {L"閃光", 3, 1, 1, L"光効果"},
    {L"拡散光", 3, 1, 1, L"光効果"},
    {L"ライト", 3, 1, 1, L"光効果"},
    {L"色ずれ", 3, 1, 1, L"光効果"},
    {L"縁取り", 3, 1, 1, L"装飾"},
    {L"枠線", 3, 1, 1, L"装飾"},
    {L"ドロップシャドウ", 3, 1, 1, L"装飾"},
    {L"凸エッジ", 3, 1, 1, L"装飾"},
    {L"クロマキー", 3, 1, 1, L"抽出"},
    {L"ルミナンスキー", 3, 1, 1, L"抽出"},
    {L"カラーキー", 3, 1, 1, L"抽出"},
    {L"エッジ抽出", 3, 1, 1, L"抽出"},
    {L"波紋", 3, 1, 1, L"変形"},
    {L"ラスター", 3, 1, 1, L"変形"},
    {L"極座標変換", 3, 1, 1, L"変形"},
    {L"ディスプレイスメントマップ", 3, 1, 1, L"変形"},
    {L"リサイズ", 3, 1, 1, L"変形"},
    {L"シャープ", 3, 1, 1, L"加工"},
    {L"ノイズ除去", 3, 1, 1, L"加工"},
    {L"インターレース解除", 3, 1, 1, L"加工"},
    {L"ノイズ", 3, 1, 1, L"加工"},
    {L"モザイク", 3, 1, 1, L"加工"},
    {L"オフスクリーン描画", 3, 1, 1, L""},
    {L"画像ループ", 3, 1, 1, L"配置"},
    {L"オブジェクト分割", 3, 1, 1, L"配置"},
    {L"フェード", 3, 1, 1, L"切り替え効果"},
    {L"ワイプ", 3, 1, 1, L"切り替え効果"},
    {L"シーンチェンジ", 4, 1, 5, L"シーンチェンジ"},
    {L"振動", 3, 1, 1, L"アニメーション効果"},
    {L"スクリプト制御", 3, 1, 1, L"アニメーション効果"},
    {L"並行光源(カメラ制御)", 3, 4, 4, L"カメラ制御"},
    {L"環境光(カメラ制御)", 3, 4, 4, L"カメラ制御"},
    {L"ライトブルーム(カメラ制御)", 3, 4, 4, L"カメラ制御"},
    {L"材質設定(カメラ制御)", 3, 1, 1, L"カメラ制御"},
    {L"カメラ制御オプション", 3, 1, 1, L"カメラ制御"},
    {L"座標", 3, 1, 1, L"基本効果"},
    {L"拡大率", 3, 1, 1, L"基本効果"},
    {L"透明度", 3, 1, 1, L"基本効果"},
    {L"回転", 3, 1, 1, L"基本効果"},
    {L"領域拡張", 3, 1, 1, L"基本効果"},
    {L"反転", 3, 1, 1, L"基本効果"},
    {L"音量フェード", 3, 2, 2, L"音声効果"},
    {L"モノラル化", 3, 2, 2, L"音声効果"},
    {L"音量調整", 3, 2, 2, L"音声効果"},
};

TEST_F(RegistryTestFixture, BuiltinEffectsFollowTheMovementsInTheirFixedOrder)
{
    ASSERT_EQ(std::size(builtinEffects), 81u);
    auto registry = makeRegistry();
    for (int i = 0; i < 81; ++i) {
        const BuiltinEntry& expected = builtinEffects[i];
        // A name that is not registered yet is skipped, but its index still counts, which the
        // order check relies on.
        EffectDefine* entry = nullptr;
        try {
            entry = &registry->findEffect(expected.name);
        } catch (const System::Exception&) {
            continue;
        }
        EXPECT_EQ(entry->order, 9 + i) << i;
        EXPECT_EQ(entry->getType(), expected.kind) << i;
        EXPECT_EQ(entry->getMediaType(), expected.media) << i;
        EXPECT_EQ(entry->getTargetType(), expected.target) << i;
        EXPECT_EQ(entry->label, expected.category) << i;
    }
    // Scripts, plug-ins and aliases continue after the last built-in.
    registerTestEffect<1>(*registry, L"スクリプト@試験");
    // The 9 movements plus 81 built-ins make 90 the first order after them.
    EXPECT_EQ(registry->findEffect(L"スクリプト@試験").order, 90);
    EXPECT_THAT(boxTexts(), IsEmpty());
    EXPECT_TRUE(registry->isReady());
}

TEST_F(RegistryTestFixture, OutputEffectsOfTheInputs)
{
    auto registry = makeRegistry();
    // Stand-ins under the built-in names where the classes are not registered yet.
    registerTestEffect<1>(*registry, L"標準描画", EffectBase::KindOutput, EffectBase::MediaVideo);
    registerTestEffect<2>(*registry, L"音声再生", EffectBase::KindOutput, EffectBase::MediaAudio);
    registerTestEffect<3>(*registry, L"映像再生", EffectBase::KindOutput, EffectBase::MediaVideoAudio);
    registerTestEffect<4>(*registry, L"基本出力", EffectBase::KindOutput, EffectBase::MediaVideo);
    registerTestEffect<5>(*registry, L"画像ファイル", EffectBase::KindInput, EffectBase::MediaVideo);
    registerTestEffect<6>(*registry, L"音声ファイル", EffectBase::KindInput, EffectBase::MediaAudio);
    registerTestEffect<7>(*registry, L"動画ファイル", EffectBase::KindInput, EffectBase::MediaVideoAudio);
    registerTestEffect<8>(*registry, L"フレームバッファ", EffectBase::KindInput, EffectBase::MediaVideo);
    registerTestEffect<9>(*registry, L"カメラ", EffectBase::KindInput, EffectBase::MediaCamera);
    // Each input maps to the output named beside it.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"画像ファイル", L"標準描画"},
                                                               {L"音声ファイル", L"音声再生"},
                                                               {L"動画ファイル", L"映像再生"},
                                                               {L"フレームバッファ", L"基本出力"}};
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(registry->getOutputEffect(registry->findEffect(input)).getName(), output) << input;
    }
    // The camera input has no output, so getOutputEffect throws.
    EXPECT_THROW(registry->getOutputEffect(registry->findEffect(L"カメラ")), System::Exception);
}

TEST_F(RegistryTestFixture, LegacyNamesMapThroughTheOldScriptSection)
{
    // The OldScript section maps an old name to a new one; names with no mapping pass through
    // unchanged.
    effectConf.getValue("OldScript", "旧ぼかし").text = "新ぼかし";
    auto registry = makeRegistry();
    registerTestEffect<1>(*registry, L"新ぼかし");
    registerTestEffect<2>(*registry, L"旧名のまま");
    EXPECT_EQ(registry->mapOldScriptName(L"旧ぼかし"), L"新ぼかし");
    EXPECT_EQ(registry->mapOldScriptName(L"ない"), L"ない");
    // findLegacyEffect maps the name first and then finds it; an unmapped name is looked up as it
    // is and throws when it is not registered.
    EXPECT_EQ(registry->findLegacyEffect(L"旧ぼかし").getName(), L"新ぼかし");
    EXPECT_EQ(registry->findLegacyEffect(L"旧名のまま").getName(), L"旧名のまま");
    EXPECT_THROW(registry->findLegacyEffect(L"ない"), System::Exception);
}

TEST_F(RegistryTestFixture, DefaultEffectsAreFoundByNameAndClass)
{
    auto registry = makeRegistry();
    const auto prototype = registerTestEffect<1>(*registry, L"試験ぼかし");
    EXPECT_EQ(&registry->getDefaultEffect<TestEffect<1>>(L"試験ぼかし"), prototype.get());
    try {
        // The lookup also checks the class, so the right name with another TestEffect type throws,
        // with the type in the message.
        registry->getDefaultEffect<TestEffect<2>>(L"試験ぼかし");
        FAIL();
    } catch (const System::Exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("default effect not found"));
        EXPECT_THAT(e.what(), HasSubstr("TestEffect<2>"));
    }
    EXPECT_THROW(registry->getDefaultEffect<TestEffect<1>>(L"ない"), System::Exception);
}

} // namespace
