/*
 * Lays out tagged text one glyph at a time and paints it on the CPU into a render target's pixels.
 * The first run of layoutText, before measured is set, finds each line's height, shift and length
 * and the margins around the text; later runs reuse those LineInfo entries to align lines and
 * draw. layoutLine reads the text and hands each '<' to parseTag, which changes colour, font,
 * size, pen position, speed, waits or clears the page; for each glyph measureGlyph places it and
 * gives it an atlas cell, and drawGlyph paints it either in place or, when split, into that cell,
 * which splitCharacters later cuts out. Outlines, fills and shadows are composed by placeLayers;
 * only strike-through lines go through Direct2D brushes.
 */
#include "media/TextDraw.h"

#include "media/Color.h"
#include "media/ColorGlyph.h"
#include "media/ColorGlyphSvg.h"
#include "media/Direct2DService.h"
#include "media/FontFallback.h"
#include "media/GlyphRaster.h"
#include "media/PictureStretch.h"
#include "media/PresetColorLookup.h"
#include "media/RenderTargetDirect3D.h"
#include "media/ResourceBuffer.h"
#include "media/TextTag.h"
#include "resource/Brush.h"
#include "system/Exception.h"
#include "system/NumberParse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>
#include <limits>
#include <optional>
#include <string_view>

