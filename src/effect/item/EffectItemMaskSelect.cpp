/*
 * Keeps a mask source as a figure value, a scene number or a file path, with -1 or an empty path
 * marking the unused choices. fromString, setScene and setFilePath each set one choice and clear
 * the others. Text loading tries the figure list first, then the project's scene names, then
 * anything that looks like a path. Scene lookups go through the installable project source. Its
 * default returns no project, so until the edit service installs one, no scene is found and
 * setScene falls back to a figure.
 */
#include "effect/item/EffectItemMaskSelect.h"

#include "edit/Object.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/FigureNameList.h"
#include "render/context/RenderContext.h"
#include "system/FileName.h"
#include "system/Text.h"

namespace Effect {

namespace {

// Negative numbers never reach the project, and with no project installed every lookup returns
// null.
std::shared_ptr<Edit::Scene> findScene(int number)
{
    const Edit::Project* project = EffectItemMaskSelect::projectSource().get()();
    return project && number >= 0 ? project->findScene(number) : nullptr;
}

} // namespace

EffectItemMaskSelect::EffectItemMaskSelect(ItemList& owner, std::wstring name, const EffectItemCheck* fitCheck)
    : EffectItem(&owner, TypeMaskSelect, std::move(name)), list(&getFigureNameList()), fitCheck(fitCheck)
{
}

// The clone shares the figure list and fit check pointers with the source.
EffectItemMaskSelect::EffectItemMaskSelect(const EffectItemMaskSelect* source)
    : EffectItem(source), list(source->list), figure(source->figure), scene(source->scene), path(source->path),
      fitCheck(source->fitCheck)
{
}

System::Seam<EffectItemMaskSelect::ProjectSource>& EffectItemMaskSelect::projectSource()
{
    // Without the edit service there is no project, and no scene to name.
    static System::Seam<ProjectSource> seam(System::SeamThread::Ui, []() -> const Edit::Project* { return nullptr; });
    return seam;
}

void EffectItemMaskSelect::copyFrom(const EffectItem& other)
{
    const auto& source = other.to<EffectItemMaskSelect>();
    figure = source.figure;
    scene = source.scene;
    path = source.path;
}

bool EffectItemMaskSelect::equals(const EffectItem& other) const
{
    const auto& source = other.to<EffectItemMaskSelect>();
    return figure == source.figure && scene == source.scene && path == source.path;
}

std::unique_ptr<EffectItem> EffectItemMaskSelect::clone() const
{
    return std::unique_ptr<EffectItem>(new EffectItemMaskSelect(this));
}

std::string EffectItemMaskSelect::toString() const
{
    // Figure is tested before scene, and scene before path. A scene the project no longer has is
    // written as an empty string, not as its number.
    if (figure >= 0) {
        return System::wideToUtf8(list->getName(figure));
    }
    if (scene >= 0) {
        const auto found = findScene(scene);
        return found ? System::wideToUtf8(found->name) : std::string();
    }
    return System::wideToUtf8(path);
}

void EffectItemMaskSelect::fromString(const std::string& text)
{
    const std::wstring name = System::utf8ToWide(text);
    if (list->contains(name)) {
        const int value = list->getValue(name);
        // If the name maps to a value the list does not report as held, the list's first figure is
        // used instead.
        figure = list->hasValue(value) ? value : list->getFirstValue();
        scene = -1;
        path.clear();
        return;
    }
    // Scene names must match exactly. The first scene in the list with that name wins, and
    // setScene looks it up again by its id.
    if (const Edit::Project* project = projectSource().get()()) {
        for (const auto& candidate : project->getSceneList()) {
            if (candidate->name == name) {
                setScene(candidate->getId());
                return;
            }
        }
    }
    // For example, "mask.png" or "*name" become a path, while a word that matches no figure or
    // scene and has neither mark leaves the item unchanged.
    if (name.find(L'.') != std::wstring::npos || name.starts_with(L'*')) {
        path = System::FileName::makeExpandedPath(name);
        figure = -1;
        scene = -1;
    }
}

void EffectItemMaskSelect::setFilePath(const wchar_t* newPath)
{
    // A null or empty path is ignored, so the current choice stays.
    if (newPath && *newPath) {
        path = System::FileName::makeExpandedPath(newPath);
        figure = -1;
        scene = -1;
    }
}

void EffectItemMaskSelect::setScene(int number)
{
    path.clear();
    if (findScene(number)) {
        scene = number;
        figure = -1;
    } else {
        scene = -1;
        // An unknown scene falls back to the list's first figure, not to an empty path.
        figure = list->getFirstValue();
    }
}

double EffectItemMaskSelect::getSceneTime(const Render::RenderContext& context) const
{
    // Expects the context to carry both a scene and an object.
    const Edit::Scene& own = *context.scene;
    const Edit::Object& object = *context.object;
    // For example, a scale of 1 and a rate of 30 give 1/30 s per frame.
    const double secondsPerFrame = static_cast<double>(own.videoScale) / own.videoRate;
    double time = (context.time - object.start) * secondsPerFrame;
    if (!fitCheck || !fitCheck->value) {
        return time;
    }
    const auto target = findScene(scene);
    if (!target) {
        return time;
    }
    // For example, an object spanning frames 0 to 59 at 30 fps lasts 2 s. A target scene of 120
    // frames at 30 fps lasts 4 s, so 1 s into the object maps to 4 * 1 / 2 = 2 s.
    const double length = (object.end - object.start + 1) * secondsPerFrame;
    // Guards the division below against an object with no length.
    if (length <= 0.0) {
        return 0.0;
    }
    const double sceneLength =
        (target->getLastFrame() + 1) * static_cast<double>(target->videoScale) / target->videoRate;
    return sceneLength * time / length;
}

} // namespace Effect
