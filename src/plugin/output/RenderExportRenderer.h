#pragma once

#include "plugin/output/ExportSource.h"

namespace Plugin {

// The exports' frames and sound as one-shot renders of the render service's workers. The service
// is looked up at each call: the output service starts before it.
class RenderExportRenderer : public ExportRenderer {
public:
    std::shared_ptr<Media::ImageBuffer> renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha) override;
    std::shared_ptr<Media::RawAudioBuffer> renderAudio(int frame, int formatTag) override;
    void waitIdle() override;
};

} // namespace Plugin