namespace Media {

namespace {

constexpr const char* drawPlace = "Media::TextDraw::drawGlyph";

// Turns a failed HRESULT into an exception naming the call and the place.
void check(HRESULT hr, const char* call, const char* place)
{
    if (FAILED(hr)) {
        throw System::Exception::fromHResult(call, place, hr);
    }
}

// Six hexadecimal digits are a colour, any other text the name of a preset colour; a group that is
// missing, empty or names no preset keeps the fallback.
D2D1_COLOR_F parseColor(const std::optional<std::wstring>& group, const D2D1_COLOR_F& fallback)
{
    if (!group || group->empty()) {
        return fallback;
    }
    // Hex colours are opaque; a preset keeps its own alpha.
    if (group->size() == 6 && std::all_of(group->begin(), group->end(), ::iswxdigit)) {
        RGBF color;
        color.fromWString(*group);
        return D2D1::ColorF(color.r, color.g, color.b, 1.0f);
    }
    const std::optional<RGBF> preset = PresetColorLookup::get().find(*group);
    return preset ? D2D1::ColorF(preset->r, preset->g, preset->b, preset->a) : fallback;
}

// A tag's number as the standard stof and stod read it; nothing where they throw (no number, out
// of range), and the tag is then plain text.
std::optional<float> readFloat(std::wstring_view text)
{
    const System::NumberResult<float> parsed = System::parseLeadingFloat(text);
    return parsed.ok() ? std::optional<float>(parsed.value) : std::nullopt;
}

std::optional<double> readDouble(std::wstring_view text)
{
    const System::NumberResult<double> parsed = System::parseLeadingDouble(text);
    return parsed.ok() ? std::optional<double>(parsed.value) : std::nullopt;
}

// A value with a leading '+' or '-' is added to current, a plain one replaces it.
std::optional<float> relative(const std::wstring& text, float current)
{
    const std::optional<float> value = readFloat(text);
    if (!value) {
        return std::nullopt;
    }
    // "+5" with current 10 gives 15 and "-5" gives 5, the sign being part of the value read; "7"
    // gives 7.
    return text[0] == L'+' || text[0] == L'-' ? current + *value : *value;
}

} // namespace

// A null text lays out as empty, and an empty font name takes the font manager's default family.
TextDraw::TextDraw(const wchar_t* text, const std::wstring& fontName, float size, float decorationRatio,
                   float shadowStrength, Options options, float lineAlignment, float characterSpacing,
                   float lineSpacing, double time, double displaySpeed, D2D1_COLOR_F fillColor,
                   D2D1_COLOR_F decorationColor)
    : text(text != nullptr ? text : L""), time(time), vertical(options.vertical), lineAlignment(lineAlignment),
      defaultFontName(fontName.empty() ? System::Singleton<Media::Direct2DService>::get().fontManager.defaultFamily
                                       : fontName),
      baseSize(size), decorationRatio(decorationRatio), shadowStrength(shadowStrength),
      roundJoins(options.roundJoins), baseStyle{.bold = options.bold, .italic = options.italic},
      baseFillColor(fillColor), baseDecorationColor(decorationColor), characterSpacing(characterSpacing),
      lineSpacing(lineSpacing), displaySpeed(displaySpeed)
{
}

TextDraw::~TextDraw() = default;

int TextDraw::imageWidth() const
{
    // The image is the text's extent plus the margins measured for pads, overhangs and shadow,
    // rounded up to whole pixels.
    return int(std::ceil(marginLeft + extentX + marginRight));
}

int TextDraw::imageHeight() const
{
    return int(std::ceil(marginTop + extentY + marginBottom));
}

// The atlas of split cells: as wide as the widest line of cells, as tall as the tallest page of
// stacked cell rows.
int TextDraw::atlasPixelWidth() const
{
    return int(std::ceil(atlasWidth));
}

int TextDraw::atlasPixelHeight() const
{
    return int(std::ceil(atlasHeight));
}

void TextDraw::setFont(const std::wstring& name, float size, float width, const Resource::FontStyle& style)
{
    // The size is kept to 1 through 1000 before the font is made.
    size = std::clamp(size, 1.0f, 1000.0f);
    // A family that is not registered draws with the face the user interface shows in its place.
    font.setFont(findDrawnFamily(System::Singleton<Media::Direct2DService>::get().fontManager, name), size, style,
                 vertical);
    fontSize = size;
    decorationWidth = std::max(width, 0.0f);
    // Each font change sets stroke rounding back to the constructor's choice.
    strokeRound = roundJoins;
    // The shadow sits 5 % of the size down and right, so size 40 puts it 2 pixels away. leadPad
    // leaves half the stroke and one pixel for anti-aliasing before a glyph; trailPad adds the
    // shadow after it.
    shadowOffset = shadowStrength > 0 ? 0.05f * size : 0.0f;
    leadPad = decorationWidth * 0.5f + 1.0f;
    trailPad = leadPad + shadowOffset;
}

void TextDraw::setColors(const D2D1_COLOR_F& fill, const D2D1_COLOR_F& decoration)
{
    // Without a target, as on a measuring pass, the colours stay as they are, since nothing is
    // drawn.
    if (target == nullptr) {
        return;
    }
    fillColor = fill;
    decorationColor = decoration;
    // Made when a line needs them: a brush brings up the Direct2D target, which glyphs do not use.
    fillBrush.Reset();
    decorationBrush.Reset();
}

void TextDraw::makeBrushes()
{
    // fillBrush is assigned last, so it stands for both brushes: if making either throws it stays
    // empty, and the next call makes both again.
    if (fillBrush) {
        return;
    }
    // With a shadow the decoration brush is faded by the shadow strength, and flushStrike draws
    // both the strike's shadow and its outline with it.
    D2D1_COLOR_F shaded = decorationColor;
    if (shadowStrength > 0) {
        shaded.a *= shadowStrength;
    }
    ID2D1RenderTarget* renderTarget = target->get();
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> fillNew = Resource::ColorBrush::create(renderTarget, fillColor);
    decorationBrush = Resource::ColorBrush::create(renderTarget, shaded);
    fillBrush = fillNew;
}

void TextDraw::beginLayout()
{
    // Every run starts from the constructor's font, colours and speed, and from the start of the
    // text.
    setFont(defaultFontName, baseSize, baseSize * decorationRatio, baseStyle);
    setColors(baseFillColor, baseDecorationColor);
    timePerGlyph = displaySpeed > 0 ? 1.0 / displaySpeed : 0.0;
    cursor = text;
    currentFontName = defaultFontName;
    penX = penY = depth = 0;
    // Extents, margins and the cleared count survive once measured, so later runs align and place
    // glyphs by the first run's numbers.
    if (!measured) {
        extentX = extentY = 0;
        marginLeft = marginRight = marginTop = marginBottom = 0;
        clearedCount = 0;
        lastGlyphTime = 0;
        timed = false;
    }
    if (vertical) {
        // Vertical lines run from the right: a measured run starts at the full width and moves
        // left one line at a time.
        penX = measured ? extentX : 0.0f;
    }
    glyphsSinceWait = glyphIndex = lineIndex = 0;
    elapsed = 0;
    // The atlas size is found again on every run.
    pageCellHeight = atlasWidth = atlasHeight = 0;
}

void TextDraw::layoutText(RenderTargetDirect3D* renderTarget)
{
    target = renderTarget;
    // The round stroke style is made once, on the first run that has a target.
    if (target != nullptr && strokeRound && !roundStroke) {
        const D2D1_STROKE_STYLE_PROPERTIES round = D2D1::StrokeStyleProperties(
            D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND);
        check(System::Singleton<Media::Direct2DService>::get().factory->CreateStrokeStyle(round, nullptr, 0,
                                                                                          &roundStroke),
              "factory->CreateStrokeStyle", "Media::TextDraw::layoutText");
    }
    beginLayout();
    bool more = true;
    while (more) {
        // layoutLine returns false at the end of the text; addLine still records that last line.
        more = layoutLine();
        addLine();
        if (vertical) {
            // penX moves left by the line height and spacing, and extentX grows to how far left
            // the line reached: penX 0 with lineHeight 30 gives extentX 30 and the next line at
            // -30 - lineSpacing.
            const float next = penX - lineHeight;
            extentX = std::max(extentX, -next);
            penX = next - lineSpacing;
        } else {
            const float bottom = penY + lineHeight;
            extentY = std::max(extentY, bottom);
            penY = bottom + lineSpacing;
        }
        // On a measured run, once elapsed passes the reveal time nothing later can show, so layout
        // stops after this line.
        if (measured && elapsed > time) {
            flushStrike();
            break;
        }
        flushStrike();
        if (std::abs(vertical ? penX : penY) > float(ResourceBuffer::maxSize)) {
            // No texture reaches the next line.
            clipped = clipped || more;
            break;
        }
    }
    measured = true;
}

void TextDraw::beginLine()
{
    float length = 0;
    // A measured line takes its height, ascent, shift and length from the first run; an unmeasured
    // one starts from the current font.
    if (measured && size_t(lineIndex) < lines.size()) {
        const LineInfo& line = lines[size_t(lineIndex)];
        lineHeight = line.height;
        lineAscent = line.ascent;
        lineShift = line.shift;
        length = line.length;
    } else {
        lineHeight = font.lineHeight;
        lineAscent = font.ascent;
        lineShift = 0;
    }
    const float extent = vertical ? extentY : extentX;
    // Alignment slides the line by its spare room: extent 200, length 150 and lineAlignment 0.5
    // start the pen 25 past lineShift.
    penAlong() = lineShift + (length > 0 ? (extent - length) * lineAlignment : 0.0f);
    glyphsInLine = 0;
    lineCellWidth = lineCellHeight = 0;
}

void TextDraw::addLine()
{
    // Only the first run records lines; later runs only step lineIndex.
    if (size_t(lineIndex) >= lines.size()) {
        lines.push_back({lineHeight, lineAscent, lineShift, penAlong()});
    }
    ++lineIndex;
    // atlasWidth is the widest line of cells; pageCellHeight stacks cell rows until a clear tag
    // resets it, and atlasHeight keeps the tallest page.
    atlasWidth = std::max(atlasWidth, lineCellWidth);
    pageCellHeight += lineCellHeight;
    atlasHeight = std::max(atlasHeight, pageCellHeight);
}

void TextDraw::growLine()
{
    // A larger font inside a line makes the line taller; a smaller one does not shrink it.
    if (font.lineHeight > lineHeight) {
        lineHeight = font.lineHeight;
        lineAscent = font.ascent;
    }
}

bool TextDraw::layoutLine()
{
    beginLine();
    for (;;) {
        // A NUL ends the text; the function then returns false with the cursor still on it.
        char32_t c = *cursor;
        if (c == 0) {
            return false;
        }
        ++cursor;
        if (c == L'\n') {
            return true;
        }
        // A '<' that parseTag refuses falls through and is laid out as a character.
        if (c == L'<' && parseTag()) {
            continue;
        }
        // Variation selectors choose a form; they have no glyph of their own.
        if (c < 0x20 || (c >= 0xFE00 && c <= 0xFE0F)) {
            continue;
        }
        // A high surrogate followed by a low one becomes one code point: 0xD83D then 0xDE00 give
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is measured as it
        // stands.
        if (c >= 0xd800 && c < 0xdc00 && *cursor >= 0xdc00 && *cursor < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (char32_t(*cursor) - 0xdc00);
            ++cursor;
        }
        // Spacing goes between glyphs, never before the first glyph of a line.
        if (glyphsInLine > 0) {
            penAlong() += characterSpacing;
        }
        measureGlyph(c);
        // A glyph is drawn only when there is a target, it lies at or after the last cleared page,
        // and its reveal time has come.
        if (glyphIndex >= clearedCount && time >= elapsed && target != nullptr) {
            if (!split) {
                drawGlyph(penX + marginLeft, penY + marginTop);
            } else {
                // The glyph sits in its cell past its overhangs and pads and on the line's
                // baseline; the record keeps the cell and its centre in text coordinates.
                float ox = glyph.leftOverhang + leadPad;
                float oy = glyph.topOverhang + trailPad;
                if (vertical) {
                    ox += font.ascent - lineAscent + lineHeight;
                } else {
                    oy += font.ascent - lineAscent;
                }
                characters.push_back({glyphIndex, float(elapsed), int32_t(cellX), int32_t(cellY), int32_t(cellWidth),
                                      int32_t(cellHeight), cellWidth / 2 + penX - ox, cellHeight / 2 + penY - oy,
                                      depth});
                drawGlyph(ox + cellX, oy + cellY);
            }
        }
        if (vertical) {
            penY += glyph.verticalAdvance;
            extentY = std::max(extentY, penY);
            extentX = std::max(extentX, lineHeight - penX);
        } else {
            penX += glyph.advance;
            extentX = std::max(extentX, penX);
            extentY = std::max(extentY, penY + lineHeight);
        }
        // Each glyph moves elapsed on by one step of the display rate; timed notes that any timing
        // applied.
        lastGlyphTime = elapsed;
        elapsed += timePerGlyph;
        timed = timed || timePerGlyph != 0;
        ++glyphsInLine;
        ++glyphIndex;
        ++glyphsSinceWait;
        // Once the pen passes the largest buffer size the rest of the line is skipped and clipped
        // is set.
        if (std::abs(penAlong()) > float(ResourceBuffer::maxSize)) {
            // No texture reaches the rest of the line.
            while (*cursor != 0 && *cursor != L'\n') {
                ++cursor;
            }
            clipped = true;
        }
    }
}

void TextDraw::measureGlyph(char32_t character)
{
    float widthPrime = 0, heightPrime = 0;
    if (!vertical) {
        font.setGlyph(character, glyph);
        glyph.offsetY += lineAscent;
        // On the first run a glyph reaching left of the pen origin shifts the whole line right by
        // its bearing; the shift is stored with the line and reused later.
        if (!measured) {
            if (penX + glyph.leftBearing < 0) {
                lineShift -= glyph.leftBearing;
                penX -= glyph.leftBearing;
            }
            marginLeft = std::max(marginLeft, leadPad - glyph.leftBearing - penX);
            marginRight = std::max(marginRight, trailPad - glyph.rightBearing);
            marginTop = std::max(marginTop, leadPad - glyph.topBearing - penY);
            marginBottom = std::max(marginBottom, trailPad - glyph.bottomBearing);
        }
        // A cell holds the glyph with its overhangs and both pads, its advance across and a full
        // line height down.
        widthPrime = glyph.rightOverhang + glyph.leftOverhang + leadPad + trailPad + glyph.advance;
        heightPrime = glyph.bottomOverhang + glyph.topOverhang + leadPad + trailPad + font.lineHeight;
    } else {
        font.setGlyphVertical(character, glyph);
        glyph.offsetX -= lineAscent;
        if (!measured) {
            if (penY + glyph.topBearing < 0) {
                lineShift -= glyph.topBearing;
                penY -= glyph.topBearing;
            }
            marginTop = std::max(marginTop, leadPad - glyph.topBearing - penY);
            marginBottom = std::max(marginBottom, trailPad - glyph.bottomBearing);
            marginRight = std::max(marginRight, trailPad + penX - glyph.rightBearing);
            marginLeft = std::max(marginLeft, leadPad - glyph.leftBearing);
        }
        widthPrime = glyph.rightOverhang + glyph.leftOverhang + leadPad + trailPad + font.lineHeight;
        heightPrime = glyph.bottomOverhang + glyph.topOverhang + leadPad + trailPad + glyph.verticalAdvance;
    }
    // Cells sit at whole pixels: widths 10.2 and 7.5 give cells 11 and 8, the second at x 11.
    cellY = std::ceil(pageCellHeight);
    cellWidth = std::ceil(widthPrime);
    cellHeight = std::ceil(heightPrime);
    cellX = std::ceil(lineCellWidth);
    lineCellWidth += cellWidth;
    lineCellHeight = std::max(lineCellHeight, cellHeight);
}

struct TextDraw::CoverageLayer {
    GlyphCoverage coverage;
    D2D1_COLOR_F color;
};

// Drawn here and placed at whole pixels rather than stroked by Direct2D: under Wine its stroke
// ignores the join style, so short segments of a curve give long miter spikes, and its edges are
// not anti-aliased.
void TextDraw::drawOutline(const GlyphOutline& outline, float gx, float gy)
{
    const D2D1_RECT_F box = outline.bounds();
    if (box.right < box.left) {
        return;
    }
    const bool stroked = decorationWidth > 0;
    // How far ink may reach past the outline's box: half the stroke, times the miter limit when
    // joins are mitered, plus one pixel for anti-aliasing. Width 4 with round joins reaches 3.
    const float reach = (stroked ? decorationWidth / 2 * (strokeRound ? 1.0f : miterLimit) : 0.0f) + 1.0f;
    // Only what lands on the buffer: a wide outline's miters may reach far past it, and a pen
    // moved by a tag may stand anywhere.
    const float bufferWidth = float(target->width()), bufferHeight = float(target->height());
    // The box is clamped to the buffer; an outline entirely off it draws nothing.
    const float leftEdge = std::clamp(std::floor(gx + box.left - reach), 0.0f, bufferWidth);
    const float topEdge = std::clamp(std::floor(gy + box.top - reach), 0.0f, bufferHeight);
    const float rightEdge = std::clamp(std::ceil(gx + box.right + reach + shadowOffset), 0.0f, bufferWidth);
    const float bottomEdge = std::clamp(std::ceil(gy + box.bottom + reach + shadowOffset), 0.0f, bufferHeight);
    if (!(rightEdge > leftEdge && bottomEdge > topEdge)) {
        return;
    }
    const int left = int(leftEdge), top = int(topEdge), right = int(rightEdge), bottom = int(bottomEdge);
    // Builds one coverage mask over the box, either a fill or a stroke; with no decoration width a
    // stroke layer stays empty.
    const auto coverage = [&](float dx, float dy, bool fill) {
        GlyphCoverage result(left, top, right - left, bottom - top);
        if (fill) {
            result.addFill(outline, dx, dy);
        } else if (stroked) {
            result.addStroke(outline, dx, dy, decorationWidth, strokeRound, miterLimit);
        }
        return result;
    };
    // In the order Direct2D would draw them: each outline under its fill.
    std::vector<CoverageLayer> layers;
    // With a shadow: the shadow's outline and fill in the faded decoration colour, then the
    // glyph's outline in the fill colour; without one, the outline in the decoration colour.
    if (shadowOffset > 0) {
        D2D1_COLOR_F shaded = decorationColor;
        shaded.a *= shadowStrength;
        layers.push_back({coverage(gx + shadowOffset, gy + shadowOffset, false), shaded});
        layers.push_back({coverage(gx + shadowOffset, gy + shadowOffset, true), shaded});
        layers.push_back({coverage(gx, gy, false), fillColor});
    } else {
        layers.push_back({coverage(gx, gy, false), decorationColor});
    }
    layers.push_back({coverage(gx, gy, true), fillColor});
    placeLayers(layers, left, top, right - left, bottom - top);
}

// Composites the layers over transparent pixels, each weighted by its coverage times its alpha,
// and writes the box in one call.
void TextDraw::placeLayers(const std::vector<CoverageLayer>& layers, int left, int top, int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    const auto byte = [](float value) { return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (const CoverageLayer& layer : layers) {
                // Each layer goes over what lies below: red at coverage 0.5 over nothing gives r
                // 0.5 and a 0.5, so colours come out premultiplied by alpha.
                const float k = layer.coverage.at(left + px, top + py) * layer.color.a;
                r = layer.color.r * k + r * (1 - k);
                g = layer.color.g * k + g * (1 - k);
                b = layer.color.b * k + b * (1 - k);
                a = k + a * (1 - k);
            }
            // Packed with blue in the low byte and alpha in the high byte.
            pixels[size_t(py) * size_t(width) + size_t(px)] = byte(b) | byte(g) << 8 | byte(r) << 16 | byte(a) << 24;
        }
    }
    target->drawPixels(left, top, uint32_t(width), uint32_t(height), pixels.data());
}

