/*
 * Plays stereo float audio through XAudio2 using a lazily created engine, a mastering voice and
 * one source voice at the stream's rate. createPlayer builds the voices or changes their rate.
 * submitBuffer queues buffers and keeps each one in heldBuffers until the voice has played it;
 * releaseProcessedBuffers, clearBuffer and releasePlayer hand that memory back in step with the
 * voice's queue. Failed calls throw through check, except in createPlayer, which logs and drops
 * the voices.
 */
#include "media/XAudio2Service.h"

#include "system/Exception.h"
#include "system/Log.h"

#include <algorithm>
#include <memory>

namespace Media {

namespace {

using CreateWithVersionInfo = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR, DWORD);
using Create = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

constexpr DWORD ntddiVersion = 0x0A000008;
// A stopped voice finishes a flush within one processing pass; this bounds the wait for it.
constexpr int flushWaitMilliseconds = 500;

// The library and its entry points, looked up once and never freed.
struct LibraryEntries {
    explicit LibraryEntries(const wchar_t* name) : name(name) {}

    HRESULT createEngine(IXAudio2** engine)
    {
        if (!module) {
            // Only the system directory is searched. A failed load leaves module null, so the next
            // call tries again; once the library is loaded, missing entry points return the saved
            // error without a new lookup.
            module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            if (!module) {
                return System::Exception::hresultFromWin32(GetLastError());
            }
            createWithVersionInfo = reinterpret_cast<CreateWithVersionInfo>(
                reinterpret_cast<void*>(GetProcAddress(module, "XAudio2CreateWithVersionInfo")));
            if (!createWithVersionInfo) {
                create = reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module, "XAudio2Create")));
            }
            if (!createWithVersionInfo && !create) {
                // Kept because later calls never repeat the lookup.
                missingEntryError = System::Exception::hresultFromWin32(GetLastError());
            }
        }
        if (createWithVersionInfo) {
            return createWithVersionInfo(engine, 0, XAUDIO2_DEFAULT_PROCESSOR, ntddiVersion);
        }
        if (create) {
            return create(engine, 0, XAUDIO2_DEFAULT_PROCESSOR);
        }
        return missingEntryError;
    }

    const wchar_t* name;
    HMODULE module = nullptr;
    CreateWithVersionInfo createWithVersionInfo = nullptr;
    Create create = nullptr;
    HRESULT missingEntryError = S_OK;
};

void check(HRESULT result, const char* api, const char* place)
{
    if (FAILED(result)) {
        throw System::Exception::fromHResult(api, place, result);
    }
}

} // namespace

XAudio2Service::EngineCreator XAudio2Service::libraryCreator(const wchar_t* libraryName)
{
    // Shared, so every copy of the returned creator uses one lookup and one loaded module.
    auto entries = std::make_shared<LibraryEntries>(libraryName);
    return [entries](IXAudio2** engine) { return entries->createEngine(engine); };
}

XAudio2Service::XAudio2Service()
{
    // A function-local static built on first use, so all services made this way share one library
    // lookup.
    static const EngineCreator systemLibrary = libraryCreator(L"xaudio2_9.dll");
    creator = systemLibrary;
}

XAudio2Service::XAudio2Service(EngineCreator creator) : creator(std::move(creator)) {}

XAudio2Service::~XAudio2Service()
{
    try {
        stop();
        clearBuffer();
    } catch (const System::Exception&) {
        // Already logged; the voices, the engine and the buffers go with their owners either way.
    }
}

void XAudio2Service::initialize()
{
    const char* place = "Media::XAudio2Service::initialize";
    Microsoft::WRL::ComPtr<IXAudio2> created;
    // A missing creator is reported as not implemented, and a success that yields no engine is
    // reported as a null-pointer error.
    const HRESULT result = creator ? creator(created.GetAddressOf()) : E_NOTIMPL;
    if (FAILED(result) || !created) {
        throw System::Exception::fromHResult("XAudio2Create", place, FAILED(result) ? result : E_POINTER);
    }
    engine = std::move(created);
}

void XAudio2Service::createVoices(uint32_t rate)
{
    const char* place = "Media::XAudio2Service::createPlayer";
    IXAudio2MasteringVoice* mastering = nullptr;
    // The mastering voice comes first because the source voice, created without sends, outputs to
    // it. If the source voice then fails, createPlayer's catch releases this mastering voice.
    check(engine->CreateMasteringVoice(&mastering, 0, 0, 0, nullptr, nullptr, AudioCategory_GameEffects),
          "xaudio2->CreateMasteringVoice", place);
    masteringVoice.reset(mastering);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    // Two 4-byte float channels make 8 bytes a frame, so 48000 Hz gives 384000 bytes a second.
    format.nAvgBytesPerSec = 8 * rate;
    format.nBlockAlign = 8;
    format.wBitsPerSample = 32;
    format.cbSize = 0;
    IXAudio2SourceVoice* source = nullptr;
    check(engine->CreateSourceVoice(&source, &format, 0, 2.0f, nullptr, nullptr, nullptr), "xaudio2->CreateSourceVoice",
          place);
    sourceVoice.reset(source);
    sampleRate = rate;
}

