#include "media/SvgDocument.h"

#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "media/SvgGeometry.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Text.h"

#include <wrl/client.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace Media {

using Microsoft::WRL::ComPtr;

namespace {

constexpr const char* constructorPlace = "Media::SvgDocument::SvgDocument";

std::string readFile(const std::wstring& path)
{
    System::File file;
    file.open(path, System::File::Mode::read);
    if (file.getSize() > SvgDocument::maxFileSize) {
        throw System::Exception::fromMessage(constructorPlace, "svg file too large.", System::wideToUtf8(path));
    }
    return file.readAll();
}

// Style declarations ("fill:red; stroke:none") override the element's attributes. Only the
// first ones count, so that a huge style cannot make the work quadratic.
void applyStyle(SvgXmlElement& element)
{
    constexpr int maxDeclarations = 64;
    if (const std::string* style = element.find("style")) {
        const std::string text = *style;
        size_t pos = 0;
        for (int declarations = 0; pos < text.size() && declarations < maxDeclarations; ++declarations) {
            size_t end = text.find(';', pos);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string declaration = text.substr(pos, end - pos);
            const size_t colon = declaration.find(':');
            if (colon != std::string::npos) {
                const auto trim = [](std::string value) {
                    const size_t first = value.find_first_not_of(" \t\r\n");
                    const size_t last = value.find_last_not_of(" \t\r\n");
                    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
                };
                const std::string key = trim(declaration.substr(0, colon));
                const std::string value = trim(declaration.substr(colon + 1));
                bool replaced = false;
                for (auto& [name, existing] : element.attributes) {
                    if (name == key) {
                        existing = value;
                        replaced = true;
                    }
                }
                if (!replaced && !key.empty()) {
                    element.attributes.emplace_back(key, value);
                }
            }
            pos = end + 1;
        }
    }
    for (SvgXmlElement& child : element.children) {
        applyStyle(child);
    }
}

std::string colorText(const D2D1_COLOR_F& color)
{
    char text[128];
    std::snprintf(text, sizeof(text), "rgba(%.9g,%.9g,%.9g,%.9g)", color.r * 255.0f, color.g * 255.0f, color.b * 255.0f,
                  color.a);
    return text;
}

void setAttribute(SvgXmlElement& element, const char* key, std::string value)
{
    for (auto& [name, existing] : element.attributes) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    element.attributes.emplace_back(key, std::move(value));
}

// Whether every plain fill shares one red, green and blue; `color` collects the first.
bool checkMonochrome(const SvgXmlElement& element, D2D1_COLOR_F& color)
{
    if (const std::string* fill = element.find("fill")) {
        if (const std::optional<D2D1_COLOR_F> c = SvgGeometry::parseColor(*fill)) {
            if (c->r != color.r || c->g != color.g || c->b != color.b) {
                if (color.a > 0.0f) {
                    return false;
                }
                color = *c;
            }
        }
    }
    for (const SvgXmlElement& child : element.children) {
        if (!checkMonochrome(child, color)) {
            return false;
        }
    }
    return true;
}

void recolor(SvgXmlElement& element, const D2D1_COLOR_F& color)
{
    if (const std::string* fill = element.find("fill")) {
        if (const std::optional<D2D1_COLOR_F> c = SvgGeometry::parseColor(*fill)) {
            setAttribute(element, "fill", colorText(D2D1::ColorF(color.r, color.g, color.b, c->a)));
        }
    }
    for (SvgXmlElement& child : element.children) {
        recolor(child, color);
    }
}

// What an element inherits from its ancestors.
struct DrawState {
    std::optional<D2D1_COLOR_F> fill = D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f);
    std::optional<D2D1_COLOR_F> stroke;
    float fillOpacity = 1.0f;
    float strokeOpacity = 1.0f;
    float strokeWidth = 1.0f;
    float opacity = 1.0f;
    D2D1_FILL_MODE fillMode = D2D1_FILL_MODE_WINDING;
    D2D1::Matrix3x2F transform = D2D1::Matrix3x2F::Identity();
};

float attributeNumber(const SvgXmlElement& element, const char* key, float percentOf, float fallback)
{
    const std::string* text = element.find(key);
    if (!text) {
        return fallback;
    }
    return SvgGeometry::parseLength(*text, percentOf).value_or(fallback);
}

