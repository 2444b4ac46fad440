#pragma once

#include "plugin/output/ExportSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Plugin {

// The frame range and matching sample range of an export.
struct ExportRange {
    int startFrame = 0;
    int frameCount = 0;
    int64_t startSample = 0;
    int64_t sampleCount = 0;
};

// The whole scene, or the selection when both of its ends are set, clamped to the scene.
ExportRange computeExportRange(const ExportScene& scene);
// audioRate * frame * scale / rate, rounded half away from zero; 0 when not representable.
int64_t frameToSample(const ExportScene& scene, int64_t frame);

// One export in progress: the range fixed when it is made (UI thread) and the frames and sound
// pulled through the export caches by the writer on the export worker. The abort flag and the
// progress are shared with the UI thread without a lock.
class OutputFile {
public:
    struct Progress {
        std::atomic<uint32_t> done{0};
        std::atomic<uint32_t> total{0};
        std::atomic<int64_t> startTime{0};
    };

    // Clears both caches and fixes the ranges from the context's scene.
    OutputFile(const ExportContext& context, std::wstring fileName, bool notify);
    virtual ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Writes the file on the export worker; false or an exception is a failed export.
    virtual bool save() = 0;

    // 0 and 1 become 1; the cache keeps that many frames.
    void setVideoPreRead(int count);
    void setAudioPreRead(int count);
    // The frame clamped to the scene; frames up to half the pre-read ahead are requested too.
    std::shared_ptr<Media::ImageBuffer> getVideoFrame(int frame, DXGI_FORMAT format, bool straightAlpha);
    std::shared_ptr<Media::RawAudioBuffer> getAudioBlock(int frame, int formatTag);
    // Drops the frame (clamped as getVideoFrame clamps it) from the cache: a writer that is done
    // with it frees its memory for the frames ahead instead of holding it until the cache is full.
    // Asked for again, it is rendered again.
    void releaseVideoFrame(int frame);
    // Samples [first, first + count) of the scene in the tag's layout; fewer at the scene's end.
    // A tag other than 1 or 3 throws.
    void readAudio(Media::RawAudioBuffer& target, int64_t first, int64_t count, int formatTag);

    const std::wstring& getFileName() const { return fileName_; }
    const ExportScene& getScene() const { return scene_; }
    const ExportRange& getRange() const { return range_; }
    bool isAborted() const { return abort.load(); }
    bool notifies() const { return notify_; }
    int getVideoPreRead() const { return videoPreRead_; }
    int getAudioPreRead() const { return audioPreRead_; }

    // What went wrong, set by the export worker before the end is announced; empty when the
    // writer succeeded.
    void setFailure(std::wstring text) { failure_ = std::move(text); }
    const std::wstring& getFailure() const { return failure_; }

    std::atomic<bool> abort{false};
    Progress progress;

private:
    // The frame clamped to the scene from the cache, with the frames of half the pre-read ahead
    // started and requested; a cached buffer that does not match is rendered anew.
    template <typename Cache, typename Render, typename Matches, typename Start>
    std::shared_ptr<typename Cache::BufferPtr::element_type>
    fetch(Cache& cache, int preRead, int frame, const Render& render, const Matches& matches, const Start& start);

    const ExportContext& context_;
    std::wstring fileName_;
    bool notify_;
    ExportScene scene_;
    ExportRange range_;
    int videoPreRead_ = 1;
    int audioPreRead_ = 1;
    std::wstring failure_;
};

} // namespace Plugin
