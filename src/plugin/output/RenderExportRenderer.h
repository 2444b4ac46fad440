#pragma once

#include "plugin/output/ExportSource.h"

#include <map>
#include <memory>
#include <mutex>

namespace Plugin {

// The exports' frames and sound as one-shot renders of the render service's workers. The service
// is looked up at each call: the output service starts before it. Frames asked for ahead are
// rendered in flight, a few at a time, and handed to renderFrame when it asks for them.
class RenderExportRenderer : public ExportRenderer {
public:
    // Frames started ahead and not yet taken; requests past it start nothing.
    static constexpr size_t framesAhead = 4;

    RenderExportRenderer();
    ~RenderExportRenderer() override;

    std::shared_ptr<Media::ImageBuffer> renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha) override;
    void requestFrame(int frame, DXGI_FORMAT format, bool straightAlpha) override;
    std::shared_ptr<Media::RawAudioBuffer> renderAudio(int frame, int formatTag) override;
    // Also forgets the frames started ahead that nobody took.
    void waitIdle() override;

private:
    class FrameImage;

    std::shared_ptr<FrameImage> start(int frame, DXGI_FORMAT format, bool straightAlpha);

    std::mutex mutex_;
    std::map<int, std::shared_ptr<FrameImage>> ahead_;
};

} // namespace Plugin
