/*
 * Parses UTF-8 XML text into a tree of SvgXmlElement with a recursive-descent Parser that walks
 * one string_view with a single forward position. parseDocument skips a byte order mark and the
 * markup around the root, then parseElement reads a start tag, its attributes and its content,
 * recursing for each child and counting depth and elements against SvgXmlLimits. Attribute values
 * and the text of text and tspan elements go through unescape, which expands only the five
 * predefined references and numeric ones. Every error goes through fail, which throws
 * System::Exception with the reason, so a caller never gets a partial tree.
 */
#include "media/SvgXml.h"

#include "system/Exception.h"

#include <cstdint>

namespace Media {

namespace {

// The place named by every exception thrown while parsing.
constexpr const char* place = "Media::SvgXml::parse";

// Throws with a fixed message and the reason as detail; it never returns, so callers need no value
// after it.
[[noreturn]] void fail(const char* reason)
{
    throw System::Exception::fromMessage(place, "invalid svg file.", reason);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameChar(char c)
{
    // A name runs until white space or a character that ends a name, tag, attribute or value;
    // anything else, including ':' and non-ASCII bytes, belongs to the name, so XML's stricter
    // name rules are not checked.
    return !isSpace(c) && c != '/' && c != '>' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '\0';
}

// Writes one code point as one to four UTF-8 bytes; zero, surrogates and values past U+10FFFF
// throw. For U+00E9 the two-byte branch gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F)
// = 0xA9.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        fail("bad character reference");
    }
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Whether the text between '&' and ';' is a reference unescape can expand: a predefined name, '#'
// with decimal digits or '#x' with hex digits, at most eight digits, naming a non-zero code point
// that is no surrogate and not past U+10FFFF. An uppercase 'X' is not read as hex, so "#X41" is
// refused. Eight digits keep the 32-bit accumulator from wrapping.
bool isKnownReference(std::string_view entity)
{
    if (entity == "lt" || entity == "gt" || entity == "amp" || entity == "quot" || entity == "apos") {
        return true;
    }
    const bool hex = entity.size() > 1 && entity[0] == '#' && entity[1] == 'x';
    // An empty entity takes offset 0 so substr stays in range; without a leading '#' the digits
    // are thrown away by the check below.
    const std::string_view digits = entity.substr(entity.empty() ? 0 : (hex ? 2 : 1));
    if (entity.empty() || entity[0] != '#' || digits.empty() || digits.size() > 8) {
        return false;
    }
    uint32_t code = 0;
    for (const char c : digits) {
        const bool decimal = c >= '0' && c <= '9';
        const bool letter = hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (!decimal && !letter) {
            return false;
        }
        code = code * (hex ? 16 : 10) + uint32_t(decimal ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// Text with its character references expanded. Character data keeps a reference it cannot read
// as written (it used to be skipped unread, and a file with one must keep loading).
std::string unescape(std::string_view text, bool characterData = false)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // The reference runs to the next ';' anywhere after the '&'; with none, entity is empty.
        const size_t end = text.find(';', i);
        const std::string_view entity =
            end == std::string_view::npos ? std::string_view() : text.substr(i + 1, end - i - 1);
        // Only the '&' is written here; the characters after it are copied by the loop as plain
        // text, so "a & b" survives as written.
        if (characterData && !isKnownReference(entity)) {
            out += '&';
            continue;
        }
        // A reference that must be read needs its ';' at most 12 characters on, so its name is at
        // most 11 characters.
        if (end == std::string_view::npos || end - i > 12) {
            fail("bad entity reference");
        }
        if (entity == "lt") {
            out += '<';
        } else if (entity == "gt") {
            out += '>';
        } else if (entity == "amp") {
            out += '&';
        } else if (entity == "quot") {
            out += '"';
        } else if (entity == "apos") {
            out += '\'';
        } else if (entity.size() > 1 && entity[0] == '#') {
            // entity.size() > 1 makes entity[1] safe to read; "#x" alone leaves no digits and
            // throws below.
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            if (digits.empty()) {
                fail("bad character reference");
            }
            uint32_t code = 0;
            for (const char c : digits) {
                int digit = -1;
                if (c >= '0' && c <= '9') {
                    digit = c - '0';
                } else if (hex && c >= 'a' && c <= 'f') {
                    digit = c - 'a' + 10;
                } else if (hex && c >= 'A' && c <= 'F') {
                    digit = c - 'A' + 10;
                }
                // Stopping once the value passes U+10FFFF keeps code * 16 + 15 far inside 32 bits;
                // appendUtf8 refuses a final value past the range.
                if (digit < 0 || code > 0x10FFFF) {
                    fail("bad character reference");
                }
                code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            }
            appendUtf8(out, code);
        } else {
            // Declared entities are not expanded: a file cannot grow itself.
            fail("undeclared entity");
        }
        // Resumes at the ';' so the loop's ++i moves past it.
        i = end;
    }
    return out;
}

// Only these two elements keep their character data; every other element's text is dropped.
bool keepsText(const std::string& name)
{
    return name == "text" || name == "tspan";
}

// Holds the whole input and one read position that only moves forward; elements_ counts every
// element of the document against maxElements.
class Parser {
public:
    Parser(std::string_view text, const SvgXmlLimits& limits) : text_(text), limits_(limits) {}

    SvgXmlElement parseDocument()
    {
        // A UTF-8 byte order mark is skipped, not kept.
        if (text_.starts_with("\xEF\xBB\xBF")) {
            pos_ = 3;
        }
        skipMisc();
        if (!startsWith("<")) {
            fail("no root element");
        }
        SvgXmlElement root = parseElement(1);
        skipMisc();
        // After the root only white space, comments, processing instructions and a document type
        // may follow.
        if (pos_ != text_.size()) {
            fail("content after the root element");
        }
        return root;
    }

private:
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }

    // Moves past the next occurrence of terminator, or throws when the text has none.
    void skipPast(std::string_view terminator)
    {
        const size_t end = text_.find(terminator, pos_);
        if (end == std::string_view::npos) {
            fail("unterminated markup");
        }
        pos_ = end + terminator.size();
    }

    void skipSpace()
    {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            ++pos_;
        }
    }

