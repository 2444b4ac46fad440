/*
 * Turns the "--" directive lines of a script's text into the effect's setting items, and sets its
 * engine, label and information. makeScriptParams walks resource_->text line by line, skips "--[["
 * blocks, and hands each other "--" line to a ScriptHeaderReader. The reader matches the directive
 * word, cuts the fields with a DirectiveLine cursor and adds items to the effect in the order the
 * lines appear. A thrown parse error ends the scan with a warning, and items added before it stay.
 * Unless a "--script" line set the engine, it falls back to the one given, or to the default.
 */
#include "effect/script/ScriptEffect.h"

#include "effect/builtin/BuiltinTables.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemColor.h"
#include "effect/item/EffectItemComboFile.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemFontSelect.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/item/EffectItemSelect.h"
#include "effect/item/EffectItemText.h"
#include "effect/item/NumberText.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace Effect {

namespace {

// A colour as "0xRRGGBB" or "RRGGBB", read like the standard conversion with base 16.
int parseHex(std::string_view text)
{
    // strtoll needs a NUL-terminated string, which a string_view need not be. errno is cleared so
    // that an ERANGE left by an earlier call is not taken for this one.
    const std::string buffer(text);
    char* end = nullptr;
    errno = 0;
    // Base 16 accepts an optional "0x" and stops at the first non-hex character. "0xFF8000" gives
    // 16744448, and "12zz" gives 0x12 = 18.
    const long long value = std::strtoll(buffer.c_str(), &end, 16);
    // No hex digit was read at all, as in "red" or "".
    if (end == buffer.c_str()) {
        throw System::Exception::fromText("invalid stoi argument");
    }
    // The text fits a long long but not an int, as with "1FFFFFFFF" (8589934591): it is refused.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        throw System::Exception::fromText("stoi argument out of range");
    }
    return static_cast<int>(value);
}

bool isControl(char c)
{
    // A tab also counts as a control character, besides CR and LF, so a tab ends a name or a field
    // just as a line end does.
    return static_cast<unsigned char>(c) < 0x20;
}

std::string dropTrailingSpaces(std::string_view text)
{
    // Only spaces are dropped. An all-space text becomes empty.
    const size_t last = text.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1));
}

std::string unquote(std::string value)
{
    // Only a matching outer pair of quotes is removed: "\"abc\"" gives abc, and a lone "\"" is
    // kept as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::wstring wide(std::string_view text)
{
    return System::utf8ToWide(text);
}

// The fields of one directive line after its directive word.
class DirectiveLine {
public:
    // at_ starts just after the directive word. Once ended_ is set, no later field can be read.
    DirectiveLine(std::string_view line, size_t wordLength) : line_(line), at_(wordLength) {}

    // The item key's name: "@name" up to ':' in the '@' form (at), else the text after the two
    // hyphens up to ':' ("track0" of "--track0:").
    std::string readName(bool& at)
    {
        // The '@' form must follow the directive word directly: "--track@speed:" is read in the
        // '@' form, "--track0:" is not.
        at = at_ < line_.size() && line_[at_] == '@';
        // The plain form starts at 2, whatever the word's length, so the name keeps the rest of
        // the word: "--file:" gives "file".
        size_t begin = at ? at_ + 1 : 2;
        if (at) {
            while (begin < line_.size() && line_[begin] == ' ') {
                ++begin;
            }
        }
        size_t end = begin;
        while (end < line_.size() && line_[end] != ':' && !isControl(line_[end])) {
            ++end;
        }
        const std::string name =
            at ? dropTrailingSpaces(line_.substr(begin, end - begin)) : std::string(line_.substr(begin, end - begin));
        // With no ':' the line is ended, and every later field reads as empty.
        moveTo(end, ':');
        return name;
    }

    // Spaces skipped, up to the terminator or a control character, trailing spaces dropped.
    std::string readField(char terminator)
    {
        if (ended_) {
            return {};
        }
        // Spaces are skipped here, and tabs are not, since a tab stops the field at once.
        while (at_ < line_.size() && line_[at_] == ' ') {
            ++at_;
        }
        size_t end = at_;
        while (end < line_.size() && line_[end] != terminator && !isControl(line_[end])) {
            ++end;
        }
        const std::string field = dropTrailingSpaces(line_.substr(at_, end - at_));
        // A field that runs to a control character or to the line end, without its terminator,
        // ends the line.
        moveTo(end, terminator);
        return field;
    }

    // As written (spaces kept), up to '=' or a control character.
    std::string readRawName()
    {
        // Unlike readField, spaces on either side are kept, so "a = 1" gives the name "a ".
        if (ended_) {
            return {};
        }
        size_t end = at_;
        while (end < line_.size() && line_[end] != '=' && !isControl(line_[end])) {
            ++end;
        }
        const std::string name(line_.substr(at_, end - at_));
        moveTo(end, '=');
        return name;
    }

    bool exhausted() const { return ended_ || at_ >= line_.size(); }

    // The rest of the line after its first ':', verbatim.
    std::string rest() const
    {
        // This uses the first ':' of the whole line, not the cursor: "--label:a:b" gives "a:b",
        // spaces kept.
        const size_t colon = line_.find(':');
        return colon == std::string_view::npos ? std::string() : std::string(line_.substr(colon + 1));
    }

private:
    void moveTo(size_t end, char terminator)
    {
        // The cursor steps past the terminator only when it is there. Any other stop ends the
        // line.
        if (end < line_.size() && line_[end] == terminator) {
            at_ = end + 1;
        } else {
            at_ = end;
            ended_ = true;
        }
    }

    std::string_view line_;
    size_t at_;
    bool ended_ = false;
};

} // namespace

