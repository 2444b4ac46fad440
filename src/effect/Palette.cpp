/*
 * Reads and writes palette files as "index=rrggbb|name" lines and keeps the registered palettes by
 * name. The manager loads every palette file in the default folder, falling back to a generated
 * palette. It then derives one menu preset colour from each named entry. Renaming an entry clears
 * that name from every palette, saves each palette touched, and rebuilds the presets, so any
 * preset pointer handed out earlier is gone after a rename or reload.
 */
#include "effect/Palette.h"

#include "effect/KeyValueFile.h"
#include "effect/UserFileName.h"
#include "setting/MenuDefineBase.h"
#include "system/AtomicFileWriter.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/IniFile.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace Effect {

namespace {

// Six hex digits with optional spaces around them; anything else is no colour.
bool parseColor(std::string text, PaletteColor& color)
{
    // An all-space value is erased entirely and then fails the size check. Alpha is always 1
    // because the file keeps no alpha.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    System::IniFile::RGBA rgba;
    if (text.size() != 6 || !System::IniFile::parseRGBA(text, rgba)) {
        return false;
    }
    color.r = rgba.r;
    color.g = rgba.g;
    color.b = rgba.b;
    color.a = 1.0f;
    return true;
}

// Strict decimal index; a line with anything else is skipped.
bool parseIndex(const std::string& text, int& index)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The empty check matters: strtol on "" returns 0 with end at the terminator, which would
    // otherwise pass as index 0. Indexes run 0..63.
    if (text.empty() || *end != '\0' || value < 0 || value >= Palette::size) {
        return false;
    }
    index = static_cast<int>(value);
    return true;
}

// The file keeps one "index=rrggbb|name" per line and the preset colours a section per name, so
// a name cannot hold "=", "|" or control characters (line breaks above all).
bool isStorableColorName(std::wstring_view name)
{
    return std::none_of(name.begin(), name.end(),
                        [](wchar_t c) { return c == L'=' || c == L'|' || c < 0x20 || c == 0x7F; });
}

int toByte(float component)
{
    // This rounds and then clamps: 0.5 gives 127.5, which rounds to 128; 1.2 gives 306, which
    // clamps to 255.
    return std::clamp(static_cast<int>(std::lroundf(255.0f * component)), 0, 255);
}

} // namespace

std::vector<PaletteColor> PaletteDefine::loadPaletteFile(const std::wstring& path)
{
    const auto pairs = readKeyValueFile(path);
    if (!pairs) {
        return {};
    }
    // The result always has 64 entries, black and unnamed by default, whatever the file holds. A
    // bad index or colour drops only that line.
    std::vector<PaletteColor> entries(Palette::size);
    for (const auto& [key, value] : *pairs) {
        int index = 0;
        if (!parseIndex(key, index)) {
            continue;
        }
        const size_t bar = value.find('|');
        PaletteColor color;
        if (!parseColor(value.substr(0, bar), color)) {
            continue;
        }
        if (bar != std::string::npos) {
            // Only the text between the first and a second bar is the name; anything after a
            // second bar is ignored. A name with forbidden characters is cleared, but the colour
            // is kept.
            const size_t nameEnd = value.find('|', bar + 1);
            color.name =
                System::utf8ToWide(value.substr(bar + 1, nameEnd == std::string::npos ? nameEnd : nameEnd - bar - 1));
            if (!isStorableColorName(color.name)) {
                color.name.clear();
            }
        }
        entries[index] = std::move(color);
    }
    return entries;
}

void PaletteDefine::savePaletteFile(const std::wstring& path, const std::vector<PaletteColor>& entries)
{
    System::Log::infoW("Effect::PaletteDefine::savePaletteFile", L"save palette file : %s", path.c_str());
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PaletteColor& color = entries[i];
        char hex[8];
        // Three bytes give six hex digits plus the terminator, which fits the 8-byte buffer. Alpha
        // is not written.
        std::snprintf(hex, sizeof(hex), "%02x%02x%02x", toByte(color.r), toByte(color.g), toByte(color.b));
        text += std::to_string(i) + "=" + hex;
        if (!color.name.empty()) {
            text += "|" + System::wideToUtf8(color.name);
        }
        text += "\r\n";
    }
    System::AtomicFileWriter file(System::FileName::makeExpandedPath(path));
    file.write(text);
    file.commit();
}

std::shared_ptr<Palette> PaletteDefine::createDefaultPalette()
{
    struct Base {
        const wchar_t* name;
        float r, g, b;
    };
    static constexpr Base bases[] = {
        {L"white", 1, 1, 1}, {L"red", 1, 0, 0},  {L"yellow", 1, 1, 0},  {L"green", 0, 1, 0},
        {L"aqua", 0, 1, 1},  {L"blue", 0, 0, 1}, {L"magenta", 1, 0, 1}, {L"black", 0, 0, 0},
    };
    auto palette = std::make_shared<Palette>();
    palette->name = L"default";
    for (const Base& base : bases) {
        for (int shade = 0; shade < 8; ++shade) {
            // The scale is (8 - shade)/8: shade 0 is full strength and shade 7 is one eighth, so
            // red at shade 4 is (0.5, 0, 0). Only shade 0 carries the base name, so this palette
            // yields 8 preset names across its 64 entries.
            const float scale = static_cast<float>(8 - shade) / 8.0f;
            palette->entries.push_back(
                {base.r * scale, base.g * scale, base.b * scale, 1.0f, shade == 0 ? base.name : L""});
        }
    }
    return palette;
}