    // Comments, processing instructions, the document type and white space between elements.
    void skipMisc()
    {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<!--")) {
                skipPast("-->");
            } else if (startsWith("<!DOCTYPE")) {
                skipDoctype();
            } else {
                return;
            }
        }
    }

    // Skips to the '>' that closes the document type, first passing the first ']' when an internal
    // subset opens with '['.
    void skipDoctype()
    {
        // The internal subset is skipped whole; its entities are never used.
        while (pos_ < text_.size() && text_[pos_] != '>' && text_[pos_] != '[') {
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] == '[') {
            skipPast("]");
        }
        skipPast(">");
    }

    std::string parseName()
    {
        const size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            fail("missing name");
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    // Drops a namespace prefix: "svg:rect" becomes "rect", "a:b:c" becomes "c".
    static std::string localName(std::string name)
    {
        const size_t colon = name.rfind(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }

    SvgXmlElement parseElement(size_t depth)
    {
        // parseElement recurses once per nesting level, so this limit bounds the stack; the root
        // is depth 1.
        if (depth > limits_.maxDepth) {
            fail("elements nested too deeply");
        }
        if (++elements_ > limits_.maxElements) {
            fail("too many elements");
        }
        // The caller has already seen '<' at pos_.
        ++pos_; // '<'
        SvgXmlElement element;
        const std::string qualified = parseName();
        element.name = localName(qualified);
        for (;;) {
            skipSpace();
            if (pos_ >= text_.size()) {
                fail("unterminated start tag");
            }
            if (startsWith("/>")) {
                pos_ += 2;
                return element;
            }
            if (text_[pos_] == '>') {
                ++pos_;
                break;
            }
            // Checked before each attribute, so maxAttributes are accepted and one more throws.
            // Repeated names are all kept.
            if (element.attributes.size() == limits_.maxAttributes) {
                fail("too many attributes");
            }
            std::string attribute = localName(parseName());
            skipSpace();
            if (!startsWith("=")) {
                fail("attribute without value");
            }
            ++pos_;
            skipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
                fail("unquoted attribute value");
            }
            const char quote = text_[pos_++];
            const size_t end = text_.find(quote, pos_);
            if (end == std::string_view::npos) {
                fail("unterminated attribute value");
            }
            // The value ends at the next quote of the same kind, so the other kind may appear
            // inside it.
            const std::string_view raw = text_.substr(pos_, end - pos_);
            if (raw.find('<') != std::string_view::npos) {
                fail("'<' in an attribute value");
            }
            // Attribute values are unescaped strictly: an unknown or undeclared reference throws.
            element.attributes.emplace_back(std::move(attribute), unescape(raw));
            pos_ = end + 1;
        }
        // Content: child elements and the element's own text (a text element's characters);
        // comments and the like are dropped.
        for (;;) {
            // Text up to the next '<' belongs to this element.
            const size_t next = text_.find('<', pos_);
            if (next == std::string_view::npos) {
                fail("unterminated element");
            }
            if (keepsText(element.name)) {
                element.text += unescape(text_.substr(pos_, next - pos_), true);
            }
            pos_ = next;
            if (startsWith("</")) {
                pos_ += 2;
                // The end tag must repeat the qualified name, prefix included, though the element
                // keeps only the local name.
                if (parseName() != qualified) {
                    fail("mismatched end tag");
                }
                skipSpace();
                if (!startsWith(">")) {
                    fail("unterminated end tag");
                }
                ++pos_;
                return element;
            }
            if (startsWith("<!--")) {
                skipPast("-->");
            } else if (startsWith("<![CDATA[")) {
                // Nine is the length of "<![CDATA["; after skipPast pos_ is just past "]]>", so
                // the section's text is [start, pos_ - 3) and is kept without unescaping.
                const size_t start = pos_ + 9;
                skipPast("]]>");
                if (keepsText(element.name)) {
                    element.text += text_.substr(start, pos_ - 3 - start);
                }
            } else if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<!")) {
                fail("markup declaration inside an element");
            } else {
                element.children.push_back(parseElement(depth + 1));
            }
        }
    }

    std::string_view text_;
    const SvgXmlLimits& limits_;
    size_t pos_ = 0;
    size_t elements_ = 0;
};

} // namespace

// Searches in file order; when a name was given twice, the first value is returned.
const std::string* SvgXmlElement::find(std::string_view attribute) const
{
    for (const auto& [key, value] : attributes) {
        if (key == attribute) {
            return &value;
        }
    }
    return nullptr;
}

SvgXmlElement parseSvgXml(std::string_view text, const SvgXmlLimits& limits)
{
    return Parser(text, limits).parseDocument();
}

} // namespace Media
