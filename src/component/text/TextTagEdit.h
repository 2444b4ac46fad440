#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Component {

// The inline tags of the text effect as the text window edits them: a tag runs from "<" to ">"
// and holds neither control characters nor another "<" or ">"; its letter follows the "<", its
// parameters are the rest, fields separated by ",".
struct TagRange {
    // Indices of the "<" and of the ">".
    int start;
    int end;

    wchar_t letter(const std::wstring& text) const { return start + 1 < end ? text[start + 1] : L'\0'; }
};

// The tag around the text index, or nothing.
std::optional<TagRange> findTag(const std::wstring& text, int index);

// The field of the tag's parameters that holds the caret: its number and [start, end).
struct TagField {
    int number;
    int start;
    int end;
};
TagField findTagField(const std::wstring& text, const TagRange& tag, int caret);

// Adds delta to field `field` of the tag around the index when its letter is `letter` and the
// field starts with a sign; a tag with fewer fields changes its last one. Zero is written "+0".
// Returns the change of the text length.
int adjustTagNumbers(std::wstring& text, wchar_t letter, int field, int delta, int index);

// The editor's text with its selection [selectStart, selectEnd), caret and anchor.
struct TagEditState {
    std::wstring text;
    int selectStart = 0;
    int selectEnd = 0;
    int caret = 0;
    int anchor = 0;
};

// Puts the text at the selection's start and the closing text at its end (or the text at the
// caret); an inserted tag gets its parameters selected, any other text is selected whole.
void insertTagText(TagEditState& state, const std::wstring& text, const std::wstring& closing);
// Wraps the selection in "<p+0,+0>" tags (reused when they are there already) and steps their
// numbers: dx and dy in the opening tag, their negatives in the closing one.
void insertPositionTag(TagEditState& state, int dx, int dy);
// The same with "<s+0>" and one field.
void insertSizeTag(TagEditState& state, int ds);

// One entry of the word menu: the caption, the text and the text that closes a selection.
struct WordItem {
    std::wstring label;
    std::wstring text;
    std::wstring text2;
};

// The entries of a word file: "label|text|closing" per line, ";" comments, UTF-8; "\n" written
// as a backslash and n in a text becomes a line feed.
std::vector<WordItem> parseWordList(std::string_view bytes);

} // namespace Component
