#pragma once

#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "sync/Event.h"
#include "system/Seam.h"

#include <memory>

namespace Edit {
class Scene;
}

namespace Render {

struct RenderContext;

// Results that a render fills for a caller who reads them later.
struct PreInputBuffer {
    virtual ~PreInputBuffer() = default;
};

// A nested scene render's picture.
struct SceneFrameBuffer : PreInputBuffer, Media::RenderBuffer {};

// A frame's mixed sound of a scene, which a caller waits for.
struct SceneAudioBuffer : PreInputBuffer, Media::AudioBuffer {
    // Waits until the audio is mixed; a GPU task lets the GPU lock go meanwhile.
    void wait() const;
    Sync::Event done;
};

// What an effect asks the render engine for beyond its own object: the layers below it at another
// frame (a scene change's before-frame) and the scene's sound of a frame (a waveform without a
// file). The engine implements it and start-up installs it; until then every request gives
// nothing, and the first one after each install logs a warning.
class SceneRenders {
public:
    virtual ~SceneRenders() = default;

    // Walks layers 0..lastLayer of the context's scene on the context's walk; the buffer is
    // complete for any object task queued after this call. Null when the context walks nothing.
    virtual std::shared_ptr<SceneFrameBuffer> renderNestedSceneFrame(RenderContext& context, int frame,
                                                                     int frameExtension, int lastLayer) const = 0;
    // Mixes the frame's sound of the scene on the calling thread; null without an engine.
    virtual std::shared_ptr<SceneAudioBuffer> requestSceneAudio(Edit::Scene& scene, int frame) const = 0;

    // Borrowed; must outlive its use on the render threads. Null puts the default back.
    static System::Seam<const SceneRenders*>& seam();
    static const SceneRenders& get();
};

} // namespace Render
