/*
 * Checks the text input effect in two halves. Without a device, it tests the pure pieces:
 * expansion of <? ?> script blocks through a supplied runner, the display name cut from the text,
 * the item list and file drops, and text file loading. With Direct2D and the copied Lua libraries,
 * a fixture chains the text input, a video output and a recording filter on one object. It renders
 * frames through the steps the object worker uses and judges results by exact pixels, the inked
 * box, logged warnings and errors, and what the recorder saw.
 */
#include "effect/input/TextInput.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/movement/BuiltinMovements.h"
#include "effect/script/CarriedCode.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/lua/LuaInstance.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "render/context/RenderContext.h"
#include "render/context/ResourceCache.h"
#include "support/Direct2DFixture.h"
#include "support/LogCapture.h"
#include "support/LuaLibraries.h"
#include "support/ObjectContext.h"
#include "support/PixelTable.h"
#include "support/TempInstall.h"
#include "system/File.h"
#include "system/Singleton.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using Effect::EffectBase;
using Effect::TextInput;

namespace {

// What a filter after the text saw of each image it was given.
struct Seen {
    int index;
    int num;
    float x, y, rz;
    int frameOffset;
    uint32_t width, height;
};

class RecordingFilter : public EffectBase {
public:
    RecordingFilter() : EffectBase(L"記録", KindFilter, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    // Records the context's index, count, view position, z rotation and frame offset along with
    // the image size, then passes the image on unchanged so the drawing is not altered.
    ImagePtr filterVideo(Render::RenderContext& context, ImagePtr image) override
    {
        seen.push_back({context.index, context.num, context.view.x, context.view.y, context.view.rz,
                        context.frameOffset, image->width, image->height});
        return image;
    }
    std::vector<Seen> seen;
};

Effect::EffectItemNumber& numberItem(EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            // dynamic_cast on a reference throws std::bad_cast when the named item is not a number
            // item; a missing name throws out_of_range.
            return dynamic_cast<Effect::EffectItemNumber&>(*item);
        }
    }
    throw std::out_of_range("no item");
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    // Binary mode keeps bytes such as 0x0a as they are instead of letting the stream turn newlines
    // into CR LF.
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- Without a device ----

TEST(TextInputBlocks, EveryBlockIsReplacedAtItsOwnPlace)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expanded;
    };
    // The fake engine numbers its runs and echoes the code.
    const Case cases[] = {
        {L"a<?=1+1?>b", L"a[1:=1+1]b"},
        {L"<?=x?><?=x?>", L"[1:=x][2:=x]"}, // identical blocks each get their own result
        {L"x<?=x?>y<?=x?>z", L"x[1:=x]y[2:=x]z"},
        {L"<?a?b?>", L"[1:a?b]"},
        {L"<?=1", L"<?=1"},  // unterminated: plain text
        {L"?><?", L"?><?"},  // closing before opening
        {L"<?\?>", L"[1:]"}, // empty code still runs
        {L"", L""},
    };
    // Each call starts its own counter, so numbering restarts per case. The code handed over keeps
    // a leading '=' and everything between "<?" and "?>", a lone '?' included.
    const auto expand = [](std::wstring_view text) {
        int runs = 0;
        return TextInput::expandBlocks(text, [&runs](std::wstring_view code) {
            return L"[" + std::to_wstring(++runs) + L":" + std::wstring(code) + L"]";
        });
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expand(c.text), c.expanded) << testing::PrintToString(std::wstring(c.text));
    }
    // A NUL inside ends no block but keeps the code from being one.
    const std::wstring withNul(L"a<?b\0c?>d", 9);
    EXPECT_EQ(expand(withNul), withNul);
}

