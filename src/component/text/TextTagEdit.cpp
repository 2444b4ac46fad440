/*
 * Edits the inline tags of a text-effect string. findTag locates the "<...>" around an index, and
 * findTagField and splitFields cut its parameters at commas. adjustTagNumbers rewrites one signed
 * field in place and reports the length change. insertTagText and wrapSelection change a
 * TagEditState's text and move its selection, caret and anchor so they keep covering the intended
 * characters. wrapSelection steps the opening tag first and shifts the selection by each length
 * change before it touches the closing tag. parseWordList turns a UTF-8 word file into menu
 * entries.
 */
#include "component/text/TextTagEdit.h"

#include "system/Text.h"

#include <climits>
#include <cstdint>

namespace Component {

namespace {

bool isControl(wchar_t c)
{
    // Every code below 0x20, line breaks and tabs included, stops a scan in findTag.
    return c < 0x20;
}

// The fields of the tag's parameters as [start, end) pairs; a "," at the last parameter
// character starts none.
std::vector<std::pair<int, int>> splitFields(const std::wstring& text, const TagRange& tag)
{
    const int first = tag.start + 2;
    std::vector<std::pair<int, int>> fields;
    int start = first;
    for (int i = first; i < tag.end - 1; ++i) {
        if (text[i] == L',') {
            fields.emplace_back(start, i);
            start = i + 1;
        }
    }
    // The last field always runs to the ">", so the list is never empty. Example: "<p+1,+2>" at 0
    // gives (2, 4) and (5, 7), and "<s>" gives one empty field (2, 2).
    fields.emplace_back(start, tag.end);
    return fields;
}

// A signed decimal at the start of the field, or nothing when it has no digits or overflows.
std::optional<int64_t> parseSigned(std::wstring_view field)
{
    // A leading "+" or "-" is required, so a bare "12" yields nothing.
    if (field.empty() || (field[0] != L'+' && field[0] != L'-')) {
        return std::nullopt;
    }
    int64_t value = 0;
    size_t i = 1;
    // Digits stop at the first non-digit, so "+12px" gives 12 and the rest of the field is
    // ignored.
    for (; i < field.size() && field[i] >= L'0' && field[i] <= L'9'; ++i) {
        value = value * 10 + (field[i] - L'0');
        // The magnitude is checked after each digit, so it never passes INT_MAX and the int64_t
        // cannot overflow.
        if (value > INT_MAX) {
            return std::nullopt;
        }
    }
    // Only the sign was read, as in "+" or "-,".
    if (i == 1) {
        return std::nullopt;
    }
    return field[0] == L'-' ? -value : value;
}

void insertAt(TagEditState& state, int at, const std::wstring& inserted)
{
    state.text.insert(static_cast<size_t>(at), inserted);
}

bool closesTagOf(const std::wstring& text, int index, wchar_t letter)
{
    // True only when index is a ">" that ends a tag with the letter; findTag started on a ">"
    // finds the tag it closes.
    if (index < 0 || index >= static_cast<int>(text.size()) || text[index] != L'>') {
        return false;
    }
    const auto tag = findTag(text, index);
    return tag && tag->letter(text) == letter;
}

bool opensTagOf(const std::wstring& text, int index, wchar_t letter)
{
    // True only when index is a "<" that starts a tag with the letter.
    if (index < 0 || index >= static_cast<int>(text.size()) || text[index] != L'<') {
        return false;
    }
    const auto tag = findTag(text, index);
    return tag && tag->letter(text) == letter;
}

// Wraps the selection in the tag (reusing tags of the letter that touch it) and steps the fields.
void wrapSelection(TagEditState& state, const std::wstring& tag, const std::vector<int>& deltas)
{
    if (state.selectStart >= state.selectEnd) {
        return;
    }
    // The letter is the tag text's second character, e.g. 'p' for "<p+0,+0>".
    const wchar_t letter = tag[1];
    const int length = static_cast<int>(tag.size());
    // The selection and the caret keep covering the same text: indices at the start move only
    // when text goes in before them.
    const bool caretAtEnd = state.caret >= state.selectEnd;
    const bool anchorAtEnd = state.anchor >= state.selectEnd;
    int s = state.selectStart;
    int e = state.selectEnd;
    // A same-letter tag ending right before the selection is reused. Otherwise the new one goes in
    // at s, and the selection shifts by its length.
    if (!closesTagOf(state.text, s - 1, letter)) {
        insertAt(state, s, tag);
        s += length;
        e += length;
    }
    // Inserting at e leaves s and e unchanged, because the text goes in after the selection.
    if (!opensTagOf(state.text, e, letter)) {
        insertAt(state, e, tag);
    }
    // Each field of the opening tag, whose ">" is at s - 1, gets its delta. A longer or shorter
    // number moves the selection by the change, which also keeps s - 1 on that ">" for the next
    // field. Example: "abc" selected whole with dx 5 and dy 0 becomes "<p+0,+0>abc<p+0,+0>", then
    // "<p+5,+0>abc<p-5,+0>".
    for (size_t field = 0; field < deltas.size(); ++field) {
        const int change = adjustTagNumbers(state.text, letter, static_cast<int>(field), deltas[field], s - 1);
        s += change;
        e += change;
    }
    // The closing tag starts at e, after the selection, so its length changes move nothing.
    for (size_t field = 0; field < deltas.size(); ++field) {
        adjustTagNumbers(state.text, letter, static_cast<int>(field), -deltas[field], e);
    }
    state.selectStart = s;
    state.selectEnd = e;
    state.caret = caretAtEnd ? e : s;
    state.anchor = anchorAtEnd ? e : s;
}

bool isTagText(const std::wstring& text)
{
    // Only these letters make insertTagText select a tag's parameters instead of the whole text.
    static constexpr std::wstring_view letters = L"#@srwcp?";
    if (text.size() < 3 || text.front() != L'<' || text.back() != L'>' || letters.find(text[1]) == std::wstring::npos) {
        return false;
    }
    // The pattern's "." takes no line break.
    for (const wchar_t c : text) {
        if (c == L'\n' || c == L'\r') {
            return false;
        }
    }
    return true;
}

} // namespace

// index may sit on the "<", on the ">" or between them. Only the character at index itself may be
// a ">" in the backward scan, or a "<" in the forward scan. Example: in "a<s+1>b", index 3 gives
// {1, 5}, and index 6 gives nothing.
std::optional<TagRange> findTag(const std::wstring& text, int index)
{
    const int size = static_cast<int>(text.size());
    if (index < 0 || index >= size) {
        return std::nullopt;
    }
    int start = index;
    for (; start >= 0; --start) {
        const wchar_t c = text[start];
        if (c == L'<') {
            break;
        }
        if (isControl(c) || (c == L'>' && start != index)) {
            return std::nullopt;
        }
    }
    // No "<" was found before index.
    if (start < 0) {
        return std::nullopt;
    }
    int end = index;
    for (; end < size; ++end) {
        const wchar_t c = text[end];
        if (c == L'>') {
            break;
        }
        if (isControl(c) || (c == L'<' && end != index)) {
            return std::nullopt;
        }
    }
    // No ">" was found after index, so an unclosed tag is not a tag.
    if (end >= size) {
        return std::nullopt;
    }
    return TagRange{start, end};
}

// A comma at or before the caret starts a later field, and the first comma after it ends the
// field. Example: in "<p+1,+2>" at 0, caret 3 gives field 0 [2, 4), and caret 4 (on the comma) or
// 5 gives field 1 [5, 7). A comma just before ">" splits nothing, as in splitFields.
TagField findTagField(const std::wstring& text, const TagRange& tag, int caret)
{
    TagField field{0, tag.start + 2, tag.end};
    for (int i = tag.start + 2; i < tag.end - 1; ++i) {
        if (text[i] != L',') {
            continue;
        }
        if (i <= caret) {
            ++field.number;
            field.start = i + 1;
        } else if (i > field.start) {
            field.end = i;
            break;
        }
    }
    return field;
}

int adjustTagNumbers(std::wstring& text, wchar_t letter, int field, int delta, int index)
{
    const auto tag = findTag(text, index);
    if (!tag || tag->letter(text) != letter) {
        return 0;
    }
    const auto fields = splitFields(text, *tag);
    // A field number below zero or past the last field is clamped, so field 1 of "<s+3>" changes
    // its only field.
    const auto [start, end] = fields[std::min(static_cast<size_t>(std::max(field, 0)), fields.size() - 1)];
    const auto value = parseSigned(std::wstring_view(text).substr(start, end - start));
    // A field without a sign leaves the text unchanged and reports no change; so does one whose
    // number is too large.
    if (!value) {
        return 0;
    }
    const int64_t sum = *value + delta;
    // A sum outside int also leaves the text unchanged.
    if (sum < INT_MIN || sum > INT_MAX) {
        return 0;
    }
    // A sum of zero or more gets an explicit "+" so it still parses later. Example: "+9" with
    // delta 1 becomes "+10" and returns 1, and "-1" with delta 1 becomes "+0" and returns 0.
    const std::wstring written = (sum < 0 ? L"" : L"+") + std::to_wstring(sum);
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), written);
    return static_cast<int>(written.size()) - (end - start);
}

