#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Media {

// One element of an SVG file: its local name (namespace prefix dropped), attributes in file
// order, child elements and, for text elements, their own character data (all pieces joined). Comments,
// processing instructions and the document type are dropped; only the predefined and numeric character references are
// expanded, so nothing in a file can make the tree larger than the file.
struct SvgXmlElement {
    // The value of an attribute, or null when the element does not specify it.
    const std::string* find(std::string_view attribute) const;

    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<SvgXmlElement> children;
    std::string text;
};

// Limits that keep a hostile file from exhausting memory or the stack.
struct SvgXmlLimits {
    size_t maxElements = 100000;
    size_t maxDepth = 64;
    size_t maxAttributes = 256;
};

// The root element of UTF-8 XML text. Malformed text, a limit passed or no root element throws
// System::Exception with the reason (place "Media::SvgXml::parse").
SvgXmlElement parseSvgXml(std::string_view text, const SvgXmlLimits& limits = {});

// The text without the XML white space (space, tab, carriage return, line feed) around it. Inline, so
// that the table readers fuzzed apart from the program need not link the parser.
inline std::string_view trimSvgSpace(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace Media
