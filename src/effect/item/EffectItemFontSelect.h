#pragma once

#include "effect/item/EffectItemSelect.h"

#include <functional>
#include <vector>

namespace Effect {

// A font of the process-wide font list (code 16).
class EffectItemFontSelect : public EffectItemSelect {
public:
    // The registered font names in the order the font list takes them.
    using FontNameSource = std::function<std::vector<std::wstring>()>;

    // Starts at the named font, else at the default font.
    EffectItemFontSelect(ItemList& owner, std::wstring name, const std::wstring& fontName);

    // A font item again, so that script effects re-create their declared fonts.
    std::unique_ptr<EffectItem> clone() const override;
    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    // The font's name, a kept unknown name included.
    std::string toString() const override;
    // A name the list lacks (a font of another machine) is kept as it is, with a value outside
    // the list, so that saving writes it back and drawing falls back to an installed family.
    void fromString(const std::string& text) override;

    // The chosen font's name; the kept unknown name while the value is outside the list.
    std::wstring getFontName() const;

    // The font names 0, 1, 2 ... Built on the first call, which the main thread makes before any
    // render reads a font item; rebuilt only after a font name source is installed.
    static const SharedList& getFontList();
    // The value of the font named by the default family of style.conf; when no font has that
    // name, the one the user interface draws with in its place (else the system's message font
    // family), else 0; -1 before the list is built.
    static int getDefaultValue();
    // Where the list takes its names from; unless a test installs its own, those of
    // getSystemFontFamilyNames. A list already built is read again from the new source, in
    // place, when next asked for: only while no render reads a font item.
    static System::Seam<FontNameSource>& fontNameSource();

private:
    explicit EffectItemFontSelect(const EffectItemFontSelect* source)
        : EffectItemSelect(source), unknownName_(source->unknownName_)
    {
    }
    static SharedList readSource();
    static SharedList& builtList();

    // A loaded name the list lacks; empty once a listed font is chosen.
    std::wstring unknownName_;
};

// The names the font register gives the fonts of the DirectWrite system collection
// (`Media::FontManager::registeredNames`), sorted, so that each listed name draws with a face of
// its own: a family's name would list one that has only italic faces, or a family that is only
// another's replacement (Wine's "Tahoma"), both drawn with another family. Empty when DirectWrite
// is unavailable.
std::vector<std::wstring> getSystemFontFamilyNames();

} // namespace Effect