TEST(TextInputBlocks, ThousandsOfBlocksExpandInLinearTime)
{
    std::wstring text;
    // Each of the 100000 "<?=i?>." pieces, 7 characters long, becomes "ab." of 3, giving 300000.
    // The unterminated "<?" at the end stays as 2 more, for 300002.
    for (int i = 0; i < 100000; ++i) {
        text += L"<?=i?>.";
    }
    text += L"<?";
    int runs = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::wstring result = TextInput::expandBlocks(text, [&runs](std::wstring_view) {
        ++runs;
        return std::wstring(L"ab");
    });
    EXPECT_EQ(runs, 100000);
    EXPECT_EQ(result.size(), 300002u);
    // A generous bound; a rescan from the start after each block would grow with the square of the
    // block count.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(TextInputName, LongAndMultiLineTextsAreShortened)
{
    TextInput effect;
    // With no text, the name is the effect's own label.
    EXPECT_EQ(effect.getDisplayName(), L"テキスト");
    effect.text.text = L"短い";
    EXPECT_EQ(effect.getDisplayName(), L"短い");
    const std::wstring long150 = std::wstring(50, L'x') + std::wstring(100, L'y');
    effect.text.text = long150;
    // With 150 characters, the first 100 are kept and "..." is appended.
    EXPECT_EQ(effect.getDisplayName(), long150.substr(0, 100) + L"...");
    // The name is cached until an item changes.
    effect.text.text = L"a\nb\tc";
    EXPECT_EQ(effect.getDisplayName(), long150.substr(0, 100) + L"...");
    effect.procItemEvent({Effect::ItemEvent::ItemChanged, nullptr, nullptr, nullptr, &effect.text});
    // After the change event, the newline shows as U+23CE and the tab as a space.
    EXPECT_EQ(effect.getDisplayName(), L"a\x23ce"
                                       L"b c");
    // Exactly 100 characters keep their whole text; a surrogate pair is never cut.
    EXPECT_EQ(TextInput::makeDisplayText(std::wstring(100, L'z')), std::wstring(100, L'z'));
    const std::wstring pairs = std::wstring(99, L'z') + L"\xd83d\xde00" + L"tail";
    // A cut at 100 would split the pair at positions 99 and 100, so the text is cut at 99 instead.
    EXPECT_EQ(TextInput::makeDisplayText(pairs), std::wstring(99, L'z') + L"...");
}

TEST(TextInputItems, ItemsTablesAndDrops)
{
    TextInput effect;
    std::vector<std::wstring> names;
    for (const Effect::EffectItem* item : effect.items) {
        names.push_back(item->name);
    }
    // The order checked is the order of effect.items.
    EXPECT_THAT(names,
                testing::ElementsAre(L"サイズ", L"字間", L"行間", L"表示速度", L"フォント", L"文字色", L"影・縁色",
                                     L"文字装飾", L"文字揃え", L"B", L"I", L"テキスト", L"文字毎に個別オブジェクト",
                                     L"移動座標上に表示", L"オブジェクトの長さを自動調節"));
    // These are indexes into the selection lists: entry 6 of the decoration list and entry 9 of
    // the alignment list.
    EXPECT_EQ(effect.decoration.list->getName(6), L"縁取り文字(角)");
    EXPECT_EQ(effect.alignment.list->getName(9), L"縦書 上寄[右]");
    EXPECT_EQ(effect.decoration.type, Effect::EffectItem::TypeSelectButton);
    EXPECT_EQ(effect.bold.type, Effect::EffectItem::TypeCheckButton);
    // The path choice shows only with individual characters.
    EXPECT_FALSE(effect.onPath.visible);
    // updateItemState has to be called for the visibility to follow the value.
    effect.individual.value = true;
    effect.updateItemState();
    EXPECT_TRUE(effect.onPath.visible);

    // The final extension of the file name must be txt, in any letter case. A txt folder, a .txt
    // before another extension, or a bare txt is refused.
    EXPECT_TRUE(effect.isDropFileSupported(L"C:\\a\\note.TXT"));
    EXPECT_TRUE(effect.isDropFileSupported(L"note.txt"));
    EXPECT_FALSE(effect.isDropFileSupported(L"note.txt.png"));
    EXPECT_FALSE(effect.isDropFileSupported(L"C:\\a.txt\\note"));
    EXPECT_FALSE(effect.isDropFileSupported(L"txt"));

    // A text block is code the project carries.
    EXPECT_FALSE(effect.carriesCode());
    effect.text.text = L"<?mes('x')?>";
    EXPECT_TRUE(effect.carriesCode());
}

TEST(TextInputFiles, Utf8AndAnsiFilesLoadAndBadOnesFail)
{
    TempInstall folder;
    const auto root = folder.install();
    writeBytes(root / "utf8.txt", "\xef\xbb\xbf\xe3\x81\x82\x0a"
                                  "b");
    writeBytes(root / "ansi.txt", "caf\xe9");
    writeBytes(root / "empty.txt", "");
    std::wstring text;
    ASSERT_TRUE(System::File::readTextFile((root / "utf8.txt").wstring(), text));
    EXPECT_EQ(text, L"\xfeff\x3042\nb"); // the byte-order mark stays
    ASSERT_TRUE(System::File::readTextFile((root / "ansi.txt").wstring(), text));
    wchar_t expected[8] = {};
    // The expected text comes from the system's ANSI code page, so the check holds whatever that
    // page maps the last byte to.
    ASSERT_GT(::MultiByteToWideChar(CP_ACP, 0, "caf\xe9", 4, expected, 8), 0);
    EXPECT_EQ(text, expected);
    ASSERT_TRUE(System::File::readTextFile((root / "empty.txt").wstring(), text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(System::File::readTextFile((root / "missing.txt").wstring(), text));
    // A missing file and a folder both fail.
    EXPECT_FALSE(System::File::readTextFile(root.wstring(), text));

    // A UTF-8 text cut at every length loads, as UTF-8 while whole and through the code page
    // once a sequence is cut.
    const std::string full = "\xe3\x81\x82\xf0\x9f\x98\x80z";
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        writeBytes(root / "cut.txt", full.substr(0, cut));
        EXPECT_TRUE(System::File::readTextFile((root / "cut.txt").wstring(), text)) << cut;
        EXPECT_LE(text.size(), cut);
    }

    // Dropping: the text item takes the file; a failure keeps the text.
    TextInput effect;
    effect.text.text = L"old";
    // FileGiven carries the path as its argument, and procItemEvent returns whether the drop was
    // taken.
    Effect::ItemEvent drop{Effect::ItemEvent::FileGiven, nullptr, nullptr, nullptr, (root / "utf8.txt").wstring()};
    EXPECT_TRUE(effect.procItemEvent(drop));
    EXPECT_EQ(effect.text.text, L"\xfeff\x3042\nb");
    drop.argument = (root / "missing.txt").wstring();
    // The missing file returns false and leaves the text loaded before.
    EXPECT_FALSE(effect.procItemEvent(drop));
    EXPECT_EQ(effect.text.text, L"\xfeff\x3042\nb");
}

// ---- Drawn on the device, with the real Lua libraries ----

// A text object over a 30 fps, 160 x 120 scene, from frame 0 to 99, drawn through the standard
// output as the object worker draws it.
class TextInputRenderTest : public Direct2DTest {
protected:
    static void SetUpTestSuite() { Direct2DTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { Direct2DTest::TearDownTestSuite(); }

    TextInputRenderTest()
    {
        // The Lua libraries are copied into the temporary install and the script runner seam is
        // installed before any script block can run.
        Support::copyLuaLibraries(install_.install());
        runnerInstalled_.emplace(Effect::ScriptRunner::seam(), std::make_unique<Plugin::ServiceScriptRunner>());
        scene_.videoWidth = width;
        scene_.videoHeight = height;
        object_ = scene_.addObject(0, 0, 99);
        text_ = std::make_shared<TextInput>();
        const auto& fonts = Effect::EffectItemFontSelect::getFontList();
        // Where DejaVu Sans is installed, the font is fixed to it; otherwise the default font
        // stays.
        if (fonts.contains(L"DejaVu Sans")) {
            text_->font.value = fonts.getValue(L"DejaVu Sans");
        }
        object_->effects.push_back(text_);
        output_ = std::make_shared<Effect::VideoOutput>();
        object_->effects.push_back(output_);
        // The effect order is text input, video output, then recorder.
        object_->effects.push_back(recorder_);
        scene_.updateLayerObjects();
        target_.createTexture2D(width, height);
    }
    // The runner seam is restored in the destructor body, before any member, the script service
    // holder among them, is destroyed.
    ~TextInputRenderTest() override { runnerInstalled_.reset(); }

    Render::RenderContext contextAt(int frame)
    {
        Render::RenderContext context = Support::objectContextAt(scene_, object_, frame);
        context.view.target = &target_;
        context.resourceCache = &cache_;
        context.createObjectChain(EffectBase::MediaVideo);
        return context;
    }

    // Runs the input as the object worker does, under the GPU lock.
    std::unique_ptr<Media::ResourceBuffer> input(Render::RenderContext& context)
    {
        const auto lock = service().context->lock();
        // With individual characters this returns null, because the characters have already gone
        // through the chain one by one.
        return text_->inputVideo(context);
    }

    // The frame's pixels after the object is drawn over transparent black.
    std::vector<Pixel> render(int frame = 0)
    {
        auto context = contextAt(frame);
        const float clear[4] = {0, 0, 0, 0};
        service().context->clearRenderTarget(target_.createRenderTargetView(), clear);
        {
            const auto lock = service().context->lock();
            // Each step runs only while an image exists, so a null input draws nothing and leaves
            // the cleared frame.
            auto image = text_->inputVideo(context);
            if (image) {
                image = context.filterVideoAfter(std::move(image), nullptr);
            }
            if (image) {
                context.outputVideo(std::move(image));
            }
        }
        return readHalfPixels(service(), target_.createRenderTargetView());
    }

    // The box of the pixels with alpha above one half; right and bottom exclusive.
    struct Box {
        // The box starts inverted so that any inked pixel sets all four sides; with no ink, right
        // stays 0 and empty() holds.
        int left = width, top = height, right = 0, bottom = 0;
        bool empty() const { return right <= left; }
    };
    static Box inkBox(const std::vector<Pixel>& pixels)
    {
        Box box;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Index 3 is alpha, and only pixels above one half count as ink.
                if (pixels[size_t(y) * width + x][3] > 0.5f) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
            }
        }
        return box;
    }

    static constexpr int width = 160;
    static constexpr int height = 120;
    TempInstall install_;
    System::SingletonHolder<Plugin::ScriptService> scripts_;
    Edit::Scene scene_{1, 0};
    std::shared_ptr<Edit::Object> object_;
    std::shared_ptr<TextInput> text_;
    std::shared_ptr<Effect::VideoOutput> output_;
    std::shared_ptr<RecordingFilter> recorder_ = std::make_shared<RecordingFilter>();
    Media::RenderBuffer target_;
    Render::ResourceCache cache_{100000};
    std::optional<System::SeamInstall<std::unique_ptr<Effect::ScriptRunner>>> runnerInstalled_;
};

TEST_F(TextInputRenderTest, AScriptBlockDrawsWhatItWrote)
{
    text_->text.text = L"a2b";
    const auto plain = render();
    ASSERT_FALSE(inkBox(plain).empty());
    text_->text.text = L"a<?=1+1?>b";
    // The block's result, 2, must draw exactly like the plain text a2b.
    EXPECT_EQ(render(), plain);
    // A failing block is logged and drawn as nothing; the rest still draws.
    text_->text.text = L"ab";
    const auto ab = render();
    Support::LogCapture log;
    text_->text.text = L"a<?error('broken')?>b";
    // The failing block draws as ab, with one warning naming the script exception.
    EXPECT_EQ(render(), ab);
    ASSERT_EQ(log.of("WARN").size(), 1u);
    EXPECT_THAT(log.of("WARN")[0], testing::HasSubstr("script exception"));
}

TEST_F(TextInputRenderTest, ThePictureIsKeptWhileItsLookStaysAndDrawnAgainWhenItChanges)
{
    const auto fontValue = text_->font.value;
    const auto start = [fontValue](TextInput& text) {
        text.font.value = fontValue;
        text.text.text = L"Ab";
    };
    const std::function<void(TextInput&)> changes[] = {
        [](TextInput& text) { numberItem(text, L"サイズ").setValue(60, 0); },
        [](TextInput& text) { text.color.r = 255, text.color.g = 40, text.color.b = 0; },
        [](TextInput& text) { text.bold.value = true; },
        [](TextInput& text) { text.text.text = L"Ac"; },
        [](TextInput& text) { text.decoration.value = 3; },
    };
    const std::shared_ptr<TextInput> kept = text_;
    start(*kept);
    const auto first = render(0);
    ASSERT_FALSE(inkBox(first).empty());
    // Frame 45 draws the same as frame 0 while nothing has changed.
    EXPECT_EQ(render(45), first);
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        // Changes pile up on kept, so the fresh effect gets every change up to i in order to
        // match.
        changes[i](*kept);
        const auto got = render(10);
        // A new text with the same items draws the expected picture.
        auto fresh = std::make_shared<TextInput>();
        start(*fresh);
        for (size_t k = 0; k <= i; ++k) {
            changes[k](*fresh);
        }
        // text_ is swapped too, since render draws text_, and it is put back before the
        // comparison.
        object_->effects[0] = text_ = fresh;
        const auto expected = render(10);
        object_->effects[0] = text_ = kept;
        EXPECT_EQ(got, expected);
    }
    // A text that appears over time is drawn at each moment.
    numberItem(*kept, L"表示速度").setValue(1, 0);
    // At speed 1, frame 3 differs from frame 60, and drawing frame 3 again after 60 must not reuse
    // the later picture.
    const auto early = render(3);
    const auto late = render(60);
    EXPECT_NE(early, late);
    EXPECT_EQ(render(3), early);
}

