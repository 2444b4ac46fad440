#pragma once

#include "effect/NameHash.h"
#include "setting/MenuDefineBase.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Effect {

struct PaletteColor {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
    std::wstring name;
};

// A palette of 64 colours; its name is its file's stem.
struct Palette {
    static constexpr int size = 64;

    std::wstring name;
    std::vector<PaletteColor> entries;
};

// One registered palette; the static operations read and write "*.palette" files.
class PaletteDefine {
public:
    explicit PaletteDefine(std::shared_ptr<Palette> palette) : palette_(std::move(palette)) {}

    const std::shared_ptr<Palette>& getPalette() const { return palette_; }

    // The 64 entries ("index=rrggbb[|name]" lines; unset entries black and unnamed); empty when
    // the file cannot be opened.
    static std::vector<PaletteColor> loadPaletteFile(const std::wstring& path);
    // All entries in index order, CR LF lines, replacing the file in one step; throws on failure.
    static void savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& entries);
    // 8 base colours ("white" ... "black") in 8 shades each, from full strength to one eighth.
    static std::shared_ptr<Palette> createDefaultPalette();

private:
    std::shared_ptr<Palette> palette_;
};

// A named palette colour as a menu entry of section "Color.<name>".
class PresetColorDefine : public Menu::MenuDefineBase {
public:
    PresetColorDefine(System::IniFile& store, const PaletteColor& color, int order);

    std::wstring getName() const override { return name; }

    float r, g, b, a;
    std::wstring name;
};

// The palettes of "%Default%" and the preset colours made of their named entries; colour names
// are unique over all palettes. UI thread.
class PaletteManager {
public:
    // Runs the work inside an edit scope that refreshes the windows when it closes; the edit
    // layer installs it, without one the work runs directly.
    using UpdateScope = std::function<void(const std::function<void()>& work)>;

    explicit PaletteManager(System::IniFile& store) : store_(store) {}
    PaletteManager(const PaletteManager&) = delete;
    PaletteManager& operator=(const PaletteManager&) = delete;

    void setUpdateScope(UpdateScope scope) { updateScope_ = std::move(scope); }

    // Reads every "%Default%\*.palette"; without any, creates and saves "default".
    void loadPalette();
    void registerPalette(const std::wstring& path);
    void reloadPresetColor();
    // Error box "パレットの保存に失敗しました" on failure, also for a name that cannot be a file name.
    bool savePalette(const Palette& palette);
    // With a name, every other entry of that name loses it first (those palettes are saved). A
    // name holding "=", "|" or a control character is refused with an error box: false.
    bool setColorName(Palette& palette, int index, const std::optional<std::wstring>& name);

    std::shared_ptr<Palette> findPalette(const std::wstring& name) const;
    const PresetColorDefine* findPresetColor(const std::wstring& name) const;
    // By name, UTF-16 code units.
    std::vector<std::shared_ptr<Palette>> getPaletteList() const;
    // By menu order.
    std::vector<PresetColorDefine*> getPresetColorList();
    std::vector<std::wstring> getPresetColorLabelList();

    // "%Default%\<name>.palette", expanded; throws for a name that could leave the folder.
    static std::wstring makePaletteFilePath(const std::wstring& name);

private:
    System::IniFile& store_;
    UpdateScope updateScope_;
    std::unordered_map<std::wstring, PaletteDefine, NameHash> palettes_{8};
    std::unordered_map<std::wstring, PresetColorDefine, NameHash> presetColors_{8};
    int counter_ = 0;
};

} // namespace Effect