void insertTagText(TagEditState& state, const std::wstring& text, const std::wstring& closing)
{
    int at = state.caret;
    // With a selection, the text goes at its start. The closing text goes in at its end first,
    // while selectEnd still indexes the old text; inserting the text first would move that end.
    if (state.selectStart < state.selectEnd) {
        at = state.selectStart;
        if (!closing.empty()) {
            insertAt(state, state.selectEnd, closing);
        }
    }
    insertAt(state, at, text);
    const int length = static_cast<int>(text.size());
    // For a tag, the selection covers its parameters between the letter and ">": "<s+0>" inserted
    // at 0 selects [2, 4), the "+0".
    if (isTagText(text)) {
        state.selectStart = at + 2;
        state.selectEnd = at + length - 1;
    } else {
        state.selectStart = at;
        state.selectEnd = at + length;
    }
    // The caret ends at the start of the new selection and the anchor at its end.
    state.caret = state.selectStart;
    state.anchor = state.selectEnd;
}

void insertPositionTag(TagEditState& state, int dx, int dy)
{
    wrapSelection(state, L"<p+0,+0>", {dx, dy});
}

void insertSizeTag(TagEditState& state, int ds)
{
    wrapSelection(state, L"<s+0>", {ds});
}

std::vector<WordItem> parseWordList(std::string_view bytes)
{
    std::vector<WordItem> list;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t next = bytes.find('\n', at);
        if (next == std::string_view::npos) {
            next = bytes.size();
        }
        std::string_view line = bytes.substr(at, next - at);
        // A last line without "\n" sets at past the end, which ends the loop.
        at = next + 1;
        // Both "\r\n" and "\n" endings are removed.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.remove_suffix(1);
        }
        // Blank lines and lines starting with ";" are skipped.
        if (line.empty() || line.front() == ';') {
            continue;
        }
        std::vector<std::string_view> fields;
        size_t start = 0;
        // At most three fields are kept, each stopping at the next "|", so in "a|b|c|d" the "d" is
        // dropped.
        while (fields.size() < 3) {
            const size_t bar = line.find('|', start);
            fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            if (bar == std::string_view::npos) {
                break;
            }
            start = bar + 1;
        }
        // A line without any "|" has no text and is skipped.
        if (fields.size() < 2) {
            continue;
        }
        // Only the text and the closing text get "\n" turned into line feeds; the label is
        // converted as it is.
        const auto withBreaks = [](std::string_view field) {
            std::wstring text = System::utf8ToWide(field);
            System::replaceAll(text, L"\\n", L"\n");
            return text;
        };
        list.push_back({System::utf8ToWide(fields[0]), withBreaks(fields[1]),
                        fields.size() > 2 ? withBreaks(fields[2]) : std::wstring()});
    }
    return list;
}

} // namespace Component
