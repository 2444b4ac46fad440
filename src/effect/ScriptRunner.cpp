/*
 * Supplies the runner used when no script engine is installed: every run method throws NoEngine.
 * The seam holds the current runner, starting with this default, and get dereferences whatever the
 * seam holds at that moment.
 */
#include "effect/ScriptRunner.h"

#include "media/ResourceBuffer.h"

namespace Effect {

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

System::Seam<std::unique_ptr<ScriptRunner>>& ScriptRunner::seam()
{
    // The seam is created once, on first use, with the throwing default and the Workers thread
    // setting.
    static System::Seam<std::unique_ptr<ScriptRunner>> seam(System::SeamThread::Workers,
                                                            std::make_unique<ScriptRunner>());
    return seam;
}

const ScriptRunner& ScriptRunner::get()
{
    return *seam().get();
}

} // namespace Effect
