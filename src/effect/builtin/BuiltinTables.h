#pragma once

#include "effect/item/EffectItemSelect.h"

#include <array>
#include <string>
#include <vector>

// Constant tables the built-in effects share: the choice lists of their select items, the filters
// of their file items, the waveform presets and the scene-change table. Each is built once, on
// first use, and read from any thread afterwards; effects keep pointers to them.
namespace Effect::BuiltinTables {

using ChoiceList = EffectItemSelect::SharedList;

// "合成モード" of the outputs, the particle output and the gradation: 通常 .. 差分 (0..12).
const ChoiceList& blendModeList();
// "文字装飾" of the text input (0..6).
const ChoiceList& textDecorationList();
// "文字揃え" of the text input (0..17).
const ChoiceList& textAlignmentList();
// "合成モード" of the flash.
const ChoiceList& flashBlendList();
// "形状" of the glow.
const ChoiceList& glowShapeList();
// "モード" of the luminance key.
const ChoiceList& luminanceKeyModeList();
// "変形方法" of the displacement map.
const ChoiceList& displacementMethodList();
// "合成モード" of the noise.
const ChoiceList& noiseBlendList();
// "ノイズの種類" of the noise.
const ChoiceList& noiseTypeList();
// "色ずれの種類" of the colour shift.
const ChoiceList& colorShiftTypeList();
// "形状" of the gradation.
const ChoiceList& gradationShapeList();
// "解除方法" of the deinterlace.
const ChoiceList& deinterlaceMethodList();
// "オブジェクトの向き" of the camera option: 0 and 3 (1 and 2 are not used).
const ChoiceList& cameraOptionDirectionList();

// File-dialog filters (pairs of zero-terminated texts ended by an empty one). The file items
// that scripts declare use System::FileName::anyFileFilter.
inline constexpr wchar_t figureFileFilter[] = L"SvgFile (*.svg)\0*.svg\0AllFile (*.*)\0*.*\0";
inline constexpr wchar_t modelFileFilter[] = L"ObjFile (*.obj)\0*.obj\0";

// The popup "波形のプリセット" of the waveform display.
struct WaveformPreset {
    const wchar_t* label;
    int horizontalResolution; // 横解像度
    int verticalResolution;   // 縦解像度
    int horizontalSpace;      // 横スペース
    int verticalSpace;        // 縦スペース
    bool spectrum;            // スペクトラム表示
    bool mirror;              // ミラー表示
};
inline constexpr std::array<WaveformPreset, 5> waveformPresets{{
    {L"Type1", 0, 0, 0, 0, false, false},
    {L"Type2", 200, 100, 50, 50, false, false},
    {L"Type3", 32, 40, 25, 25, true, false},
    {L"Type4", 0, 0, 0, 0, true, false},
    {L"Type5", 40, 40, 80, 0, true, true},
}};

// The transitions of "種類" of the scene change; the value is the position in the table, the
// flags say which further items the transition uses. The scene change renders them.
struct SceneChangeType {
    enum Flag : int {
        Invert = 1,      // 反転
        Angle = 2,       // 角度
        Division = 4,    // 分割数
        Blur = 8,        // ぼかし
        KeepAspect = 16, // 縦横比固定
        Vertical = 32,   // 縦方向
    };
    const wchar_t* label;
    int flags;
};
inline constexpr std::array<SceneChangeType, 13> sceneChangeTypes{{
    {L"クロスフェード", 0},
    {L"暗転", 0},
    {L"ホワイトアウト", 0},
    {L"スライス", 37},
    {L"ランダムライン", 36},
    {L"スライド", 3},
    {L"押し出し", 33},
    {L"スワップ", 33},
    {L"縮小回転", 1},
    {L"回転", 33},
    {L"キューブ回転", 33},
    {L"放射ブラー", 0},
    {L"ぼかし", 0},
}};
// The choice list of "種類": the table, then one entry per transition image of the drawing
// resources with the value 13 + its index.
ChoiceList makeSceneChangeList(const std::vector<std::wstring>& transitionImages);
// The flags of a value; a transition image uses 反転, ぼかし (the mask's soft edge) and 縦横比固定.
int getSceneChangeFlags(int value);

} // namespace Effect::BuiltinTables
