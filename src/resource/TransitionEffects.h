#pragma once

#include "system/Seam.h"

#include <memory>

namespace Media {
class ResourceBuffer;
}

namespace Resource {

// The two clips and the blur that the built-in wipes draw with. They are effects, above this
// layer: the effect layer installs them at start-up. Until then (and after the default is put
// back) each call throws "default effect not found", as a registry without those effects would.
class TransitionEffects {
public:
    virtual ~TransitionEffects() = default;

    // A sector from the base angle over the range (degrees) cut away; not centred.
    virtual void clipAngle(Media::ResourceBuffer& image, float base, float range, float centreX, float centreY,
                           int blur) const = 0;
    // The side the angle's direction points away from cut away (a line of width 0).
    virtual void clipLine(Media::ResourceBuffer& image, float angle, float centreX, float centreY, int blur) const = 0;
    // Box-blurred at the same size, edges clamped; takes the image.
    virtual std::unique_ptr<Media::ResourceBuffer> blur(std::unique_ptr<Media::ResourceBuffer> image,
                                                        int size) const = 0;

    // Borrowed; must outlive its use on the render threads.
    static System::Seam<const TransitionEffects*>& seam();
    static const TransitionEffects& get();
};

} // namespace Resource
