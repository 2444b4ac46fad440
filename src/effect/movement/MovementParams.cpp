/*
 * Reads, parses, saves and registers movement-parameter presets. MovementParamsDefine pairs a
 * preset's numbers with its menu entry, and its static helpers turn .params files into key/value
 * pairs, parse comma-separated numbers and write a single params line. MovementParamsManager
 * rebuilds its map by reading the built-in file first and then each user file, giving every entry
 * a rising order number. Lookups hand out pointers into the map, which stay valid until the next
 * loadMovementParams clears it.
 */
#include "effect/movement/MovementParams.h"

#include "effect/KeyValueFile.h"
#include "effect/UserFileName.h"
#include "setting/MenuDefineBase.h"
#include "system/AtomicFileWriter.h"
#include "system/ErrorReport.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace Effect {

MovementParamsDefine::MovementParamsDefine(System::IniFile& store, std::wstring name, std::vector<double> values,
                                           int order)
    : MenuDefineBase(store, "Params", name, order, L"", true), values(std::move(values)), name(std::move(name))
{
}

std::vector<MovementParamsDefine::Pair> MovementParamsDefine::loadMovementParamsFile(const std::wstring& path)
{
    // A file that cannot be read yields no entries, so it registers nothing and shows no error.
    return readKeyValueFile(path).value_or(std::vector<Pair>{});
}

std::vector<double> MovementParamsDefine::parseValues(const std::string& text)
{
    std::vector<double> values;
    if (text.empty()) {
        return values;
    }
    for (const std::string& field : System::splitByComma(text)) {
        char* end = nullptr;
        // errno is cleared first because strtod only sets it on failure, and a stale ERANGE would
        // otherwise reject a good number.
        errno = 0;
        // Examples: "abc" leaves end at the start, "1e999" sets ERANGE, and "nan" parses but is
        // not finite, so all three throw.
        const double value = std::strtod(field.c_str(), &end);
        // A curve of NaN or infinities would poison every frame it is used on.
        if (end == field.c_str() || errno == ERANGE || !std::isfinite(value)) {
            throw System::Exception::fromMessage("Effect::MovementParamsDefine::parseValues", "invalid number.", field);
        }
        values.push_back(value);
    }
    return values;
}

void MovementParamsDefine::saveMovementParamsFile(const std::wstring& path, const std::vector<double>& values)
{
    System::Log::infoW("Effect::MovementParamsDefine::saveMovementParamsFile", L"save movement params file : %s",
                       path.c_str());
    std::string line = "params=";
    // Values are joined by commas with no spaces, with no separator before the first.
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += System::wideToUtf8(System::toNumberString(values[i]));
    }
    line += "\r\n";
    // The path is expanded here, since callers may pass a path that still holds a %Default% form.
    System::AtomicFileWriter file(System::FileName::makeExpandedPath(path));
    file.write(line);
    file.commit();
}

void MovementParamsManager::loadMovementParams()
{
    // Clearing first means that a preset whose file was deleted is gone after the reload.
    presets_.clear();
    // The built-in file comes first, so a user preset reusing one of its names is the one reported
    // as a duplicate and skipped.
    registerMovementParams(L"%AppInstall%\\preset.params", true);
    for (const auto& info : System::File::getFilePathList(L"%Default%\\*.params")) {
        registerMovementParams(info.name, false);
    }
}

void MovementParamsManager::registerMovementParams(const std::wstring& path, bool builtIn)
{
    try {
        const std::wstring expanded = System::FileName::makeExpandedPath(path);
        const std::wstring stem = System::FileName::getTitle(expanded);
        const auto pairs = MovementParamsDefine::loadMovementParamsFile(expanded);
        for (const auto& [key, value] : pairs) {
            // Example: "soft.params" holding only a=1,2 gives the preset "soft". If it holds a=1
            // and b=2, it gives "a@soft" and "b@soft", or plain "a" and "b" in the built-in file.
            std::wstring name = pairs.size() == 1 ? stem : System::utf8ToWide(key);
            if (pairs.size() > 1 && !builtIn) {
                name += L"@" + stem;
            }
            // A bad number throws into the catch below, which ends the rest of this file. Entries
            // already registered from it stay.
            std::vector<double> values = MovementParamsDefine::parseValues(value);
            // The order is taken before the duplicate check, so a skipped entry still uses up a
            // number. Orders keep rising but may have gaps.
            const int order = counter_++;
            if (presets_.contains(name)) {
                System::ErrorReport::showError(L"Failed to register movement params. [%s]\n\n%s", name.c_str(),
                                               L"Duplicate params with the same key exist.");
                continue;
            }
            presets_.try_emplace(name, store_, name, std::move(values), order);
            System::Log::infoW("Effect::MovementParamsManager::registerMovementParams",
                               L"register movement params [%s]", name.c_str());
        }
    } catch (const std::exception& error) {
        // The error shows the path as passed in, not the expanded one.
        System::ErrorReport::showError(L"Failed to register movement params. [%s]\n\n%s", path.c_str(),
                                       System::ansiToWide(error.what()).c_str());
    }
}

const MovementParamsDefine* MovementParamsManager::findMovementParams(const std::wstring& name) const
{
    const auto found = presets_.find(name);
    // Returns a pointer into the map; it is null for an unknown name.
    return found == presets_.end() ? nullptr : &found->second;
}

MovementParamsDefine* MovementParamsManager::findMovementParams(const std::wstring& name)
{
    const auto found = presets_.find(name);
    return found == presets_.end() ? nullptr : &found->second;
}

std::vector<MovementParamsDefine*> MovementParamsManager::getMovementParamsList()
{
    // The pointers are into presets_ and are invalidated by the next loadMovementParams.
    return Menu::sortedByOrder(presets_);
}

std::vector<std::wstring> MovementParamsManager::getMovementParamsLabelList()
{
    return Menu::distinctLabels(getMovementParamsList());
}

std::wstring MovementParamsManager::makePresetFilePath(const std::wstring& name)
{
    return makeUserFilePath(L"%Default%\\", name, L"params");
}

} // namespace Effect
