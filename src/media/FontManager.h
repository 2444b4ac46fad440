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

    // Fills the register; the fonts' menu settings live in store, which must outlive them.
    void registerFont(IDWriteFactory4* writeFactory, System::IniFile& store);

    // A registered name gives its own face (or the bold/italic match of its family); any other
    // name the default family, or the collection's first family when that is missing too.
    Microsoft::WRL::ComPtr<IDWriteFont> getFont(const std::wstring& name, FontEmphasis emphasis) const;

    std::vector<FontDefine*> getFontListByName() const;
    std::vector<FontDefine*> getFontListByOrder() const;

    // The style setting [Font] "DefaultFamily".
    std::wstring defaultFamily = Setting::Defaults::defaultFamily;

private:
    void registerFamily(IDWriteFontFamily* family, const wchar_t* userLocale, System::IniFile& store);

    Microsoft::WRL::ComPtr<IDWriteFactory4> writeFactory;
    std::unordered_map<std::wstring, std::unique_ptr<FontDefine>> fonts;
    int32_t nextOrder = 0;
};

} // namespace Media
