#pragma once

#include "effect/NameHash.h"
#include "setting/MenuDefineBase.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Effect {

// One movement-parameter preset: a named list of numbers for a time-control curve, with the menu
// settings of section "Params.<name>". UI thread.
class MovementParamsDefine : public Menu::MenuDefineBase {
public:
    using Pair = std::pair<std::string, std::string>;

    MovementParamsDefine(System::IniFile& store, std::wstring name, std::vector<double> values, int order);

    std::wstring getName() const override { return name; }

    // The key=value entries of a .params file as UTF-8, in file order; empty when unreadable.
    static std::vector<Pair> loadMovementParamsFile(const std::wstring& path);
    // Writes the single line "params=v1,v2,..." (CR LF) in one step; throws on failure.
    static void saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values);
    // Numbers separated by ","; an empty text is an empty list. Throws on a field that is not a
    // finite number.
    static std::vector<double> parseValues(const std::string& text);

    std::vector<double> values;
    std::wstring name;
};

// The presets of the registry: "%AppInstall%\preset.params" and every "%Default%\*.params".
class MovementParamsManager {
public:
    explicit MovementParamsManager(System::IniFile& store) : store_(store) {}
    MovementParamsManager(const MovementParamsManager&) = delete;
    MovementParamsManager& operator=(const MovementParamsManager&) = delete;

    // Drops every preset (their menu settings are written back) and reads all files again.
    void loadMovementParams();
    // A file with one entry names its preset after the file; with more, each entry is named by
    // its key, plus "@" and the file's stem outside the built-in file. Duplicates and bad values
    // are reported in error boxes; loading goes on.
    void registerMovementParams(const std::wstring& path, bool builtIn);

    const MovementParamsDefine* findMovementParams(const std::wstring& name) const;
    MovementParamsDefine* findMovementParams(const std::wstring& name);
    // Sorted by menu order.
    std::vector<MovementParamsDefine*> getMovementParamsList();
    std::vector<std::wstring> getMovementParamsLabelList();

    // The file a preset typed by the user is saved to: "%Default%\<name>.params", expanded.
    // Throws with a message for the user when the name could leave the folder.
    static std::wstring makePresetFilePath(const std::wstring& name);

private:
    System::IniFile& store_;
    std::unordered_map<std::wstring, MovementParamsDefine, NameHash> presets_{8};
    int counter_ = 0;
};

} // namespace Effect
