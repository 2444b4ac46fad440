#pragma once

#include "gpu/Context.h"
#include "gpu/Texture.h"

#include <functional>
#include <memory>

namespace Media {

class Direct3DService;
class ImageBuffer;

// Copies the texture into a CPU-readable staging texture and hands its rows (caller's layout,
// tightly packed) to use. Runs on the thread that owns the context.
void readTexture(Direct3DService& service, const Gpu::Texture& texture,
                 const std::function<void(const Gpu::MappedTexture& rows)>& use);

// The texture as an image of the same size and format, pitch = the staging row pitch.
std::shared_ptr<ImageBuffer> readTextureImage(Direct3DService& service, const Gpu::Texture& texture);

} // namespace Media
