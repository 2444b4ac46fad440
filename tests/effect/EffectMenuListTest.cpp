/*
 * Builds a registry with eight test effects of every kind, media and target, two alias files found
 * by reloadAlias, and one alias added by name with no file. It then checks which entries
 * getEffectMenuList returns for each selector, media and target, and in what order. It also checks
 * that stored menu settings and labels reach the entries. SetUp writes the stored settings into
 * mainStore before makeRegistry, and the entries registered afterwards carry them. The names
 * helper turns a menu list into entry names for matching with ElementsAre.
 */
#include "RegistryTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Effect;
using namespace RegistryTest;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Entries of every kind, registered after the built-ins in this order; two alias files, found
// after the effects by a reload, and an entry whose file is gone.
class EffectMenuListTest : public RegistryFixture {
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        // Stored menu settings: a user moved the control to the front.
        mainStore.getValue("Effect.制御", "order").text = "-1";
        // hide 1 is checked on the entry, and this filter still appears in the media 0 and media 2
        // menus, so hiding does not filter getEffectMenuList.
        mainStore.getValue("Effect.音声フィルタ", "hide").text = "1";

        // Made only after the settings are written, so that registering 制御 and 音声フィルタ picks up
        // order -1 and hide 1.
        registry = makeRegistry();
        using B = EffectBase;
        registerTestEffect<1>(*registry, L"入力", B::KindInput, B::MediaVideo, B::TargetVideo);
        registerTestEffect<2>(*registry, L"出力", B::KindOutput, B::MediaVideo, B::TargetVideo);
        particle = registerTestEffect<3>(*registry, L"粒子出力", B::KindOutput, B::MediaVideo, B::TargetVideo);
        // Linking this output to an input is what puts 粒子出力 in the object menu for selector 200;
        // 出力, with no input, is not listed there.
        particle->inputEffect = &registry->findEffect(L"入力");
        registerTestEffect<4>(*registry, L"制御", B::KindControl, B::MediaVideoAudio, B::TargetNone, L"制御");
        registerTestEffect<5>(*registry, L"映像フィルタ", B::KindFilter, B::MediaVideo, B::TargetVideo, L"装飾");
        registerTestEffect<6>(*registry, L"音声フィルタ", B::KindFilter, B::MediaAudio, B::TargetAudio, L"音声");
        registerTestEffect<7>(*registry, L"カメラフィルタ", B::KindFilter, B::MediaCamera, B::TargetCamera, L"装飾");
        registerTestEffect<8>(*registry, L"両用フィルタ", B::KindFilter, B::MediaVideoAudio, B::TargetVideoAudio);
        // The .object alias names an input and the .effect alias names a video filter; 光 then
        // reports video media and video target, taken from the effect it names.
        TempInstall::write(install.data() / L"Alias" / L"字幕.object", "[Object]\r\nframe=0,99\r\n[Object.0]\r\n"
                                                                       "effect.name=入力\r\n");
        TempInstall::write(install.data() / L"Alias" / L"光.effect", "[Effect.0]\r\neffect.name=映像フィルタ\r\n");
        registry->reloadAlias();
        // Added after the reload with no file behind it, this alias reports media 0 and follows 光
        // in the effect-alias list.
        registry->addAlias(L"消えた", EffectMenuDefine::KindEffectAlias);
    }

    // Runs one menu query and keeps only the names; selector, media and target are passed through
    // unchanged.
    std::vector<std::wstring> names(uint8_t selector, uint8_t media, uint8_t target)
    {
        std::vector<std::wstring> result;
        for (const EffectMenuDefine* entry : registry->getEffectMenuList(selector, media, target)) {
            result.push_back(entry->getName());
        }
        return result;
    }

    // Owns the registry for the whole test; particle is kept so its input can be set after
    // registration.
    std::unique_ptr<EffectService> registry;
    std::shared_ptr<TestEffect<3>> particle;
};

