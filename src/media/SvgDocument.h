#pragma once

#include "media/SvgXml.h"
#include "system/FileStamp.h"

#include <d2d1.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Media {

class ResourceBuffer;

// An SVG file drawn as a figure. Wine's Direct2D has no SVG documents, so the file is parsed here
// and drawn with Direct2D by our own layer (SvgDraw.h: shapes, groups, uses and symbols,
// gradients, dashed strokes, clip paths, masks, text and images). A drawing whose fills share one
// colour (a fill of "currentColor" counting as the colour it names) is recoloured to the figure
// colour, with what paints with "currentColor"; one with several colours keeps them. Built and
// drawn on render worker threads.
class SvgDocument {
public:
    // Files larger than this are refused before they are read.
    static constexpr uint64_t maxFileSize = 16u << 20;
    // Path segments drawn per drawing: the platform's geometry fill slows down sharply with
    // very long paths, and no figure needs more.
    static constexpr size_t maxSegments = 20000;

    // Reads and parses the file; an unreadable, oversized or malformed file throws (logged).
    explicit SvgDocument(const std::wstring& path);
    // A tree parsed elsewhere (a font's glyph); `path` names it in the log, and images named by a
    // relative path are looked for in its folder.
    SvgDocument(SvgXmlElement root, const std::wstring& path);

    // The extension, in any case, is "svg".
    static bool canLoadFile(const std::wstring& path);
    // A document can be built from the file.
    static bool checkFile(const std::wstring& path);
    // The drawing in a new width x height texture (format 0: the pixel format), recoloured when
    // monochrome; null when the file cannot be read or drawn, or a size is 0. The files its images
    // tried to read go into `imageFiles`, when given (see drawSvg).
    static std::unique_ptr<ResourceBuffer> drawToBuffer(const std::wstring& path, uint32_t width, uint32_t height,
                                                        const D2D1_COLOR_F& color, int format,
                                                        System::StampedFiles* imageFiles = nullptr);

    bool isMonochrome() const { return monochrome_; }
    bool hasSize() const { return hasSize_; }
    // Every plain fill takes the colour's red, green and blue and keeps its own alpha.
    void setColor(const D2D1_COLOR_F& color);
    // The root's width and height.
    void setSize(float width, float height);
    // Draws into the target (inside its draw) with the document's viewport width x height, under
    // the target's transform; the files its images tried to read go into `imageFiles`, when given.
    void draw(ID2D1RenderTarget* target, float width, float height, System::StampedFiles* imageFiles = nullptr) const;
    // Draws with `transform` from the root's user space to the target's pixels, whatever the root's
    // size and view box say, in a viewport of width x height.
    void drawTransformed(ID2D1RenderTarget* target, const D2D1_MATRIX_3X2_F& transform, float width,
                         float height) const;

    const SvgXmlElement& getRoot() const { return root_; }

private:
    SvgXmlElement root_;
    // The file: images named by a relative path are looked for beside it.
    std::wstring path_;
    bool monochrome_ = true;
    bool hasSize_ = false;
};

} // namespace Media