PresetColorDefine::PresetColorDefine(System::IniFile& store, const PaletteColor& color, int order)
    : MenuDefineBase(store, "Color", color.name, order, L"", true), r(color.r), g(color.g), b(color.b), a(color.a),
      name(color.name)
{
}

std::wstring PaletteManager::makePaletteFilePath(const std::wstring& name)
{
    return makeUserFilePath(L"%Default%\\", name, L"palette");
}

void PaletteManager::loadPalette()
{
    // Preset colours are not cleared here; reloadPresetColor at the end rebuilds them from the
    // newly registered palettes.
    palettes_.clear();
    for (const auto& info : System::File::getFilePathList(L"%Default%\\*.palette")) {
        registerPalette(info.name);
    }
    // This branch is also reached when every file failed to load.
    if (palettes_.empty()) {
        auto palette = PaletteDefine::createDefaultPalette();
        palettes_.try_emplace(palette->name, palette);
        savePalette(*palette);
    }
    reloadPresetColor();
}

void PaletteManager::registerPalette(const std::wstring& path)
{
    try {
        const std::wstring expanded = System::FileName::makeExpandedPath(path);
        auto entries = PaletteDefine::loadPaletteFile(expanded);
        // Unreadable files give empty entries and are skipped without an error box.
        if (entries.empty()) {
            return;
        }
        auto palette = std::make_shared<Palette>(Palette{System::FileName::getTitle(expanded), std::move(entries)});
        const std::wstring name = palette->name;
        // The palette name is the file's title. A second file with the same title is refused, and
        // the first one stays registered.
        if (!palettes_.try_emplace(name, std::move(palette)).second) {
            System::ErrorReport::showError(L"Failed to register palette. [%s]\n\n%s", name.c_str(),
                                           L"Duplicate params with the same key exist.");
            return;
        }
        System::Log::infoW("Effect::PaletteManager::registerPalette", L"register palette [%s]", name.c_str());
    } catch (const std::exception& error) {
        System::ErrorReport::showError(L"Failed to register palette. [%s]\n\n%s", path.c_str(),
                                       System::ansiToWide(error.what()).c_str());
    }
}

void PaletteManager::reloadPresetColor()
{
    // Clearing destroys every PresetColorDefine, so pointers from findPresetColor or
    // getPresetColorList do not survive this call.
    presetColors_.clear();
    for (const auto& [paletteName, define] : palettes_) {
        for (const PaletteColor& color : define.getPalette()->entries) {
            if (color.name.empty()) {
                continue;
            }
            // counter_ is never reset, so orders keep rising across reloads. Within one reload,
            // palettes come in the map's unspecified order, and a name already taken keeps its
            // first entry.
            const int order = counter_++;
            presetColors_.try_emplace(color.name, store_, color, order);
            System::Log::infoW("Effect::PaletteManager::reloadPresetColor", L"register preset color [%s]",
                               color.name.c_str());
        }
    }
}

bool PaletteManager::savePalette(const Palette& palette)
{
    try {
        PaletteDefine::savePaletteFile(makePaletteFilePath(palette.name), palette.entries);
        return true;
    } catch (const std::exception& error) {
        System::ErrorReport::showError(L"%s\n\n%s", L"パレットの保存に失敗しました",
                                       System::ansiToWide(error.what()).c_str());
        return false;
    }
}

bool PaletteManager::setColorName(Palette& palette, int index, const std::optional<std::wstring>& name)
{
    if (index < 0 || index >= static_cast<int>(palette.entries.size())) {
        return false;
    }
    if (name && !isStorableColorName(*name)) {
        System::ErrorReport::showError(L"%s\n\n%s", L"プリセット名に使用できない文字が含まれています", name->c_str());
        return false;
    }
    if (name) {
        // The target palette is scanned too, so an entry that already holds the name, even the one
        // being set, is cleared before the assignment. Only the other palettes are saved here; the
        // target is saved once below.
        for (const auto& [paletteName, define] : palettes_) {
            Palette& other = *define.getPalette();
            bool lost = false;
            for (PaletteColor& color : other.entries) {
                if (color.name == *name) {
                    color.name.clear();
                    lost = true;
                }
            }
            if (lost && &other != &palette) {
                savePalette(other);
            }
        }
        palette.entries[index].name = *name;
    } else {
        palette.entries[index].name.clear();
    }
    savePalette(palette);
    // The preset rebuild runs inside the edit scope when one is installed, so the windows refresh
    // after it.
    if (updateScope_) {
        updateScope_([this] { reloadPresetColor(); });
    } else {
        reloadPresetColor();
    }
    return true;
}

std::shared_ptr<Palette> PaletteManager::findPalette(const std::wstring& name) const
{
    const auto found = palettes_.find(name);
    return found == palettes_.end() ? nullptr : found->second.getPalette();
}

const PresetColorDefine* PaletteManager::findPresetColor(const std::wstring& name) const
{
    const auto found = presetColors_.find(name);
    return found == presetColors_.end() ? nullptr : &found->second;
}

std::vector<std::shared_ptr<Palette>> PaletteManager::getPaletteList() const
{
    std::vector<std::shared_ptr<Palette>> list;
    for (const auto& [name, define] : palettes_) {
        list.push_back(define.getPalette());
    }
    // The list is sorted because the map's iteration order is unspecified.
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    return list;
}

std::vector<PresetColorDefine*> PaletteManager::getPresetColorList()
{
    return Menu::sortedByOrder(presetColors_);
}

std::vector<std::wstring> PaletteManager::getPresetColorLabelList()
{
    return Menu::distinctLabels(getPresetColorList());
}

} // namespace Effect
