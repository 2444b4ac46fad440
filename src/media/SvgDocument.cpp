/*
 * Loads an SVG file or an already parsed tree, folds each element's style declarations into its
 * attributes, and decides once whether the drawing uses one colour so it can be recoloured later.
 * The constructor prepares the tree by applying styles, adding a default white fill and adding a
 * default black "color". setColor and setSize then edit attributes, and draw or drawTransformed
 * pass the tree to drawSvg under a computed transform, restoring the target's transform
 * afterwards. drawToBuffer runs this whole sequence into a new texture and turns any failure into
 * a null result.
 */
#include "media/SvgDocument.h"

#include "media/Direct3DService.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "media/SvgDraw.h"
#include "media/SvgGeometry.h"
#include "media/SvgPaint.h"
#include "system/Exception.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Text.h"

#include <cstdio>
#include <optional>

namespace Media {

namespace {

// Named by readFile's size check and by the root check.
constexpr const char* constructorPlace = "Media::SvgDocument::SvgDocument";

std::string readFile(const std::wstring& path)
{
    System::File file;
    file.open(path, System::File::Mode::read);
    // The size is checked on the open file before any byte is read, and the path goes into the
    // message as UTF-8.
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
        // Copied because the loop below may add attributes, which changes the list that the found
        // style lives in.
        const std::string text = *style;
        size_t pos = 0;
        // A declaration without a colon, or an empty one from ";;", still counts toward the 64.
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
                    // Whitespace-only text trims to empty, and an empty key is never added.
                    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
                };
                const std::string key = trim(declaration.substr(0, colon));
                const std::string value = trim(declaration.substr(colon + 1));
                bool replaced = false;
                // Every attribute with this name takes the value, not only the first, so
                // duplicates stay in step: "fill: red" sets fill to "red".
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
            // Steps past the semicolon; after the last declaration pos passes the text's size and
            // the loop stops.
            pos = end + 1;
        }
    }
    // Children are handled after their parent, each with only its own style.
    for (SvgXmlElement& child : element.children) {
        applyStyle(child);
    }
}

std::string colorText(const D2D1_COLOR_F& color)
{
    char text[128];
    // Red, green and blue are written as 0 to 255 and alpha as 0 to 1, with nine significant
    // digits so the float keeps its precision: (1, 0.5, 0, 1) gives "rgba(255,127.5,0,1)".
    std::snprintf(text, sizeof(text), "rgba(%.9g,%.9g,%.9g,%.9g)", color.r * 255.0f, color.g * 255.0f, color.b * 255.0f,
                  color.a);
    return text;
}

void setAttribute(SvgXmlElement& element, const char* key, std::string value)
{
    // Only the first attribute with the name is replaced; if there is none, one is added at the
    // end.
    for (auto& [name, existing] : element.attributes) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    element.attributes.emplace_back(key, std::move(value));
}

// Whether every plain fill shares one red, green and blue; `color` collects the first. A fill of
// "currentColor" is the plain colour of the element's "color", inherited (black when none is
// given); a "color" no fill uses does not count.
bool checkMonochrome(const SvgXmlElement& element, D2D1_COLOR_F& color, D2D1_COLOR_F current)
{
    // current is a per-call copy, so a "color" set here reaches only this element's subtree. An
    // unparseable value keeps the inherited colour.
    if (const std::string* text = element.find("color")) {
        current = SvgGeometry::parseColor(*text).value_or(current);
    }
    if (const std::string* fill = element.find("fill")) {
        const std::optional<D2D1_COLOR_F> c =
            SvgPaint::isCurrentColor(*fill) ? std::optional(current) : SvgGeometry::parseColor(*fill);
        // A fill that gives no colour is skipped. color.a above zero marks that a colour has
        // already been collected. With fills "red" then "blue", red is collected and blue returns
        // false; a fill matching the collected red, green and blue passes whatever its alpha.
        if (c && (c->r != color.r || c->g != color.g || c->b != color.b)) {
            if (color.a > 0.0f) {
                return false;
            }
            color = *c;
        }
    }
    for (const SvgXmlElement& child : element.children) {
        if (!checkMonochrome(child, color, current)) {
            return false;
        }
    }
    return true;
}

// Plain fills and "color" values take the colour's red, green and blue and keep their alpha.
void recolor(SvgXmlElement& element, const D2D1_COLOR_F& color)
{
    // Values that do not parse as a colour stay as written. Each recoloured value keeps its own
    // alpha, so a half-transparent red fill recoloured to blue becomes blue at the same alpha.
    for (const char* key : {"fill", "color"}) {
        if (const std::string* value = element.find(key)) {
            if (const std::optional<D2D1_COLOR_F> c = SvgGeometry::parseColor(*value)) {
                setAttribute(element, key, colorText(D2D1::ColorF(color.r, color.g, color.b, c->a)));
            }
        }
    }
    for (SvgXmlElement& child : element.children) {
        recolor(child, color);
    }
}

} // namespace

SvgDocument::SvgDocument(const std::wstring& path) : SvgDocument(parseSvgXml(readFile(path)), path) {}

