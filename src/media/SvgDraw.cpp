/*
 * Renders a parsed SVG element tree onto a Direct2D render target. drawSvg builds a Drawer, which
 * first indexes every id and every currentColor stop, then walks the tree. For each element,
 * drawElement works on its own copy of the inherited DrawState and then takes one of two routes.
 * drawLayered draws elements that are clipped, masked or faded as a whole into offscreen bitmaps
 * and multiplies them pixel by pixel. drawContent dispatches on the element name to shapes, text,
 * images, <use> and nested viewports. Counters shared by the whole walk (segments, visits,
 * useDepth, layerDepth, layersLeft) bound the work. The `target` pointer is swapped while drawing
 * into a layer and restored after. A non-null `measured` turns drawing into bounding-box
 * measurement.
 */
#include "media/SvgDraw.h"

#include "media/Direct2DService.h"
#include "media/ImageService.h"
#include "media/SvgGeometry.h"
#include "media/SvgImageSource.h"
#include "media/SvgPaint.h"
#include "media/SvgStrokeOutline.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <set>

namespace Media {

using Microsoft::WRL::ComPtr;

namespace {

// Passed to every warning this drawing logs, as the place it came from.
constexpr const char* place = "Media::SvgDocument::draw";
// Elements drawn through <use>: a file of nested uses (each level using the one below ten
// times) cannot multiply its work beyond this.
constexpr size_t maxVisits = 50000;
// How many <use> elements may be nested in one another; drawUse refuses a deeper one and notes it.
constexpr int maxUseDepth = 16;
// Clipped, masked or faded elements inside each other, and in all: each takes up to three bitmaps
// the size of the target.
constexpr int maxLayerDepth = 3;
constexpr int maxLayers = 16;
// collapseSpace stops adding characters once the collapsed UTF-8 text reaches this many bytes.
constexpr size_t maxTextLength = 4096;

// What an element inherits from its ancestors.
struct DrawState {
    // An element with no "fill" anywhere up its tree is filled opaque black.
    SvgPaint fill = SvgPaint::solid(D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f));
    SvgPaint stroke;
    // The "color" property, which "currentColor" paints with.
    D2D1_COLOR_F color = D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f);
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    // Product of the "opacity" of the element and all its ancestors, whereas fill and stroke
    // opacity are replaced by the nearest one set.
    float opacity = 1.0f;
    SvgStroke line;
    D2D1_FILL_MODE fillMode = D2D1_FILL_MODE_WINDING;
    // Used instead of fillMode only while clipping is set (see drawShape).
    D2D1_FILL_MODE clipMode = D2D1_FILL_MODE_WINDING;
    std::string fontFamily = "sans-serif";
    float fontSize = 16.0f;
    bool bold = false;
    bool italic = false;
    // Fraction of the text's total advance moved left of "x": 0 for start, 0.5 for middle, 1 for
    // end.
    float anchor = 0.0f;
    // Maps the element's user space to target pixels; each level premultiplies its own transform,
    // so the innermost applies first.
    D2D1::Matrix3x2F transform = D2D1::Matrix3x2F::Identity();
    // Inside a clip path: every shape is filled opaque by the clip rule, nothing stroked.
    bool clipping = false;
    // "visibility": a hidden group's children draw where they set it back to visible.
    bool visible = true;
};

