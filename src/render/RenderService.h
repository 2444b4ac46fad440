#pragma once

#include "render/RenderVideoWorker.h"
#include "system/Singleton.h"

#include <memory>

namespace Edit {
class EditService;
}

namespace Render {

class RenderAudioWorker;

// The process-wide owner of what turns the project into pictures and sound: the video worker and
// the audio worker. Created at start-up after the edit service; stopped before it goes.
class RenderService {
public:
    // From the process's services: the edit service, "TemporaryImageCacheSize" of system.conf,
    // the style colour "ClippingObjectMask" and the display settings.
    RenderService();
    RenderService(Edit::EditService& edit, const RenderVideoWorker::Options& options);
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    // Stops every worker: queued tasks are dropped, running ones finish.
    void stop();

    RenderVideoWorker& getVideoWorker() { return *video_; }
    RenderAudioWorker& getAudioWorker() { return *audio_; }

private:
    std::unique_ptr<RenderVideoWorker> video_;
    std::unique_ptr<RenderAudioWorker> audio_;
};

} // namespace Render