// A colour glyph (an emoji) is drawn in its own colours: each layer of a COLR glyph filled on the
// CPU like a plain glyph, a bitmap or SVG glyph as its picture; it gets no outline, shadow or
// strike-through.
bool TextDraw::drawColorGlyph(float x, float y)
{
    const ColorGlyph colour = translateColorGlyph(System::Singleton<Media::Direct2DService>::get().writeFactory.Get(),
                                                  font.get(), fontSize, glyph.index, glyph.advance, drawPlace);
    // No colour form: drawGlyph draws it as an outline instead.
    if (colour.empty()) {
        return false;
    }
    if (colour.picture) {
        placePicture(*colour.picture, x, y);
        return true;
    }
    // Pixels covering a box moved to the glyph's place, padded by one pixel for anti-aliased
    // edges.
    const auto pixelBox = [&](const D2D1_RECT_F& box, float pad) {
        return pixelsCovering({x + box.left - pad, y + box.top - pad, x + box.right + pad, y + box.bottom + pad});
    };
    if (colour.svg) {
        const auto [left, top, right, bottom] = pixelBox(colour.svg->reach, 1);
        if (right > left && bottom > top) {
            placePicture(drawSvgGlyph(*colour.svg, x, y, left, top, uint32_t(right - left), uint32_t(bottom - top)), x,
                         y);
        }
        return true;
    }
    // The union of all layer bounds starts inverted, so with no layers it stays inverted and
    // nothing is drawn.
    constexpr float huge = std::numeric_limits<float>::max();
    D2D1_RECT_F box{huge, huge, -huge, -huge};
    for (const ColorGlyphLayer& part : colour.layers) {
        const D2D1_RECT_F b = part.outline.bounds();
        box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
               std::max(box.bottom, b.bottom)};
    }
    const auto [left, top, right, bottom] = pixelBox(box, 1);
    if (box.right < box.left || right <= left || bottom <= top) {
        return true;
    }
    std::vector<CoverageLayer> layers;
    for (const ColorGlyphLayer& part : colour.layers) {
        GlyphCoverage coverage(left, top, right - left, bottom - top);
        coverage.addFill(part.outline, x, y);
        // Layers marked as text colour take the current fill colour.
        layers.push_back({std::move(coverage), part.textColor ? fillColor : part.color});
    }
    placeLayers(layers, left, top, right - left, bottom - top);
    return true;
}

