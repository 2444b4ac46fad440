/*
 * Checks how each kind of effect item writes its value as saved text and reads it back, what
 * fromLroParameter accepts under the legacy keys, how clone, copyFrom and equals carry values, and
 * which inputs throw with which message. Every item is built against a local ItemList, which its
 * constructor adds it to. The clone in CheckAndInteger is not added, so that list holds three
 * items. errorOf turns a thrown std::exception into text so messages can be matched by substring.
 * The file item test reads the module path to check how %AppInstall% is expanded.
 */
#include "effect/item/EffectItemButton.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/item/EffectItemText.h"
#include "effect/item/EffectItemYUV.h"
#include "system/FileName.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <type_traits>

using namespace Effect;
using testing::HasSubstr;

namespace {

// Runs the call and returns the what() text of any std::exception it throws, so HasSubstr can
// match the message; other exception types pass through and fail the test.
template <class Call> std::string errorOf(Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Returned when nothing throws, so an expected message fails to match and this text shows in
    // the failure output.
    return "no exception";
}

TEST(EffectItemTest, TextEscapesBackslashesAndLineBreaks)
{
    // Each case is a round trip. toString doubles every backslash and writes each line break
    // (\r\n, a lone \r or a lone \n) as backslash-n. fromString turns backslash-n into a single
    // \n, so \r never comes back: L"1\r2\n3" is written "1\\n2\\n3" and read back with \n in both
    // places.
    const struct {
        const wchar_t* text;
        const char* written;
        const wchar_t* readBack;
    } cases[] = {
        {L"a\\b\r\nc", "a\\\\b\\nc", L"a\\b\nc"},
        {L"1\r2\n3", "1\\n2\\n3", L"1\n2\n3"},
        {L"\r\n\r\n", "\\n\\n", L"\n\n"},
        {L"\\n", "\\\\n", L"\\n"},
        {L"テキスト\\", "テキスト\\\\", L"テキスト\\"},
        {L"", "", L""},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemText item(items, L"テキスト", c.text);
        EXPECT_EQ(item.toString(), c.written);
        // Reading the written form into the same item checks the inverse; readBack differs from
        // text only where a \r was dropped.
        item.fromString(c.written);
        EXPECT_EQ(item.text, c.readBack);
    }

    // A backslash before anything else, and a last lone one, read as they stand.
    const struct {
        const char* text;
        const wchar_t* expected;
    } reads[] = {{"C:\\path\\x", L"C:\\path\\x"}, {"end\\", L"end\\"}, {"\\\\\\n", L"\\\n"}};
    // In "\\\\\\n" the escaped pair is consumed first, so the remaining backslash-n becomes a line
    // break: three backslashes and n read as one backslash and a newline.
    for (const auto& c : reads) {
        EffectItem::ItemList items;
        EffectItemText item(items, L"テキスト", L"");
        item.fromString(c.text);
        EXPECT_EQ(item.text, c.expected);
    }
}

TEST(EffectItemTest, TextLegacyHexAndUndoDiff)
{
    EffectItem::ItemList items;
    EffectItemText item(items, L"テキスト", L"old");
    // Under the key "text" the value is read as hex, as the expected result shows; under any other
    // key, as in the next call, it is kept verbatim.
    item.fromLroParameter("41004230000000000000", L"text", L"テキスト", false);
    EXPECT_EQ(item.text, L"A\u3042");
    item.fromLroParameter("41004230", L"other", L"テキスト", false);
    EXPECT_EQ(item.text, L"41004230");
    // A pair that is not hex makes the underlying stoi throw, and its message reaches the caller.
    EXPECT_THAT(errorOf([&] { item.fromLroParameter("zz00", L"text", L"", false); }),
                HasSubstr("invalid stoi argument"));

    EffectItemText target(items, L"t", L"Hello brave world");
    auto before = target.clone();
    target.text = L"Hello new world";
    auto after = target.clone();
    // makeUndoDiff trims both clones to the part between their shared prefix and suffix: "Hello "
    // and " world" are common, leaving "brave" and "new".
    EffectItemText::makeUndoDiff(before->to<EffectItemText>(), after->to<EffectItemText>());
    EXPECT_EQ(before->to<EffectItemText>().text, L"brave");
    EXPECT_EQ(after->to<EffectItemText>().text, L"new");
    // Applying the trimmed before-clone to the current text swaps "new" back to "brave", and the
    // after-clone swaps it again, so the live item gets its whole text back from each half of the
    // diff.
    target.copyFrom(*before);
    EXPECT_EQ(target.text, L"Hello brave world");
    target.copyFrom(*after);
    EXPECT_EQ(target.text, L"Hello new world");
}

TEST(EffectItemTest, CheckAndInteger)
{
    EffectItem::ItemList items;
    EffectItemCheck check(items, L"反転", true);
    EXPECT_EQ(check.toString(), "1");
    check.fromString("0");
    EXPECT_EQ(check.toString(), "0");
    // fromString reads with stoi, so leading spaces and trailing text are ignored and any nonzero
    // number is true; "0x1" stops at the x and reads 0, false.
    check.fromString(" 12abc");
    EXPECT_TRUE(check.value);
    check.fromString("0x1");
    EXPECT_FALSE(check.value);
    // Text with no leading number throws.
    EXPECT_THAT(errorOf([&] { check.fromString("yes"); }), HasSubstr("invalid stoi argument"));
    // After the throw the value is still false, left from the earlier "0x1" read.
    EXPECT_TRUE(check.value == false);

    EffectItemCheckButton button(items, L"ボタン", true, 0.5f, 1.0f);
    // The clone keeps the TypeCheckButton tag but is not an EffectItemCheckButton object; copyFrom
    // still accepts it and carries the true value back.
    auto copy = button.clone();
    EXPECT_EQ(copy->type, EffectItem::TypeCheckButton);
    EXPECT_EQ(dynamic_cast<EffectItemCheckButton*>(copy.get()), nullptr);
    button.value = false;
    button.copyFrom(*copy);
    EXPECT_TRUE(button.value);

    // fromString does not apply the constructor's bounds of 0 and 100: -250 is kept and written as
    // it stands.
    EffectItemInteger integer(items, L"レイヤー数", 1, 0, 100, EffectItem::TypeLayerRange);
    integer.fromString("-250");
    EXPECT_EQ(integer.value, -250);
    EXPECT_EQ(integer.toString(), "-250");
    // A number outside int makes stoi throw out of range.
    EXPECT_THAT(errorOf([&] { integer.fromString("3000000000"); }), HasSubstr("stoi argument out of range"));
    EXPECT_EQ(items.size(), 3u);
}

TEST(EffectItemTest, ColorTextForms)
{
    // toString writes six lowercase hex digits. Spaces around the text are trimmed. Empty text
    // sets none and writes an empty string.
    const struct {
        const char* text;
        const char* written;
        bool none;
    } cases[] = {
        {"", "", true},
        {"FFA0c1", "ffa0c1", false},
        {"  00ff00 ", "00ff00", false},
        {"000000", "000000", false},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemColor color(items, L"色", 1, 2, 3);
        color.fromString(c.text);
        EXPECT_EQ(color.toString(), c.written) << c.text;
        EXPECT_EQ(color.none, c.none) << c.text;
    }

    // Text that is only spaces, or whose length is not six, is rejected before parsing. A
    // six-character text that is not all hex fails in stoi, and "-10000" fails there too.
    const struct {
        const char* text;
        const char* error;
    } errors[] = {{"   ", "RGB argument is invalid."},
                  {"12345", "RGB argument is invalid."},
                  {"gg0000", "invalid stoi argument"},
                  {"-10000", "invalid stoi argument"}};
    for (const auto& c : errors) {
        EffectItem::ItemList items;
        EffectItemColor color(items, L"色", 1, 2, 3);
        EXPECT_THAT(errorOf([&] { color.fromString(c.text); }), HasSubstr(c.error)) << c.text;
        // The starting colour 1,2,3 survives each failed read.
        EXPECT_EQ(color.toString(), "010203");
    }

    EffectItem::ItemList items;
    EffectItemColor color(items, L"色", 0, 0, 0);
    EXPECT_FALSE(color.none);
    // With TypeColorOrNone a colour of 0,0,0 starts as none and writes an empty string; the plain
    // colour item of 0,0,0 does not.
    EffectItemColor shadow(items, L"影色", 0, 0, 0, EffectItem::TypeColorOrNone);
    EXPECT_TRUE(shadow.none);
    EXPECT_EQ(shadow.toString(), "");
    // A decimal number is taken as a packed value, so 0xFF0000 written in decimal ends up as
    // ff0000.
    color.fromNumberString(std::to_string(0xFF0000));
    EXPECT_EQ(color.toString(), "ff0000");
    // Text that does not begin with a number is read as a colour text.
    color.fromNumberString("ff0080");
    EXPECT_EQ(color.toString(), "ff0080");
}

TEST(EffectItemTest, ColorLegacyForms)
{
    // Under no_color, 1 sets none and 0 leaves the colour unchanged. The color_yc keys convert a
    // twelve-digit form, and a shorter value leaves the colour unchanged. Under color the value is
    // hex text, or a decimal number when isNumber is set, so 255 gives 0000ff.
    const struct {
        const wchar_t* key;
        const char* value;
        bool isNumber;
        const char* written;
    } cases[] = {
        {L"no_color", "1", false, ""},
        {L"no_color", "0", false, "010203"},
        {L"color_yc", "001000000000", false, "ffffff"},
        {L"color_yc", "000000000008", false, "b30000"},
        {L"color_yc2", "000800fc0002", false, "ac7f0f"},
        {L"color_yc", "e8032c0138ff", false, "2d415f"},
        {L"color_yc", "0010", false, "010203"},
        {L"color", "abcdef", false, "abcdef"},
        {L"color", "255", true, "0000ff"},
        {L"color", "ff00ff", true, "ff00ff"},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemColor color(items, L"色", 1, 2, 3);
        color.fromLroParameter(c.value, c.key, L"縁取り", c.isNumber);
        EXPECT_EQ(color.toString(), c.written) << c.value;
    }
    EffectItem::ItemList items;
    EffectItemColor color(items, L"色", 1, 2, 3);
    // An empty color value throws the same RGB error that fromString throws for bad text.
    EXPECT_THAT(errorOf([&] { color.fromLroParameter("", L"color", L"", false); }),
                HasSubstr("RGB argument is invalid."));
}

TEST(EffectItemTest, SelectChoosesFromItsList)
{
    EffectItemSelect::SharedList list;
    list.append(1, L"通常");
    list.append(2, L"加算");
    list.append(3, L"減算");
    // append keeps the first name for value 2: the later name is not listed, and getValue on it
    // throws the unordered_map lookup error.
    list.append(2, L"重複");
    EXPECT_FALSE(list.contains(L"重複"));
    EXPECT_THAT(errorOf([&] { list.getValue(L"重複"); }), HasSubstr("invalid unordered_map<K, T> key"));

    // fromString matches a name and leaves the value at 3 for an unknown name or a number. The
    // legacy reader takes a listed number, turns an unlisted one such as 9 into 1, and ends at 3
    // for any text that is not a number, including empty text.
    const struct {
        const char* text;
        bool legacy;
        int expected;
    } cases[] = {
        {"加算", false, 2}, {"不明", false, 3}, {"2", true, 2}, {"9", true, 1},
        {"減算", true, 3},  {"x", true, 3},     {"", true, 3},  {"2", false, 3},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        // Every case starts at value 3, so an unchanged item shows as 3.
        EffectItemSelect select(items, L"合成モード", &list, 3);
        if (c.legacy) {
            select.fromLroParameter(c.text, L"blend", L"", false);
        } else {
            select.fromString(c.text);
        }
        EXPECT_EQ(select.value, c.expected) << c.text;
    }

    EffectItem::ItemList items;
    EffectItemSelectButton buttons(items, L"配置", &list, 2, 0.f, 1.f);
    EXPECT_EQ(buttons.toString(), "加算");
    auto copy = buttons.clone();
    EXPECT_TRUE(copy->equals(buttons));
    buttons.value = 7;
    // toString on a value that is not in the list throws the map lookup error.
    EXPECT_THAT(errorOf([&] { buttons.toString(); }), HasSubstr("invalid map<K, T> key"));
}

TEST(EffectItemTest, SharedListKeepsItsNamesWhenMoved)
{
    // SharedList can only be moved, never copied.
    static_assert(!std::is_copy_constructible_v<EffectItemSelect::SharedList>);
    static_assert(!std::is_copy_assignable_v<EffectItemSelect::SharedList>);
    EffectItemSelect::SharedList moved;
    {
        EffectItemSelect::SharedList source;
        for (int i = 0; i < 100; ++i) {
            source.append(i, L"名前" + std::to_wstring(i));
        }
        // The source is destroyed at the end of this block, so every name still found later must
        // be held by the list it was moved into.
        moved = std::move(source);
    }
    EffectItemSelect::SharedList target(std::move(moved));
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(target.getName(i), L"名前" + std::to_wstring(i));
        EXPECT_EQ(target.getValue(L"名前" + std::to_wstring(i)), i);
    }
}

