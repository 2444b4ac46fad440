/*
 * Loads each icon bitmap lazily from its executable resource onto the current render target and
 * caches it per slot until the target changes.
 */
#include "media/ResourceBitmapList.h"

#include "media/ImageService.h"
#include "system/Exception.h"

namespace Media {

// Indexed by the Bitmap enum's value, so the order follows the enum.
const std::array<int, ResourceBitmapList::count> ResourceBitmapList::resourceIds = {
    136, 138, 137, 133, 134, 141, 142, 149, 144, 145, 147, 148, 152, 153, 150, 151, 154, 155, 156, 157, 159, 160};

void ResourceBitmapList::setTarget(ID2D1RenderTarget* target)
{
    // Clears the cache before switching targets.
    bitmaps_ = {};
    target_ = target;
}

void ResourceBitmapList::swap(ResourceBitmapList& other)
{
    std::swap(bitmaps_, other.bitmaps_);
    std::swap(target_, other.target_);
}

ID2D1Bitmap* ResourceBitmapList::get(Bitmap bitmap)
{
    Microsoft::WRL::ComPtr<ID2D1Bitmap>& slot = bitmaps_[static_cast<size_t>(bitmap)];
    if (!slot) {
        if (target_ == nullptr) {
            throw System::Exception::fromMessage("Media::ResourceBitmapList::get", "render target not created.");
        }
        // Attach takes over the reference the loader returns without adding one.
        slot.Attach(ImageService::get().loadFromResource(resourceIds[static_cast<size_t>(bitmap)], target_));
    }
    return slot.Get();
}

} // namespace Media
