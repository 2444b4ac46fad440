#pragma once

namespace Media {
class AudioBuffer;
}
namespace Render {
struct AudioRenderContext;
}

namespace Effect {

// The mixing part of the audio outputs: adds an object's block into the frame's mix with the
// context's channel gains. Runs on the audio worker, one task per object.
class OutputAudioEffect {
public:
    // target += gains × source over the shorter of the two; the gains are the context's, times
    // those of the enclosing audio group control. A mono target takes both channels.
    static void outputAudioBlock(const Render::AudioRenderContext& context, Media::AudioBuffer* target,
                                 const Media::AudioBuffer& source);

protected:
    OutputAudioEffect() = default;
};

} // namespace Effect