// Frames of the same look get the kept picture shared: a filter that writes into the picture it
// got must not reach the one kept for the next frame.
TEST_F(TextInputRenderTest, AFilterWritingIntoItsPictureLeavesTheKeptOneAlone)
{
    text_->text.text = L"Ab";
    const auto first = render(0);
    ASSERT_FALSE(inkBox(first).empty());
    {
        auto context = contextAt(5);
        const auto lock = service().context->lock();
        auto image = text_->inputVideo(context);
        ASSERT_NE(image, nullptr);
        const float red[4] = {1, 0, 0, 1};
        // The image is cleared to red under the lock, as a filter writing into it would do.
        image->clear(red);
    }
    // Frame 45 shares the look of frame 0 and must still draw the original.
    EXPECT_EQ(render(45), first);
}

TEST_F(TextInputRenderTest, ARunawayBlockIsStoppedAndTheRestDraws)
{
    const unsigned long long saved = Plugin::LuaInstance::timeLimit;
    // The time limit is lowered to 500 for the blocks below and restored at the end.
    Plugin::LuaInstance::timeLimit = 500;
    text_->text.text = L"ab";
    const auto ab = render();
    // The blocks are an endless loop in an error handler, a loop that keeps calling xpcall with a
    // handler that rethrows, and a search of 40 'a*' items and a final b over 40 letters, which
    // cannot match.
    const wchar_t* blocks[] = {
        L"a<?xpcall(error, function() while true do end end)?>b",
        L"a<?local function h(e) error(e) end while true do xpcall(function() while true do end end, h) end?>b",
        L"a<?string.find(string.rep('a', 40), string.rep('a*', 40) .. 'b')?>b",
    };
    // Each block is stopped with one warning whether the project's code is accepted or not, and
    // the text around it still draws as ab.
    for (const bool accepted : {true, false}) {
        Effect::CarriedCode::setAccepted(accepted);
        for (const wchar_t* block : blocks) {
            Support::LogCapture log;
            text_->text.text = block;
            EXPECT_EQ(render(), ab);
            EXPECT_THAT(log.of("WARN"), testing::ElementsAre(testing::HasSubstr("script stopped")));
        }
    }
    // Acceptance is put back to true, the state the other tests run in.
    Effect::CarriedCode::setAccepted(true);
    Plugin::LuaInstance::timeLimit = saved;
}

