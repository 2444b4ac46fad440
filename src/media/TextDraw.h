#pragma once

#include "resource/FontGlyph.h"

#include <d2d1_1.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Media {

class RenderTargetDirect3D;
class ResourceBuffer;
struct GlyphOutline;
struct ColorGlyphPicture;
class GlyphCoverage;

// Lays the string of one text object out glyph by glyph (inline tags, horizontal or vertical
// lines, reveal over time, outline, shadow, strike-through) and draws it into a texture, whole or
// one atlas cell per character. Built for one frame on one render thread: a measuring pass
// (layoutText(nullptr)), then at most one drawing pass.
class TextDraw {
public:
    struct LineInfo {
        float height = 0;
        float ascent = 0;
        float shift = 0;
        float length = 0;
    };
    struct CharInfo {
        int32_t glyphIndex = 0;
        float time = 0;
        int32_t cellX = 0, cellY = 0, cellWidth = 0, cellHeight = 0;
        float centerX = 0, centerY = 0;
        float depth = 0;
    };
    using CharCallback = std::function<void(std::unique_ptr<ResourceBuffer> buffer, int glyphIndex, float time,
                                            float centerX, float centerY, float depth)>;

    // Named at the call: {.bold = true, .vertical = true}.
    struct Options {
        bool roundJoins = false;
        bool bold = false;
        bool italic = false;
        bool vertical = false;
    };

    // text must outlive the drawer; an empty font name means the default family.
    TextDraw(const wchar_t* text, const std::wstring& fontName, float size, float decorationRatio, float shadowStrength,
             Options options, float lineAlignment, float characterSpacing, float lineSpacing, double time,
             double displaySpeed, D2D1_COLOR_F fillColor, D2D1_COLOR_F decorationColor);
    ~TextDraw();
    TextDraw(const TextDraw&) = delete;
    TextDraw& operator=(const TextDraw&) = delete;

    void layoutText(RenderTargetDirect3D* target);
    // The caller clears the buffer first; nothing happens when the text has no glyph.
    void drawToBuffer(ResourceBuffer& buffer);
    void splitCharacters(const ResourceBuffer& atlas, const CharCallback& callback);

    int imageWidth() const;
    int imageHeight() const;
    int atlasPixelWidth() const;
    int atlasPixelHeight() const;

    // Measured values, read after the measuring pass.
    float extentX = 0, extentY = 0;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int32_t glyphIndex = 0;
    int32_t clearedCount = 0;
    // Seconds after which the last glyph laid out appears.
    double lastGlyphTime = 0;
    // Whether glyphs appear or pages clear over time (a display speed, "<r>", "<w>" or "<c>"
    // with a time): without, the picture is the same at every moment from 0 on.
    bool timed = false;
    std::vector<LineInfo> lines;
    std::vector<CharInfo> characters;
    // Per-character mode: glyphs go to atlas cells.
    bool split = false;
    // The text reaches past the texture limit: the layout stopped there, so that a huge text
    // costs no more than what a texture can show.
    bool clipped = false;

private:
    void beginLayout();
    void setFont(const std::wstring& name, float size, float decorationWidth, const Resource::FontStyle& style);
    void setColors(const D2D1_COLOR_F& fill, const D2D1_COLOR_F& decoration);
    void makeBrushes();
    bool layoutLine();
    void beginLine();
    void addLine();
    void measureGlyph(char32_t character);
    void drawGlyph(float x, float y);
    void drawOutline(const GlyphOutline& outline, float gx, float gy);
    bool drawColorGlyph(float x, float y);
    struct CoverageLayer;
    // Composites the layers, first at the bottom, and places the pixels on the target.
    void placeLayers(const std::vector<CoverageLayer>& layers, int left, int top, int width, int height);
    // Stretches a colour glyph's picture over its box from the glyph's origin (x, y).
    void placePicture(const ColorGlyphPicture& picture, float x, float y);
    // The target's whole pixels a box touches: left, top, right, bottom, each within the target.
    std::array<int, 4> pixelsCovering(const D2D1_RECT_F& box) const;
    void flushStrike();
    bool parseTag();
    void growLine();
    float& penAlong() { return vertical ? penY : penX; }

    // current line
    float lineHeight = 0, lineAscent = 0, lineShift = 0;
    // reading
    const wchar_t* cursor = nullptr;
    // pen
    float penX = 0, penY = 0, depth = 0;
    // font
    Resource::FontGlyph font;
    float fontSize = 0, decorationWidth = 0, shadowOffset = 0, leadPad = 0, trailPad = 0;
    bool strokeRound = false;
    // Direct2D's default stroke cuts a miter join at ten half widths from the corner.
    static constexpr float miterLimit = 10.0f;
    // colours
    D2D1_COLOR_F fillColor{}, decorationColor{};
    // timing
    double timePerGlyph = 0, elapsed = 0;
    int32_t glyphsSinceWait = 0, lineIndex = 0, glyphsInLine = 0;
    std::wstring currentFontName;
    // parameters
    const wchar_t* text;
    double time;
    bool vertical;
    float lineAlignment;
    std::wstring defaultFontName;
    float baseSize, decorationRatio, shadowStrength;
    bool roundJoins;
    Resource::FontStyle baseStyle;
    D2D1_COLOR_F baseFillColor, baseDecorationColor;
    float characterSpacing, lineSpacing;
    double displaySpeed;
    // glyph
    Resource::GlyphInfo glyph;
    // drawing
    RenderTargetDirect3D* target = nullptr;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> fillBrush, decorationBrush;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> roundStroke;
    bool measured = false;
    // cells
    float lineCellWidth = 0, pageCellHeight = 0, lineCellHeight = 0, atlasWidth = 0, atlasHeight = 0;
    float cellX = 0, cellY = 0, cellWidth = 0, cellHeight = 0;
    // strike
    float strikePosition = 0, strikeThickness = 0, strikeStart = 0, strikeEnd = 0;
    bool strikePending = false;
};

} // namespace Media
