/*
 * Builds the shared choice lists declared in BuiltinTables.h from wide-string labels. Each getter
 * keeps its list in a function-local static, which the language initializes exactly once on the
 * first call, even under concurrent callers. The getter then returns a reference that stays valid
 * for the rest of the program. Two makeList overloads build the lists: one takes explicit value
 * and label pairs, and the other numbers the labels from zero. The scene-change list and its flags
 * are derived from the sceneChangeTypes table.
 */
#include "effect/builtin/BuiltinTables.h"

#include <initializer_list>
#include <utility>

namespace Effect::BuiltinTables {

namespace {

// For lists whose values are not consecutive; pairs are appended in the order given, with each
// value taken exactly as written.
ChoiceList makeList(std::initializer_list<std::pair<int, const wchar_t*>> entries)
{
    ChoiceList list;
    for (const auto& [value, label] : entries) {
        list.append(value, label);
    }
    return list;
}

// Values 0, 1, 2 ... in label order.
ChoiceList makeList(std::initializer_list<const wchar_t*> labels)
{
    ChoiceList list;
    int value = 0;
    for (const wchar_t* label : labels) {
        list.append(value++, label);
    }
    return list;
}

} // namespace

// Thirteen labels, so values 0..12 by position; inserting a label anywhere but the end would
// change the value of every label after it.
const ChoiceList& blendModeList()
{
    static const ChoiceList list = makeList({L"通常", L"加算", L"減算", L"乗算", L"スクリーン", L"オーバーレイ",
                                             L"比較(明)", L"比較(暗)", L"輝度", L"色差", L"陰影", L"明暗", L"差分"});
    return list;
}

const ChoiceList& textDecorationList()
{
    static const ChoiceList list = makeList({L"標準文字", L"影付き文字", L"影付き文字(薄)", L"縁取り文字",
                                             L"縁取り文字(細)", L"縁取り文字(太)", L"縁取り文字(角)"});
    return list;
}

const ChoiceList& textAlignmentList()
{
    static const ChoiceList list = makeList(
        {L"左寄せ[上]", L"中央揃え[上]", L"右寄せ[上]", L"左寄せ[中]", L"中央揃え[中]", L"右寄せ[中]", L"左寄せ[下]",
         L"中央揃え[下]", L"右寄せ[下]", L"縦書 上寄[右]", L"縦書 中央[右]", L"縦書 下寄[右]", L"縦書 上寄[中]",
         L"縦書 中央[中]", L"縦書 下寄[中]", L"縦書 上寄[左]", L"縦書 中央[左]", L"縦書 下寄[左]"});
    return list;
}

const ChoiceList& flashBlendList()
{
    static const ChoiceList list = makeList({L"前方に合成", L"後方に合成", L"光成分のみ"});
    return list;
}

const ChoiceList& glowShapeList()
{
    static const ChoiceList list = makeList(
        {L"通常", L"クロス(4本)", L"クロス(6本)", L"クロス(8本)", L"クロス(10本)", L"クロス(12本)", L"ライン"});
    return list;
}

const ChoiceList& luminanceKeyModeList()
{
    static const ChoiceList list =
        makeList({L"暗い部分を透過", L"明るい部分を透過", L"明暗部分を透過", L"明暗部分を透過(補間無し)",
                  L"基準部分を透過", L"基準部分を透過(補間無し)"});
    return list;
}

const ChoiceList& displacementMethodList()
{
    static const ChoiceList list = makeList({L"移動変形", L"拡大変形", L"回転変形"});
    return list;
}

const ChoiceList& noiseBlendList()
{
    static const ChoiceList list = makeList({L"アルファ値と乗算", L"明るさと乗算"});
    return list;
}

const ChoiceList& noiseTypeList()
{
    static const ChoiceList list = makeList({L"Type1", L"Type2", L"Type3", L"Type4", L"Type5", L"Type6"});
    return list;
}

const ChoiceList& colorShiftTypeList()
{
    static const ChoiceList list = makeList({L"赤緑A", L"赤青A", L"緑青A", L"赤緑B", L"赤青B", L"緑青B"});
    return list;
}

const ChoiceList& gradationShapeList()
{
    static const ChoiceList list = makeList({L"線形", L"円形", L"矩形", L"凸形"});
    return list;
}

const ChoiceList& deinterlaceMethodList()
{
    static const ChoiceList list = makeList({L"奇数", L"偶数", L"二重化"});
    return list;
}

const ChoiceList& cameraOptionDirectionList()
{
    // The dropdown's second entry carries value 3, not 1, because this list uses explicit pairs
    // instead of positions.
    static const ChoiceList list = makeList({{0, L"標準"}, {3, L"カメラの方を向く"}});
    return list;
}

// Transition images continue the numbering after the table. With the 13 sceneChangeTypes rows, the
// first image gets 13 and the second 14, and an empty image list yields just the 13 table entries.
ChoiceList makeSceneChangeList(const std::vector<std::wstring>& transitionImages)
{
    ChoiceList list;
    int value = 0;
    for (const SceneChangeType& type : sceneChangeTypes) {
        list.append(value++, type.label);
    }
    for (const std::wstring& image : transitionImages) {
        list.append(value++, image);
    }
    return list;
}

int getSceneChangeFlags(int value)
{
    // Values 0..12 read their row's flags; for example, 3 (スライス) gives 37 =
    // Invert|Division|Vertical (1 + 4 + 32).
    if (value >= 0 && value < static_cast<int>(sceneChangeTypes.size())) {
        return sceneChangeTypes[value].flags;
    }
    // Negative values and every value past the table, which covers each transition image, get
    // Invert|Blur|KeepAspect = 1 + 8 + 16 = 25.
    return SceneChangeType::Invert | SceneChangeType::Blur | SceneChangeType::KeepAspect;
}

} // namespace Effect::BuiltinTables
