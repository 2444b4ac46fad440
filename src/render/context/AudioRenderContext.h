#pragma once

#include "render/context/RenderContext.h"

#include <cstdint>
#include <memory>

namespace Media {
class AudioBuffer;
}

namespace Render {

// The record every audio operation of an effect receives: the video context's object part (its
// view part stays unused), the channel gains, the frame's mix buffer and where the frame's
// samples lie. Each task works on its own copy.
struct AudioRenderContext : RenderContext {
    using AudioPtr = std::unique_ptr<Media::AudioBuffer>;

    // The first sample of frame n: llround(rate · n · scale / videoRate), halves away from zero.
    static int64_t frameSample(const Edit::Scene& scene, int64_t frame);

    // The frame, its first sample and its sample count from the scene's rates.
    void setFrame(int frame);
    // The first sample of the frame counted from the current object's start.
    void updateSampleOffset();

    void preInputAudioChain();
    // Runs the enabled audio filters of the chain; stops at an empty buffer.
    AudioPtr filterAudioAfter(AudioPtr buffer);
    // Hands a buffer holding samples to the base object's output effect, which mixes it in.
    void outputAudio(AudioPtr buffer);
    // Appends the enclosing audio group control when it carries filters of its own.
    void addAudioGroupControls();

    float volumeLeft = 1.0f;
    float volumeRight = 1.0f;
    // The frame's mix buffer; borrowed.
    Media::AudioBuffer* target = nullptr;
    ObjectPtr groupAudioControl;
    int64_t sampleOffset = 0;
    int sampleRate = 0;
    int64_t frameStartSample = 0;
    int sampleCount = 0;
};

} // namespace Render
