#pragma once

#include "system/AlignedBuffer.h"

#include <wrl/client.h>
#include <xaudio2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace Media {

// The process-wide sound output of the preview player: one engine, one mastering voice and one
// source voice playing interleaved float stereo. Created at start-up without touching XAudio2;
// the engine is made on the first createPlayer, and without it every operation does nothing.
// UI thread only (the player's timer, start and stop).
class XAudio2Service {
public:
    // Makes the engine. The default loads the system library once and keeps it.
    using EngineCreator = std::function<HRESULT(IXAudio2** engine)>;

    // Stops submitting while this many buffers or bytes are held (ten seconds at 48 kHz).
    static constexpr size_t maximumHeldBuffers = 64;
    static constexpr uint32_t maximumQueuedBytes = 3840000;

    XAudio2Service();
    explicit XAudio2Service(EngineCreator creator);
    ~XAudio2Service();
    XAudio2Service(const XAudio2Service&) = delete;
    XAudio2Service& operator=(const XAudio2Service&) = delete;

    // The entry points of a library loaded from the system folder: XAudio2CreateWithVersionInfo,
    // else XAudio2Create. A library that does not load is tried again by the next call.
    static EngineCreator libraryCreator(const wchar_t* libraryName);

    // Makes sure the engine and both voices exist for the rate. Never throws: a failure is
    // logged and playback goes on silently.
    void createPlayer(uint32_t sampleRate);
    void play();
    // Queues interleaved left/right floats; the voice reads the memory until it has played it.
    void submitBuffer(System::AlignedBuffer buffer);
    void releaseProcessedBuffers();
    void stop();
    void setVolume(double percent);
    void clearBuffer();
    void releasePlayer();

    bool hasPlayer() const { return sourceVoice != nullptr; }
    bool isStarted() const { return started; }
    size_t heldBufferCount() const { return heldBuffers.size(); }
    uint32_t getQueuedBytes() const { return queuedBytes; }
    // Whether the player should render and submit another buffer now.
    bool canSubmit() const { return heldBuffers.size() < maximumHeldBuffers && queuedBytes < maximumQueuedBytes; }
    uint32_t getSampleRate() const { return sampleRate; }
    // Buffers the voice has not finished; 0 without a voice.
    uint32_t queuedInVoice() const;
    // Samples the voice has played since it was made; it stands still while the voice has
    // nothing queued. 0 without a voice.
    uint64_t playedSamples() const;

private:
    void initialize();
    void createVoices(uint32_t rate);
    void destroyVoices() noexcept;
    void freeHeldBuffers() noexcept;

    // DestroyVoice waits for the audio thread, so the held buffers are free to go afterwards.
    struct VoiceDestroyer {
        void operator()(IXAudio2Voice* voice) const { voice->DestroyVoice(); }
    };

    // Declared before the voices and the engine: freed after them.
    std::deque<System::AlignedBuffer> heldBuffers;
    uint32_t queuedBytes = 0;
    bool started = false;
    Microsoft::WRL::ComPtr<IXAudio2> engine;
    std::unique_ptr<IXAudio2MasteringVoice, VoiceDestroyer> masteringVoice;
    std::unique_ptr<IXAudio2SourceVoice, VoiceDestroyer> sourceVoice;
    uint32_t sampleRate = 0;
    EngineCreator creator;
};

} // namespace Media