TEST_F(EffectMenuListTest, SelectorsListTheirEntriesInOrder)
{
    struct Case {
        uint8_t selector;
        uint8_t media;
        std::vector<std::wstring> expected;
    };
    // The built-in filters come first, in registration order.
    const std::vector<std::wstring> builtIns = {L"色調補正",
                                                L"グラデーション",
                                                L"単色化",
                                                L"特定色域変換",
                                                L"拡張色設定",
                                                L"クリッピング",
                                                L"斜めクリッピング",
                                                L"扇クリッピング",
                                                L"マスク",
                                                L"ぼかし",
                                                L"レンズブラー",
                                                L"放射ブラー",
                                                L"方向ブラー",
                                                L"境界ぼかし",
                                                L"グロー",
                                                L"発光",
                                                L"閃光",
                                                L"拡散光",
                                                L"ライト",
                                                L"色ずれ",
                                                L"縁取り",
                                                L"枠線",
                                                L"ドロップシャドウ",
                                                L"凸エッジ",
                                                L"クロマキー",
                                                L"ルミナンスキー",
                                                L"カラーキー",
                                                L"エッジ抽出",
                                                L"波紋",
                                                L"ラスター",
                                                L"極座標変換",
                                                L"ディスプレイスメントマップ",
                                                L"リサイズ",
                                                L"シャープ",
                                                L"ノイズ除去",
                                                L"インターレース解除",
                                                L"ノイズ",
                                                L"モザイク",
                                                L"オフスクリーン描画",
                                                L"画像ループ",
                                                L"オブジェクト分割",
                                                L"フェード",
                                                L"ワイプ",
                                                L"振動",
                                                L"スクリプト制御",
                                                L"材質設定(カメラ制御)",
                                                L"カメラ制御オプション",
                                                L"座標",
                                                L"拡大率",
                                                L"透明度",
                                                L"回転",
                                                L"領域拡張",
                                                L"反転"};
    // Puts the built-in filters in front, since the video menus list them before the test filters.
    const auto withBuiltIns = [&builtIns](std::vector<std::wstring> rest) {
        rest.insert(rest.begin(), builtIns.begin(), builtIns.end());
        return rest;
    };
    // Every media: the camera effects too, in their registration place.
    const std::vector<std::wstring> cameraEffects = {L"並行光源(カメラ制御)", L"環境光(カメラ制御)",
                                                     L"ライトブルーム(カメラ制御)"};
    // For media 0 the three camera built-ins also appear, just before 材質設定(カメラ制御), where they sit
    // in registration order.
    const auto withAllBuiltIns = [&](std::vector<std::wstring> rest) {
        std::vector<std::wstring> all = withBuiltIns(std::move(rest));
        const auto material = std::find(all.begin(), all.end(), L"材質設定(カメラ制御)");
        all.insert(material, cameraEffects.begin(), cameraEffects.end());
        return all;
    };
    // Media 2 lists only audio entries, media 4 only camera entries, media 3 both video and audio,
    // and media 0 every filter. In the selector 200 list 制御 comes first because its stored order
    // is -1.
    const Case cases[] = {
        // The object menus: inputs, controls (the built-in group controls among them), object
        // aliases and outputs that bring their input.
        {200,
         0,
         {L"制御",
          L"動画ファイル",
          L"画像ファイル",
          L"音声ファイル",
          L"モデルファイル",
          L"テキスト",
          L"図形",
          L"シーン",
          L"フレームバッファ",
          L"オーディオバッファ",
          L"直前オブジェクト",
          L"部分フィルタ",
          L"グループ制御",
          L"グループ制御(音声)",
          L"カメラ制御",
          L"時間制御(オブジェクト)",
          L"音声波形表示",
          L"シーンチェンジ",
          L"入力",
          L"粒子出力",
          L"字幕"}},
        // An object's effect menu: filters and effect aliases that fit its media. An alias whose
        // effect is not registered fits no media but 0.
        {201, 1, withBuiltIns({L"映像フィルタ", L"両用フィルタ", L"光"})},
        {201, 2, {L"音量フェード", L"モノラル化", L"音量調整", L"音声フィルタ", L"両用フィルタ"}},
        {201, 3,
         withBuiltIns(
             {L"音量フェード", L"モノラル化", L"音量調整", L"映像フィルタ", L"音声フィルタ", L"両用フィルタ", L"光"})},
        {201, 4, {L"並行光源(カメラ制御)", L"環境光(カメラ制御)", L"ライトブルーム(カメラ制御)", L"カメラフィルタ"}},
        {201, 0,
         withAllBuiltIns({L"音量フェード", L"モノラル化", L"音量調整", L"映像フィルタ", L"音声フィルタ",
                          L"カメラフィルタ", L"両用フィルタ", L"光", L"消えた"})},
        // Any other selector is a kind.
        {2, 0, {L"標準描画", L"音声再生", L"映像再生", L"基本出力", L"パーティクル出力", L"出力", L"粒子出力"}},
        {101, 0, {L"光", L"消えた"}},
    };
    // Target stays 0 here. The failure message prints the selector and media as int, because a
    // uint8_t would stream as a character.
    for (const Case& c : cases) {
        EXPECT_THAT(names(c.selector, c.media, 0), ElementsAreArray(c.expected))
            << int(c.selector) << "/" << int(c.media);
    }
    // The target is tested like the media.
    EXPECT_THAT(names(201, 0, 2),
                ElementsAre(L"音量フェード", L"モノラル化", L"音量調整", L"音声フィルタ", L"両用フィルタ"));
}

