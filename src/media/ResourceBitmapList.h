#pragma once

#include <d2d1.h>
#include <wrl/client.h>

#include <array>
#include <cstddef>

namespace Media {

// The icon bitmaps of one window: 32 x 32 PNG resources of the executable decoded on first use
// onto the window's render target. UI thread only.
class ResourceBitmapList {
public:
    enum class Bitmap : size_t {
        CameraGreen,
        CameraWhite,
        CameraGrey,
        ArrowUp,
        ArrowDown,
        CirclingArrows,
        Loudspeaker,
        Magnifier,
        PadlockClosed,
        PadlockOpen,
        ScissorsWhite,
        ScissorsGrey,
        ChainWhite,
        ChainGrey,
        FilmStrip,
        Picture,
        Gear,
        Sparkles,
        LetterT,
        Eyedropper,
        Clock,
        ColorCircles,
        Count
    };
    static constexpr size_t count = static_cast<size_t>(Bitmap::Count);
    // The resource number of each entry.
    static const std::array<int, count> resourceIds;

    ResourceBitmapList() = default;
    ResourceBitmapList(const ResourceBitmapList&) = delete;
    ResourceBitmapList& operator=(const ResourceBitmapList&) = delete;

    // Bitmaps already made belong to the old target: they go, and come again on first use.
    void setTarget(ID2D1RenderTarget* target);
    // Draws on another target for a while: the bitmaps made so far are kept aside.
    void swap(ResourceBitmapList& other);

    ID2D1Bitmap* get(Bitmap bitmap);

private:
    std::array<Microsoft::WRL::ComPtr<ID2D1Bitmap>, count> bitmaps_;
    ID2D1RenderTarget* target_ = nullptr;
};

} // namespace Media
