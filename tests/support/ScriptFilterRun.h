#pragma once

#include "effect/script/ScriptEffectDropFile.h"
#include "media/ResourceBuffer.h"
#include "render/context/RenderContext.h"
#include "support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace Support {

// What a script run logged: the lines it printed (debug_print and the host's script lines)
// without their place, and the warnings.
struct ScriptRunLog {
    std::vector<std::string> printed;
    std::vector<std::string> warnings;
};

// An animation script of the engine, registered from the folder, run once over the image in the
// context; a failing script is logged as a warning, as the render logs it.
inline std::unique_ptr<Media::ResourceBuffer> runScriptFilter(const std::string& text, const std::wstring& directory,
                                                              const char* engine, Render::RenderContext& context,
                                                              std::unique_ptr<Media::ResourceBuffer> image,
                                                              ScriptRunLog& log)
{
    auto prototype = std::make_shared<Effect::ScriptFilter>(L"test");
    prototype->createCommonResource();
    prototype->setScriptSource({L"script", text}, directory, nullptr, engine);
    const LogCapture capture;
    auto result = prototype->filterVideo(context, std::move(image));
    for (const std::string& line : capture.of("SCRIPT")) {
        log.printed.push_back(line.substr(line.find('|') + 1));
    }
    log.warnings = capture.of("WARN");
    return result;
}

} // namespace Support
