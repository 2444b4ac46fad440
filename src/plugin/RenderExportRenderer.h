#pragma once

#include "plugin/ExportSource.h"

namespace Render {
class RenderService;
}

namespace Plugin {

// The exports' frames and sound as one-shot renders of the render service's workers.
class RenderExportRenderer : public ExportRenderer {
public:
    explicit RenderExportRenderer(Render::RenderService& render) : render_(render) {}

    std::shared_ptr<Media::ImageBuffer> renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha) override;
    std::shared_ptr<Media::RawAudioBuffer> renderAudio(int frame, int formatTag) override;
    void waitIdle() override;

private:
    Render::RenderService& render_;
};

} // namespace Plugin