// Rounded outward to whole pixels and clamped to the buffer; an empty result has right <= left or
// bottom <= top.
std::array<int, 4> TextDraw::pixelsCovering(const D2D1_RECT_F& box) const
{
    const float bufferWidth = float(target->width()), bufferHeight = float(target->height());
    return {int(std::clamp(std::floor(box.left), 0.0f, bufferWidth)),
            int(std::clamp(std::floor(box.top), 0.0f, bufferHeight)),
            int(std::clamp(std::ceil(box.right), 0.0f, bufferWidth)),
            int(std::clamp(std::ceil(box.bottom), 0.0f, bufferHeight))};
}

void TextDraw::placePicture(const ColorGlyphPicture& picture, float x, float y)
{
    // A corner a rounding error away from a whole pixel is on it: a picture drawn for its place
    // comes back unchanged.
    const auto snap = [](float value) {
        // 12.0004 snaps to 12, while 12.3 stays.
        const float whole = std::round(value);
        return std::abs(value - whole) < 1e-3f ? whole : value;
    };
    const D2D1_RECT_F box{snap(x + picture.box.left), snap(y + picture.box.top), snap(x + picture.box.right),
                          snap(y + picture.box.bottom)};
    const auto [left, top, right, bottom] = pixelsCovering(box);
    if (right <= left || bottom <= top) {
        return;
    }
    const std::vector<uint32_t> pixels = stretchPicture(picture.pixels.data(), picture.width, picture.height, box, left,
                                                        top, uint32_t(right - left), uint32_t(bottom - top));
    target->drawPixels(left, top, uint32_t(right - left), uint32_t(bottom - top), pixels.data());
}

