/*
 * Runs a movement script for each value it gives, and reads the script's header into the
 * movement's settings. makeScriptParams scans the source line by line, skips "--[[" block
 * comments, and hands each other line to readDirective, which sets the settings named by its
 * directive word. getValue asks the shared ScriptRunner for a number: an infinity becomes an end
 * of the item's range, and NaN or an exception becomes 0 with a warning. lastFailure_ is read and
 * written only under failureLock_.
 */
#include "effect/script/ScriptMovement.h"

#include "effect/ScriptRunner.h"
#include "effect/item/NumberText.h"
#include "effect/script/ScriptEffect.h"
#include "system/Log.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// The value list after the first ":", spaces ignored, "," between values; empty values are 0.
std::vector<std::string> getValueList(const std::string& line)
{
    const size_t colon = line.find(':');
    std::string list = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    list.erase(std::remove(list.begin(), list.end(), ' '), list.end());
    // "--speed: 1, 0" gives "1" and "0", since the spaces are removed before the split.
    std::vector<std::string> values = splitText(list, ',');
    for (std::string& value : values) {
        if (value.empty()) {
            value = "0";
        }
    }
    return values;
}

// The rest of the line after its first ":", untrimmed.
std::wstring getText(const std::string& line)
{
    const size_t colon = line.find(':');
    return colon == std::string::npos ? std::wstring() : System::utf8ToWide(line.substr(colon + 1));
}

} // namespace

ScriptMovement::ScriptMovement(std::wstring name, std::string source, std::wstring engine)
    : MovementBase(std::move(name), {}), source_(std::move(source)), engine_(std::move(engine))
{
}

double ScriptMovement::getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                                const Render::RenderContext& context) const
{
    try {
        const double value = ScriptRunner::get().runMovement(*this, item, section, context);
        // 0/0 or 1/0 in a script would reach every filter's sizes and counts; an infinity stands
        // for the end of the item's range a user could type.
        if (std::isfinite(value)) {
            return value;
        }
        if (std::isinf(value)) {
            // The range ends are divided by item.scale: a maximum of 5000 with a scale of 10 gives
            // 500.0 for +infinity.
            return static_cast<double>(value > 0 ? item.maximum : item.minimum) / item.scale;
        }
        reportFailure("the script gave no number (nan)");
    } catch (const std::exception& e) {
        reportFailure(e.what());
    }
    // Both a NaN and a thrown failure give 0.
    return 0.0;
}

void ScriptMovement::reportFailure(const char* text) const
{
    // Called for every frame of every object that uses it: the same failure is told once.
    const std::lock_guard lock(failureLock_);
    // Only a repeat of the last text is silenced. Two failures that take turns are each logged
    // every time.
    if (lastFailure_ != text) {
        lastFailure_ = text;
        System::Log::warnW("Effect::ScriptMovement::getValue", L"script exception: %s",
                           System::ansiToWide(text).c_str());
    }
}

void ScriptMovement::makeScriptParams(std::wstring* label)
{
    try {
        size_t at = 0;
        while (at < source_.size()) {
            size_t end = std::min(source_.find_first_of("\r\n", at), source_.size());
            const std::string line = source_.substr(at, end - at);
            if (line.starts_with("--[[")) {
                // A block comment runs to the next "]]", which may be on a later line.
                const size_t close = source_.find("]]", at + 4);
                if (close == std::string::npos) {
                    // An unclosed block ends the scan: no later line is read as a directive.
                    break;
                }
                end = std::min(source_.find_first_of("\r\n", close + 2), source_.size());
            } else {
                readDirective(line, label);
            }
            at = System::skipLineEnd(source_, end);
        }
    } catch (const std::exception& e) {
        System::Log::errorW("Effect::ScriptMovement::makeScriptParams", L"script params load faild [%s]\n%s",
                            name.c_str(), System::ansiToWide(e.what()).c_str());
    }
}

void ScriptMovement::readDirective(const std::string& line, std::wstring* label)
{
    if (line.starts_with("--twopoint")) {
        twoPoint = FlagOption::AlwaysOn;
    } else if (line.starts_with("--speed")) {
        const auto values = getValueList(line);
        // "--speed:1,0" offers acceleration switched on and deceleration switched off. A missing
        // second value counts as off.
        acceleration = parseInt(values[0]) > 0 ? FlagOption::OfferedOn : FlagOption::OfferedOff;
        deceleration = values.size() > 1 && parseInt(values[1]) > 0 ? FlagOption::OfferedOn : FlagOption::OfferedOff;
    } else if (line.starts_with("--param")) {
        // Each "--param" line appends one default, taken from its first value only.
        defaultParams.push_back(parseDouble(getValueList(line)[0]));
    } else if (line.starts_with("--timecontrol")) {
        timeControl = true;
        // Time control also turns outlineAtAnyFrame off.
        outlineAtAnyFrame = false;
    } else if (line.starts_with("--script")) {
        const std::wstring engine = getText(line);
        // The name is checked before it is stored, so a rejected name throws and leaves engine_ as
        // it was.
        checkScriptEngineName(System::wideToUtf8(engine));
        engine_ = engine;
    } else if (line.starts_with("--label")) {
        if (label) {
            *label = getText(line);
        }
    } else if (line.starts_with("--information")) {
        information_ = getText(line);
    }
}

} // namespace Effect
