/*
 * Replaces the palette variables in an SVG glyph, written "var(--colorN, fallback)", with colours
 * from the font's CPAL data, in every element from the one given down through all its children.
 * applyGlyphPalette passes a style attribute to resolveStyle one declaration at a time and passes
 * any other value straight to resolvePaletteVariables. resolveInto does the scanning:
 * closingParenthesis finds where each variable ends, paletteEntry reads its entry number, and a
 * missing entry makes it resolve the fallback text again, one level deeper. A value or declaration
 * that resolves to nothing adds its name to one list, and every attribute of that name is erased
 * afterwards, including a plain attribute named after a failed style declaration.
 */
#include "media/SvgGlyphPalette.h"

#include <algorithm>
#include <cstdio>

namespace Media {

namespace {

// A fallback may itself hold a variable; deeper nesting than this is refused, so that each
// character is read a bounded number of times.
constexpr int maxNesting = 8;

// The ')' that closes a '(' just before `from`.
size_t closingParenthesis(std::string_view text, size_t from)
{
    // Depth counts the '(' opened after `from`, so a ')' met at depth 0 is the one that closes.
    // Tracing "var(a(b),c)" from 4: '(' at 5 gives depth 1, ')' at 7 brings it back to 0, and ')'
    // at 10 is returned. Unbalanced text gives npos.
    int depth = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')') {
            if (depth == 0) {
                return i;
            }
            --depth;
        }
    }
    return std::string_view::npos;
}

// The entry a palette variable names: "--color" and the entry's number as a custom property's
// name spells it (no sign, no leading zero).
std::optional<uint32_t> paletteEntry(std::string_view name)
{
    constexpr std::string_view prefix = "--color";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    // CPAL counts its entries in 16 bits.
    if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) {
        return std::nullopt;
    }
    // At most five digits, so 99999 is the largest entry and it cannot overflow. "--color12" reads
    // as 12, while "--color", "--color012" and "--color1a" give nothing.
    uint32_t entry = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        entry = entry * 10 + uint32_t(digit - '0');
    }
    return entry;
}

// Alpha is scaled from 0–255 to 0–1 with up to nine significant digits, so 128 prints as
// 0.501960784. The longest text this can produce fits in 64 bytes.
std::string paletteColorText(const PaletteColor& color)
{
    char text[64];
    std::snprintf(text, sizeof(text), "rgba(%u,%u,%u,%.9g)", unsigned(color.red), unsigned(color.green),
                  unsigned(color.blue), color.alpha / 255.0);
    return text;
}

// Appends `text` to `out` with every variable replaced, and `at` marks where the unscanned text
// begins. It returns false for an unclosed "var(", for a fallback nested deeper than maxNesting,
// or for a variable with neither a palette colour nor a fallback. On false, `out` may already hold
// part of the text.
bool resolveInto(std::string_view text, FontTableBytes cpal, int nesting, std::string& out)
{
    size_t at = 0;
    while (true) {
        const size_t variable = text.find("var(", at);
        if (variable == std::string_view::npos) {
            out += text.substr(at);
            return true;
        }
        out += text.substr(at, variable - at);
        const size_t open = variable + 4, close = closingParenthesis(text, open);
        if (close == std::string_view::npos || nesting >= maxNesting) {
            return false;
        }
        const std::string_view inside = text.substr(open, close - open);
        const size_t comma = inside.find(',');
        // The name is whatever comes before the first comma, or the whole inside when there is no
        // comma. For "var(--color2, red)" entry 2 is used if the palette has it, and otherwise
        // "red" is resolved one level deeper, where it may hold variables of its own.
        const std::optional<uint32_t> entry = paletteEntry(trimSvgSpace(inside.substr(0, comma)));
        if (const std::optional<PaletteColor> color = entry ? findPaletteColor(cpal, *entry) : std::nullopt) {
            out += paletteColorText(*color);
        } else if (comma == std::string_view::npos ||
                   !resolveInto(trimSvgSpace(inside.substr(comma + 1)), cpal, nesting + 1, out)) {
            return false;
        }
        at = close + 1;
    }
}

void eraseAttribute(SvgXmlElement& element, std::string_view name)
{
    std::erase_if(element.attributes, [name](const auto& attribute) { return attribute.first == name; });
}

// The declarations of a style attribute with their variables replaced; the names of those that
// have no value go to `dropped`.
std::string resolveStyle(std::string_view style, FontTableBytes cpal, std::vector<std::string>& dropped)
{
    // A declaration that holds a variable and fails is removed from the style, and its property
    // name is recorded. For "fill:var(--color0);stroke:var(--x)", "stroke" is dropped because
    // "--x" is not a palette name and has no fallback.
    std::string out;
    size_t at = 0;
    // Using `<=` lets the piece after the last ';' be handled too, which is the whole string when
    // there is no ';'. Setting `at` to end + 1 when end is the size ends the loop.
    while (at <= style.size()) {
        const size_t end = std::min(style.find(';', at), style.size());
        const std::string_view declaration = style.substr(at, end - at);
        at = end + 1;
        if (declaration.find("var(") == std::string_view::npos) {
            out.append(declaration).push_back(';');
        } else if (const std::optional<std::string> value = resolvePaletteVariables(declaration, cpal)) {
            out.append(*value).push_back(';');
        } else {
            dropped.emplace_back(trimSvgSpace(declaration.substr(0, declaration.find(':'))));
        }
    }
    return out;
}

} // namespace

std::optional<std::string> resolvePaletteVariables(std::string_view value, FontTableBytes cpal)
{
    std::string out;
    // Output is built in a fresh string, so the partial text left by a failed resolve is never
    // returned.
    if (!resolveInto(value, cpal, 0, out)) {
        return std::nullopt;
    }
    return out;
}

void applyGlyphPalette(SvgXmlElement& element, FontTableBytes cpal)
{
    std::vector<std::string> dropped;
    for (auto& [name, value] : element.attributes) {
        if (value.find("var(") == std::string::npos) {
            continue;
        }
        // Style is handled one declaration at a time, so a failure costs only that declaration and
        // not the whole attribute.
        if (name == "style") {
            value = resolveStyle(value, cpal, dropped);
        } else if (std::optional<std::string> resolved = resolvePaletteVariables(value, cpal)) {
            value = std::move(*resolved);
        } else {
            dropped.push_back(name);
        }
    }
    // Names are erased only after the loop, because erasing from `attributes` while the range-for
    // walks it would invalidate the loop. Each name erases every attribute of that name.
    for (const std::string& name : dropped) {
        eraseAttribute(element, name);
    }
    for (SvgXmlElement& child : element.children) {
        applyGlyphPalette(child, cpal);
    }
}

} // namespace Media
