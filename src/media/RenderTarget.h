#pragma once

#include "media/Direct2DService.h"
#include "media/VectorIcon.h"

#include <d2d1_1.h>
#include <dwrite_3.h>

#include <cstdint>
#include <vector>

namespace Media {

// The drawing side of a window, panel or control: a draw rectangle and an origin inside the
// window, and wrappers that draw at integer pixel coordinates relative to the origin. Draws nest:
// only the owner's (the window's) first open calls BeginDraw and its last close EndDraw. UI thread.
class RenderTarget {
public:
    struct Rect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Point {
        int32_t x = 0;
        int32_t y = 0;
    };

    // Opens a draw and makes the area the draw rectangle, clipped; the destructor closes it.
    class DrawScope {
    public:
        // absolute: window pixels; otherwise relative to the current draw rectangle's corner.
        DrawScope(RenderTarget& render, int32_t left, int32_t top, int32_t right, int32_t bottom, bool absolute);
        ~DrawScope();
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;

        bool pushedClip() const { return clipped; }

    private:
        RenderTarget& render;
        Rect savedRect;
        Point savedOrigin;
        bool clipped = false;
    };

    // While one lives, every window drawn on stays open until it ends, so that the drawings of
    // several controls (a shown frame: the picture, the seek bar, the meter, the timeline's cursor)
    // end in one EndDraw a window: under Wine each EndDraw presents the whole window. Nests. UI
    // thread.
    class DrawBatch {
    public:
        DrawBatch();
        ~DrawBatch();
        DrawBatch(const DrawBatch&) = delete;
        DrawBatch& operator=(const DrawBatch&) = delete;

        // A window target going away ends its held draw first.
        static void release(RenderTarget& owner);

        // Draws during its life are not held: a picture of a window on a device context ends
        // before the window's own target is back.
        class Pause {
        public:
            Pause();
            ~Pause();
            Pause(const Pause&) = delete;
            Pause& operator=(const Pause&) = delete;

        private:
            DrawBatch* paused_;
        };

    private:
        friend class RenderTarget;
        DrawBatch* outer_;
        std::vector<RenderTarget*> held_;
    };

    RenderTarget();

    void beginDraw();
    void endDraw();

    // The text in its layout box (a width or height of 0 reaches the draw rectangle's edge), cut
    // at the box's edges.
    void drawText(const wchar_t* text, IDWriteTextFormat* format, ID2D1Brush* brush, int32_t left, int32_t top,
                  int32_t width, int32_t height);
    void drawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, ID2D1Brush* brush, int32_t strokeWidth,
                       ID2D1StrokeStyle* style);
    void fillRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, ID2D1Brush* brush);
    void fillBackground(ID2D1Brush* brush);
    void fillRectangleHorizontalGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                         ID2D1LinearGradientBrush* brush);
    void fillRectangleVerticalGradient(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                       ID2D1LinearGradientBrush* brush);
    void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ID2D1Brush* brush, int32_t strokeWidth,
                  ID2D1StrokeStyle* style);
    void drawBitmap(ID2D1Bitmap* bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom, float opacity);
    void drawPath(const D2D1_POINT_2F* points, uint32_t count, ID2D1Brush* brush, float strokeWidth,
                  ID2D1StrokeStyle* style);
    void fillPath(const D2D1_POINT_2F* points, ID2D1Brush* brush);
    // The icon scaled into the box (x, y, width, height), relative to the origin.
    void drawIcon(const VectorIcon& icon, float x, float y, float width, float height, ID2D1Brush* brush);

    Rect drawRect;
    Point origin;
    int32_t count = 0;
    // EndDraw calls that drew (each one a present of a window target), for the tests' counts.
    int64_t endDraws = 0;
    // The window's Direct2D target (not owned), in pixel units. Drawing goes to the owner's, which
    // a picture of the window (WM_PRINTCLIENT) swaps for a device context's.
    ID2D1RenderTarget* target = nullptr;
    // The window-level render target whose count and target decide BeginDraw and EndDraw.
    RenderTarget* owner = this;

private:
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> closedFigure(const D2D1_POINT_2F* points, uint32_t count,
                                                           const char* place);
};

} // namespace Media
