/*
 * Fakes the XAudio2 engine and one source voice whose playback only advances when a test calls
 * play. Submitted buffers become sample counts in a queue, and play drains them from the front.
 * GetState reports queue length and samples played, and the engine hands out the same source and
 * mastering voices to every request.
 */
#include "support/FakeXAudio2.h"

#include <algorithm>
#include <numeric>

namespace Support {

namespace {

// Two 4-byte float channels per sample.
constexpr uint64_t bytesPerSample = 8;

} // namespace

void FakeSourceVoice::play(uint64_t samples)
{
    while (started && samples > 0 && !buffers.empty()) {
        // Example: with 5 and 3 queued, play(6) empties the first buffer and leaves 2 in the
        // second, and samplesPlayed grows by 6.
        const uint64_t taken = std::min(samples, buffers.front());
        buffers.front() -= taken;
        samples -= taken;
        samplesPlayed += taken;
        if (buffers.front() == 0) {
            buffers.pop_front();
        }
    }
}

uint64_t FakeSourceVoice::queuedSamples() const
{
    return std::accumulate(buffers.begin(), buffers.end(), uint64_t(0));
}

void FakeSourceVoice::GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details)
{
    *details = {};
    details->InputChannels = 2;
    details->InputSampleRate = 48000;
}

HRESULT FakeSourceVoice::Start(UINT32, UINT32)
{
    started = true;
    ++starts;
    return S_OK;
}

HRESULT FakeSourceVoice::Stop(UINT32, UINT32)
{
    started = false;
    return S_OK;
}

HRESULT FakeSourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA*)
{
    if (buffer == nullptr || buffer->AudioBytes == 0) {
        return E_INVALIDARG;
    }
    // Example: 64 bytes become a buffer of 8 samples.
    buffers.push_back(buffer->AudioBytes / bytesPerSample);
    samplesSubmitted += buffer->AudioBytes / bytesPerSample;
    return S_OK;
}

HRESULT FakeSourceVoice::FlushSourceBuffers()
{
    // Flushing drops queued samples but leaves samplesPlayed and samplesSubmitted as they were.
    buffers.clear();
    return S_OK;
}

void FakeSourceVoice::GetState(XAUDIO2_VOICE_STATE* state, UINT32 flags)
{
    *state = {};
    state->BuffersQueued = UINT32(buffers.size());
    if ((flags & XAUDIO2_VOICE_NOSAMPLESPLAYED) == 0) {
        state->SamplesPlayed = samplesPlayed;
    }
}

Media::XAudio2Service::EngineCreator FakeXAudio2::creator()
{
    return [this](IXAudio2** engine) {
        *engine = this;
        return S_OK;
    };
}

HRESULT FakeXAudio2::QueryInterface(REFIID, void** object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FakeXAudio2::CreateSourceVoice(IXAudio2SourceVoice** source, const WAVEFORMATEX*, UINT32, float,
                                       IXAudio2VoiceCallback*, const XAUDIO2_VOICE_SENDS*, const XAUDIO2_EFFECT_CHAIN*)
{
    *source = &voice;
    return S_OK;
}

HRESULT FakeXAudio2::CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32, UINT32, UINT32, LPCWSTR,
                                          const XAUDIO2_EFFECT_CHAIN*, AUDIO_STREAM_CATEGORY)
{
    *voice = &mastering;
    return S_OK;
}

} // namespace Support
