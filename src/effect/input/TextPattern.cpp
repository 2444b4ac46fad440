/*
 * Scans text by hand for two patterns. findScriptBlock finds the next "<?...?>" whose code holds
 * no NUL, and splitNumberedFileName splits a name into stem, trailing digits and extension.
 */
#include "effect/input/TextPattern.h"

namespace Effect::TextPattern {

namespace {

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

} // namespace

std::optional<ScriptBlock> findScriptBlock(std::wstring_view text, size_t from)
{
    while (from < text.size()) {
        const size_t begin = text.find(L"<?", from);
        if (begin == std::wstring_view::npos) {
            return std::nullopt;
        }
        const size_t codeBegin = begin + 2;
        // The first "?>" after the opening closes it, so blocks never nest.
        const size_t close = text.find(L"?>", codeBegin);
        if (close == std::wstring_view::npos) {
            return std::nullopt;
        }
        const std::wstring_view code = text.substr(codeBegin, close - codeBegin);
        const size_t nul = code.find(L'\0');
        if (nul != std::wstring_view::npos) {
            // Every block opening before the NUL would have to cross it.
            from = codeBegin + nul + 1;
            continue;
        }
        return ScriptBlock{begin, close + 2, code};
    }
    return std::nullopt;
}

std::optional<NumberedFileName> splitNumberedFileName(std::wstring_view name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot + 1 == name.size()) {
        return std::nullopt;
    }
    size_t digits = dot;
    // The stem keeps at least one character, which may itself be a digit.
    while (digits > 1 && isDigit(name[digits - 1])) {
        --digits;
    }
    // A name with no digits just before the dot, or one starting with the dot, is not numbered.
    if (digits == dot || digits == 0) {
        return std::nullopt;
    }
    return NumberedFileName{name.substr(0, digits), name.substr(digits, dot - digits), name.substr(dot)};
}

} // namespace Effect::TextPattern
