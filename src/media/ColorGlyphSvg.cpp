/*
 * Reads SVG table glyphs and draws them. readSvgGlyph finds the glyph's document and unpacks it
 * when gzipped. It cuts the document down to the element whose id is "glyph" plus the glyph
 * number, keeping the definitions that element may use. It then applies the font's CPAL colours
 * and a default black fill, and derives the transform from the view box (or font units) to pixels
 * at the em size, together with a reach box. drawSvgGlyph later renders that document for one
 * placement into a software WIC bitmap under the shared Direct2D lock and returns its
 * premultiplied pixels.
 */
#include "media/ColorGlyphSvg.h"

#include "media/ColorGlyphTables.h"
#include "media/Direct2DService.h"
#include "media/FontTable.h"
#include "media/GzipData.h"
#include "media/ImageService.h"
#include "media/SvgDocument.h"
#include "media/SvgGlyphPalette.h"
#include "media/SvgXml.h"
#include "system/Exception.h"
#include "system/Log.h"

#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Media {

namespace {

// A glyph's document unpacked from gzip is refused past this size, as a figure's file is.
constexpr size_t maxGlyphDocument = SvgDocument::maxFileSize;

bool isDefinition(const std::string& name)
{
    // Elements that draw nothing by themselves but can be referenced from the glyph; they are kept
    // even outside the glyph's branch.
    static constexpr std::array<std::string_view, 10> names{"defs",   "linearGradient", "radialGradient", "clipPath",
                                                            "mask",   "symbol",         "pattern",        "filter",
                                                            "marker", "style"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool hasId(const SvgXmlElement& element, std::string_view id)
{
    const std::string* value = element.find("id");
    return value != nullptr && *value == id;
}

bool containsId(const SvgXmlElement& element, std::string_view id)
{
    return hasId(element, id) || std::any_of(element.children.begin(), element.children.end(),
                                             [id](const SvgXmlElement& child) { return containsId(child, id); });
}

// Removes, at every depth, each image whose href (or xlink:href) is missing or does not start with
// data:, so the glyph shows only pictures held in its own document.
void dropOutsideImages(SvgXmlElement& element)
{
    std::erase_if(element.children, [](const SvgXmlElement& child) {
        if (child.name != "image") {
            return false;
        }
        const std::string* href = child.find("href");
        href = href != nullptr ? href : child.find("xlink:href");
        return href == nullptr || !href->starts_with("data:");
    });
    for (SvgXmlElement& child : element.children) {
        dropOutsideImages(child);
    }
}

// `element` holds the id somewhere below or is it.
SvgXmlElement cutTo(const SvgXmlElement& element, std::string_view id)
{
    if (hasId(element, id)) {
        SvgXmlElement whole = element;
        dropOutsideImages(whole);
        return whole;
    }
    // Only the path down to the id is kept. Example: for id glyph7 in <svg><defs/><g
    // id="glyph6"/><g id="glyph7"/></svg> the cut is <svg><defs/><g id="glyph7"/></svg>.
    SvgXmlElement cut{element.name, element.attributes, {}, element.text};
    for (const SvgXmlElement& child : element.children) {
        // Holding the id is tested before being a definition, so a defs element that contains the
        // glyph is cut rather than copied whole.
        if (containsId(child, id)) {
            cut.children.push_back(cutTo(child, id));
        } else if (isDefinition(child.name)) {
            SvgXmlElement kept = child;
            dropOutsideImages(kept);
            cut.children.push_back(std::move(kept));
        }
    }
    return cut;
}

// "min-x min-y width height", separated by spaces or commas; nothing unless all four are finite
// and the size positive.
std::optional<D2D1_RECT_F> readViewBox(const std::string& text)
{
    std::string numbers = text;
    // strtof skips leading spaces, so once commas are spaces each number is read from where the
    // last one ended; text after the fourth is ignored.
    std::replace(numbers.begin(), numbers.end(), ',', ' ');
    float values[4];
    const char* at = numbers.c_str();
    for (float& value : values) {
        char* end = nullptr;
        value = std::strtof(at, &end);
        if (end == at || !std::isfinite(value)) {
            return std::nullopt;
        }
        at = end;
    }
    // A zero or negative width or height would give a zero or negative scale from the view box, so
    // the box is ignored.
    if (!(values[2] > 0 && values[3] > 0)) {
        return std::nullopt;
    }
    // Right and bottom carry the width and height, not edges.
    return D2D1_RECT_F{values[0], values[1], values[2], values[3]};
}

void warnSvgOnce(std::atomic_flag& said, const char* place, const char* what)
{
    if (!said.test_and_set()) {
        System::Log::warn(place, what);
    }
}

} // namespace

std::optional<SvgXmlElement> cutSvgGlyph(const SvgXmlElement& root, std::string_view id)
{
    // A document without the id gives nothing, which readSvgGlyph reports as unreadable.
    if (!containsId(root, id)) {
        return std::nullopt;
    }
    return cutTo(root, id);
}

std::optional<ColorGlyphSvg> readSvgGlyph(IDWriteFontFace* face, float emSize, uint16_t glyph, const char* place)
{
    const FontTable table(face, DWRITE_MAKE_OPENTYPE_TAG('S', 'V', 'G', ' '));
    if (table.bytes().size == 0) {
        return std::nullopt;
    }
    const std::optional<std::string_view> stored = findSvgGlyphDocument(table.bytes(), glyph);
    if (!stored) {
        return std::nullopt;
    }
    static std::atomic_flag unreadable;
    std::string text;
    // A gzipped document is unpacked up to maxGlyphDocument bytes; when gunzip gives nothing, the
    // glyph is dropped after one warning.
    if (isGzip(*stored)) {
        const std::optional<std::string> unpacked = gunzip(*stored, maxGlyphDocument);
        if (!unpacked) {
            warnSvgOnce(unreadable, place, "an SVG colour glyph cannot be read; drawn as its outline");
            return std::nullopt;
        }
        text = *unpacked;
    } else {
        text = *stored;
    }
    DWRITE_FONT_METRICS metrics{};
    face->GetMetrics(&metrics);
    // A font reporting 0 units per em is read as 1, which keeps the divisions below finite.
    const float units = float(std::max<UINT16>(metrics.designUnitsPerEm, 1));
    ColorGlyphSvg svg;
    try {
        // The glyph's element has the id "glyph" followed by the glyph number, such as glyph42.
        std::optional<SvgXmlElement> cut = cutSvgGlyph(parseSvgXml(text), "glyph" + std::to_string(glyph));
        if (!cut) {
            warnSvgOnce(unreadable, place, "an SVG colour glyph cannot be read; drawn as its outline");
            return std::nullopt;
        }
        applyGlyphPalette(*cut, FontTable(face, DWRITE_MAKE_OPENTYPE_TAG('C', 'P', 'A', 'L')).bytes());
        // SVG's own default, which a figure's document replaces.
        if (cut->find("fill") == nullptr) {
            // Set on the cut root, so that children naming no fill inherit black.
            cut->attributes.emplace_back("fill", "black");
        }
        // A view box maps onto the em square; without one the document is in font units.
        D2D1_MATRIX_3X2_F fromUser = D2D1::Matrix3x2F::Identity();
        svg.viewportWidth = svg.viewportHeight = units;
        if (const std::string* viewBox = cut->find("viewBox")) {
            if (const std::optional<D2D1_RECT_F> box = readViewBox(*viewBox)) {
                // Example: a view box 0 0 1000 1000 in a 2048-unit font has its corner moved to
                // the origin and is then scaled by 2.048.
                fromUser = D2D1::Matrix3x2F::Translation(-box->left, -box->top) *
                           D2D1::Matrix3x2F::Scale(units / box->right, units / box->bottom);
                svg.viewportWidth = box->right;
                svg.viewportHeight = box->bottom;
            }
        }
        // Font units then become pixels: at em size 16 in a 2048-unit font, by 16 / 2048 =
        // 0.0078125.
        svg.transform = fromUser * D2D1::Matrix3x2F::Scale(emSize / units, emSize / units);
        svg.document = std::make_shared<const SvgDocument>(std::move(*cut), std::wstring());
    } catch (const std::exception&) {
        warnSvgOnce(unreadable, place, "an SVG colour glyph cannot be read; drawn as its outline");
        return std::nullopt;
    }
    // Where the font's glyphs stay, and at least the em square above the baseline.
    float left = 0, top = -float(metrics.ascent), right = units, bottom = float(metrics.descent);
    Microsoft::WRL::ComPtr<IDWriteFontFace1> face1;
    // A face that offers IDWriteFontFace1 widens the box to its glyph box, whose top and bottom
    // are measured upward and are therefore negated.
    if (SUCCEEDED(face->QueryInterface(IID_PPV_ARGS(&face1)))) {
        DWRITE_FONT_METRICS1 box{};
        face1->GetMetrics(&box);
        left = std::min(left, float(box.glyphBoxLeft));
        right = std::max(right, float(box.glyphBoxRight));
        top = std::min(top, -float(box.glyphBoxTop));
        bottom = std::max(bottom, -float(box.glyphBoxBottom));
    }
    const float scale = emSize / units, reach = maxColorGlyphReach * emSize;
    // Each edge is clamped to maxColorGlyphReach ems. Example: at em size 10 every edge stays
    // between -40 and 40 pixels.
    svg.reach = {std::max(left * scale, -reach), std::max(top * scale, -reach), std::min(right * scale, reach),
                 std::min(bottom * scale, reach)};
    return svg;
}

ColorGlyphPicture drawSvgGlyph(const ColorGlyphSvg& svg, float x, float y, int left, int top, uint32_t width,
                               uint32_t height)
{
    constexpr const char* place = "Media::drawSvgGlyph";
    ColorGlyphPicture picture;
    picture.width = width;
    picture.height = height;
    // The box is the bitmap placed at the integer pixel left, top, measured from the glyph origin
    // x, y.
    picture.box = {float(left) - x, float(top) - y, float(left) - x + float(width), float(top) - y + float(height)};
    // Zero pixels are transparent, so an empty size returns at once without touching Direct2D.
    picture.pixels.assign(size_t(width) * height, 0);
    if (width == 0 || height == 0) {
        return picture;
    }
    // Held until the pixels are copied out of the bitmap.
    const std::lock_guard lock(direct2DDrawLock());
    Microsoft::WRL::ComPtr<IWICBitmap> bitmap = ImageService::get().createBitmap(width, height);
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED),
        96.0f, 96.0f);
    Microsoft::WRL::ComPtr<ID2D1RenderTarget> target;
    HRESULT hr = System::Singleton<Media::Direct2DService>::get().factory->CreateWicBitmapRenderTarget(
        bitmap.Get(), &properties, &target);
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("factory->CreateWicBitmapRenderTarget", place, hr);
    }
    target->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    target->BeginDraw();
    // Cleared to transparent so that pixels the glyph does not cover stay 0.
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    try {
        // The added translation moves the glyph origin x, y to its place inside the bitmap: at x
        // 10.5 with left 8, the origin lands 2.5 pixels in.
        svg.document->drawTransformed(target.Get(),
                                      svg.transform * D2D1::Matrix3x2F::Translation(x - float(left), y - float(top)),
                                      svg.viewportWidth, svg.viewportHeight);
    } catch (...) {
        // EndDraw closes the BeginDraw before the drawing's exception is passed on.
        target->EndDraw();
        throw;
    }
    hr = target->EndDraw();
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("target->EndDraw", place, hr);
    }
    // Rows are 4 bytes a pixel with no padding, which matches pixels; the words are premultiplied
    // B, G, R, A, as in the target's format.
    hr = bitmap->CopyPixels(nullptr, width * 4, UINT(picture.pixels.size() * 4),
                            reinterpret_cast<BYTE*>(picture.pixels.data()));
    if (FAILED(hr)) {
        throw System::Exception::fromHResult("bitmap->CopyPixels", place, hr);
    }
    return picture;
}

} // namespace Media