void TextDraw::drawGlyph(float x, float y)
{
    const float gx = x + glyph.offsetX;
    const float gy = y + glyph.offsetY;
    if (drawColorGlyph(gx, gy)) {
        // It gets no strike-through: the line of the glyphs before it ends there, and the glyphs
        // after it start a line of their own.
        flushStrike();
        return;
    }
    drawOutline(GlyphOutline::fromFontFace(font.get(), fontSize, glyph.index, drawPlace), gx, gy);
    // Split glyphs and fonts with no strike-through thickness get no line. Glyphs sharing a line
    // position and thickness extend one pending run, which flushStrike draws once.
    if (font.strikethroughThickness <= 0 || split) {
        return;
    }
    float position, start, end;
    if (!vertical) {
        position = gy - font.strikethroughPosition;
        start = gx;
        end = gx + glyph.advance;
    } else {
        // In vertical text the line stands half a line height left of x.
        position = x - lineHeight / 2;
        start = y;
        end = y + glyph.verticalAdvance;
    }
    // Glyphs spanning 10 to 20 and 20 to 31 at the same position merge into one run from 10 to 31.
    if (strikePending && position == strikePosition && font.strikethroughThickness == strikeThickness) {
        strikeStart = std::min(strikeStart, start);
        strikeEnd = std::max(strikeEnd, end);
        return;
    }
    flushStrike();
    strikePosition = position;
    strikeThickness = font.strikethroughThickness;
    strikeStart = start;
    strikeEnd = end;
    strikePending = true;
}

