#pragma once

#include "effect/item/EffectItemSelect.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Edit {
class Project;
}
namespace Media {
class ResourceBuffer;
}
namespace Render {
struct RenderContext;
}
namespace Resource {
struct FigureWindow;
}

namespace Effect {

class EffectItemCheck;

// A mask source (code 15): a figure of the figure list, a scene of the project, an image file
// (a path beginning with "*" names a buffer that scripts stored in the current render), or
// nothing. Scenes are looked up in the edit service's project.
class EffectItemMaskSelect : public EffectItem {
public:
    // fitCheck: the owning effect's "シーンの長さを合わせる" check, or none.
    EffectItemMaskSelect(ItemList& owner, std::wstring name, const EffectItemCheck* fitCheck);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    // The figure's name, the scene's name or the path.
    std::string toString() const override;
    // A figure name, the exact name of a scene, or a path (a "." or a leading "*"); anything
    // else changes nothing.
    void fromString(const std::string& text) override;
    const wchar_t* getFilePath() const override { return path.c_str(); }
    // An empty path changes nothing.
    void setFilePath(const wchar_t* newPath) override;

    // The scene when the project has it, else the first figure.
    void setScene(int number);

    // Seconds into the chosen scene for the context's frame: the time since the object's start,
    // or, with the fit check ticked, the whole scene stretched over the object's length.
    double getSceneTime(const Render::RenderContext& context) const;

    // The mask picture at the context, a texture of its own: the chosen scene's frame at the scene
    // time, the render's named buffer ("*name") or the image file. None for scene 0, for what
    // cannot be read, and for a figure, which its owner draws at the given size.
    std::shared_ptr<Media::ResourceBuffer> getMaskImage(const Render::RenderContext& context, uint32_t width,
                                                        uint32_t height) const;
    // A window of the figure that getMaskImage draws at width x height, in a texture of the
    // window's size: a pass that reads a small part of a large figure draws only that part. Null
    // for other sources and for figures that cannot be drawn in part (Resource::FigureList).
    std::unique_ptr<Media::ResourceBuffer> getFigureWindow(const Render::RenderContext& context, uint32_t width,
                                                           uint32_t height, const Resource::FigureWindow& window) const;
    // Asks the image cache ahead for the image file or the scene frame that getMaskImage reads.
    void preloadMaskImage(const Render::RenderContext& context) const;

    // The project whose scenes the items name: the edit service installs its open project.
    using ProjectSource = std::function<const Edit::Project*()>;
    static System::Seam<ProjectSource>& projectSource();

    const EffectItemSelect::SharedList* list;
    int figure = 1;
    int scene = -1;
    std::wstring path;
    const EffectItemCheck* fitCheck;

private:
    explicit EffectItemMaskSelect(const EffectItemMaskSelect* source);
};

} // namespace Effect