TEST_F(EffectMenuListTest, EntriesCarryTheirLabelsAndStoredSettings)
{
    EffectDefine& control = registry->findEffect(L"制御");
    EXPECT_EQ(control.label, L"制御");
    // order -1 comes from the stored settings under the entry's section name, Effect.<name>.
    EXPECT_EQ(control.order, -1);
    EXPECT_EQ(control.getSectionName(), "Effect.制御");
    EffectDefine& audio = registry->findEffect(L"音声フィルタ");
    EXPECT_EQ(audio.hide, 1);
    // The nine movements and 81 built-ins come first, so test effects start at order 90 and
    // 音声フィルタ, the sixth registered, gets 95.
    EXPECT_EQ(audio.order, 95);

    const auto aliases = registry->getEffectMenuList(101, 0, 0);
    ASSERT_EQ(aliases.size(), 2u);
    // An effect alias's section name includes the "effect" extension between Effect. and the name.
    EXPECT_EQ(aliases[0]->getSectionName(), "Effect.effect.光");
    EXPECT_EQ(aliases[0]->getMediaType(), EffectBase::MediaVideo);
    EXPECT_EQ(aliases[0]->getTargetType(), EffectBase::TargetVideo);
    EXPECT_EQ(aliases[1]->getMediaType(), 0);

    // Setting a label on an unknown name (光る) changes nothing. The pointer kept from the earlier
    // query sees the new label, so the list holds the live entries.
    registry->setAliasLabel(L"光", L"効果\\光");
    registry->setAliasLabel(L"光る", L"無視");
    EXPECT_EQ(aliases[0]->label, L"効果\\光");

    std::vector<std::wstring> labels;
    // Each distinct label appears once, in entry order: 制御 first by its stored order and the new
    // alias label last.
    for (const std::wstring* label : registry->getEffectLabelList()) {
        labels.push_back(*label);
    }
    EXPECT_THAT(labels, ElementsAre(L"制御", L"オブジェクト制御", L"カスタムオブジェクト", L"色調整", L"クリッピング",
                                    L"ぼかし", L"光効果", L"装飾", L"抽出", L"変形", L"加工", L"配置", L"切り替え効果",
                                    L"シーンチェンジ", L"アニメーション効果", L"カメラ制御", L"基本効果", L"音声効果",
                                    L"音声", L"効果\\光"));
}

} // namespace
