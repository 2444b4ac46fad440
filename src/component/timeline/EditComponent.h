#pragma once

#include "component/timeline/TimelineView.h"
#include "control/ButtonControl.h"
#include "control/ScrollBarControl.h"
#include "control/SmallControls.h"
#include "control/ZoomGaugeControl.h"
#include "edit/Scene.h"
#include "event/EventInstance.h"
#include "system/Config.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <cstdint>
#include <memory>

namespace Edit {
class EditService;
}

namespace Component {

class TimeGaugeControl;
class EditLayerHeaderControl;
class EditLayerObjectControl;

// The timeline ("レイヤー編集"): layer rows of the current scene under a frame axis, with zoom,
// both scroll bars and the scene button. The view (first frame and layer, zoom, cursor, range)
// lives in the scene's edit state, so each scene keeps its own. One instance; UI thread only.
class EditComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    static constexpr const auto& zoomLevels = TimelineView::zoomLevels;

    // Its "Edit" settings of the main settings file.
    struct Settings {
        int displayLayerRange = 1;
        int tempoGrid = 0;
        int showMoveObjectTime = 1;
        int layerWheelMode = 0;
        int displayObjectNameFromHead = 0;
        int displayWaveform = 1;
        int hideObjectNameWaveform = 0;
        int displayAbsoluteWaveform = 0;
        int displayScrollBarUp = 0;
    };

    EditComponent();
    ~EditComponent() override;

    void procPaint() override;
    void procMove() override;
    void createWindowMenu(Window::BaseMenu& menu) override;
    void recreateClient() override;

    // The scene on show and its view.
    Edit::Scene& scene() const;
    Edit::SceneEditState& view() const { return scene().editState; }
    int64_t px(int64_t frame) const { return TimelineView::px(view().zoom.value, view().displayFrame, frame); }
    int64_t frameAt(int64_t x) const { return TimelineView::frameAt(view().zoom.value, view().displayFrame, x); }
    int layerAt(int64_t y) const;

    bool updateVerticalScroll(int firstLayer, bool force);
    bool updateHorizontalScroll(int64_t firstFrame, bool force);
    void setZoom(const Edit::FrameZoom& zoom);
    // One zoom level in (positive) or out; the ends keep their zoom.
    void stepZoomBy(int steps);
    // The tempo grid and waveform switches of the window menu and the Display menu.
    void toggleTempoGrid();
    void toggleWaveform();
    static Edit::FrameZoom stepZoom(int value, int steps);
    void zoomAround(const Edit::FrameZoom& zoom, int64_t anchorFrame);
    void setView(int firstLayer, int64_t firstFrame, int64_t cursor);
    void setCursorFromPixel(int64_t x);
    void refreshView(int row);
    void onCursorFrame(int frame);
    void followPlayback(int frame);
    void onSceneChanged();
    void updateRangeSelection(int frame);
    // What moved since the last paint; a vertical scroll repaints every row.
    struct ViewChanges {
        bool rows = false;
        bool vertical = false;
        bool horizontal = false;
        bool cursor = false;
    };
    // row: the one row whose objects changed, or -1 for all.
    void repaintView(ViewChanges changed, int row);
    void placeScrollStrip();
    // The wheel over the object area or the time gauge: zoom with Ctrl, else scroll.
    void wheelView(int x, int delta);
    // Opens the tempo dialog and stores its values in the scene and the new-scene defaults.
    void editTempo();

    Edit::EditService& edit;
    Settings settings;
    int timeGaugeHeight;
    int layerHeaderWidth;
    int layerHeight;
    int scrollBarSize;
    // Derived view state.
    int visibleRows = 0;
    TimelineView::ScrollExtent layerExtent;
    int64_t visibleFrames = 0;
    TimelineView::ScrollExtent frameExtent;
    int lastDrawnCursor = 0;

    // The scene selector in the top-left corner.
    class SceneButtonControl : public Control::TextButtonControl {
    public:
        SceneButtonControl(Window::WindowControl& parent, EditComponent& owner);
        void procHover() override;
        void procContextMenu(int x, int y) override;

    private:
        EditComponent& owner_;
    };

private:
    System::Config::Section section_{"Edit"};
    System::Config::Int displayLayerRange_{section_, "DisplayLayerRange", &settings.displayLayerRange};
    System::Config::Int tempoGrid_{section_, "TempoGrid", &settings.tempoGrid};
    System::Config::Int showMoveObjectTime_{section_, "ShowMoveObjectTime", &settings.showMoveObjectTime};
    System::Config::Int layerWheelMode_{section_, "LayerWheelMode", &settings.layerWheelMode};
    System::Config::Int displayObjectNameFromHead_{section_, "DisplayObjectNameFromHead",
                                                   &settings.displayObjectNameFromHead};
    System::Config::Int displayWaveform_{section_, "DisplayWaveform", &settings.displayWaveform};
    System::Config::Int hideObjectNameWaveform_{section_, "HideObjectNameWaveform", &settings.hideObjectNameWaveform};
    System::Config::Int displayAbsoluteWaveform_{section_, "DisplayAbsoluteWaveform",
                                                 &settings.displayAbsoluteWaveform};
    System::Config::Int displayScrollBarUp_{section_, "displayScrollBarUp", &settings.displayScrollBarUp};
    System::Config::Binding binding_;

public:
    // Children, in creation order.
    Window::WindowControlContainer container{*this};
    Control::LayoutControl mainArea;
    Control::LayoutControl topRow;
    Control::LayoutControl body;
    Control::LayoutControl scrollStrip;
    Control::ScrollBarControl verticalBar;
    Control::RectControl corner;
    SceneButtonControl sceneButton;
    std::unique_ptr<TimeGaugeControl> timeGauge;
    std::unique_ptr<EditLayerHeaderControl> layerHeader;
    std::unique_ptr<EditLayerObjectControl> objectArea;
    Control::ZoomGaugeControl zoomGauge;
    Control::ScrollBarControl horizontalBar;

private:
    void repaintAll();
};

} // namespace Component