TEST(EffectItemTest, YUVTextForms)
{
    const std::vector<std::wstring> spaces{L"BT.601", L"BT.709"};
    // The text is a space name followed by an optional ",range". space is the name's index in
    // spaces plus one, or 0 when the name is empty or unknown. A range that is not a number reads
    // as 0, and a zero range or zero space is left out when writing.
    const struct {
        const char* text;
        int space;
        int range;
        const char* written;
    } cases[] = {
        {"", 0, 0, ""},     {"BT.709", 2, 0, "BT.709"},   {"BT.601,1", 1, 1, "BT.601,1"}, {"unknown,1", 0, 1, ",1"},
        {",1", 0, 1, ",1"}, {"BT.709,x", 2, 0, "BT.709"},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemYUV yuv(items, L"YUV", spaces);
        // Both fields are set to nonzero values first, so each case shows what fromString resets.
        yuv.space = 2;
        yuv.range = 1;
        yuv.fromString(c.text);
        EXPECT_EQ(yuv.space, c.space) << c.text;
        EXPECT_EQ(yuv.range, c.range) << c.text;
        EXPECT_EQ(yuv.toString(), c.written) << c.text;
    }
    EffectItem::ItemList items;
    EffectItemYUV yuv(items, L"YUV", spaces);
    // A space past the end of the list writes 自動 instead of a name.
    yuv.space = 5;
    EXPECT_EQ(yuv.toString(), "自動");
}