float clampUnit(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Checked before drawing with a composed matrix: a huge scale or a degenerate view box can produce
// infinities or NaN, and such elements are skipped instead.
bool isFinite(const D2D1::Matrix3x2F& m)
{
    return std::isfinite(m._11) && std::isfinite(m._12) && std::isfinite(m._21) && std::isfinite(m._22) &&
           std::isfinite(m._31) && std::isfinite(m._32);
}

// The first number of a list such as a text's "x".
float firstNumber(const SvgXmlElement& element, const char* key, float percentOf)
{
    const std::string* text = element.find(key);
    if (!text) {
        return 0.0f;
    }
    const std::string_view list = *text;
    // Searching from the first non-separator makes " 10 20" end at the space after 10; for a
    // single number end is npos and the whole text is parsed, and an unparsable entry gives 0.
    const size_t end = list.find_first_of(" ,\t\r\n", list.find_first_not_of(" ,\t\r\n"));
    return SvgGeometry::parseLength(list.substr(0, end), percentOf).value_or(0.0f);
}

// The shape's outline as path data; empty for elements that draw nothing.
std::string shapeData(const SvgXmlElement& element, float width, float height, bool& points, bool& closed)
{
    // Reset first, so that every return path leaves both flags defined.
    points = false;
    closed = false;
    // A missing or unparsable length counts as 0; percentages are of the viewport width or height
    // given.
    const auto get = [&](const char* key, float percentOf) {
        return svgAttributeLength(element, key, percentOf, 0.0f);
    };
    if (element.name == "path") {
        const std::string* d = element.find("d");
        return d ? *d : std::string();
    }
    if (element.name == "rect") {
        const float x = get("x", width);
        const float y = get("y", height);
        const float w = get("width", width);
        const float h = get("height", height);
        // The negated comparisons also reject NaN, so a rect with a zero, negative or NaN side
        // draws nothing.
        if (!(w > 0.0f) || !(h > 0.0f)) {
            return {};
        }
        float rx = get("rx", width);
        float ry = get("ry", height);
        // A missing rx takes ry and then a missing ry takes rx: with only rx="5", rx stays 5 and
        // ry becomes 5; with only ry="3", both become 3.
        rx = element.find("rx") ? rx : ry;
        ry = element.find("ry") ? ry : rx;
        // Negative radii become 0 and each radius is capped at half its side, so opposite corners
        // cannot overlap.
        rx = std::fmin(std::fmax(rx, 0.0f), w / 2.0f);
        ry = std::fmin(std::fmax(ry, 0.0f), h / 2.0f);
        if (rx == 0.0f || ry == 0.0f) {
            return "M" + svgNumberText(x) + "," + svgNumberText(y) + "h" + svgNumberText(w) + "v" + svgNumberText(h) +
                   "h" + svgNumberText(-w) + "z";
        }
        // A relative arc with no rotation, small-arc flag 0 and sweep 1, so each corner is a
        // quarter ellipse. For x=0, y=0, w=10, h=6, rx=ry=2 the path starts "M2,0h6a2,2 0 0 1
        // 2,2v2".
        const std::string arc = "a" + svgNumberText(rx) + "," + svgNumberText(ry) + " 0 0 1 ";
        return "M" + svgNumberText(x + rx) + "," + svgNumberText(y) + "h" + svgNumberText(w - 2 * rx) + arc +
               svgNumberText(rx) + "," + svgNumberText(ry) + "v" + svgNumberText(h - 2 * ry) + arc +
               svgNumberText(-rx) + "," + svgNumberText(ry) + "h" + svgNumberText(-(w - 2 * rx)) + arc +
               svgNumberText(-rx) + "," + svgNumberText(-ry) + "v" + svgNumberText(-(h - 2 * ry)) + arc +
               svgNumberText(rx) + "," + svgNumberText(-ry) + "z";
    }
    if (element.name == "circle" || element.name == "ellipse") {
        const float cx = get("cx", width);
        const float cy = get("cy", height);
        // A circle's "r" takes its percentage of the width, and ry equals rx.
        float rx = element.name == "circle" ? get("r", width) : get("rx", width);
        float ry = element.name == "circle" ? rx : get("ry", height);
        if (!(rx > 0.0f) || !(ry > 0.0f)) {
            return {};
        }
        // An arc whose end point equals its start point draws nothing in SVG, so the ellipse is
        // drawn as two half arcs: from the left point to the right one, and back.
        const std::string arc = "A" + svgNumberText(rx) + "," + svgNumberText(ry) + " 0 1 0 ";
        return "M" + svgNumberText(cx - rx) + "," + svgNumberText(cy) + arc + svgNumberText(cx + rx) + "," +
               svgNumberText(cy) + arc + svgNumberText(cx - rx) + "," + svgNumberText(cy) + "Z";
    }
    // No length check: a zero-length line still yields path data.
    if (element.name == "line") {
        return "M" + svgNumberText(get("x1", width)) + "," + svgNumberText(get("y1", height)) + "L" +
               svgNumberText(get("x2", width)) + "," + svgNumberText(get("y2", height));
    }
    if (element.name == "polygon" || element.name == "polyline") {
        // The raw "points" text is returned; the flags make drawShape parse it with addPoints and
        // close it only for polygon.
        points = true;
        closed = element.name == "polygon";
        const std::string* list = element.find("points");
        return list ? *list : std::string();
    }
    return {};
}

// How far, in user units, a flattened curve may stray: a tenth of a pixel.
float tolerance(const DrawState& state)
{
    // The square root of the determinant's magnitude is the transform's mean scale. At a uniform
    // scale of 4 it is 4, and the tolerance is 0.025 user units, which is 0.1 pixel. A singular or
    // non-finite transform falls back to 0.1 user units.
    const float scale =
        std::sqrt(std::fabs(state.transform._11 * state.transform._22 - state.transform._12 * state.transform._21));
    return scale > 0.0f && std::isfinite(scale) ? 0.1f / scale : 0.1f;
}

// Strokes wider than this are not drawn: their outline's numbers would lose all precision.
constexpr float maxStrokeWidth = 1e6f;

bool isStroked(const DrawState& state)
{
    // Nothing is stroked inside a clip path. The width must be positive and below maxStrokeWidth,
    // which also rules out NaN.
    return !state.clipping && state.stroke.kind != SvgPaint::Kind::none && state.line.width > 0.0f &&
           state.line.width < maxStrokeWidth;
}

// A symbol's or inner drawing's view box fitted into its viewport of width x height.
void fitViewBox(const SvgXmlElement& element, float w, float h, DrawState& state)
{
    // A missing or unparsable viewBox leaves the transform untouched.
    if (const std::string* text = element.find("viewBox")) {
        if (const std::optional<D2D1_RECT_F> box = SvgGeometry::parseViewBox(*text)) {
            const D2D1_MATRIX_3X2_F fit = svgViewBoxTransform(*box, w, h, element.find("preserveAspectRatio"));
            // Premultiplied, so the view-box fit applies before everything already in the
            // transform.
            state.transform = D2D1::Matrix3x2F::ReinterpretBaseType(&fit)[0] * state.transform;
        }
    }
}

// Elements whose parts may overlap: drawn at a reduced opacity, they are drawn whole and then
// faded, so that one part does not show through another.
bool isContainer(const std::string& name)
{
    return name == "svg" || name == "g" || name == "a" || name == "switch" || name == "use";
}

// The union of rectangles, empty until the first.
struct SvgBounds {
    bool empty = true;
    D2D1_RECT_F rect{};

    void add(const D2D1_RECT_F& more)
    {
        // Inverted or non-finite rectangles are ignored, so they can neither widen the union nor
        // poison it with NaN.
        if (!(more.left <= more.right && more.top <= more.bottom) || !std::isfinite(more.left) ||
            !std::isfinite(more.right) || !std::isfinite(more.top) || !std::isfinite(more.bottom)) {
            return;
        }
        rect = empty ? more
                     : D2D1::RectF(std::fmin(rect.left, more.left), std::fmin(rect.top, more.top),
                                   std::fmax(rect.right, more.right), std::fmax(rect.bottom, more.bottom));
        empty = false;
    }
};

bool isShape(const std::string& name)
{
    return name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
           name == "polygon" || name == "polyline";
}

// Elements that draw nothing where they stand: definitions, used only by reference, and text
// about the drawing.
bool isDefinition(const std::string& name)
{
    static const char* const names[] = {"defs", "symbol", "clipPath", "mask", "linearGradient", "radialGradient",
                                        "stop", "style",  "title",    "desc", "metadata",       "script"};
    // Compared by content: std::string == const char*.
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

const std::string* reference(const SvgXmlElement& element, const char* key)
{
    const std::string* value = element.find(key);
    // Only a value that starts with "url(" counts; "none" or a bare name gives null and lookUp
    // finds nothing.
    return value && value->starts_with("url(") ? value : nullptr;
}

// Text laid out on one line: white space collapsed as SVG does by default.
std::wstring collapseSpace(const std::string& utf8)
{
    std::string text;
    for (const char c : utf8) {
        // Line breaks are dropped, not turned into spaces, so "a\nb" becomes "ab".
        if (c == '\n' || c == '\r') {
            continue;
        }
        const char d = c == '\t' ? ' ' : c;
        // Tabs become spaces, a run of spaces is kept as one, and leading spaces are never added:
        // "  a\tb \n c " becomes "a b c" once the trailing space is removed.
        if (d == ' ' && (text.empty() || text.back() == ' ')) {
            continue;
        }
        text += d;
        if (text.size() >= maxTextLength) {
            break;
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return System::utf8ToWide(text);
}

// A bitmap the size of the target to draw a clipped, masked or faded element into.
struct Offscreen {
    ComPtr<IWICBitmap> bitmap;
    ComPtr<ID2D1RenderTarget> target;
    UINT width = 0, height = 0;

    bool create(UINT w, UINT h)
    {
        width = w;
        height = h;
        bitmap = ImageService::get().createBitmap(width, height);
        // A software target over a premultiplied BGRA bitmap at 96 DPI, so one unit is one pixel
        // and coverUp can read the pixels back directly.
        const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
            D2D1_RENDER_TARGET_TYPE_SOFTWARE,
            D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96.0f, 96.0f);
        // On failure `bitmap` may already be set, but no target exists and the caller gives the
        // layer up.
        if (!bitmap || FAILED(System::Singleton<Media::Direct2DService>::get().factory->CreateWicBitmapRenderTarget(
                           bitmap.Get(), &properties, &target))) {
            return false;
        }
        target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
        // Left open for drawing: the owner must call EndDraw before the pixels are read, which
        // coverUp does for this cover and the callers do for the content layer.
        target->BeginDraw();
        target->Clear(D2D1::ColorF(0, 0, 0, 0));
        return true;
    }

    // Ends this drawing and multiplies the layer's pixels by it: as a clip, by what its shapes
    // cover; as a mask, by its luminance times its alpha (the premultiplied colour's luminance).
    bool coverUp(Offscreen& layer, bool clip)
    {
        // The layer is assumed to be the same size as this cover; both are created at the main
        // target's pixel size.
        const WICRect all{0, 0, INT(width), INT(height)};
        ComPtr<IWICBitmapLock> layerLock, coverLock;
        UINT layerStride = 0, coverStride = 0, layerSize = 0, coverSize = 0;
        BYTE* pixels = nullptr;
        BYTE* factors = nullptr;
        // The cover's drawing is ended here. The layer must already have ended its own, since its
        // pixels are locked for writing.
        if (FAILED(target->EndDraw()) ||
            FAILED(layer.bitmap->Lock(&all, WICBitmapLockRead | WICBitmapLockWrite, &layerLock)) ||
            FAILED(bitmap->Lock(&all, WICBitmapLockRead, &coverLock)) || FAILED(layerLock->GetStride(&layerStride)) ||
            FAILED(coverLock->GetStride(&coverStride)) || FAILED(layerLock->GetDataPointer(&layerSize, &pixels)) ||
            FAILED(coverLock->GetDataPointer(&coverSize, &factors))) {
            return false;
        }
        for (UINT y = 0; y < height; ++y) {
            BYTE* row = pixels + size_t(y) * layerStride;
            const BYTE* by = factors + size_t(y) * coverStride;
            for (UINT x = 0; x < width; ++x) {
                const BYTE* m = by + x * 4;
                // Pixels are BGRA, so m[0] is blue and m[2] is red. Because the colour is
                // premultiplied, its luminance already includes the mask's alpha. With an opaque
                // red mask pixel, k is 0.2125 and a content pixel (200,100,50,255) becomes
                // (43,21,11,54).
                const float k = clip ? m[3] / 255.0f : (0.0721f * m[0] + 0.7154f * m[1] + 0.2125f * m[2]) / 255.0f;
                for (int c = 0; c < 4; ++c) {
                    // All four channels are scaled alike, so the result stays correctly
                    // premultiplied.
                    row[x * 4 + c] = BYTE(std::lround(row[x * 4 + c] * k));
                }
            }
        }
        return true;
    }
};

// Walks one drawing. It holds the shared budgets, the id index and the target currently drawn
// into; it is made and destroyed for each drawSvg call.
class Drawer {
public:
    // ids and stopColors are declared before painter, so they exist when painter is built from
    // them; collectIds fills them afterwards in the body.
    Drawer(ID2D1RenderTarget* target, const SvgXmlElement& root, float width, float height, std::wstring file,
           size_t segments, System::StampedFiles* imageFiles)
        : target(target), width(width), height(height), file(std::move(file)),
          folder(System::FileName::getDirectory(this->file)), maxSegments(segments), segments(segments),
          imageFiles(imageFiles), painter(ids, stopColors, width, height)
    {
        collectIds(root, DrawState().color);
    }

    // A budget left at zero means the drawing was cut short, and this is logged once, when the
    // drawer ends.
    ~Drawer()
    {
        if (segments == 0) {
            System::Log::warn(place, "svg drawing cut off after %u segments", unsigned(maxSegments));
        }
        if (visits == 0) {
            System::Log::warn(place, "svg drawing cut off after %u elements", unsigned(maxVisits));
        }
    }

    void drawElement(const SvgXmlElement& element, DrawState state);

private:
    // Clip shapes are filled with this so that their cover's alpha is 1 wherever they reach; if
    // the brush cannot be made, the shape simply adds no coverage.
    ComPtr<ID2D1Brush> solidWhite()
    {
        ComPtr<ID2D1SolidColorBrush> brush;
        return SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &brush)) ? brush : nullptr;
    }
    void collectIds(const SvgXmlElement& element, D2D1_COLOR_F color);
    void note(const std::string& what);
    void inherit(const SvgXmlElement& element, DrawState& state) const;
    void drawContent(const SvgXmlElement& element, const DrawState& state);
    void drawChildren(const SvgXmlElement& element, const DrawState& state);
    void drawViewport(const SvgXmlElement& element, const D2D1_RECT_F& box, const D2D1::Matrix3x2F& outer,
                      const DrawState& inner);
    void drawClippedToBox(const SvgXmlElement& element, const D2D1_RECT_F& box, const D2D1::Matrix3x2F& outer,
                          const DrawState& inner);
    void drawBack(Offscreen& layer, float opacity);
    void drawUse(const SvgXmlElement& element, DrawState state);
    void drawShape(const SvgXmlElement& element, const DrawState& state);
    void drawText(const SvgXmlElement& element, const DrawState& state);
    void drawImage(const SvgXmlElement& element, const DrawState& state);
    void fill(ID2D1Geometry* geometry, const DrawState& state);
    void stroke(const std::vector<SvgPolyline>& lines, const D2D1_RECT_F& bounds, const DrawState& state);
    const SvgXmlElement* lookUp(const std::string* url, const char* kind);
    bool drawLayered(const SvgXmlElement& element, const DrawState& state, float inheritedOpacity);
    bool drawsOverlapping(const SvgXmlElement& element, const DrawState& state) const;
    std::optional<D2D1::Matrix3x2F> boundingBoxUnits(const SvgXmlElement& element, const DrawState& state);
    void measure(ID2D1Geometry* geometry, const D2D1::Matrix3x2F& transform);

    ID2D1RenderTarget* target;
    float width, height;
    std::wstring file;
    std::wstring folder;
    const size_t maxSegments;
    size_t segments;
    // Where the images' files go with their stamps; null when nobody asked.
    System::StampedFiles* imageFiles;
    size_t visits = maxVisits;
    int useDepth = 0;
    int layerDepth = 0;
    int layersLeft = maxLayers;
    SvgIdMap ids;
    SvgStopColorMap stopColors;
    SvgPainter painter;
    // While set, elements are measured into it instead of drawn (their bounding box).
    SvgBounds* measured = nullptr;
    // The elements being drawn, outermost first: a reference to one of them is a loop.
    std::vector<const SvgXmlElement*> path;
    std::set<std::string> noted;
};

// Also the "color" of each stop that paints with it, inherited along the file's tree.
void Drawer::collectIds(const SvgXmlElement& element, D2D1_COLOR_F color)
{
    // Indexes the whole tree, definitions included, since <use>, clip-path, mask and paints refer
    // to elements by id.
    if (const std::string* id = element.find("id")) {
        ids.emplace(*id, &element);
    }
    if (const std::string* text = element.find("color")) {
        // `color` is a by-value parameter, so a "color" set here reaches only this element's
        // subtree.
        color = SvgGeometry::parseColor(*text).value_or(color);
    }
    // A stop is drawn only through the gradient that refers to it, so its currentColor is fixed
    // here from the file's tree and not from wherever the gradient is used.
    if (const std::string* stop = element.find("stop-color"); stop && SvgPaint::isCurrentColor(*stop)) {
        stopColors.emplace(&element, color);
    }
    for (const SvgXmlElement& child : element.children) {
        collectIds(child, color);
    }
}

// Figures are drawn again at every frame: what a file leaves out is said once a process.
void Drawer::note(const std::string& what)
{
    // An empty reason means there is nothing to report. The per-drawer set filters repeats before
    // the process-wide mutex is taken.
    if (what.empty() || !noted.insert(what).second) {
        return;
    }
    static std::mutex mutex;
    // Keyed by file and reason, so each file reports each omission once per process, whichever
    // drawer finds it.
    static std::set<std::pair<std::wstring, std::string>> said;
    // A process drawing thousands of broken files stops saying so rather than keep every name.
    constexpr size_t maxSaid = 4096;
    {
        const std::lock_guard lock(mutex);
        if (said.size() >= maxSaid || !said.emplace(file, what).second) {
            return;
        }
    }
    System::Log::warnW(place, L"svg: %s is not drawn (%s)", System::utf8ToWide(what).c_str(), file.c_str());
}

// Applies the element's own presentation attributes to the state its parent passed down;
// attributes the element lacks leave the inherited values.
void Drawer::inherit(const SvgXmlElement& element, DrawState& state) const
{
    if (const std::string* fill = element.find("fill")) {
        state.fill = SvgPaint::parse(*fill);
    }
    if (const std::string* stroke = element.find("stroke")) {
        state.stroke = SvgPaint::parse(*stroke);
    }
    if (const std::string* color = element.find("color")) {
        state.color = SvgGeometry::parseColor(*color).value_or(state.color);
    }
    state.fillOpacity = clampUnit(svgAttributeLength(element, "fill-opacity", 1.0f, state.fillOpacity));
    state.strokeOpacity = clampUnit(svgAttributeLength(element, "stroke-opacity", 1.0f, state.strokeOpacity));
    // A percentage stroke width is taken of the viewport width.
    state.line.width = svgAttributeLength(element, "stroke-width", width, state.line.width);
    // Multiplied into each shape's paint; an element drawn as one layer takes its own back out.
    state.opacity *= clampUnit(svgAttributeLength(element, "opacity", 1.0f, 1.0f));
    if (const std::string* visibility = element.find("visibility")) {
        // Values other than visible, hidden and collapse leave the inherited visibility as it was.
        if (*visibility == "visible") {
            state.visible = true;
        } else if (*visibility == "hidden" || *visibility == "collapse") {
            state.visible = false;
        }
    }
    if (const std::string* rule = element.find("fill-rule")) {
        // Any rule but "evenodd" means nonzero winding; the same holds for the clip rule.
        state.fillMode = *rule == "evenodd" ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING;
    }
    if (const std::string* rule = element.find("clip-rule")) {
        state.clipMode = *rule == "evenodd" ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING;
    }
    if (const std::string* dashes = element.find("stroke-dasharray")) {
        state.line.dashes = SvgPainter::parseDashes(*dashes, width);
    }
    state.line.dashOffset = svgAttributeLength(element, "stroke-dashoffset", width, state.line.dashOffset);
    if (const std::string* cap = element.find("stroke-linecap")) {
        // An unknown cap value falls back to flat, and an unknown join value falls back to
        // miter-or-bevel.
        state.line.cap = *cap == "round"    ? D2D1_CAP_STYLE_ROUND
                         : *cap == "square" ? D2D1_CAP_STYLE_SQUARE
                                            : D2D1_CAP_STYLE_FLAT;
    }
    if (const std::string* join = element.find("stroke-linejoin")) {
        state.line.join = *join == "round"   ? D2D1_LINE_JOIN_ROUND
                          : *join == "bevel" ? D2D1_LINE_JOIN_BEVEL
                                             : D2D1_LINE_JOIN_MITER_OR_BEVEL;
    }
    state.line.miterLimit = svgAttributeLength(element, "stroke-miterlimit", 1.0f, state.line.miterLimit);
    if (const std::string* family = element.find("font-family")) {
        state.fontFamily = *family;
    }
    // A percentage font size is of the inherited size: "150%" under 16 gives 24.
    state.fontSize = svgAttributeLength(element, "font-size", state.fontSize, state.fontSize);
    if (const std::string* weight = element.find("font-weight")) {
        // Numeric weights of 600 or more are bold. A word other than bold or bolder fails to parse
        // and falls back to 400, so "normal" and "lighter" are not bold.
        state.bold =
            *weight == "bold" || *weight == "bolder" || svgAttributeLength(element, "font-weight", 1, 400) >= 600;
    }
    if (const std::string* style = element.find("font-style")) {
        state.italic = *style == "italic" || *style == "oblique";
    }
    if (const std::string* anchor = element.find("text-anchor")) {
        state.anchor = *anchor == "middle" ? 0.5f : (*anchor == "end" ? 1.0f : 0.0f);
    }
    if (const std::string* transform = element.find("transform")) {
        if (const std::optional<D2D1_MATRIX_3X2_F> m = SvgGeometry::parseTransform(*transform)) {
            state.transform = D2D1::Matrix3x2F::ReinterpretBaseType(&*m)[0] * state.transform;
        }
    }
}

// `state` is a copy, so whatever this element sets reaches only its own subtree.
void Drawer::drawElement(const SvgXmlElement& element, DrawState state)
{
    // A used-up segment budget stops all further drawing, and definitions are drawn only when
    // something refers to them.
    if (segments == 0 || isDefinition(element.name)) {
        return;
    }
    // The file's own elements are bounded by the parser; only those reached again are counted.
    if (useDepth > 0) {
        if (visits == 0) {
            return;
        }
        --visits;
    }
    if (const std::string* display = element.find("display"); display && *display == "none") {
        return;
    }
    // `path` holds the elements currently being drawn, so finding this element in it means a
    // reference has led back into its own ancestry.
    if (std::find(path.begin(), path.end(), &element) != path.end()) {
        note("an element that refers to itself");
        return;
    }
    path.push_back(&element);
    // Kept from before inherit: drawLayered draws a faded element's content at this value and
    // applies the element's own opacity once, when the layer is drawn back.
    const float inheritedOpacity = state.opacity;
    inherit(element, state);
    // A bounding box takes no account of clips, masks or opacity.
    if (isFinite(state.transform) && (measured || !drawLayered(element, state, inheritedOpacity))) {
        drawContent(element, state);
    }
    path.pop_back();
}

void Drawer::drawContent(const SvgXmlElement& element, const DrawState& state)
{
    const std::string& name = element.name;
    // The root has pushed itself onto `path`, so a size above one means this svg is nested.
    if (name == "svg" && path.size() > 1) {
        // A drawing inside the drawing: its own viewport, like a used symbol's.
        const float x = svgAttributeLength(element, "x", width, 0.0f),
                    y = svgAttributeLength(element, "y", height, 0.0f);
        // A missing width or height means the full top-level viewport, not the parent's.
        const float w = svgAttributeLength(element, "width", width, width);
        const float h = svgAttributeLength(element, "height", height, height);
        DrawState inner = state;
        inner.transform = D2D1::Matrix3x2F::Translation(x, y) * state.transform;
        fitViewBox(element, w, h, inner);
        if (isFinite(inner.transform)) {
            // The box is given in the parent's space (state.transform); the content is drawn
            // through the fitted inner transform.
            drawViewport(element, D2D1::RectF(x, y, x + w, y + h), state.transform, inner);
        }
    } else if (name == "svg" || name == "g" || name == "a" || name == "switch") {
        drawChildren(element, state);
    } else if (name == "use") {
        drawUse(element, state);
    } else if (isShape(name)) {
        drawShape(element, state);
    } else if (name == "text") {
        drawText(element, state);
    } else if (name == "image") {
        drawImage(element, state);
    } else {
        note("<" + name + ">");
    }
}

void Drawer::drawChildren(const SvgXmlElement& element, const DrawState& state)
{
    // Every child is drawn, for <switch> as for a group.
    for (const SvgXmlElement& child : element.children) {
        drawElement(child, state);
    }
}

void Drawer::drawUse(const SvgXmlElement& element, DrawState state)
{
    const std::string* href = element.find("href");
    // Only "#id" references are followed; anything else refers to another file and is noted.
    if (!href || !href->starts_with("#")) {
        note("<use> of another file");
        return;
    }
    const auto found = ids.find(std::string_view(*href).substr(1));
    if (found == ids.end()) {
        return;
    }
    if (useDepth >= maxUseDepth) {
        note("<use> nested too deeply");
        return;
    }
    const SvgXmlElement& used = *found->second;
    // Refusing an element already on `path` stops a <use> that points at one of its own ancestors.
    if (std::find(path.begin(), path.end(), &used) != path.end()) {
        note("an element that refers to itself");
        return;
    }
    // Premultiplied onto a state that already carries the <use>'s own transform, so x and y move
    // the content within the <use>'s coordinates.
    state.transform = D2D1::Matrix3x2F::Translation(svgAttributeLength(element, "x", width, 0.0f),
                                                    svgAttributeLength(element, "y", height, 0.0f)) *
                      state.transform;
    // A raised useDepth makes drawElement charge each element drawn below against `visits`.
    ++useDepth;
    // A symbol is a definition, and drawElement would skip it, so it is pushed, inherited and
    // drawn here through its own viewport.
    if (used.name == "symbol") {
        path.push_back(&used);
        inherit(used, state);
        const D2D1::Matrix3x2F outer = state.transform;
        // The width and height come from the <use> and default to the full viewport.
        const float w = svgAttributeLength(element, "width", width, width);
        const float h = svgAttributeLength(element, "height", height, height);
        fitViewBox(used, w, h, state);
        if (isFinite(state.transform)) {
            drawViewport(used, D2D1::RectF(0.0f, 0.0f, w, h), outer, state);
        }
        path.pop_back();
    } else {
        drawElement(used, state);
    }
    // Restored on every path that raised it; the early returns above come before the increment.
    --useDepth;
}

// What a viewport (an inner drawing's, a used symbol's) holds shows only inside it unless its
// "overflow" says otherwise; `box` is the viewport in the user space of `outer`.
void Drawer::drawViewport(const SvgXmlElement& element, const D2D1_RECT_F& box, const D2D1::Matrix3x2F& outer,
                          const DrawState& inner)
{
    const std::string* overflow = element.find("overflow");
    // A bounding box ignores clipping, so measurement walks the children directly.
    if (measured || (overflow && (*overflow == "visible" || *overflow == "auto"))) {
        drawChildren(element, inner);
        return;
    }
    if (!(box.right > box.left && box.bottom > box.top)) {
        return;
    }
    // Turned by quarter turns at most, the box stays a rectangle of the target.
    const bool axisAligned = (outer._12 == 0.0f && outer._21 == 0.0f) || (outer._11 == 0.0f && outer._22 == 0.0f);
    if (!axisAligned) {
        drawClippedToBox(element, box, outer, inner);
        return;
    }
    // PushAxisAlignedClip reads the current transform, so outer must be set first; the children
    // set their own transforms afterwards.
    target->SetTransform(outer);
    target->PushAxisAlignedClip(box, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    // The clip is popped from the target it was pushed onto.
    ID2D1RenderTarget* const clipped = target;
    drawChildren(element, inner);
    clipped->PopAxisAlignedClip();
}

// A viewport turned or skewed: its content is drawn into a layer that the box covers.
void Drawer::drawClippedToBox(const SvgXmlElement& element, const D2D1_RECT_F& box, const D2D1::Matrix3x2F& outer,
                              const DrawState& inner)
{
    if (layerDepth >= maxLayerDepth || layersLeft == 0) {
        note("clip paths and masks nested too deeply or too many");
        return;
    }
    // The slot is spent even if creating the bitmaps fails, which keeps a failing target from
    // being retried for every element.
    --layersLeft;
    const D2D1_SIZE_U size = target->GetPixelSize();
    Offscreen content, cover;
    ComPtr<ID2D1SolidColorBrush> white;
    if (size.width == 0 || size.height == 0 || !content.create(size.width, size.height) ||
        !cover.create(size.width, size.height) ||
        FAILED(cover.target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &white))) {
        return;
    }
    ID2D1RenderTarget* const outerTarget = target;
    // Drawing the children into the layer counts toward the nesting limit, so clips or masks
    // inside them meet the limit sooner.
    ++layerDepth;
    target = content.target.Get();
    drawChildren(element, inner);
    --layerDepth;
    target = outerTarget;
    cover.target->SetTransform(outer);
    // The box's cover is opaque exactly where the viewport lies, and coverUp keeps the content
    // only there.
    cover.target->FillRectangle(box, white.Get());
    // The content layer must end its drawing before its pixels are locked in coverUp.
    if (SUCCEEDED(content.target->EndDraw()) && cover.coverUp(content, true)) {
        drawBack(content, 1.0f);
    }
}

// A finished layer drawn over the target, pixel for pixel.
void Drawer::drawBack(Offscreen& layer, float opacity)
{
    ComPtr<ID2D1Bitmap> result;
    if (SUCCEEDED(target->CreateBitmapFromWicBitmap(layer.bitmap.Get(), nullptr, &result))) {
        // The layer holds finished target pixels, so it is drawn with no transform, one pixel to
        // one pixel, and nearest-neighbour sampling loses nothing.
        target->SetTransform(D2D1::Matrix3x2F::Identity());
        target->DrawBitmap(result.Get(), D2D1::RectF(0, 0, float(layer.width), float(layer.height)), opacity,
                           D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    }
}

void Drawer::fill(ID2D1Geometry* geometry, const DrawState& state)
{
    // The geometry's untransformed bounds go to makeBrush along with the paint.
    D2D1_RECT_F bounds{};
    if (FAILED(geometry->GetBounds(nullptr, &bounds))) {
        return;
    }
    std::string why;
    // Inside a clip every shape is opaque white, whatever its fill and opacity.
    const ComPtr<ID2D1Brush> brush = state.clipping ? solidWhite()
                                                    : painter.makeBrush(target, state.fill.resolved(state.color),
                                                                        state.fillOpacity * state.opacity, bounds, why);
    note(why);
    if (brush) {
        target->FillGeometry(geometry, brush.Get());
    }
}

void Drawer::stroke(const std::vector<SvgPolyline>& lines, const D2D1_RECT_F& bounds, const DrawState& state)
{
    std::string why;
    // Combines the stroke paint with the stroke opacity and the element's accumulated opacity.
    const ComPtr<ID2D1Brush> brush =
        painter.makeBrush(target, state.stroke.resolved(state.color), state.strokeOpacity * state.opacity, bounds, why);
    note(why);
    ComPtr<ID2D1PathGeometry> outline;
    ComPtr<ID2D1GeometrySink> sink;
    if (!brush || FAILED(System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry(&outline)) ||
        FAILED(outline->Open(&sink))) {
        return;
    }
    // The outline is filled with nonzero winding, so the parts of a stroke where the outline
    // overlaps itself do not cancel out.
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    addSvgStrokeOutline(sink.Get(), lines, state.line, bounds, tolerance(state), why);
    note(why);
    if (SUCCEEDED(sink->Close())) {
        target->FillGeometry(outline.Get(), brush.Get());
    }
}

void Drawer::drawShape(const SvgXmlElement& element, const DrawState& state)
{
    bool points = false;
    bool closed = false;
    // A hidden shape produces no data, so it neither draws nor counts in a measured bounding box.
    const std::string data = state.visible ? shapeData(element, width, height, points, closed) : std::string();
    if (data.empty()) {
        return;
    }
    // Filled and stroked as lines: see SvgPathRecorder::replay.
    SvgPathRecorder recorder(tolerance(state));
    // Both parsers draw from the shared `segments` budget; false or no figures means nothing
    // usable was parsed.
    const bool any = points ? SvgGeometry::addPoints(&recorder, data, closed, segments)
                            : SvgGeometry::addPathData(&recorder, data, segments);
    ComPtr<ID2D1PathGeometry> geometry;
    ComPtr<ID2D1GeometrySink> sink;
    if (!any || recorder.figures.empty() ||
        FAILED(System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry(&geometry)) ||
        FAILED(geometry->Open(&sink))) {
        return;
    }
    // The clip rule replaces the fill rule only for shapes inside a clip path.
    sink->SetFillMode(state.clipping ? state.clipMode : state.fillMode);
    recorder.replay(sink.Get());
    D2D1_RECT_F bounds{};
    if (FAILED(sink->Close()) || FAILED(geometry->GetBounds(nullptr, &bounds))) {
        return;
    }
    // Measured in the target's space given by state.transform; when called from boundingBoxUnits
    // that is the element's own user space.
    if (measured) {
        measure(geometry.Get(), state.transform);
        return;
    }
    target->SetTransform(state.transform);
    // A line has no inside; open paths and polylines are filled as if closed.
    if (element.name != "line") {
        // Filled before stroking, so the stroke lies on top of the fill.
        fill(geometry.Get(), state);
    }
    if (isStroked(state)) {
        stroke(recorder.figures, bounds, state);
    }
}

void Drawer::drawText(const SvgXmlElement& element, const DrawState& state)
{
    // Only the element's own text and the text of its direct <tspan> children are used, in that
    // order; tspan positions are ignored.
    std::string utf8 = element.text;
    for (const SvgXmlElement& child : element.children) {
        if (child.name == "tspan") {
            utf8 += child.text;
        }
    }
    const std::wstring text = collapseSpace(utf8);
    // A font size above 1e6 is skipped, as the glyph outlines would lose their precision.
    if (!state.visible || text.empty() || !(state.fontSize > 0.0f) || state.fontSize > 1e6f) {
        return;
    }
    // The first family of the list; the font register gives its default for an unknown one.
    std::string family = state.fontFamily.substr(0, state.fontFamily.find(','));
    family.erase(std::remove_if(family.begin(), family.end(), [](char c) { return c == '\'' || c == '"'; }),
                 family.end());
    family.erase(0, family.find_first_not_of(' '));
    family.erase(family.find_last_not_of(' ') + 1);
    const ComPtr<IDWriteFont> font = System::Singleton<Media::Direct2DService>::get().fontManager.getFont(
        System::utf8ToWide(family), {.bold = state.bold, .italic = state.italic});
    ComPtr<IDWriteFontFace> face;
    if (!font || FAILED(font->CreateFontFace(&face))) {
        return;
    }
    std::vector<UINT32> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        UINT32 code = text[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is passed through as it is.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        codes.push_back(code);
    }
    std::vector<UINT16> glyphs(codes.size());
    std::vector<DWRITE_GLYPH_METRICS> metrics(codes.size());
    DWRITE_FONT_METRICS fontMetrics{};
    face->GetMetrics(&fontMetrics);
    if (FAILED(face->GetGlyphIndices(codes.data(), UINT32(codes.size()), glyphs.data())) ||
        FAILED(face->GetDesignGlyphMetrics(glyphs.data(), UINT32(glyphs.size()), metrics.data(), FALSE)) ||
        fontMetrics.designUnitsPerEm == 0) {
        return;
    }
    std::vector<float> advances;
    float total = 0.0f;
    for (const DWRITE_GLYPH_METRICS& m : metrics) {
        // One glyph per code point, with no shaping or kerning. Design units are scaled to the
        // font size: an advance of 1024 in a 2048-unit em at size 16 is 8.
        advances.push_back(float(m.advanceWidth) * state.fontSize / float(fontMetrics.designUnitsPerEm));
        total += advances.back();
    }
    ComPtr<ID2D1PathGeometry> geometry;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(System::Singleton<Media::Direct2DService>::get().factory->CreatePathGeometry(&geometry)) ||
        FAILED(geometry->Open(&sink))) {
        return;
    }
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    const HRESULT outlined = face->GetGlyphRunOutline(state.fontSize, glyphs.data(), advances.data(), nullptr,
                                                      UINT32(glyphs.size()), FALSE, FALSE, sink.Get());
    // The sink is closed before the outline's result is checked, so it is closed even if outlining
    // failed.
    if (FAILED(sink->Close()) || FAILED(outlined)) {
        return;
    }
    const float x = firstNumber(element, "x", width), y = firstNumber(element, "y", height);
    DrawState placed = state;
    // The run's origin is its baseline start. With text-anchor middle, a total advance of 80 and
    // x=100, the text starts at 60.
    placed.transform = D2D1::Matrix3x2F::Translation(x - total * state.anchor, y) * state.transform;
    if (!isFinite(placed.transform)) {
        return;
    }
    if (measured) {
        measure(geometry.Get(), placed.transform);
        return;
    }
    target->SetTransform(placed.transform);
    fill(geometry.Get(), placed);
    D2D1_RECT_F bounds{};
    if (isStroked(placed) && SUCCEEDED(geometry->GetBounds(nullptr, &bounds))) {
        // Strokes are made from polylines, so the same glyph run is outlined again into a recorder
        // that flattens it at this transform's tolerance.
        SvgPathRecorder recorder(tolerance(placed));
        if (SUCCEEDED(face->GetGlyphRunOutline(state.fontSize, glyphs.data(), advances.data(), nullptr,
                                               UINT32(glyphs.size()), FALSE, FALSE, &recorder))) {
            stroke(recorder.figures, bounds, placed);
        }
    }
}

void Drawer::drawImage(const SvgXmlElement& element, const DrawState& state)
{
    const std::string* href = element.find("href");
    // Images add nothing to a clip and are not drawn while hidden.
    if (!href || state.clipping || !state.visible) {
        return;
    }
    if (measured) {
        // Its viewport; an image without a width and height counts for nothing.
        const float x = svgAttributeLength(element, "x", width, 0.0f),
                    y = svgAttributeLength(element, "y", height, 0.0f);
        // While measuring, the image file is not read, so only an explicit width and height give
        // it a box.
        const float w = svgAttributeLength(element, "width", width, 0.0f);
        const float h = svgAttributeLength(element, "height", height, 0.0f);
        ComPtr<ID2D1RectangleGeometry> box;
        if (w > 0.0f && h > 0.0f &&
            SUCCEEDED(System::Singleton<Media::Direct2DService>::get().factory->CreateRectangleGeometry(
                D2D1::RectF(x, y, x + w, y + h), &box))) {
            measure(box.Get(), state.transform);
        }
        return;
    }
    std::string why;
    // Relative references resolve against the file's folder; when imageFiles is set, the files
    // read are recorded there with their stamps.
    const std::optional<std::string> bytes = readSvgImage(*href, folder, why, imageFiles);
    note(why);
    if (!bytes) {
        return;
    }
    ComPtr<ID2D1Bitmap> bitmap;
    try {
        // Attach adopts the returned bitmap without adding a reference; a decoding failure that
        // throws is noted and the image is skipped.
        bitmap.Attach(ImageService::get().loadFromMemory(bytes->data(), bytes->size(), target));
    } catch (const std::exception&) {
        note("an image that cannot be decoded");
        return;
    }
    const D2D1_SIZE_F size = bitmap->GetSize();
    const float x = svgAttributeLength(element, "x", width, 0.0f), y = svgAttributeLength(element, "y", height, 0.0f);
    // A missing width or height falls back to the image's own size.
    const float w = svgAttributeLength(element, "width", width, size.width);
    const float h = svgAttributeLength(element, "height", height, size.height);
    if (!(w > 0.0f && h > 0.0f)) {
        return;
    }
    // The image's pixel rectangle is fitted into the viewport like a view box, honouring
    // preserveAspectRatio.
    const D2D1_MATRIX_3X2_F fit =
        svgViewBoxTransform(D2D1::RectF(0, 0, size.width, size.height), w, h, element.find("preserveAspectRatio"));
    const D2D1::Matrix3x2F transform =
        D2D1::Matrix3x2F::ReinterpretBaseType(&fit)[0] * D2D1::Matrix3x2F::Translation(x, y) * state.transform;
    if (!isFinite(transform)) {
        return;
    }
    // Only the viewport shows: a "slice" fit overflows it.
    target->SetTransform(D2D1::Matrix3x2F::Translation(x, y) * state.transform);
    // The clip is pushed in viewport space, before the fitted transform is set for the bitmap
    // itself.
    target->PushAxisAlignedClip(D2D1::RectF(0, 0, w, h), D2D1_ANTIALIAS_MODE_ALIASED);
    target->SetTransform(transform);
    // Only the accumulated element opacity applies to an image; fill opacity does not.
    target->DrawBitmap(bitmap.Get(), D2D1::RectF(0, 0, size.width, size.height), clampUnit(state.opacity),
                       D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    target->PopAxisAlignedClip();
}

const SvgXmlElement* Drawer::lookUp(const std::string* url, const char* kind)
{
    if (!url) {
        return nullptr;
    }
    const SvgPaint paint = SvgPaint::parse(*url);
    const auto found = ids.find(paint.id);
    return paint.kind == SvgPaint::Kind::reference && found != ids.end() && found->second->name == kind ? found->second
                                                                                                        : nullptr;
}

bool Drawer::drawsOverlapping(const SvgXmlElement& element, const DrawState& state) const
{
    // Containers may always hold overlapping parts.
    if (isContainer(element.name)) {
        return true;
    }
    // A single shape or text overlaps itself only when it is both filled and stroked; otherwise
    // fading each paint gives the same result without a layer.
    return (isShape(element.name) || element.name == "text") && state.fill.kind != SvgPaint::Kind::none &&
           isStroked(state);
}

// The transform from an element's bounding box units to its user space; none when the box has
// no area, as such an element is not drawn.
std::optional<D2D1::Matrix3x2F> Drawer::boundingBoxUnits(const SvgXmlElement& element, const DrawState& state)
{
    SvgBounds box;
    DrawState local = state;
    // Measured with an identity transform, so the box is in the element's own user space, after
    // its own transform.
    local.transform = D2D1::Matrix3x2F::Identity();
    // No other measurement can be running here: drawElement bypasses drawLayered while `measured`
    // is set, so this never nests.
    measured = &box;
    // drawContent, not drawElement, so this element's own clip, mask and opacity are not applied
    // again.
    drawContent(element, local);
    measured = nullptr;
    const float w = box.rect.right - box.rect.left, h = box.rect.bottom - box.rect.top;
    if (box.empty || !(w > 0.0f && h > 0.0f)) {
        return std::nullopt;
    }
    // Maps the unit square onto the box: for a box from (10,20) to (50,40), the point (0.5,0.5)
    // maps to (30,30).
    return D2D1::Matrix3x2F::Scale(w, h) * D2D1::Matrix3x2F::Translation(box.rect.left, box.rect.top);
}

void Drawer::measure(ID2D1Geometry* geometry, const D2D1::Matrix3x2F& transform)
{
    D2D1_RECT_F bounds{};
    // Callers set `measured` before measuring; bounds that cannot be computed add nothing.
    if (SUCCEEDED(geometry->GetBounds(transform, &bounds))) {
        measured->add(bounds);
    }
}

// An element with a clip path or a mask, or a group faded as a whole, is drawn into a layer of its
// own that is then clipped or masked and faded. False when the element needs none.
bool Drawer::drawLayered(const SvgXmlElement& element, const DrawState& state, float inheritedOpacity)
{
    const SvgXmlElement* clip = lookUp(reference(element, "clip-path"), "clipPath");
    // A clip path's content may itself be clipped, but it is never masked or faded.
    const SvgXmlElement* mask = state.clipping ? nullptr : lookUp(reference(element, "mask"), "mask");
    // The element's own opacity only; state.opacity already includes it multiplied with its
    // ancestors'.
    const float opacity = clampUnit(svgAttributeLength(element, "opacity", 1.0f, 1.0f));
    const bool faded = !state.clipping && opacity < 1.0f && drawsOverlapping(element, state);
    if (!clip && !mask && !faded) {
        return false;
    }
    // Returning true with nothing drawn: a container at opacity 0 shows nothing.
    if (faded && !(opacity > 0.0f)) {
        return true;
    }
    // A clip or mask that is one of the elements being drawn would draw itself; the element is
    // dropped.
    for (const SvgXmlElement* used : {clip, mask}) {
        if (used && std::find(path.begin(), path.end(), used) != path.end()) {
            note("an element that refers to itself");
            return true;
        }
    }
    const auto inBoxUnits = [](const SvgXmlElement* used, const char* key) {
        const std::string* units = used ? used->find(key) : nullptr;
        return units && *units == "objectBoundingBox";
    };
    const bool clipInBox = inBoxUnits(clip, "clipPathUnits");
    const bool maskInBox = inBoxUnits(mask, "maskContentUnits");
    std::optional<D2D1::Matrix3x2F> box;
    if (clipInBox || maskInBox) {
        box = boundingBoxUnits(element, state);
        // An object-bounding-box clip or mask on an element with no area leaves nothing to draw.
        if (!box) {
            return true;
        }
    }
    if (layerDepth >= maxLayerDepth || layersLeft == 0) {
        // A layer only for opacity can be done without one: returning false lets drawContent draw
        // each paint at the multiplied opacity.
        if (!clip && !mask) {
            // Faded shape by shape instead.
            return false;
        }
        note("clip paths and masks nested too deeply or too many");
        return true;
    }
    // Spent before the bitmaps are made, so a failing creation still uses up a slot.
    --layersLeft;
    const D2D1_SIZE_U size = target->GetPixelSize();
    Offscreen content, clipCover, maskCover;
    if (size.width == 0 || size.height == 0 || !content.create(size.width, size.height) ||
        (clip && !clipCover.create(size.width, size.height)) || (mask && !maskCover.create(size.width, size.height))) {
        return true;
    }
    DrawState contentState = state;
    if (faded) {
        // Takes the element's own opacity back out, to be applied once by drawBack: with a parent
        // at 0.5 and the element at 0.4, the content draws at 0.5 and the layer is drawn back at
        // 0.4, giving 0.2.
        contentState.opacity = inheritedOpacity;
    }
    ID2D1RenderTarget* const outer = target;
    ++layerDepth;
    target = content.target.Get();
    drawContent(element, contentState);
    // Clip and mask content is in bounding-box units mapped into the element's user space, or
    // directly in that user space; both end in the element's transform.
    const auto units = [&](bool inBox) { return inBox ? *box * state.transform : state.transform; };
    if (clip) {
        target = clipCover.target.Get();
        // A fresh state, not inherited from the element: the clip's content takes only the clip
        // path's own attributes and its descendants'.
        DrawState clipState;
        clipState.clipping = true;
        clipState.transform = units(clipInBox);
        // On `path` while drawn, so a <use> inside the clip that leads back to it is refused.
        path.push_back(clip);
        inherit(*clip, clipState);
        drawChildren(*clip, clipState);
        path.pop_back();
    }
    if (mask) {
        target = maskCover.target.Get();
        // A fresh state, so the mask content starts from the default black fill and full opacity.
        DrawState maskState;
        maskState.transform = units(maskInBox);
        path.push_back(mask);
        drawChildren(*mask, maskState);
        path.pop_back();
    }
    --layerDepth;
    target = outer;
    // The content is ended first, then multiplied by the clip's coverage and then by the mask's
    // luminance.
    if (FAILED(content.target->EndDraw()) || (clip && !clipCover.coverUp(content, true)) ||
        (mask && !maskCover.coverUp(content, false))) {
        return true;
    }
    drawBack(content, faded ? opacity : 1.0f);
    return true;
}

} // namespace

D2D1_MATRIX_3X2_F svgViewBoxTransform(const D2D1_RECT_F& box, float width, float height, const std::string* aspect)
{
    const float boxWidth = box.right - box.left;
    const float boxHeight = box.bottom - box.top;
    // A view box with no width or height gives infinite or NaN scales, and the callers then reject
    // the result through isFinite.
    float sx = width / boxWidth;
    float sy = height / boxHeight;
    float dx = 0.0f;
    float dy = 0.0f;
    if (!aspect || aspect->find("none") == std::string::npos) {
        const bool slice = aspect && aspect->find("slice") != std::string::npos;
        // Uniform scaling: "meet" (the default) takes the smaller ratio so the whole box fits,
        // "slice" takes the larger so the viewport is covered.
        sx = sy = slice ? std::fmax(sx, sy) : std::fmin(sx, sy);
        // Alignment is found by substring: the min keyword puts the leftover space at the end, the
        // max keyword at the start, and anything else splits it evenly.
        const auto align = [&](const char* min, const char* max) {
            if (aspect && aspect->find(min) != std::string::npos) {
                return 0.0f;
            }
            return aspect && aspect->find(max) != std::string::npos ? 1.0f : 0.5f;
        };
        dx = (width - boxWidth * sx) * align("xMin", "xMax");
        // Matches the capital Y in keywords such as "xMidYMax". Fitting a 100x50 box into 200x200
        // by default scales by 2 and gives dy = (200 - 100) * 0.5 = 50.
        dy = (height - boxHeight * sy) * align("YMin", "YMax");
    }
    // The box origin is moved to zero first, then scaled, then offset for alignment; with "none"
    // each axis stretches on its own and there is no offset.
    return D2D1::Matrix3x2F::Translation(-box.left, -box.top) * D2D1::Matrix3x2F::Scale(sx, sy) *
           D2D1::Matrix3x2F::Translation(dx, dy);
}

void drawSvg(ID2D1RenderTarget* target, const SvgXmlElement& root, float viewportWidth, float viewportHeight,
             const D2D1_MATRIX_3X2_F& viewTransform, const std::wstring& file, size_t maxSegments,
             System::StampedFiles* imageFiles)
{
    // One drawer per call, so budgets, notes and layer counts start fresh for each drawing.
    Drawer drawer(target, root, viewportWidth, viewportHeight, file, maxSegments, imageFiles);
    DrawState state;
    // The view transform maps the root's user space to the target and is the start of every
    // element's transform.
    state.transform = D2D1::Matrix3x2F::ReinterpretBaseType(&viewTransform)[0];
    drawer.drawElement(root, state);
}

float svgAttributeLength(const SvgXmlElement& element, const char* key, float percentOf, float fallback)
{
    const std::string* text = element.find(key);
    // A missing or unparsable value gives the fallback; percentages are taken of percentOf.
    return text ? SvgGeometry::parseLength(*text, percentOf).value_or(fallback) : fallback;
}

std::string svgNumberText(float value)
{
    char text[32];
    // Nine significant digits are enough to read back the same float when shapeData's path text is
    // parsed again.
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

} // namespace Media
