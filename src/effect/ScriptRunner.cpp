#include "effect/ScriptRunner.h"

#include "media/ResourceBuffer.h"

namespace Effect {

namespace {

std::unique_ptr<ScriptRunner>& installed()
{
    static std::unique_ptr<ScriptRunner> runner = std::make_unique<ScriptRunner>();
    return runner;
}

} // namespace

double ScriptRunner::runMovement(const ScriptMovement&, const EffectItemNumber&, const Render::ObjectSection&,
                                 const Render::RenderContext&) const
{
    throw NoEngine("no script engine runs.");
}

ScriptRunner::ImagePtr ScriptRunner::runEffect(ScriptEffect&, Render::RenderContext&, ImagePtr,
                                               const std::string&) const
{
    throw NoEngine("no script engine runs effect scripts.");
}

void ScriptRunner::runSceneChange(SceneChangeScript&, Render::RenderContext&, ImagePtr, float, const std::string&) const
{
    throw NoEngine("no script engine runs effect scripts.");
}

std::wstring ScriptRunner::runText(ScriptEffect&, Render::RenderContext&, const std::string&) const
{
    throw NoEngine("no script engine runs text scripts.");
}

void ScriptRunner::install(std::unique_ptr<ScriptRunner> runner)
{
    installed() = runner ? std::move(runner) : std::make_unique<ScriptRunner>();
}

const ScriptRunner& ScriptRunner::get()
{
    return *installed();
}

} // namespace Effect
