#pragma once

#include "media/RenderTarget.h"
#include "media/ResourceBitmapList.h"
#include "media/StyleBrushList.h"

namespace Window {

class WindowRenderTarget;

// The drawing side of a panel or control: its own draw rectangle and origin on the render target
// of the window that shows it, whose begin/end nesting, style brushes and icon bitmaps it shares.
class WindowDrawTarget : public Media::RenderTarget {
public:
    using Brush = Media::StyleBrushList::Brush;
    using Bitmap = Media::ResourceBitmapList::Bitmap;

    explicit WindowDrawTarget(WindowRenderTarget& window);

    ID2D1SolidColorBrush* solidBrush(Brush brush) { return styleBrushes->solid(brush); }
    ID2D1Bitmap* bitmap(Bitmap bitmap) { return bitmaps->get(bitmap); }

    Media::StyleBrushList* styleBrushes;
    Media::ResourceBitmapList* bitmaps;
};

} // namespace Window