TEST(EffectItemTest, ButtonHoldsNothing)
{
    EffectItem::ItemList items;
    EffectItemButton button(items, L"参照", nullptr, 0.f, 1.f);
    // A button keeps no value: any text is ignored, it writes an empty string, and its clone
    // compares equal.
    button.fromString("anything");
    EXPECT_EQ(button.toString(), "");
    EXPECT_TRUE(button.equals(*button.clone()));
}

TEST(EffectItemTest, TypedAccess)
{
    EffectItem::ItemList items;
    EffectItemCheck check(items, L"a", false);
    EffectItem& item = check;
    EXPECT_EQ(&item.to<EffectItemCheck>(), &check);
    // to<T> checks the item's type and throws instead of returning a reference of the wrong kind.
    EXPECT_THAT(errorOf([&] { item.to<EffectItemText>(); }), HasSubstr("invalid effect item type."));
    // The base item has no file path, so setFilePath throws and getFilePath returns null.
    EXPECT_THAT(errorOf([&] { item.setFilePath(L"x"); }), HasSubstr("not implement."));
    EXPECT_EQ(item.getFilePath(), nullptr);
}

} // namespace

namespace {

TEST(EffectItemFileTest, PathsAreExpanded)
{
    wchar_t module[MAX_PATH];
    // GetModuleFileNameW returns the count of characters written, so the string holds exactly the
    // path; the install folder is the part before its last backslash.
    const std::wstring exe(module, ::GetModuleFileNameW(nullptr, module, MAX_PATH));
    const std::wstring install = exe.substr(0, exe.rfind(L'\\'));

    EffectItem::ItemList items;
    // The constructor expands a leading %AppInstall% to the install folder.
    EffectItemFile file(items, L"ファイル", System::FileName::anyFileFilter, L"%AppInstall%\\default.png");
    EXPECT_EQ(file.path, install + L"\\default.png");
    file.fromString(System::wideToUtf8(L"%AppInstall%\\画像.png"));
    EXPECT_EQ(std::wstring(file.getFilePath()), install + L"\\画像.png");
    EXPECT_EQ(file.toString(), System::wideToUtf8(install + L"\\画像.png"));
    // In the middle of a path the variable is kept verbatim.
    file.fromString("C:\\media\\%AppInstall%.png");
    EXPECT_EQ(file.path, L"C:\\media\\%AppInstall%.png");
    // setFilePath expands the variable too, even with nothing after it.
    file.setFilePath(L"%AppInstall%");
    EXPECT_EQ(file.path, install);

    auto copy = file.clone();
    EXPECT_TRUE(copy->equals(file));
    // equals compares the path, and copyFrom brings back the cloned one.
    file.setFilePath(L"");
    EXPECT_FALSE(copy->equals(file));
    file.copyFrom(*copy);
    EXPECT_EQ(file.path, install);
}

} // namespace
