/*
 * Tests choice-type effect items, which map between saved text and a position in a named list. The
 * figure list puts eight built-in shapes, values 0 to 7, before the SVG files, ordered by file
 * name. The figure select and the mask select read a name, a number or a path, and keep either an
 * index or a path. The mask select also resolves scene names through a project installed with a
 * seam. The font select reads its names from a replaceable font source and a default family. It
 * keeps a loaded name that is not in the list through clone, copyFrom and equals.
 */
#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "effect/item/FigureNameList.h"
#include "media/FontFallback.h"
#include "render/context/RenderContext.h"
#include "resource/PathList.h"
#include "setting/Metric.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace Effect;

namespace {

// File titles drop their folder and extension, whatever the case of the extension, and they follow
// the eight built-in shapes. Apple is value 8 and 矢印 is value 10.
TEST(EffectItemChoiceTest, FigureListPutsFilesAfterTheBuiltinShapes)
{
    const Resource::PathList paths;
    const Resource::FigureList figures(
        paths, {L"C:\\figures\\Apple.SVG", L"C:\\figures\\Zebra.svg", L"C:\\figures\\矢印.svg"});
    const auto list = makeFigureNameList(figures.getChoices());
    const wchar_t* const expected[] = {L"背景", L"円",     L"四角形", L"三角形", L"五角形", L"六角形",
                                       L"星型", L"ハート", L"Apple",  L"Zebra",  L"矢印"};
    ASSERT_EQ(list.getNames().size(), std::size(expected));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        EXPECT_EQ(list.getName(i), expected[i]);
    }
    EXPECT_EQ(list.getFirstValue(), 0);
}

// Figure values start at 8, after the built-ins. Comparing characters, a-c.svg comes before
// a.b.svg because '-' comes before '.'. In turn a.b.svg comes before a.svg because 'b' comes
// before 's'. That gives a-c, a.b, a as values 8, 9, 10.
TEST(EffectItemChoiceTest, FiguresFollowTheOrderOfTheirFileNames)
{
    // By title "a" would come before "a.b"; the file names "a.b.svg" < "a.svg" decide, as they
    // do where the folder is listed for drawing.
    const std::vector<std::wstring> files{L"a.svg", L"a.b.svg", L"a-c.svg"};
    const Resource::PathList paths;
    const auto list = makeFigureNameList(Resource::FigureList(paths, files).getChoices());
    std::vector<System::File::FileInfo> listing;
    for (const std::wstring& file : files) {
        listing.push_back({file});
    }
    int value = 8;
    for (const System::File::FileInfo* file : System::File::sortFileList(listing)) {
        EXPECT_EQ(list.getName(value++), System::FileName::getTitle(file->name));
    }
    EXPECT_EQ(list.getName(8), L"a-c");
    EXPECT_EQ(list.getName(9), L"a.b");
    EXPECT_EQ(list.getName(10), L"a");
}

// Each case gives the input text and whether it is read as a legacy parameter, which takes a
// number as a list index. It also gives the expected index, the expected path (-1 with a path,
// otherwise an empty path) and the text written back.
TEST(EffectItemChoiceTest, FigureSelectTakesNamesOrPaths)
{
    const std::wstring folder = System::FileName::makeExpandedPath(L"%AppInstall%");
    const struct {
        const char* text;
        bool legacy;
        int index;
        std::wstring path;
        std::string written;
    } cases[] = {
        {"星型", false, 6, L"", "星型"},
        {"C:\\図形\\a.png", false, -1, L"C:\\図形\\a.png", "C:\\図形\\a.png"},
        {"%AppInstall%\\b.png", false, -1, folder + L"\\b.png", System::wideToUtf8(folder + L"\\b.png")},
        {"名前のみ", false, 2, L"", "四角形"},
        {"3", true, 3, L"", "三角形"},
        {"99", true, 0, L"", "背景"},
        {"ハート", true, 7, L"", "ハート"},
        {"x.png", true, -1, L"x.png", "x.png"},
    };
    // Examples from the cases: an unknown name such as 名前のみ keeps the default 四角形 (index 2), and
    // it is written back as that name. In legacy form, 99 is out of range and falls to index 0,
    // 背景. The text %AppInstall% is expanded before it is stored and written.
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemFigureSelect item(items, L"図形", L"四角形", L"");
        if (c.legacy) {
            item.fromLroParameter(c.text, L"figure", L"図形", false);
        } else {
            item.fromString(c.text);
        }
        EXPECT_EQ(item.index, c.index) << c.text;
        EXPECT_EQ(item.path, c.path) << c.text;
        EXPECT_EQ(item.toString(), c.written) << c.text;
    }

    EffectItem::ItemList items;
    // A null default name leaves index 1 (円). Setting an empty file path changes nothing, while a
    // real path sets index -1 and shows only the file name.
    EffectItemFigureSelect unnamed(items, L"図形", nullptr, L"", EffectItem::TypeScriptFigureSelect);
    EXPECT_EQ(unnamed.index, 1);
    EXPECT_EQ(unnamed.type, EffectItem::TypeScriptFigureSelect);
    unnamed.setFilePath(L"");
    EXPECT_EQ(unnamed.index, 1);
    unnamed.setFilePath(L"D:\\mask\\c.png");
    EXPECT_EQ(unnamed.index, -1);
    EXPECT_EQ(unnamed.getValueText(), L"c.png");
    const auto copy = unnamed.clone();
    EXPECT_TRUE(copy->equals(unnamed));
    EXPECT_EQ(copy->toString(), "D:\\mask\\c.png");
    // Reading a figure name replaces the path, so the clone taken before no longer compares equal
    // until copyFrom brings it back in line.
    unnamed.fromString("円");
    EXPECT_FALSE(copy->equals(unnamed));
    EXPECT_EQ(unnamed.getValueText(), L"円");
    copy->copyFrom(unnamed);
    EXPECT_TRUE(copy->equals(unnamed));
}