// Reads the directives of one script text into the effect's items.
class ScriptHeaderReader {
public:
    // label may be null, and "--label" lines are then ignored. effect_ must outlive the reader.
    ScriptHeaderReader(ScriptEffect& effect, std::wstring* label) : effect_(effect), label_(label) {}

    // One line that begins with two hyphens; throws for a bad number or engine name.
    void readLine(std::string_view line);
    // True once a "--script" line set the engine, so that makeScriptParams keeps it.
    bool engineFixed() const { return engineFixed_; }

private:
    static bool startsWith(std::string_view line, std::string_view word) { return line.starts_with(word); }

    void readTrack(DirectiveLine& fields, bool at, const std::string& name);
    void readCheck(DirectiveLine& fields, bool at, const std::string& name);
    void readColor(DirectiveLine& fields, const std::string& key);
    void readSelect(DirectiveLine& fields, const std::string& key);
    void readDialog(DirectiveLine& fields);
    void readParam(DirectiveLine& fields);

    ScriptEffect& effect_;
    std::wstring* label_;
    bool engineFixed_ = false;
};

void ScriptHeaderReader::readLine(std::string_view line)
{
    // Checked before "--dialog" and the rest. No word here is a prefix of another, so the order of
    // the list picks nothing.
    static constexpr std::string_view itemWords[] = {"--track",  "--check", "--color", "--file",  "--font",
                                                     "--figure", "--value", "--text",  "--select"};
    for (const std::string_view word : itemWords) {
        if (!startsWith(line, word)) {
            continue;
        }
        DirectiveLine fields(line, word.size());
        bool at = false;
        const std::string name = fields.readName(at);
        // Only track and check items use the bare name as key in the plain form: "--track0:" gives
        // the key "track0".
        if (word == "--track") {
            readTrack(fields, at, name);
            return;
        }
        if (word == "--check") {
            readCheck(fields, at, name);
            return;
        }
        // Every other item is local whatever its form: "--color@tint:" gives "@local tint", and
        // "--color:" gives "@local color".
        const std::string key = "@local " + name;
        if (word == "--color") {
            readColor(fields, key);
        } else if (word == "--file") {
            std::wstring label = wide(fields.readField(','));
            if (label.empty()) {
                label = L"ファイル";
            }
            effect_.addItem<EffectItemFile>(key, std::move(label), System::FileName::anyFileFilter, std::wstring());
        } else if (word == "--font") {
            std::wstring label = wide(fields.readField(','));
            // The label may stay empty. The second field is the initial font.
            effect_.addItem<EffectItemFontSelect>(key, std::move(label), wide(fields.readField(',')));
        } else if (word == "--figure") {
            std::wstring label = wide(fields.readField(','));
            const std::wstring figure = wide(fields.readField(','));
            effect_.addItem<EffectItemFigureSelect>(key, std::move(label), figure.c_str(),
                                                    BuiltinTables::figureFileFilter,
                                                    EffectItem::TypeScriptFigureSelect);
        } else if (word == "--value") {
            std::wstring label = wide(fields.readField(','));
            // The value runs to ';', not ',', so it may hold commas, as in "{1,2,3}".
            effect_.addValueItem(key, std::move(label), fields.readField(';'));
        } else if (word == "--text") {
            std::wstring label = wide(fields.readField(','));
            std::wstring text = wide(fields.readField(';'));
            // Each two-character "\n" becomes a line feed. The search goes on after the inserted
            // character, so "a\\nb" gives "a", LF, "b".
            for (size_t found = text.find(L"\\n"); found != std::wstring::npos; found = text.find(L"\\n", found + 1)) {
                text.replace(found, 2, L"\n");
            }
            effect_.addItem<EffectItemText>(key, std::move(label), std::move(text));
        } else {
            // Only "--select" is left here.
            readSelect(fields, key);
        }
        return;
    }
    if (startsWith(line, "--dialog")) {
        // 8 is the length of "--dialog". The name is read only to move the cursor past the ':'.
        DirectiveLine fields(line, 8);
        bool at = false;
        fields.readName(at);
        readDialog(fields);
    } else if (startsWith(line, "--param")) {
        // 7 is the length of "--param".
        DirectiveLine fields(line, 7);
        bool at = false;
        fields.readName(at);
        readParam(fields);
    } else if (startsWith(line, "--script")) {
        // The engine name is the verbatim rest after ':'. A rejected name throws before resource_
        // changes, and that ends the scan.
        const std::string engine = DirectiveLine(line, 8).rest();
        checkScriptEngineName(engine);
        // resource_ is set before any line is read, by makeScriptParams.
        effect_.resource_->engine = engine;
        engineFixed_ = true;
    } else if (startsWith(line, "--label")) {
        if (label_) {
            *label_ = wide(DirectiveLine(line, 7).rest());
        }
    } else if (startsWith(line, "--information")) {
        effect_.resource_->information = wide(DirectiveLine(line, 13).rest());
    }
}

