#pragma once

#include "effect/movement/MovementBase.h"

#include <mutex>
#include <string>

namespace Effect {

// A movement written as a script entry. Its header lines ("--twopoint", "--speed", "--param",
// "--timecontrol", "--script", "--label", "--information") set the movement's settings; the
// script engine that runs it comes with the scripting subsystem.
class ScriptMovement : public MovementBase {
public:
    // source: the script text (UTF-8); engine: the engine named for the script file.
    ScriptMovement(std::wstring name, std::string source, std::wstring engine);

    // A failing script gives 0; each new failure text is logged once.
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;

    // Reads the header; a "--label" text is handed back through label when one is given.
    void makeScriptParams(std::wstring* label);

    // A reload of scripts, inside an edit scope: only the text changes, the settings stay.
    void setScriptText(std::string source) { source_ = std::move(source); }
    // The folder of the script file, without a trailing "\".
    void setDirectory(std::wstring directory) { directory_ = std::move(directory); }

    const std::string& getSource() const { return source_; }
    const std::wstring& getDirectory() const { return directory_; }
    const std::wstring& getEngineName() const { return engine_; }
    const std::wstring& getInformation() const { return information_; }

private:
    void reportFailure(const char* text) const;
    void readDirective(const std::string& line, std::wstring* label);

    std::string source_;
    std::wstring engine_;
    std::wstring information_;
    std::wstring directory_;
    mutable std::mutex failureLock_;
    mutable std::string lastFailure_;
};

} // namespace Effect
