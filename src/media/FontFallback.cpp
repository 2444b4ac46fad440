#include "media/FontFallback.h"

#include "media/FontManager.h"
#include "system/Log.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace Media {

namespace {

constexpr size_t rememberedTexts = 256;

// The code points a font has to draw: no control characters, each once, in order. Marked in a
// table of every code point rather than gathered and sorted, so that a text of millions of
// characters costs one pass and no copy of itself.
std::vector<UINT32> drawnCharacters(std::wstring_view text)
{
    std::vector<bool> seen(0x110000);
    std::vector<UINT32> characters;
    for (size_t i = 0; i < text.size(); ++i) {
        UINT32 code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (UINT32(text[i + 1]) - 0xDC00);
            ++i;
        }
        if (code >= 0x20 && code != 0x7F && !seen[code]) {
            seen[code] = true;
            characters.push_back(code);
        }
    }
    std::sort(characters.begin(), characters.end());
    return characters;
}

size_t coveredCount(const FontDefine& font, const std::vector<UINT32>& characters)
{
    size_t count = 0;
    for (const UINT32 code : characters) {
        BOOL exists = FALSE;
        if (SUCCEEDED(font.font->HasCharacter(code, &exists)) && exists) {
            ++count;
        }
    }
    return count;
}

// What was chosen before: per missing name, the family drawn last, the choices for texts no
// family covers whole, and the substitutions already logged.
struct Choices {
    std::mutex mutex;
    std::map<std::wstring, std::wstring> last;
    std::map<std::pair<std::wstring, std::vector<UINT32>>, std::wstring> partial;
    std::set<std::pair<std::wstring, std::wstring>> logged;
    // Per family, the registered name DirectWrite draws it with: asked once, as it lays out text.
    std::map<std::wstring, std::wstring> drawing;
};

// The registered font that draws the family, under the choices' lock.
const FontDefine* drawingFont(Choices& chosen, const FontManager& fonts, const std::wstring& family,
                              const std::function<const FontDefine*(const std::wstring&)>& byName)
{
    auto found = chosen.drawing.find(family);
    if (found == chosen.drawing.end()) {
        found = chosen.drawing.emplace(family, fonts.drawingName(family)).first;
    }
    return byName(found->second);
}

Choices& choices()
{
    static Choices instance;
    return instance;
}

} // namespace

std::wstring systemUiFamily()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return {};
    }
    return metrics.lfMessageFont.lfFaceName;
}

std::wstring findDrawnFamily(const FontManager& fonts, const std::wstring& name, std::wstring_view text)
{
    const std::vector<FontDefine*> registered = fonts.getFontListByOrder();
    const auto byName = [&registered](const std::wstring& wanted) -> const FontDefine* {
        const auto found = std::find_if(registered.begin(), registered.end(),
                                        [&wanted](const FontDefine* font) { return font->name == wanted; });
        return found != registered.end() ? *found : nullptr;
    };
    const std::vector<UINT32> characters = drawnCharacters(text);
    const FontDefine* named = byName(name);
    if (registered.empty() || (named != nullptr && coveredCount(*named, characters) == characters.size())) {
        return name;
    }
    Choices& chosen = choices();
    std::lock_guard lock(chosen.mutex);

    const FontDefine* drawn = nullptr;
    const auto last = chosen.last.find(name);
    // Past the default family, the faces DirectWrite draws it and the system's own family with, as
    // the user interface does: an arbitrary face with the glyphs could be a symbol or mathematics
    // font. Each is looked for only when those before it lack glyphs.
    const std::function<const FontDefine*()> candidates[] = {
        [&] { return last != chosen.last.end() ? byName(last->second) : nullptr; },
        [&] { return byName(fonts.defaultFamily); },
        [&] { return drawingFont(chosen, fonts, fonts.defaultFamily, byName); },
        [&] { return drawingFont(chosen, fonts, systemUiFamily(), byName); },
    };
    for (const auto& candidateOf : candidates) {
        const FontDefine* candidate = candidateOf();
        if (candidate != nullptr && coveredCount(*candidate, characters) == characters.size()) {
            drawn = candidate;
            break;
        }
    }
    const auto partial = chosen.partial.find({name, characters});
    if (drawn == nullptr && partial != chosen.partial.end()) {
        drawn = byName(partial->second);
    }
    if (drawn == nullptr) {
        // The named family itself when no other has more of the glyphs.
        drawn = named;
        size_t best = named != nullptr ? coveredCount(*named, characters) : 0;
        for (const FontDefine* candidate : registered) {
            const size_t covered = coveredCount(*candidate, characters);
            if (drawn == nullptr || covered > best) {
                drawn = candidate;
                best = covered;
            }
            if (best == characters.size()) {
                break;
            }
        }
        if (best < characters.size()) {
            if (chosen.partial.size() >= rememberedTexts) {
                chosen.partial.clear();
            }
            chosen.partial[{name, characters}] = drawn->name;
        }
    }
    if (drawn == named) {
        return name;
    }
    chosen.last[name] = drawn->name;
    if (chosen.logged.emplace(name, drawn->name).second) {
        System::Log::infoW("Media::findDrawnFamily",
                           named != nullptr ? L"font [%s] lacks glyphs of the text, drawing with [%s]"
                                            : L"font [%s] not found, drawing with [%s]",
                           name.c_str(), drawn->name.c_str());
    }
    return drawn->name;
}

} // namespace Media
