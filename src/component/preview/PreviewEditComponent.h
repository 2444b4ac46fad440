#pragma once

#include "component/preview/LevelMeterControl.h"
#include "component/preview/PlayerNavigateControl.h"
#include "component/preview/PreviewControl.h"
#include "component/preview/PreviewFrameHandover.h"
#include "event/EventInstance.h"
#include "system/Config.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>

namespace Edit {
class Scene;
}
namespace Media {
class ImageBuffer;
}

namespace Component {

// The preview panel "プレビュー編集": the current scene's frame at the cursor (or the playing frame),
// its anchors, the audio level meter and the player bar. It asks the render service for a
// frame after every change that can alter the picture; the workers' completions write only into
// the shared handover and post event commands 0 and 1. Process-wide singleton, UI thread.
class PreviewEditComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    PreviewEditComponent();
    ~PreviewEditComponent() override;

    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;
    void procMove() override;
    void setVisible(bool visible) override;
    void procContextMenu(int x, int y) override;
    bool procDragOver(int x, int y, Window::DropInfo& drop) override;
    bool procDrop(int x, int y, Window::DropInfo& drop) override;

    // The meter column shown or hidden; the picture takes its place.
    void setVisibleLevelMeter(bool visible);
    void setLevelMeterOnlyPlayback(bool only);
    // The first layer from the displayed one that is free at the frame.
    static int findFreeLayer(const Edit::Scene& scene, int frame);
    void recreateClient() override;

    // Asks for the picture and the audio levels of a frame; nothing while hidden or playing.
    void requestFrame(int frame);
    // List 6 on the UI thread.
    void onFrameRendered(Render::RenderTaskType type);
    // The frame the player presents now, without anchors, with the seek bar and the levels the
    // player reached by it.
    void presentPlaybackFrame();
    // The zoom at which the whole frame fits the picture, 100 without a frame.
    int getFitZoom() const;
    bool isLevelMeterVisible() const { return playerConfig().visibleLevelMeter != 0; }

    const std::shared_ptr<PreviewFrameHandover>& getHandover() const { return handover_; }

    // "DisplayZoom": 0 fits the frame into the view, otherwise a zoom in percent.
    int displayZoom = 0;

private:
    void requestCursorFrame();
    void insertOptionMenu(Window::BaseMenu& menu);
    void showLevels();
    // Tells playback the box its frames are shown in, so that they are read back no larger.
    void updateFrameFit();

    System::Config::Section section_{"Window.preview"};
    System::Config::Int displayZoomSetting_{section_, "DisplayZoom", &displayZoom};
    std::unique_ptr<System::Config::Binding> binding_;
    std::shared_ptr<PreviewFrameHandover> handover_;
    int playerHeight_;
    int meterWidth_;

    Window::WindowControlContainer container_{*this};

public:
    PreviewControl picture;
    LevelMeterControl levelMeter;
    PlayerNavigateControl playerBar;
};

} // namespace Component