// Scene 0 is named Root and scene 2 is named マスク, so the mask select can resolve both names
// through the project installed below.
class MaskSelectTest : public testing::Test {
protected:
    void SetUp() override
    {
        project.getScene(0)->name = L"Root";
        project.getScene(2)->name = L"マスク";
    }

    Edit::Project project;
    // Routes the mask select's project source to this fixture's project.
    const System::SeamInstall<EffectItemMaskSelect::ProjectSource> projectInstalled_{
        EffectItemMaskSelect::projectSource(), [this] { return &project; }};
};

// Each text is resolved as a figure name, a scene name or a file path, and only one of figure,
// scene and path is set. A text starting with * is kept as a path.
TEST_F(MaskSelectTest, TakesFiguresScenesAndFiles)
{
    const struct {
        const char* text;
        int figure;
        int scene;
        std::wstring path;
        const char* written;
    } cases[] = {
        {"星型", 6, -1, L"", "星型"},
        {"マスク", -1, 2, L"", "マスク"},
        {"Root", -1, 0, L"", "Root"},
        {"a.png", -1, -1, L"a.png", "a.png"},
        {"*buffer", -1, -1, L"*buffer", "*buffer"},
        {"ない", 3, -1, L"", "三角形"},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemCheck fit(items, L"シーンの長さを合わせる", false);
        EffectItemMaskSelect item(items, L"マスクの種類", &fit);
        // Figure 3 is preset, so the case ない shows that an unresolved text leaves the figure as it
        // was, written back as 三角形.
        item.figure = 3;
        item.fromString(c.text);
        EXPECT_EQ(item.figure, c.figure) << c.text;
        EXPECT_EQ(item.scene, c.scene) << c.text;
        EXPECT_EQ(item.path, c.path) << c.text;
        EXPECT_EQ(item.toString(), c.written) << c.text;
    }

    EffectItem::ItemList items;
    // A new item with no default shows figure 0 (円). setScene(5) clears the path set just before
    // and falls back to figure 0, leaving scene at -1.
    EffectItemMaskSelect item(items, L"マスクの種類", nullptr);
    EXPECT_EQ(item.toString(), "円");
    item.setFilePath(L"b.png");
    item.setScene(5);
    EXPECT_EQ(item.scene, -1);
    EXPECT_EQ(item.figure, 0);
    EXPECT_EQ(item.path, L"");
    item.setScene(2);
    const auto copy = item.clone();
    EXPECT_TRUE(copy->equals(item));
    item.setFilePath(L"c.png");
    EXPECT_FALSE(copy->equals(item));
    EXPECT_EQ(item.toString(), "c.png");
    copy->copyFrom(item);
    EXPECT_EQ(copy->toString(), "c.png");
}

// The mask scene has one object over frames 0 to 59, and the carrying object spans frames 10 to
// 39, with the current time at 25. That is 15 frames into the object, which is 0.5 s unfitted.
// Fitted, the 60-frame scene is stretched over the 30-frame object, giving 15 × 60 / 30 = 30
// frames, or 1.0 s. Scene 7 gives 0.5 s even when fitted.
TEST_F(MaskSelectTest, SceneTimeStretchesTheSceneWhenFitted)
{
    auto& mask = *project.getScene(2);
    mask.addObject(0, 0, 59);
    mask.updateLayerObjects();
    auto object = std::make_shared<Edit::Object>();
    object->start = 10;
    object->end = 39;
    Render::RenderContext context;
    context.scene = project.getScene(0).get();
    context.object = object;
    context.time = 25;

    const struct {
        bool fit;
        int scene;
        double seconds;
    } cases[] = {{false, 2, 0.5}, {true, 2, 1.0}, {true, 7, 0.5}};
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemCheck fit(items, L"シーンの長さを合わせる", c.fit);
        EffectItemMaskSelect item(items, L"マスクの種類", &fit);
        item.scene = c.scene;
        EXPECT_DOUBLE_EQ(item.getSceneTime(context), c.seconds) << c.fit << " " << c.scene;
    }
}

