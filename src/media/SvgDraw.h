#pragma once

#include "media/SvgXml.h"
#include "system/FileStamp.h"

#include <d2d1.h>

#include <string>

namespace Media {

// Draws a parsed SVG tree with Direct2D: shapes, groups, <use> of elements and symbols, linear and
// radial gradients, strokes with their dashes, caps and joins (outlined here: Wine's Direct2D
// ignores stroke styles), "color" and "currentColor", clip paths and masks (also in bounding box
// units), group opacity, viewports of inner drawings and used symbols (clipped unless their
// "overflow" shows), "visibility" (inherited: a child may show again), text in a system font
// (DirectWrite) and embedded or neighbouring PNG and JPEG images. Shapes are filled as lines
// (SvgPathRecorder::replay). Wine's Direct2D has no layers, so a clipped, masked or faded element
// is drawn into a bitmap of its own, multiplied by its clip or mask on the CPU and drawn back at
// its opacity (past the layer budget a faded group is faded shape by shape). Whatever is not drawn
// is logged once a file and process; hostile files are bounded in references followed, segments,
// layers and pixels.
// `viewTransform` maps the root's user space to the target's pixels; `file` is the SVG's path
// (images are looked for beside it). The image files it tries to read go into `imageFiles`, when
// given, each stamped before its first read.
void drawSvg(ID2D1RenderTarget* target, const SvgXmlElement& root, float viewportWidth, float viewportHeight,
             const D2D1_MATRIX_3X2_F& viewTransform, const std::wstring& file, size_t maxSegments,
             System::StampedFiles* imageFiles = nullptr);

// The transform that fits a box of the size into a viewport as "preserveAspectRatio" says
// (default "xMidYMid meet").
D2D1_MATRIX_3X2_F svgViewBoxTransform(const D2D1_RECT_F& box, float width, float height, const std::string* aspect);

// The element's length attribute against `percentOf`, or `fallback` when it is missing or unreadable.
float svgAttributeLength(const SvgXmlElement& element, const char* key, float percentOf, float fallback);
// A number as an SVG attribute or path writes it, without losing precision.
std::string svgNumberText(float value);

} // namespace Media