void ScriptHeaderReader::readTrack(DirectiveLine& fields, bool at, const std::string& name)
{
    // The fields come in the order label, minimum, maximum, initial, step:
    // "--track0:Size,0,500,100,1".
    std::wstring label = wide(fields.readField(','));
    const std::string minimum = fields.readField(',');
    const std::string maximum = fields.readField(',');
    const std::string initial = fields.readField(',');
    const std::string step = fields.readField(',');
    // The default step is 0.1f widened, that is float's nearest value to 0.1, not the double 0.1.
    double stepValue = step.empty() ? static_cast<double>(0.1f) : parseDouble(step);
    // Number items count in decimal steps up to 1; anything coarser or not positive counts in 1.
    if (!(stepValue > 0.0) || stepValue > 1.0) {
        // Examples: 5 gives 1, -1 gives 1, NaN gives 1 because !(NaN > 0) holds, and 0.01 is kept.
        stepValue = 1.0;
    }
    // Empty fields count as 0. The item takes initial, minimum, maximum, which is not the order of
    // the line.
    effect_.addItem<EffectItemNumber>(
        at ? "@local " + name : name, std::move(label), initial.empty() ? 0.0 : parseDouble(initial),
        minimum.empty() ? 0.0 : parseDouble(minimum), maximum.empty() ? 0.0 : parseDouble(maximum), stepValue);
}

void ScriptHeaderReader::readCheck(DirectiveLine& fields, bool at, const std::string& name)
{
    std::wstring label = wide(fields.readField(','));
    const std::string initial = fields.readField(',');
    // Only a non-empty initial that reads as non-zero starts checked.
    effect_.addItem<EffectItemCheck>(at ? "@local " + name : name, std::move(label),
                                     !initial.empty() && parseInt(initial) != 0);
}

void ScriptHeaderReader::readColor(DirectiveLine& fields, const std::string& key)
{
    std::string label = fields.readField(',');
    std::string value = fields.readField(',');
    // In the one-field form, "--color:0xff0000", the only field is the colour and the label
    // becomes 色.
    if (value.empty()) {
        value = label;
        label = "色";
    }
    if (value.empty() || value == "nil") {
        // Empty or "nil" gives a colour item that may be none, starting at black.
        effect_.addItem<EffectItemColor>(key, wide(label), 0, 0, 0, EffectItem::TypeColorOrNone);
        return;
    }
    const int color = parseHex(value);
    // The bytes 16–23, 8–15 and 0–7 are red, green and blue: 0xFF8000 gives 255, 128, 0.
    effect_.addItem<EffectItemColor>(key, wide(label), static_cast<uint8_t>(color >> 16),
                                     static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color));
}