TEST_F(TextInputRenderTest, BlocksOfAProjectNotAcceptedRunWithoutTheSystemLibraries)
{
    text_->text.text = L"<?mes(type(io))?>";
    auto context = contextAt(0);
    // expandScript returns what a block produces. With acceptance, io is a table; without it, io
    // and os are nil, in the mes form and the '=' form alike.
    EXPECT_EQ(text_->expandScript(&context, L"mes(type(io))"), L"table");
    Effect::CarriedCode::setAccepted(false);
    EXPECT_EQ(text_->expandScript(&context, L"mes(type(io))"), L"nil");
    EXPECT_EQ(text_->expandScript(&context, L"=type(os)"), L"nil");
    Effect::CarriedCode::setAccepted(true);
    // At frame 0, obj.frame is 0, so the '=' form gives 40.
    EXPECT_EQ(text_->expandScript(&context, L"=obj.frame + 40"), L"40");
}

TEST_F(TextInputRenderTest, AlignmentRowsPlaceTheAnchorAsTheTableSays)
{
    text_->text.text = L"HHH\nH";
    // Every row of the alignments table is drawn in turn, and the view's centre must equal the
    // image size times the row's anchor.
    for (size_t row = 0; row < TextInput::alignments.size(); ++row) {
        SCOPED_TRACE(row);
        const TextInput::Alignment& a = TextInput::alignments[row];
        text_->alignment.value = static_cast<int>(row);
        auto context = contextAt(0);
        const auto image = input(context);
        ASSERT_TRUE(image);
        EXPECT_FLOAT_EQ(context.view.cx, float(image->width) * a.anchorX);
        EXPECT_FLOAT_EQ(context.view.cy, float(image->height) * a.anchorY);
        // Two lines run down (horizontal) or right to left (vertical).
        if (a.vertical) {
            // Two lines, HHH and H: vertical layouts set them side by side and come out taller
            // than wide, while horizontal ones must be wider than half their height.
            EXPECT_GT(image->height, image->width);
        } else {
            EXPECT_GT(image->width, image->height / 2);
        }
    }
    // In the frame the ink lies on the anchor's side of the object's position (the centre).
    struct Case {
        int row;
        bool right, below, left, above;
    };
    // Rows 0, 8, 9 and 4 put the ink right and below, left and above, left and below, and all
    // round the centre at (80, 60).
    const Case cases[] = {{0, true, true, false, false},
                          {8, false, false, true, true},
                          {9, false, true, true, false},
                          {4, true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        text_->alignment.value = c.row;
        const Box box = inkBox(render());
        ASSERT_FALSE(box.empty());
        if (c.right) {
            // Ink must reach 10 pixels past the centre on the sides it lies to and stay within 2
            // pixels on the others. For row 0 that means right >= 90, left >= 78, bottom >= 70 and
            // top >= 58.
            EXPECT_GE(box.right, width / 2 + 10);
        }
        if (!c.left) {
            EXPECT_GE(box.left, width / 2 - 2);
        }
        if (c.left) {
            EXPECT_LE(box.left, width / 2 - 10);
        }
        if (!c.right) {
            EXPECT_LE(box.right, width / 2 + 2);
        }
        if (c.below) {
            EXPECT_GE(box.bottom, height / 2 + 10);
        }
        if (!c.above) {
            EXPECT_GE(box.top, height / 2 - 2);
        }
        if (c.above) {
            EXPECT_LE(box.top, height / 2 - 10);
        }
        if (!c.below) {
            EXPECT_LE(box.bottom, height / 2 + 2);
        }
    }
}

TEST_F(TextInputRenderTest, IndividualCharactersAreFilteredAndDrawnOneByOne)
{
    text_->text.text = L"HHH";
    const auto whole = render();
    text_->individual.value = true;
    // Ten characters a second at 30 fps means one character every 3 frames.
    text_->displaySpeed.values = {10 * text_->displaySpeed.scale};
    // At frame 4 the first two characters have appeared, ten a second.
    recorder_->seen.clear();
    auto early = contextAt(4);
    // Appearances fall at frames 0, 3 and 6, so frame 4 has two. Null comes back because the
    // characters went through the chain on their own.
    EXPECT_EQ(input(early), nullptr);
    EXPECT_EQ(recorder_->seen.size(), 2u);
    recorder_->seen.clear();
    auto context = contextAt(30);
    EXPECT_EQ(input(context), nullptr);
    ASSERT_EQ(recorder_->seen.size(), 3u);
    // The context reports three characters, drawn as individual objects.
    EXPECT_EQ(context.num, 3);
    EXPECT_TRUE(context.individualObject);
    for (int i = 0; i < 3; ++i) {
        const Seen& s = recorder_->seen[size_t(i)];
        EXPECT_EQ(s.index, i);
        EXPECT_EQ(s.num, 3);
        // Each appears 3 frames after the one before and starts its own time there.
        EXPECT_EQ(s.frameOffset, 3 * i);
        // Each glyph is drawn alone, narrower than 60, and each lies more than 15 to the right of
        // the one before, on the same line.
        EXPECT_LT(s.width, 60u);
        if (i > 0) {
            EXPECT_GT(s.x, recorder_->seen[size_t(i) - 1].x + 15);
            EXPECT_NEAR(s.y, recorder_->seen[0].y, 0.5);
        }
    }

    // Drawn at once, the characters land where the whole text lies.
    text_->displaySpeed.values = {0};
    const Box separate = inkBox(render());
    const Box together = inkBox(whole);
    // Each side lies within one pixel of the whole text's box.
    EXPECT_NEAR(separate.left, together.left, 1);
    EXPECT_NEAR(separate.right, together.right, 1);
    EXPECT_NEAR(separate.top, together.top, 1);
    EXPECT_NEAR(separate.bottom, together.bottom, 1);
}

TEST_F(TextInputRenderTest, PathModeFollowsTheObjectsMovement)
{
    static const Effect::LinearMove linear;
    auto& x = numberItem(*output_, L"X");
    auto& y = numberItem(*output_, L"Y");
    // X runs from -60 to 60 and Y from -40 to 40 over the object's length, so the path rises 80
    // over 120.
    x.values = {-60 * x.scale, 60 * x.scale};
    y.values = {-40 * y.scale, 40 * y.scale};
    x.movement = &linear;
    y.movement = &linear;
    text_->text.text = L"HHHH";
    text_->alignment.value = 3;
    text_->individual.value = true;
    text_->onPath.value = true;
    recorder_->seen.clear();
    auto context = contextAt(50);
    EXPECT_EQ(input(context), nullptr);
    ASSERT_EQ(recorder_->seen.size(), 4u);
    // atan2(80, 120) converted to degrees, about 33.7; each character is turned to the path's
    // direction.
    const float angle = std::atan2(80.0f, 120.0f) * 57.295776f;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Seen& s = recorder_->seen[i];
        EXPECT_NEAR(s.rz, angle, 0.5);
        // On the line from (-60, -40) to (60, 40), give or take the half-line cross offset.
        EXPECT_NEAR(s.y, s.x * 40 / 60, 8.0);
        if (i > 0) {
            EXPECT_GT(s.x, recorder_->seen[i - 1].x + 1);
        }
    }
    // The characters start where the movement starts, whatever the frame.
    EXPECT_LT(recorder_->seen[0].x, -40);
    // The movements are cleared so that the static linear move is not left on the items.
    x.movement = nullptr;
    y.movement = nullptr;
}