void TextDraw::flushStrike()
{
    if (!strikePending || target == nullptr) {
        return;
    }
    strikePending = false;
    // Both ends move in by half the decoration width: a run from 10 to 31 with width 4 is drawn
    // from 12 to 29.
    const float inset = decorationWidth / 2;
    D2D1_POINT_2F from, to;
    if (!vertical) {
        from = {strikeStart + inset, strikePosition + strikeThickness / 2};
        to = {strikeEnd - inset, from.y};
    } else {
        from = {strikePosition, strikeStart + inset};
        to = {strikePosition, strikeEnd - inset};
    }
    makeBrushes();
    ID2D1RenderTarget* renderTarget = target->get();
    ID2D1StrokeStyle* style = strokeRound ? roundStroke.Get() : nullptr;
    // Drawn as shadow, outline, then fill, each wider line under the narrower; the shadow and
    // outline are the strike widened by the decoration width.
    if (shadowOffset > 0) {
        renderTarget->DrawLine({from.x + shadowOffset, from.y + shadowOffset},
                               {to.x + shadowOffset, to.y + shadowOffset}, decorationBrush.Get(),
                               decorationWidth + strikeThickness, style);
    }
    if (decorationWidth > 0) {
        renderTarget->DrawLine(from, to, decorationBrush.Get(), decorationWidth + strikeThickness, style);
    }
    renderTarget->DrawLine(from, to, fillBrush.Get(), strikeThickness, style);
}

