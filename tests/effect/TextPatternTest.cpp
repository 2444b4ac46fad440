/*
 * Tests the script-block finder and the numbered-file-name splitter against tables of inputs and
 * expected results. allBlocks calls findScriptBlock again from the end of each block it finds, so
 * the block cases see every block of a text in order. The long-block test runs one search over
 * four million characters. The file-name table checks which names split, and into which stem,
 * number and extension.
 */
#include "effect/input/TextPattern.h"

#include <gtest/gtest.h>

#include <string>

using namespace Effect::TextPattern;

namespace {

// Every block of a text, as the text input expands them: the search goes on behind each block.
std::vector<std::wstring> allBlocks(std::wstring_view text)
{
    std::vector<std::wstring> blocks;
    // Each search starts at block->end, one past the closing "?>", so blocks never overlap. The
    // loop ends when findScriptBlock returns an empty result.
    for (auto block = findScriptBlock(text); block; block = findScriptBlock(text, block->end)) {
        // begin is the offset of "<?" and end is one past "?>"; code holds only the text between
        // the marks.
        EXPECT_EQ(text.substr(block->begin, 2), L"<?");
        EXPECT_EQ(text.substr(block->end - 2, 2), L"?>");
        blocks.emplace_back(block->code);
    }
    return blocks;
}

TEST(TextPatternTest, ScriptBlocksAreTheShortestTextsBetweenTheMarks)
{
    using namespace std::string_literals;
    struct Case {
        std::wstring text;
        std::vector<std::wstring> blocks;
    };
    // In "<?a<?b?>c?>" the first "?>" closes the block, so the inner "<?" stays part of the code.
    // The search then resumes at "c?>", which has no opening mark, so no second block is found.
    const Case cases[] = {
        {L"a<?=1+1?>b", {L"=1+1"}},
        {L"<?a?><?b?>", {L"a", L"b"}},
        {L"<?"
         L"?>",
         {L""}},
        // The closing mark cannot share the opening mark's "?".
        {L"<?>", {}},
        {L"<?>?>", {L">"}},
        {L"<?a\r\nb?>", {L"a\r\nb"}},
        {L"<?a<?b?>c?>", {L"a<?b"}},
        {L"<?open", {}},
        // A block never holds a NUL; a later one still counts.
        {L"<?a\0b?><?c?>"s, {L"c"}},
        {L"<?a\0<?b?>"s, {L"b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(allBlocks(c.text), c.blocks) << testing::PrintToString(c.text);
    }
}

TEST(TextPatternTest, AVeryLongBlockIsFoundWithoutDeepRecursion)
{
    // A search that recursed once per character could exhaust the stack at this length, so the
    // test only checks that it finishes and keeps all four million characters.
    const std::wstring code(4'000'000, L'x');
    const std::wstring text = L"<?" + code + L"?>";
    const auto block = findScriptBlock(text);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->code.size(), code.size());
}

TEST(TextPatternTest, NumberedFileNamesSplitIntoStemNumberAndExtension)
{
    struct Case {
        const wchar_t* name;
        bool matches;
        const wchar_t* stem;
        const wchar_t* number;
        const wchar_t* extension;
    };
    const Case cases[] = {
        {L"image001.png", true, L"image", L"001", L".png"},
        {L"C:\\seq\\shot_12.0042.jpg", true, L"C:\\seq\\shot_12.", L"0042", L".jpg"},
        // The stem keeps one character even when it is a digit.
        {L"123.png", true, L"1", L"23", L".png"},
        {L"1.png", false},
        {L"image.png", false},
        {L"image001", false},
        {L"image001.", false},
        {L".5.png", true, L".", L"5", L".png"},
    };
    for (const Case& c : cases) {
        const auto parts = splitNumberedFileName(c.name);
        // ASSERT leaves the loop on a mismatch, so parts is dereferenced only when the expected
        // and actual matches agree.
        ASSERT_EQ(parts.has_value(), c.matches) << testing::PrintToString(std::wstring(c.name));
        if (parts) {
            EXPECT_EQ(parts->stem, c.stem);
            EXPECT_EQ(parts->number, c.number);
            EXPECT_EQ(parts->extension, c.extension);
        }
    }
}

} // namespace