TEST_F(TextInputRenderTest, HostileTextsAndItemValuesDrawWithinLimits)
{
    struct Case {
        const wchar_t* text;
        int size;
    };
    // Sizes are in hundredths, so 200 * 100 is size 200, while INT_MAX and INT_MIN test the
    // extremes.
    const Case cases[] = {
        {L"<?mes(string.rep('W', 200))?>", 200 * 100}, // wider than a texture may be
        {L"<?mes(('W\\n'):rep(1000))?>", 100 * 100},   // taller
        {L"<?=0/0?> <?=1/0?> <?=-1/0?>", 4000},        {L"<?=1", 4000}, {L"W", INT_MAX}, {L"<?mes('<?')?>?>", INT_MIN},
    };
    Support::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        text_->text.text = c.text;
        text_->size.values = {c.size};
        auto context = contextAt(0);
        const auto image = input(context);
        // Whatever comes out, if anything, must fit within Media::ResourceBuffer::maxSize on each
        // side.
        if (image) {
            EXPECT_LE(image->width, Media::ResourceBuffer::maxSize);
            EXPECT_LE(image->height, Media::ResourceBuffer::maxSize);
        }
    }
}

TEST_F(TextInputRenderTest, ATextPastTheTextureLimitIsAnErrorAndTheFrameGoesOn)
{
    const auto repeat = [](const std::wstring& part, int count) {
        std::wstring text;
        for (int i = 0; i < count; ++i) {
            text += part;
        }
        return text;
    };
    struct Case {
        const char* shape;
        std::wstring text;
        bool individual;
        bool past;
    };
    // 1000 Ws at about 90 pixels each are about 90000 wide, and 1000 lines at about 116 are about
    // 116000 high; both are past 16384.
    const Case cases[] = {
        {"one line wider than a texture", std::wstring(1000, L'W'), false, true},
        {"more lines than a texture holds", repeat(L"W\n", 1000), false, true},
        // Ten million characters: the layout stops at the limit instead of measuring them all.
        {"a huge text", repeat(std::wstring(2000, L'W') + L"\n", 5000), false, true},
        {"a huge text of single characters", repeat(std::wstring(2000, L'W') + L"\n", 5000), true, true},
        {"a text that fits", L"W\nW", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Support::LogCapture log;
        text_->text.text = c.text;
        text_->individual.value = c.individual;
        // Size 100: a W is about 90 pixels wide and a line about 116 high.
        text_->size.values = {100 * 100};
        const auto pixels = render();
        const auto errors = log.of("ERROR");
        // A text past the limit draws nothing and logs exactly one error naming the 16384-pixel
        // limit, while one that fits logs none.
        if (c.past) {
            EXPECT_TRUE(inkBox(pixels).empty());
            EXPECT_THAT(errors,
                        testing::ElementsAre(testing::HasSubstr("text past the texture limit of 16384 pixels")));
        } else {
            EXPECT_FALSE(inkBox(pixels).empty());
            EXPECT_THAT(errors, testing::IsEmpty());
        }
        // The next frame draws.
        text_->text.text = L"W";
        text_->individual.value = false;
        EXPECT_FALSE(inkBox(render(1)).empty());
    }
}

} // namespace
