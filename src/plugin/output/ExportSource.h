#pragma once

#include "media/ImageBuffer.h"
#include "media/RawAudioBuffer.h"
#include "system/PreLoadCache.h"

#include <cstdint>
#include <memory>

namespace Plugin {

// The values of the current scene that an export reads, taken once on the UI thread when the
// export is made, so that the writers never touch the project while it renders.
struct ExportScene {
    int lastFrame = 0;
    int rangeStart = -1;
    int rangeEnd = -1;
    int rate = 30;
    int scale = 1;
    int width = 0;
    int height = 0;
    int audioRate = 48000;
    int cursorFrame = 0;
};

// One-shot renders of single frames for the export caches; both calls block the calling cache
// worker until the render has ended and give nothing when the frame could not be made.
class ExportRenderer {
public:
    virtual ~ExportRenderer() = default;
    // straightAlpha only matters for the 8-bit BGRA formats.
    virtual std::shared_ptr<Media::ImageBuffer> renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha) = 0;
    // Starts the frame that renderFrame will soon ask for, so that frames render while earlier
    // ones are read back and written; returns at once. The default starts nothing: each frame
    // is then rendered when asked for.
    virtual void requestFrame(int frame, DXGI_FORMAT format, bool straightAlpha) {}
    // Stereo audio in the tag's layout: 1 16-bit PCM, 3 32-bit float.
    virtual std::shared_ptr<Media::RawAudioBuffer> renderAudio(int frame, int formatTag) = 0;
    // Returns once no render of the export is running or queued.
    virtual void waitIdle() = 0;
};

using VideoExportCache = System::PreLoadCache<int, Media::ImageBuffer>;
using AudioExportCache = System::PreLoadCache<int, Media::RawAudioBuffer>;

// What every export of the output service shares: the scene reader, the renderer and the two
// export caches, each of which counts its entries (weight 1 per frame) against the pre-read.
struct ExportContext {
    std::function<ExportScene()> readScene;
    ExportRenderer* renderer = nullptr;
    VideoExportCache* videoCache = nullptr;
    AudioExportCache* audioCache = nullptr;
};

// The audio layout of a format tag: bits per sample and bytes per stereo sample frame; a tag
// other than 1 or 3 gives zeros.
struct AudioLayout {
    int32_t bitsPerSample = 0;
    uint32_t blockAlign = 0;
};
AudioLayout getExportAudioLayout(int formatTag);

} // namespace Plugin