float clampUnit(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void inherit(const SvgXmlElement& element, DrawState& state)
{
    if (const std::string* fill = element.find("fill")) {
        state.fill = SvgGeometry::parseColor(*fill);
    }
    if (const std::string* stroke = element.find("stroke")) {
        state.stroke = SvgGeometry::parseColor(*stroke);
    }
    state.fillOpacity = clampUnit(attributeNumber(element, "fill-opacity", 1.0f, state.fillOpacity));
    state.strokeOpacity = clampUnit(attributeNumber(element, "stroke-opacity", 1.0f, state.strokeOpacity));
    state.strokeWidth = attributeNumber(element, "stroke-width", 1.0f, state.strokeWidth);
    // Group opacity is applied to each shape: overlapping shapes of a group show through.
    state.opacity *= clampUnit(attributeNumber(element, "opacity", 1.0f, 1.0f));
    if (const std::string* rule = element.find("fill-rule")) {
        state.fillMode = *rule == "evenodd" ? D2D1_FILL_MODE_ALTERNATE : D2D1_FILL_MODE_WINDING;
    }
    if (const std::string* transform = element.find("transform")) {
        if (const std::optional<D2D1_MATRIX_3X2_F> m = SvgGeometry::parseTransform(*transform)) {
            state.transform = D2D1::Matrix3x2F::ReinterpretBaseType(&*m)[0] * state.transform;
        }
    }
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// The shape's outline as path data; empty for elements that draw nothing.
std::string shapeData(const SvgXmlElement& element, float width, float height, bool& points, bool& closed)
{
    points = false;
    closed = false;
    const auto get = [&](const char* key, float percentOf) { return attributeNumber(element, key, percentOf, 0.0f); };
    if (element.name == "path") {
        const std::string* d = element.find("d");
        return d ? *d : std::string();
    }
    if (element.name == "rect") {
        const float x = get("x", width);
        const float y = get("y", height);
        const float w = get("width", width);
        const float h = get("height", height);
        if (!(w > 0.0f) || !(h > 0.0f)) {
            return {};
        }
        float rx = get("rx", width);
        float ry = get("ry", height);
        rx = element.find("rx") ? rx : ry;
        ry = element.find("ry") ? ry : rx;
        rx = std::fmin(std::fmax(rx, 0.0f), w / 2.0f);
        ry = std::fmin(std::fmax(ry, 0.0f), h / 2.0f);
        if (rx == 0.0f || ry == 0.0f) {
            return "M" + number(x) + "," + number(y) + "h" + number(w) + "v" + number(h) + "h" + number(-w) + "z";
        }
        const std::string arc = "a" + number(rx) + "," + number(ry) + " 0 0 1 ";
        return "M" + number(x + rx) + "," + number(y) + "h" + number(w - 2 * rx) + arc + number(rx) + "," + number(ry) +
               "v" + number(h - 2 * ry) + arc + number(-rx) + "," + number(ry) + "h" + number(-(w - 2 * rx)) + arc +
               number(-rx) + "," + number(-ry) + "v" + number(-(h - 2 * ry)) + arc + number(rx) + "," + number(-ry) +
               "z";
    }
    if (element.name == "circle" || element.name == "ellipse") {
        const float cx = get("cx", width);
        const float cy = get("cy", height);
        float rx = element.name == "circle" ? get("r", width) : get("rx", width);
        float ry = element.name == "circle" ? rx : get("ry", height);
        if (!(rx > 0.0f) || !(ry > 0.0f)) {
            return {};
        }
        const std::string arc = "A" + number(rx) + "," + number(ry) + " 0 1 0 ";
        return "M" + number(cx - rx) + "," + number(cy) + arc + number(cx + rx) + "," + number(cy) + arc +
               number(cx - rx) + "," + number(cy) + "Z";
    }
    if (element.name == "line") {
        return "M" + number(get("x1", width)) + "," + number(get("y1", height)) + "L" + number(get("x2", width)) + "," +
               number(get("y2", height));
    }
    if (element.name == "polygon" || element.name == "polyline") {
        points = true;
        closed = element.name == "polygon";
        const std::string* list = element.find("points");
        return list ? *list : std::string();
    }
    return {};
}

bool isSkipped(const SvgXmlElement& element)
{
    static const char* const hidden[] = {"defs",   "symbol",         "clipPath",       "mask",  "pattern",
                                         "marker", "linearGradient", "radialGradient", "style", "title",
                                         "desc",   "metadata",       "text",           "script"};
    for (const char* name : hidden) {
        if (element.name == name) {
            return true;
        }
    }
    const std::string* display = element.find("display");
    const std::string* visibility = element.find("visibility");
    return (display && *display == "none") || (visibility && *visibility == "hidden");
}

void paint(ID2D1RenderTarget* target, ID2D1Geometry* geometry, const std::optional<D2D1_COLOR_F>& color, float opacity,
           float strokeWidth, bool fill)
{
    if (!color || opacity <= 0.0f) {
        return;
    }
    D2D1_COLOR_F c = *color;
    c.a *= opacity;
    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(target->CreateSolidColorBrush(c, &brush))) {
        return;
    }
    if (fill) {
        target->FillGeometry(geometry, brush.Get());
    } else if (strokeWidth > 0.0f) {
        target->DrawGeometry(geometry, brush.Get(), strokeWidth);
    }
}

void drawElement(ID2D1RenderTarget* target, const SvgXmlElement& element, DrawState state, float width, float height,
                 size_t& budget)
{
    if (isSkipped(element)) {
        return;
    }
    inherit(element, state);
    if (element.name == "svg" || element.name == "g" || element.name == "a" || element.name == "switch") {
        for (const SvgXmlElement& child : element.children) {
            drawElement(target, child, state, width, height, budget);
        }
        return;
    }
    bool points = false;
    bool closed = false;
    const std::string data = shapeData(element, width, height, points, closed);
    if (data.empty()) {
        return;
    }
    ComPtr<ID2D1PathGeometry> geometry;
    if (FAILED(Direct2DService::Get().factory->CreatePathGeometry(&geometry))) {
        return;
    }
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(geometry->Open(&sink))) {
        return;
    }
    sink->SetFillMode(state.fillMode);
    const bool any = points ? SvgGeometry::addPoints(sink.Get(), data, closed, budget)
                            : SvgGeometry::addPathData(sink.Get(), data, budget);
    if (FAILED(sink->Close()) || !any) {
        return;
    }
    target->SetTransform(state.transform);
    // A line has no inside; open paths and polylines are filled as if closed.
    if (element.name != "line") {
        paint(target, geometry.Get(), state.fill, state.fillOpacity * state.opacity, 0.0f, true);
    }
    paint(target, geometry.Get(), state.stroke, state.strokeOpacity * state.opacity, state.strokeWidth, false);
}

} // namespace