bool TextDraw::parseTag()
{
    // cursor is just past '<', so kind is the tag's first letter.
    const wchar_t kind = *cursor;
    // Colour, font, position and size tags end the current strike run, even when the tag turns out
    // not to match.
    if (kind == L'#' || kind == L'@' || kind == L'p' || kind == L's') {
        flushStrike();
    }
    // TextTag::scan reads from the '<'; no match leaves it as text.
    const std::optional<TextTag::Match> match = TextTag::scan(cursor - 1);
    if (!match) {
        return false;
    }
    const auto& g = match->groups;
    // given is true for a group that is present and not empty.
    const auto given = [&g](size_t i) { return g[i] && !g[i]->empty(); };
    switch (kind) {
    case L'#':
        setColors(parseColor(g[0], baseFillColor), parseColor(g[1], baseDecorationColor));
        break;
    case L'@':
        // An empty or missing name returns to the default family; size and decoration width carry
        // over, the style returns to the base style.
        currentFontName = given(0) ? *g[0] : defaultFontName;
        setFont(currentFontName, fontSize, decorationWidth, baseStyle);
        growLine();
        break;
    case L's': {
        // "*1.5" at size 20 gives 30, "+4" gives 24 and "12" gives 12; with no group the base size
        // returns, and the result is clamped to 1 through 1000. An unreadable number makes the tag
        // plain text.
        float size = baseSize;
        if (g[0]) {
            const std::wstring& v = *g[0];
            const std::optional<float> value = readFloat(v[0] == L'*' ? std::wstring_view(v).substr(1) : v);
            if (!value) {
                return false;
            }
            if (v[0] == L'*') {
                size = *value * fontSize;
            } else if (v[0] == L'+' || v[0] == L'-') {
                size = fontSize + *value;
            } else {
                size = *value;
            }
        }
        size = std::clamp(size, 1.0f, 1000.0f);
        const std::wstring name = given(1) ? *g[1] : currentFontName;
        Resource::FontStyle style = baseStyle;
        if (g[2]) {
            style.bold = g[2]->find(L'B') != std::wstring::npos;
            style.italic = g[2]->find(L'I') != std::wstring::npos;
            style.strikethrough = g[2]->find(L'S') != std::wstring::npos;
        }
        // The decoration width returns to its base unless given, and a given width is capped at
        // the size.
        float width = decorationRatio * baseSize;
        if (g[3]) {
            const std::optional<float> asked = readFloat(*g[3]);
            if (!asked) {
                return false;
            }
            width = std::min(*asked, size);
        }
        setFont(name, size, width, style);
        growLine();
        break;
    }
    case L'p': {
        // Position needs x and y; depth is optional, and each may be relative as relative reads
        // it.
        if (!g[0] || !g[1]) {
            return false;
        }
        const std::optional<float> x = relative(*g[0], penX);
        const std::optional<float> y = relative(*g[1], penY);
        const std::optional<float> z = g[2] ? relative(*g[2], depth) : depth;
        if (!x || !y || !z) {
            return false;
        }
        penX = *x;
        penY = *y;
        depth = *z;
        break;
    }
    case L'r': {
        // A rate tag with no value returns to the constructor's speed; zero or less turns
        // per-glyph timing off.
        const std::optional<double> v = g[0] ? readDouble(*g[0]) : displaySpeed;
        if (!v) {
            return false;
        }
        timePerGlyph = *v > 0 ? 1.0 / *v : 0.0;
        break;
    }
    case L'w':
    case L'c': {
        // A wait adds seconds to elapsed; "*0.1" after 5 glyphs since the last wait adds 0.5 and
        // restarts that count.
        if (g[0]) {
            timed = true;
            const std::wstring& v = *g[0];
            const std::optional<double> seconds = readDouble(v[0] == L'*' ? std::wstring_view(v).substr(1) : v);
            if (!seconds) {
                return false;
            }
            if (v[0] == L'*') {
                elapsed += glyphsSinceWait * *seconds;
                glyphsSinceWait = 0;
            } else {
                elapsed += *seconds;
            }
        }
        // A 'c' tag goes on to clear the page after its wait.
        if (kind == L'w') {
            break;
        }
        glyphsSinceWait = 0;
        // Once the clear's time has come, the glyphs before it are no longer drawn.
        if (time >= elapsed) {
            clearedCount = std::max(clearedCount, glyphIndex);
        }
        // The clear closes the current line and starts a new page at the top of the text and of
        // the atlas column; a newline right after the tag is taken with it.
        addLine();
        if (vertical) {
            penX = measured ? extentX : 0.0f;
        } else {
            penY = 0;
        }
        beginLine();
        pageCellHeight = 0;
        cursor += match->length - 1;
        if (*cursor == L'\n') {
            ++cursor;
        }
        return true;
    }
    default:
        return false;
    }
    // match->length counts from the '<', which was already consumed.
    cursor += match->length - 1;
    return true;
}