TEST(EffectItemChoiceTest, FontListTakesTheSourceOrderAndTheDefaultFamily)
{
    // The tests after this one, in the same process, see the system's fonts again.
    std::optional<System::SeamInstall<EffectItemFontSelect::FontNameSource>> source;
    const auto useFonts = [&source](EffectItemFontSelect::FontNameSource names) {
        // The earlier install is dropped before the next is made, so two installs on the same
        // source never exist at once.
        source.reset();
        source.emplace(EffectItemFontSelect::fontNameSource(), std::move(names));
    };
    // The cases below read the default family too: it is the style's own for the whole test, not
    // whatever an earlier test of the process left (empty when none loaded the settings).
    struct DefaultFamilyGuard {
        std::wstring saved = Setting::Metric::DefaultFamily;
        ~DefaultFamilyGuard() { Setting::Metric::DefaultFamily = saved; }
    } familyGuard;
    Setting::Metric::DefaultFamily = L"Yu Gothic UI";
    useFonts([] { return std::vector<std::wstring>{L"Arial", L"MS Gothic", L"Yu Gothic UI", L"メイリオ"}; });
    const auto& list = EffectItemFontSelect::getFontList();
    // The default value is the position of Yu Gothic UI in the source's list, which is 2.
    EXPECT_EQ(EffectItemFontSelect::getDefaultValue(), 2);
    EXPECT_EQ(list.getName(3), L"メイリオ");

    // Without the default family a new item takes the system's own font, not the first name
    // (here a mathematics font).
    const std::wstring system = Media::systemUiFamily();
    ASSERT_FALSE(system.empty());
    useFonts([system] {
        return std::vector<std::wstring>{L"Asana Math", L"DejaVu Math TeX Gyre", system, L"メイリオ"};
    });
    // The default family is absent from this list, so the default becomes the position of the
    // system UI family, again 2, rather than 0.
    EXPECT_EQ(EffectItemFontSelect::getDefaultValue(), 2);
    {
        EffectItem::ItemList items;
        EXPECT_EQ(EffectItemFontSelect(items, L"フォント", L"").getFontName(), system);
    }
    useFonts([] { return std::vector<std::wstring>{L"Arial", L"MS Gothic", L"Yu Gothic UI", L"メイリオ"}; });

    // A loaded name the list lacks (a font of another machine) is kept, outside the list.
    const struct {
        const wchar_t* font;
        const char* text;
        int value;
        const char* saved;
    } cases[] = {
        {L"Arial", "", 0, "Arial"},
        {L"無いフォント", "", 2, "Yu Gothic UI"},
        {L"Arial", "メイリオ", 3, "メイリオ"},
        {L"Arial", "無いフォント", -1, "無いフォント"},
        {L"Arial", "Font=With;[Marks]|", -1, "Font=With;[Marks]|"},
    };
    for (const auto& c : cases) {
        EffectItem::ItemList items;
        EffectItemFontSelect item(items, L"フォント", c.font);
        if (*c.text) {
            item.fromString(c.text);
        }
        EXPECT_EQ(item.value, c.value) << c.text;
        EXPECT_EQ(item.toString(), c.saved);
        EXPECT_EQ(item.type, EffectItem::TypeFontSelect);
    }
}

TEST(EffectItemChoiceTest, AnUnknownFontNameTravelsWithCopiesUntilAListedFontIsChosen)
{
    const System::SeamInstall<EffectItemFontSelect::FontNameSource> fonts(EffectItemFontSelect::fontNameSource(), [] {
        return std::vector<std::wstring>{L"Arial", L"MS Gothic"};
    });
    const auto& list = EffectItemFontSelect::getFontList();
    ASSERT_FALSE(list.getNames().empty());
    // getNames is walked from its start, so first is the name held by its first entry.
    const std::wstring first = *list.getNames().begin()->second;
    EffectItem::ItemList items;
    EffectItemFontSelect loaded(items, L"フォント", L"");
    loaded.fromString("Another Machine's Font");
    EXPECT_EQ(loaded.getFontName(), L"Another Machine's Font");
    // An empty name is no name: nothing changes.
    loaded.fromString("");
    EXPECT_EQ(loaded.getFontName(), L"Another Machine's Font");

    const std::unique_ptr<EffectItem> clone = loaded.clone();
    EXPECT_EQ(clone->toString(), "Another Machine's Font");
    EXPECT_TRUE(clone->equals(loaded));
    EffectItemFontSelect listed(items, L"フォント", first);
    // An item with a listed font and one holding an unknown name compare unequal until copyFrom
    // carries the unknown name across.
    EXPECT_FALSE(listed.equals(loaded));
    listed.copyFrom(loaded);
    EXPECT_EQ(listed.toString(), "Another Machine's Font");
    EXPECT_TRUE(listed.equals(loaded));

    // Choosing a listed font forgets the unknown one.
    listed.fromString(System::wideToUtf8(first));
    EXPECT_EQ(listed.value, list.getValue(first));
    EXPECT_EQ(listed.getFontName(), first);
    // A value chosen by the list, as the setting window writes it.
    loaded.value = list.getValue(first);
    EXPECT_EQ(loaded.getFontName(), first);
    EXPECT_TRUE(loaded.equals(listed));
}

} // namespace
