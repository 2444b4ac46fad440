/*
 * Loads an OBJ model with a texture check that accepts an extension only when it is in the input
 * service's video extension list.
 */
#include "effect/input/ModelFileLoad.h"

#include "media/ModelBuffer.h"
#include "media/ModelLoaderObj.h"
#include "plugin/input/InputService.h"
#include "system/Singleton.h"

namespace Effect {

std::shared_ptr<Media::ModelBuffer> loadModelFile(const std::wstring& path, bool adjust)
{
    Media::ModelLoaderObj::TextureCheck check;
    // Without the input service, the check stays default-constructed.
    if (const auto* inputs = System::Singleton<Plugin::InputService>::find()) {
        check = [inputs](const std::wstring& extension) { return inputs->getVideoExtList().contains(extension); };
    }
    return Media::ModelLoaderObj::loadModel(path, adjust, check);
}

} // namespace Effect
