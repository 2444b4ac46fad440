#pragma once

#include "media/FontDefine.h"
#include "setting/Defaults.h"

#include <dwrite_3.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Media {

// The face asked of a family beside its registered one.
struct FontEmphasis {
    // Two hundred weight units heavier.
    bool bold = false;
    bool italic = false;
};

// The register of the fonts the user can choose, one per Win32 family name, filled once from
// the system font collection during start-up on the UI thread and only read afterwards (from
// the UI and the render threads, without a lock).
class FontManager {
public:
    FontManager() = default;
    FontManager(const FontManager&) = delete;
    FontManager& operator=(const FontManager&) = delete;

    // Fills the register from the system collection; the fonts' menu settings live in store, which
    // must outlive them.
    void registerFont(IDWriteFactory4* writeFactory, System::IniFile& store);
    // The same from the given collection; names it lacks are drawn from the system collection.
    void registerFont(IDWriteFactory4* writeFactory, IDWriteFontCollection& collection, System::IniFile& store);
    // The names the register gives the system collection's fonts, sorted, without a register:
    // every name draws with a face of its own. Empty when the collection cannot be read. Any
    // thread.
    static std::vector<std::wstring> registeredNames(IDWriteFactory& factory);
    // The name the register gives an upright face: its Win32 family name in the user's language,
    // else in English, else the first one, else the family's name so chosen. Any thread.
    static std::wstring registeredName(IDWriteFont& font);
    // The registered name of the face DirectWrite draws the family with: the family's own, or the
    // one that stands in for it where it is missing (Wine's "Tahoma" is another family's face).
    // Empty when nothing draws it or the register is not filled. Any thread.
    std::wstring drawingName(const std::wstring& family) const;

    // A registered name gives its own face (or the bold/italic match of its family); any other
    // name the default family, or the collection's first family when that is missing too.
    Microsoft::WRL::ComPtr<IDWriteFont> getFont(const std::wstring& name, FontEmphasis emphasis) const;

    std::vector<FontDefine*> getFontListByName() const;
    size_t size() const { return fonts.size(); }
    bool isRegistered(const std::wstring& name) const { return fonts.contains(name); }
    std::vector<FontDefine*> getFontListByOrder() const;

    // The style setting [Font] "DefaultFamily".
    std::wstring defaultFamily = Setting::Defaults::defaultFamily;

private:
    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;
    std::unordered_map<std::wstring, std::unique_ptr<FontDefine>> fonts;
    int32_t nextOrder = 0;
};

} // namespace Media