SvgDocument::SvgDocument(SvgXmlElement root, const std::wstring& path) : root_(std::move(root)), path_(path)
{
    // The root is checked first, because the style, colour and size steps below all work from the
    // root element.
    if (root_.name != "svg") {
        throw System::Exception::fromMessage(constructorPlace, "invalid svg file.", "the root is not svg");
    }
    // Styles are folded in before the colour check, so fills given in a style attribute count.
    applyStyle(root_);
    // Alpha 0 marks that no fill has been collected yet; the inherited "color" starts as opaque
    // black.
    D2D1_COLOR_F color = D2D1::ColorF(0.0f, 0.0f, 0.0f, 0.0f);
    monochrome_ = checkMonochrome(root_, color, D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f));
    if (color.a == 0.0f && !root_.find("fill")) {
        // Shapes without a fill of their own become white, and so recolourable. A root's own
        // fill ("none" of an outlined icon) stays.
        setAttribute(root_, "fill", colorText(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f)));
    }
    if (monochrome_ && !root_.find("color")) {
        // What paints with "currentColor" is recoloured with the fills: the colour it names is
        // black until then.
        setAttribute(root_, "color", colorText(D2D1::ColorF(0.0f, 0.0f, 0.0f, 1.0f)));
    }
    // Either attribute counts, and drawToBuffer then overwrites both.
    hasSize_ = root_.find("width") || root_.find("height");
}

bool SvgDocument::canLoadFile(const std::wstring& path)
{
    // Only the name's extension is compared; the file itself is not opened.
    return System::FileName::getExtension(path) == L"svg";
}

bool SvgDocument::checkFile(const std::wstring& path)
{
    // Builds a whole document and then drops it, so the file is read and parsed just as the
    // constructor does. Any std::exception gives false.
    try {
        SvgDocument document(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SvgDocument::setColor(const D2D1_COLOR_F& color)
{
    // The attributes themselves are rewritten, so the new colour holds for every later draw.
    // Nothing here checks whether the document is monochrome.
    recolor(root_, color);
}

void SvgDocument::setSize(float width, float height)
{
    // Both attributes are written, replacing any size the file gave.
    setAttribute(root_, "width", svgNumberText(width));
    setAttribute(root_, "height", svgNumberText(height));
}

void SvgDocument::draw(ID2D1RenderTarget* target, float width, float height, System::StampedFiles* imageFiles) const
{
    // The root's width and height, resolved by svgAttributeLength with the given size passed in.
    // They form the viewport the view box is fitted into.
    const float rootWidth = svgAttributeLength(root_, "width", width, width);
    const float rootHeight = svgAttributeLength(root_, "height", height, height);
    D2D1_MATRIX_3X2_F view = D2D1::Matrix3x2F::Identity();
    // Without a view box, or with one that does not parse, user space maps one to one onto the
    // viewport.
    if (const std::string* text = root_.find("viewBox")) {
        if (const std::optional<D2D1_RECT_F> box = SvgGeometry::parseViewBox(*text)) {
            view = svgViewBoxTransform(*box, rootWidth, rootHeight, root_.find("preserveAspectRatio"));
        }
    }
    // drawSvg sets the target's transform, so the caller's transform is saved here and put back
    // afterwards.
    D2D1_MATRIX_3X2_F saved;
    target->GetTransform(&saved);
    // Onto the target's own transform: a smoothed target's scales pixels onto a larger bitmap.
    const D2D1::Matrix3x2F onTarget =
        D2D1::Matrix3x2F::ReinterpretBaseType(&view)[0] * D2D1::Matrix3x2F::ReinterpretBaseType(&saved)[0];
    drawSvg(target, root_, rootWidth, rootHeight, onTarget, path_, maxSegments, imageFiles);
    target->SetTransform(saved);
}

void SvgDocument::drawTransformed(ID2D1RenderTarget* target, const D2D1_MATRIX_3X2_F& transform, float width,
                                  float height) const
{
    // Unlike draw, the transform is used as given and is not combined with the target's current
    // one; no image files are recorded.
    D2D1_MATRIX_3X2_F saved;
    target->GetTransform(&saved);
    drawSvg(target, root_, width, height, transform, path_, maxSegments);
    target->SetTransform(saved);
}

std::unique_ptr<ResourceBuffer> SvgDocument::drawToBuffer(const std::wstring& path, uint32_t width, uint32_t height,
                                                          const D2D1_COLOR_F& color, int format,
                                                          System::StampedFiles* imageFiles)
{
    // Checked before the file is opened, so a zero size gives null without reading anything.
    if (width == 0 || height == 0) {
        return nullptr;
    }
    try {
        SvgDocument document(path);
        // Only a monochrome drawing is recoloured; a drawing with several colours keeps them.
        if (document.isMonochrome()) {
            document.setColor(color);
        }
        // Only a file that gives its own size has it replaced by the texture's size.
        if (document.hasSize()) {
            document.setSize(static_cast<float>(width), static_cast<float>(height));
        }
        auto buffer = std::make_unique<ResourceBuffer>(
            width, height,
            format != DXGI_FORMAT_UNKNOWN ? format : System::Singleton<Media::Direct3DService>::get().pixelFormat);
        // Cleared to transparent so that pixels no shape covers stay empty.
        const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        buffer->clear(transparent);
        RenderTargetDirect3D target(*buffer, RenderTargetDirect3D::Edges::smoothed);
        {
            // The scope ends the target's draw before the buffer is returned.
            RenderTargetDirect3D::DrawScope scope(target);
            document.draw(target.get(), static_cast<float>(buffer->width), static_cast<float>(buffer->height),
                          imageFiles);
        }
        return buffer;
    } catch (const std::exception&) {
        // Logged where it was thrown; a bad figure file shows as an empty figure.
        return nullptr;
    }
}

} // namespace Media