SvgDocument::SvgDocument(const std::wstring& path)
{
    root_ = parseSvgXml(readFile(path));
    if (root_.name != "svg") {
        throw System::Exception::fromMessage(constructorPlace, "invalid svg file.", "the root is not svg");
    }
    applyStyle(root_);
    D2D1_COLOR_F color = D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f);
    monochrome_ = checkMonochrome(root_, color);
    if (color.a == 0.0f) {
        // Shapes without a fill of their own become white, and so recolourable.
        setAttribute(root_, "fill", colorText(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f)));
    }
    hasSize_ = root_.find("width") || root_.find("height");
}

bool SvgDocument::canLoadFile(const std::wstring& path)
{
    return System::FileName::getExtension(path) == L"svg";
}

bool SvgDocument::checkFile(const std::wstring& path)
{
    try {
        SvgDocument document(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SvgDocument::setColor(const D2D1_COLOR_F& color)
{
    recolor(root_, color);
}

void SvgDocument::setSize(float width, float height)
{
    setAttribute(root_, "width", number(width));
    setAttribute(root_, "height", number(height));
}

void SvgDocument::draw(ID2D1RenderTarget* target, float width, float height) const
{
    const float rootWidth = attributeNumber(root_, "width", width, width);
    const float rootHeight = attributeNumber(root_, "height", height, height);
    DrawState state;
    if (const std::string* text = root_.find("viewBox")) {
        if (const std::optional<D2D1_RECT_F> box = SvgGeometry::parseViewBox(*text)) {
            const float boxWidth = box->right - box->left;
            const float boxHeight = box->bottom - box->top;
            float sx = rootWidth / boxWidth;
            float sy = rootHeight / boxHeight;
            const std::string* aspect = root_.find("preserveAspectRatio");
            float dx = 0.0f;
            float dy = 0.0f;
            if (!aspect || aspect->find("none") == std::string::npos) {
                sx = sy = std::fmin(sx, sy);
                dx = (rootWidth - boxWidth * sx) / 2.0f;
                dy = (rootHeight - boxHeight * sy) / 2.0f;
            }
            state.transform = D2D1::Matrix3x2F::Translation(-box->left, -box->top) * D2D1::Matrix3x2F::Scale(sx, sy) *
                              D2D1::Matrix3x2F::Translation(dx, dy);
        }
    }
    const D2D1_MATRIX_3X2_F saved = [&] {
        D2D1_MATRIX_3X2_F m;
        target->GetTransform(&m);
        return m;
    }();
    size_t budget = maxSegments;
    drawElement(target, root_, state, rootWidth, rootHeight, budget);
    if (budget == 0) {
        System::Log::warn("Media::SvgDocument::draw", "svg drawing cut off after %u segments",
                          static_cast<unsigned>(maxSegments));
    }
    target->SetTransform(saved);
}

std::unique_ptr<ResourceBuffer> SvgDocument::drawToBuffer(const std::wstring& path, uint32_t width, uint32_t height,
                                                          const D2D1_COLOR_F& color, int format)
{
    if (width == 0 || height == 0) {
        return nullptr;
    }
    try {
        SvgDocument document(path);
        if (document.isMonochrome()) {
            document.setColor(color);
        }
        if (document.hasSize()) {
            document.setSize(static_cast<float>(width), static_cast<float>(height));
        }
        auto buffer = std::make_unique<ResourceBuffer>(
            width, height, format != DXGI_FORMAT_UNKNOWN ? format : Direct3DService::Get().pixelFormat);
        const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        buffer->clear(transparent);
        auto target = buffer->getSurface();
        {
            RenderTargetDirect3D::DrawScope scope(*target);
            document.draw(target->get(), static_cast<float>(buffer->width), static_cast<float>(buffer->height));
        }
        return buffer;
    } catch (const std::exception&) {
        // Logged where it was thrown; a bad figure file shows as an empty figure.
        return nullptr;
    }
}

} // namespace Media
