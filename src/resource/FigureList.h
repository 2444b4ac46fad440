#pragma once

#include <d2d1.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Scene;
}
namespace Media {
class ResourceBuffer;
}

namespace Resource {

class FigureCache;
class PathData;
class PathList;

// One shape that figure inputs, mask selections and scripts draw.
struct Figure {
    enum Kind { KindPath, KindBackground, KindRectangle, KindCircle };

    std::wstring name;
    // A built-in path; null for SVG files.
    const PathData* path = nullptr;
    // The SVG file; empty for built-ins.
    std::wstring file;
    int kind = KindPath;
};

// One wipe pattern of the scene change and the wipe filter.
struct Transition {
    enum Kind { KindGrow, KindClock, KindHorizontal, KindVertical };

    std::wstring name;
    // A built-in path (for the clock and straight wipes only a marker); null for PNG images.
    const PathData* path = nullptr;
    // The shape's size at the end of the wipe, relative to the mask.
    float scale = 1.0f;
    // The PNG image; empty for built-ins.
    std::wstring file;
    int kind = KindGrow;
};

// A part of a figure's picture: its texels from (x, y) on, which may reach outside the picture.
struct FigureWindow {
    int x = 0;
    int y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Index to name, as the selection items list them.
using ChoiceTable = std::map<int, std::wstring>;

// The eight built-in shapes, then every "%Figure%\*.svg" by name. Built once with the
// drawing-resource service; files added later show after a restart.
class FigureList {
public:
    explicit FigureList(const PathList& paths);
    // The entries for a folder listing (full paths of the SVG files, in any order).
    FigureList(const PathList& paths, const std::vector<std::wstring>& svgFiles);
    ~FigureList();
    FigureList(const FigureList&) = delete;
    FigureList& operator=(const FigureList&) = delete;

    size_t size() const { return entries_.size(); }
    // Null for an index out of range.
    const Figure* find(int index) const;
    const ChoiceTable& getChoices() const { return choices_; }

    // The figure drawn into a new width x height texture in the pixel format: outlined with the
    // line width while that stays below half the shape's inscribed circle (or with round corners),
    // else filled. Null for a bad index or a zero size. Render threads, under the GPU lock.
    // Each look is drawn once and copied after that; an SVG file's look while the file keeps its
    // write time and size.
    std::unique_ptr<Media::ResourceBuffer> createFigure(int index, const Edit::Scene* scene, uint32_t width,
                                                        uint32_t height, const D2D1_COLOR_F& color, float lineWidth,
                                                        bool roundCorners) const;
    // An SVG file given by its full path, drawn and kept as createFigure draws the list's SVG
    // entries, in the pixel format. Null for a zero size or a file that cannot be read or drawn.
    std::unique_ptr<Media::ResourceBuffer> createFileFigure(const std::wstring& file, uint32_t width, uint32_t height,
                                                            const D2D1_COLOR_F& color) const;
    // The window of the figure as createFigure would draw it at width x height, in a texture of the
    // window's size, for a caller that reads a small part of a large figure. Null as createFigure,
    // and for figures that cannot be drawn in part: SVG files and the background (the scene's size).
    std::unique_ptr<Media::ResourceBuffer> createFigureWindow(int index, const Edit::Scene* scene, uint32_t width,
                                                              uint32_t height, const FigureWindow& window,
                                                              const D2D1_COLOR_F& color, float lineWidth,
                                                              bool roundCorners) const;
    // The figure filled, opaque, in the mask format.
    std::unique_ptr<Media::ResourceBuffer> createFigureMask(int index, const Edit::Scene* scene, uint32_t width,
                                                            uint32_t height) const;
    // The background takes the scene's size. format 0 is the pixel format.
    static std::unique_ptr<Media::ResourceBuffer> drawFigure(const Figure& entry, const Edit::Scene* scene,
                                                             uint32_t width, uint32_t height, const D2D1_COLOR_F& color,
                                                             float lineWidth, bool roundCorners, int format);

private:
    std::unique_ptr<Media::ResourceBuffer> drawCached(const Figure& entry, const Edit::Scene* scene, uint32_t width,
                                                      uint32_t height, const FigureWindow& window,
                                                      const D2D1_COLOR_F& color, float lineWidth, bool roundCorners,
                                                      int format) const;
    std::unique_ptr<Media::ResourceBuffer> drawFile(const std::wstring& file, uint32_t width, uint32_t height,
                                                    const D2D1_COLOR_F& color, int format) const;
    // A built-in shape's window.
    static std::unique_ptr<Media::ResourceBuffer> drawPath(const Figure& entry, uint32_t width, uint32_t height,
                                                           const FigureWindow& window, const D2D1_COLOR_F& color,
                                                           float lineWidth, bool roundCorners, int format);

    std::vector<Figure> entries_;
    ChoiceTable choices_;
    std::unique_ptr<FigureCache> cache_;
};

// The seven built-in wipes, then every "%Transition%\*.png" by name.
class TransitionList {
public:
    explicit TransitionList(const PathList& paths);
    TransitionList(const PathList& paths, const std::vector<std::wstring>& pngFiles);

    size_t size() const { return entries_.size(); }
    const Transition* find(int index) const;
    const ChoiceTable& getChoices() const { return choices_; }

private:
    std::vector<Transition> entries_;
    ChoiceTable choices_;
};

} // namespace Resource