void XAudio2Service::createPlayer(uint32_t rate)
{
    try {
        if (!engine) {
            initialize();
        }
        if (sourceVoice) {
            if (rate != sampleRate) {
                check(sourceVoice->SetSourceSampleRate(rate), "sourceVoice->SetSourceSampleRate",
                      "Media::XAudio2Service::createPlayer");
                sampleRate = rate;
            }
            return;
        }
        // A mastering voice with no source voice is what a half-finished createVoices leaves, so
        // it is released before both are built again.
        if (masteringVoice) {
            releasePlayer();
        }
        createVoices(rate);
    } catch (const System::Exception&) {
        // Errors stop here and the caller is not told. Afterwards there is no source voice, so
        // play and submitBuffer do nothing.
        System::Log::warn("Media::XAudio2Service::createPlayer", "audio player initialize failed.");
        try {
            releasePlayer();
        } catch (const System::Exception&) {
            // Logged by the exception; the voices are gone.
        }
    }
}

void XAudio2Service::play()
{
    if (!sourceVoice || started) {
        return;
    }
    started = true;
    System::Log::info("Media::XAudio2Service::play", "start audio player");
    check(sourceVoice->Start(0, XAUDIO2_COMMIT_NOW), "sourceVoice->Start", "Media::XAudio2Service::play");
}

void XAudio2Service::submitBuffer(System::AlignedBuffer buffer)
{
    if (!sourceVoice) {
        return;
    }
    // Frees whatever the voice has finished with first, so heldBuffers and queuedBytes cover only
    // the buffers still queued plus this one.
    releaseProcessedBuffers();
    const uint32_t bytes = buffer.size();
    // Held before it is submitted: the voice reads the held buffer's memory, which stays in
    // heldBuffers until releaseProcessedBuffers finds the voice is past it.
    heldBuffers.push_back(std::move(buffer));
    queuedBytes += bytes;
    XAUDIO2_BUFFER submitted{};
    submitted.AudioBytes = bytes;
    submitted.pAudioData = static_cast<const BYTE*>(heldBuffers.back().data());
    const HRESULT result = sourceVoice->SubmitSourceBuffer(&submitted, nullptr);
    if (FAILED(result)) {
        // The voice never saw it: hand the memory back now.
        queuedBytes -= bytes;
        heldBuffers.pop_back();
        throw System::Exception::fromHResult("sourceVoice->SubmitSourceBuffer", "Media::XAudio2Service::submitBuffer",
                                             result);
    }
}

uint32_t XAudio2Service::queuedInVoice() const
{
    if (!sourceVoice) {
        return 0;
    }
    XAUDIO2_VOICE_STATE state{};
    // Asks only for the queue count, without the played-sample count.
    sourceVoice->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
    return state.BuffersQueued;
}

uint64_t XAudio2Service::playedSamples() const
{
    if (!sourceVoice) {
        return 0;
    }
    XAUDIO2_VOICE_STATE state{};
    sourceVoice->GetState(&state, 0);
    return state.SamplesPlayed;
}

void XAudio2Service::releaseProcessedBuffers()
{
    const size_t stillQueued = queuedInVoice();
    // The voice plays buffers in the order they were submitted, so the oldest held buffers beyond
    // its queue count are done: 5 held with 2 still queued frees the first 3.
    while (heldBuffers.size() > stillQueued) {
        queuedBytes -= heldBuffers.front().size();
        heldBuffers.pop_front();
    }
}

void XAudio2Service::stop()
{
    if (!sourceVoice || !started) {
        return;
    }
    started = false;
    System::Log::info("Media::XAudio2Service::stop", "stop audio player");
    check(sourceVoice->Stop(0, XAUDIO2_COMMIT_NOW), "sourceVoice->Stop", "Media::XAudio2Service::stop");
}

void XAudio2Service::setVolume(double percent)
{
    if (!sourceVoice) {
        return;
    }
    const float volume = static_cast<float>(std::clamp(percent, 0.0, 100.0) / 100.0);
    check(sourceVoice->SetVolume(volume, XAUDIO2_COMMIT_NOW), "sourceVoice->SetVolume",
          "Media::XAudio2Service::setVolume");
}

void XAudio2Service::clearBuffer()
{
    if (!sourceVoice) {
        // With no voice, nothing can still be reading the buffers, so the memory is dropped at
        // once.
        freeHeldBuffers();
        return;
    }
    check(sourceVoice->FlushSourceBuffers(), "sourceVoice->FlushSourceBuffers", "Media::XAudio2Service::clearBuffer");
    // The audio thread may still be reading the buffers until the flush has gone through.
    for (int waited = 0; queuedInVoice() > 0 && waited < flushWaitMilliseconds; ++waited) {
        Sleep(1);
    }
    releaseProcessedBuffers();
}

void XAudio2Service::releasePlayer()
{
    try {
        // On failure the voices and buffers are dropped anyway and the error is passed on, so
        // either way no voice is left afterwards.
        stop();
        clearBuffer();
    } catch (const System::Exception&) {
        destroyVoices();
        freeHeldBuffers();
        throw;
    }
    // Voices are destroyed before the memory they were given is freed.
    destroyVoices();
    freeHeldBuffers();
}

void XAudio2Service::destroyVoices() noexcept
{
    // The source voice goes before the mastering voice it outputs to.
    sourceVoice.reset();
    masteringVoice.reset();
    started = false;
}

void XAudio2Service::freeHeldBuffers() noexcept
{
    heldBuffers.clear();
    queuedBytes = 0;
}

} // namespace Media