void ScriptHeaderReader::readSelect(DirectiveLine& fields, const std::string& key)
{
    // The first field is "label=initial" or a bare label. The options are "name=value" pairs:
    // "--select:Mode=2,A=1,B=2" gives label Mode, initial 2, and A→1, B→2.
    const auto toValue = [](const std::string& text) { return text.empty() ? 0 : parseInt(text); };
    const std::string first = fields.readField(',');
    const std::vector<std::string> head = splitText(first, '=');
    std::wstring label = wide(head.size() == 2 ? head[0] : first);
    int initial = head.size() == 2 ? toValue(head[1]) : 0;
    auto list = std::make_shared<EffectItemSelect::SharedList>();
    while (!fields.exhausted()) {
        const std::string field = fields.readField(',');
        // The list stops at the first empty field, or at a field that does not split into exactly
        // two parts at '='.
        if (field.empty()) {
            break;
        }
        const std::vector<std::string> pair = splitText(field, '=');
        if (pair.size() != 2) {
            break;
        }
        list->append(toValue(pair[1]), wide(pair[0]));
    }
    // An initial value that no option has falls back to the list's first value.
    if (!list->hasValue(initial)) {
        initial = list->getFirstValue();
    }
    // Read into a local before the call, because list itself is handed over by move in that call.
    const EffectItemSelect::SharedList* shared = list.get();
    effect_.addItem<EffectItemSelect>(key, std::move(label), shared, initial, std::move(list));
}

void ScriptHeaderReader::readDialog(DirectiveLine& fields)
{
    // The pairs are "label,name=value;" repeated: "Size,local size=100;Tint/col,tint=0xff0000;".
    while (!fields.exhausted()) {
        const std::string label = fields.readField(',');
        if (label.empty()) {
            return;
        }
        std::string name = fields.readRawName();
        if (name.empty()) {
            return;
        }
        // A "local " prefix is dropped: "local size" gives "size".
        if (name.starts_with("local ")) {
            name.erase(0, 6);
        }
        const std::string value = fields.readField(';');
        // The last four characters of the label pick the type. The label shown drops them:
        // "Tint/col" shows as "Tint" and has the key "@tint".
        const std::string suffix = label.size() >= 4 ? label.substr(label.size() - 4) : std::string();
        const std::wstring shortLabel = wide(label.substr(0, label.size() - 4));
        if (suffix == "/chk") {
            effect_.addItem<EffectItemCheck>("@" + name, shortLabel, !value.empty() && parseInt(value) != 0);
        } else if (suffix == "/col") {
            // The colour may be quoted. Empty gives black.
            const std::string color = unquote(value);
            const int number = color.empty() ? 0 : parseHex(color);
            effect_.addItem<EffectItemColor>("@" + name, shortLabel, static_cast<uint8_t>(number >> 16),
                                             static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number));
        } else if (suffix == "/fig") {
            const std::wstring figure = wide(unquote(value));
            effect_.addItem<EffectItemFigureSelect>("@" + name, shortLabel, figure.c_str(),
                                                    BuiltinTables::figureFileFilter,
                                                    EffectItem::TypeScriptFigureSelect);
        } else {
            // Any other label stays whole, and its value item keys on the bare name without '@'.
            effect_.addValueItem(name, wide(label), value);
        }
    }
}

void ScriptHeaderReader::readParam(DirectiveLine& fields)
{
    // Each "name=value;" pair becomes a value item whose label is its own name.
    while (!fields.exhausted()) {
        const std::string name = fields.readRawName();
        if (name.empty()) {
            return;
        }
        effect_.addValueItem(name, wide(name), fields.readField(';'));
    }
}

void ScriptEffect::makeScriptParams(std::wstring* label, const char* engine)
{
    // The reader below writes into resource_, so it must exist before the first line.
    if (!resource_) {
        createCommonResource();
    }
    ScriptHeaderReader reader(*this, label);
    const std::string& text = resource_->text;
    try {
        size_t at = 0;
        while (at < text.size()) {
            // A line ends at CR, at LF, or at the end of the text.
            size_t end = std::min(text.find_first_of("\r\n", at), text.size());
            const std::string_view line(text.data() + at, end - at);
            if (line.starts_with("--[[")) {
                // Block comments and shader blocks: nothing inside is a directive.
                const size_t close = text.find("]]", at);
                if (close != std::string::npos) {
                    end = std::min(text.find_first_of("\r\n", close + 2), text.size());
                }
            } else if (line.starts_with("--")) {
                reader.readLine(line);
            }
            // The next line starts past the line end. After a block it starts past the line that
            // holds the "]]".
            at = System::skipLineEnd(text, end);
        }
    } catch (const std::exception& error) {
        System::Log::warnW("Effect::ScriptEffect::makeScriptParams", L"script params load faild [%s]\n%s", name,
                           System::ansiToWide(error.what()).c_str());
    }
    if (!reader.engineFixed()) {
        // A null engine falls back to the default.
        resource_->engine = engine ? engine : defaultEngine;
    }
}

} // namespace Effect