void TextDraw::drawToBuffer(ResourceBuffer& buffer)
{
    // glyphIndex holds the glyph count left by the last layout; with none there is nothing to
    // draw.
    if (glyphIndex == 0) {
        return;
    }
    std::unique_ptr<RenderTargetDirect3D> surface = buffer.getSurface();
    // The layout runs inside the draw scope of the buffer's surface, which is the target for the
    // whole run.
    RenderTargetDirect3D::DrawScope scope(*surface);
    layoutText(surface.get());
}

// Copies each recorded character's cell out of the atlas into a buffer of its own and passes it
// with its glyph index, reveal time, centre in image coordinates and depth. Cells past the atlas
// edge are skipped; an empty callback throws once there is a cell to pass.
void TextDraw::splitCharacters(const ResourceBuffer& atlas, const CharCallback& callback)
{
    for (const CharInfo& info : characters) {
        auto cell = std::make_unique<ResourceBuffer>(uint32_t(info.cellWidth), uint32_t(info.cellHeight));
        if (uint32_t(info.cellX + info.cellWidth) > atlas.width ||
            uint32_t(info.cellY + info.cellHeight) > atlas.height) {
            continue;
        }
        cell->copyRegion(atlas, uint32_t(info.cellX), uint32_t(info.cellY), uint32_t(info.cellWidth),
                         uint32_t(info.cellHeight));
        if (!callback) {
            throw System::Exception::fromMessage("Media::TextDraw::splitCharacters", "bad function call");
        }
        callback(std::move(cell), info.glyphIndex, info.time, info.centerX + marginLeft, info.centerY + marginTop,
                 info.depth);
    }
}

} // namespace Media
