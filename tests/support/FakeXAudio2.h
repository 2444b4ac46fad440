#pragma once

#include "media/XAudio2Service.h"

#include <xaudio2.h>

#include <cstdint>
#include <deque>

namespace Support {

// The calls of a voice the tests do not look at: settings taken and forgotten, full volume, no
// effects. The test owns the voice: destroying it does nothing.
template <class Voice> class SilentVoice : public Voice {
public:
    HRESULT STDMETHODCALLTYPE SetOutputVoices(const XAUDIO2_VOICE_SENDS*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetEffectChain(const XAUDIO2_EFFECT_CHAIN*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableEffect(UINT32, UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisableEffect(UINT32, UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetEffectState(UINT32, WINBOOL* enabled) override { *enabled = FALSE; }
    HRESULT STDMETHODCALLTYPE SetEffectParameters(UINT32, const void*, UINT32, UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetEffectParameters(UINT32, void*, UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS*, UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetFilterParameters(XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT STDMETHODCALLTYPE SetOutputFilterParameters(IXAudio2Voice*, const XAUDIO2_FILTER_PARAMETERS*,
                                                        UINT32) override
    {
        return S_OK;
    }
    void STDMETHODCALLTYPE GetOutputFilterParameters(IXAudio2Voice*, XAUDIO2_FILTER_PARAMETERS*) override {}
    HRESULT STDMETHODCALLTYPE SetVolume(float, UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetVolume(float* volume) override { *volume = 1.0f; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumes(UINT32, const float*, UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetChannelVolumes(UINT32, float*) override {}
    HRESULT STDMETHODCALLTYPE SetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, const float*, UINT32) override
    {
        return S_OK;
    }
    void STDMETHODCALLTYPE GetOutputMatrix(IXAudio2Voice*, UINT32, UINT32, float*) override {}
    void STDMETHODCALLTYPE DestroyVoice() override {}
};

// A source voice that plays only when the test says so, so that the test decides when the sound
// runs dry. Buffers are interleaved float stereo, 8 bytes a sample.
class FakeSourceVoice : public SilentVoice<IXAudio2SourceVoice> {
public:
    // Plays up to `samples` of the queued buffers, finishing each one it reaches the end of; the
    // played count stands still while nothing is queued or the voice is stopped.
    void play(uint64_t samples);
    uint64_t queuedSamples() const;

    bool started = false;
    int starts = 0;
    uint64_t samplesPlayed = 0;
    // Samples left in each queued buffer.
    std::deque<uint64_t> buffers;
    // The samples submitted so far, in order.
    uint64_t samplesSubmitted = 0;

    void STDMETHODCALLTYPE GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override;

    HRESULT STDMETHODCALLTYPE Start(UINT32, UINT32) override;
    HRESULT STDMETHODCALLTYPE Stop(UINT32, UINT32) override;
    HRESULT STDMETHODCALLTYPE SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const XAUDIO2_BUFFER_WMA*) override;
    HRESULT STDMETHODCALLTYPE FlushSourceBuffers() override;
    HRESULT STDMETHODCALLTYPE Discontinuity() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ExitLoop(UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetState(XAUDIO2_VOICE_STATE* state, UINT32 flags) override;
    HRESULT STDMETHODCALLTYPE SetFrequencyRatio(float, UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetFrequencyRatio(float* ratio) override { *ratio = 1.0f; }
    HRESULT STDMETHODCALLTYPE SetSourceSampleRate(UINT32) override { return S_OK; }
};

// An engine that hands out the fake source voice and a mastering voice doing nothing; give
// `creator()` to a Media::XAudio2Service. The test owns the engine, which outlives the service.
class FakeXAudio2 : public IXAudio2 {
public:
    Media::XAudio2Service::EngineCreator creator();

    FakeSourceVoice voice;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE RegisterForCallbacks(IXAudio2EngineCallback*) override { return S_OK; }
    void STDMETHODCALLTYPE UnregisterForCallbacks(IXAudio2EngineCallback*) override {}
    HRESULT STDMETHODCALLTYPE CreateSourceVoice(IXAudio2SourceVoice** source, const WAVEFORMATEX*, UINT32, float,
                                                IXAudio2VoiceCallback*, const XAUDIO2_VOICE_SENDS*,
                                                const XAUDIO2_EFFECT_CHAIN*) override;
    HRESULT STDMETHODCALLTYPE CreateSubmixVoice(IXAudio2SubmixVoice**, UINT32, UINT32, UINT32, UINT32,
                                                const XAUDIO2_VOICE_SENDS*, const XAUDIO2_EFFECT_CHAIN*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateMasteringVoice(IXAudio2MasteringVoice** mastering, UINT32, UINT32, UINT32, LPCWSTR,
                                                   const XAUDIO2_EFFECT_CHAIN*, AUDIO_STREAM_CATEGORY) override;
    HRESULT STDMETHODCALLTYPE StartEngine() override { return S_OK; }
    void STDMETHODCALLTYPE StopEngine() override {}
    HRESULT STDMETHODCALLTYPE CommitChanges(UINT32) override { return S_OK; }
    void STDMETHODCALLTYPE GetPerformanceData(XAUDIO2_PERFORMANCE_DATA* data) override { *data = {}; }
    void STDMETHODCALLTYPE SetDebugConfiguration(const XAUDIO2_DEBUG_CONFIGURATION*, void*) override {}

private:
    class MasteringVoice : public SilentVoice<IXAudio2MasteringVoice> {
    public:
        void STDMETHODCALLTYPE GetVoiceDetails(XAUDIO2_VOICE_DETAILS* details) override { *details = {}; }
        void STDMETHODCALLTYPE GetChannelMask(DWORD* mask) override
        {
            *mask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        }
    };

    MasteringVoice mastering;
};

} // namespace Support
