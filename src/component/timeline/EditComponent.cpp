/*
 * Runs the layer-edit timeline window: it lays out the time gauge, layer header, object area,
 * scroll bars, zoom gauge and scene button, and reacts to edit events. The shared view state is
 * view(), the scene's edit state: first layer, first frame, visible frame count, cursor frame,
 * zoom and range selection. updateVerticalScroll and updateHorizontalScroll work out the visible
 * counts, grow the extents and clamp the first row and frame. setView combines them with the
 * cursor and hands only what changed to repaintView. Frames map to pixels as pixels = frames *
 * zoom.value / 10000.
 */
#include "component/timeline/EditComponent.h"

#include "component/common/PopupMenuBuilder.h"
#include "component/timeline/EditLayerHeaderControl.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "component/timeline/TimeGaugeControl.h"
#include "edit/EditService.h"
#include "render/RenderVideoWorker.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/KeyState.h"
#include "window/ReplaceClient.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <climits>

namespace Component {

namespace {

constexpr Window::DefaultLayout defaultLayout{0.2f, 0.7f, 0.5f, 1.0f, 3, true};

int requiredMetric(const char* key)
{
    // Reads an integer metric from the layout settings.
    return System::Singleton<Setting::SettingService>::get().layout.getValue(key).toInt();
}

int toBarValue(int64_t value)
{
    // Scroll bar fields are int, so 3,000,000,000 becomes INT_MAX and negatives become 0.
    return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}

} // namespace

// layerHeight is forced to at least 1 because layerAt and updateVerticalScroll divide by it. The
// initializer list reads timeGaugeHeight, layerHeaderWidth and scrollBarSize, so those members
// must be declared before the controls that use them.
EditComponent::EditComponent()
    : EventInstance(System::Singleton<Event::EventService>::get()),
      WindowClientRenderTarget(L"レイヤー編集", "Window.edit", defaultLayout, KindFloating),
      edit(System::Singleton<Edit::EditService>::get()), timeGaugeHeight(requiredMetric("TimeGaugeHeight")),
      layerHeaderWidth(requiredMetric("LayerHeaderWidth")), layerHeight(std::max(requiredMetric("LayerHeight"), 1)),
      scrollBarSize(Setting::Metric::ScrollBarSize),
      binding_(section_, System::Singleton<Setting::SettingService>::get().getMainStore()),
      mainArea(container, 0, 0, -scrollBarSize, -scrollBarSize), topRow(mainArea, 0, 0, 0, timeGaugeHeight),
      body(mainArea, 0, timeGaugeHeight, 0, 0), scrollStrip(container, 0, -scrollBarSize, -scrollBarSize, 0),
      verticalBar(container, -scrollBarSize, 0, scrollBarSize), corner(topRow, 0, 0, layerHeaderWidth, 0),
      sceneButton(corner, *this), timeGauge(std::make_unique<TimeGaugeControl>(topRow, *this)),
      layerHeader(std::make_unique<EditLayerHeaderControl>(body, *this)),
      objectArea(std::make_unique<EditLayerObjectControl>(body, *this)),
      zoomGauge(scrollStrip, 0, 0, layerHeaderWidth, 0, view().zoom, &EditComponent::stepZoom),
      horizontalBar(scrollStrip, layerHeaderWidth, -scrollBarSize, 0, scrollBarSize)
{
    Edit::Scene::zoomCheck().install(&TimelineView::checkZoom);
    // These four containers only place their children and are removed from the mouse service.
    for (Window::WindowControl* layout : {&mainArea, &topRow, &body, &scrollStrip}) {
        mouseService->removeMouse(layout);
    }
    corner.fillBrush = Brush::Background;
    sceneButton.caption = scene().name;

    verticalBar.step = 1;
    verticalBar.scrollCallback = [this](Control::ScrollBarControl&, int position) {
        // The position is clamped to [0, extent - visible]; e.g. with an extent of 50 and 20
        // visible rows the last first row is 30.
        const int64_t last = std::max<int64_t>(0, layerExtent.value - visibleRows);
        setView(static_cast<int>(std::clamp<int64_t>(position, 0, last)), view().displayFrame, view().cursorFrame);
    };
    horizontalBar.step = 100;
    horizontalBar.scrollCallback = [this](Control::ScrollBarControl&, int position) {
        const int64_t last = std::max<int64_t>(0, frameExtent.value - visibleFrames);
        setView(view().displayLayer, std::clamp<int64_t>(position, 0, last), view().cursorFrame);
    };
    zoomGauge.zoomCallback = [this](Control::ZoomGaugeControl&, Edit::FrameZoom& zoom) {
        // The frame under the cursor keeps its pixel across the zoom change.
        zoomAround(zoom, view().cursorFrame);
    };

    addListener<Event::ListenerType::CursorFrame>([this](int frame) { onCursorFrame(frame); });
    addListener<Event::ListenerType::SceneChanged>([this](int) { onSceneChanged(); });
    addListener<Event::ListenerType::FrameRendered>([this](Render::RenderTaskType type, int frame) {
        if (type == Render::RenderTaskType::Playback) {
            followPlayback(frame);
        }
    });
    // Any object change repaints every row (-1) after a forced scroll recompute.
    addListener<Event::ListenerType::ObjectChanged>([this](const auto&) { refreshView(-1); });
    addListener<Event::ListenerType::PlaybackState>([this](bool playing) {
        if (!playing) {
            objectArea->restorePlayerCursor();
        }
    });
    // Applies the scroll-bar-position setting once at creation.
    placeScrollStrip();
}

EditComponent::~EditComponent() = default;

Edit::Scene& EditComponent::scene() const
{
    return *edit.getCurrentScene();
}

int EditComponent::layerAt(int64_t y) const
{
    // Rows above the first visible one count downward from it (auto-scroll above the area).
    const int64_t row = y >= 0 ? y / layerHeight : -((-y + layerHeight - 1) / layerHeight);
    return static_cast<int>(std::clamp<int64_t>(row + view().displayLayer, INT_MIN, INT_MAX));
}

void EditComponent::recreateClient()
{
    Window::replaceClient<EditComponent>();
}

void EditComponent::procMove()
{
    // The layout is recomputed first, so the rect sizes used by the visible counts are current.
    container.updateLayout();
    updateVerticalScroll(view().displayLayer, true);
    updateHorizontalScroll(view().displayFrame, true);
    setZoom(view().zoom);
    container.updateLayout();
}

void EditComponent::procPaint()
{
    // Skips painting when the window is hidden or has no area.
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    fillBackground(solidBrush(Brush::Background));
    for (Window::WindowControl* control : container.controls) {
        control->procPaint();
    }
}

bool EditComponent::updateVerticalScroll(int firstLayer, bool force)
{
    const int available = rect.height - timeGaugeHeight - scrollBarSize;
    // The + 1 counts a partly shown row; e.g. height 400, gauge 30 and bar 16 leave 354 pixels,
    // which at 20 per row gives 18 rows.
    visibleRows = available < 0 ? 0 : available / layerHeight + 1;
    // The extent is at least one screen, or half a screen past the last layer.
    const int64_t candidate = std::max<int64_t>(visibleRows, visibleRows / 2 + scene().getLastLayer());
    const bool extentChanged = layerExtent.update(candidate, {.force = force});
    const int64_t last = std::max<int64_t>(0, layerExtent.value - visibleRows);
    const int first = static_cast<int>(std::clamp<int64_t>(firstLayer, 0, last));
    const bool firstChanged = first != view().displayLayer;
    // Written even when unchanged; the scroll bar is touched only when the first row or the extent
    // changed.
    view().displayLayer = first;
    if (!firstChanged && !extentChanged) {
        return false;
    }
    verticalBar.minimum = 0;
    verticalBar.maximum = toBarValue(layerExtent.value);
    verticalBar.setPosition(first, toBarValue(int64_t(first) + visibleRows));
    return true;
}

bool EditComponent::updateHorizontalScroll(int64_t firstFrame, bool force)
{
    const int64_t width = rect.width - layerHeaderWidth - scrollBarSize;
    // With 1000 pixels, zoom 10000 gives 1001 frames and zoom 20000 gives 501.
    const int64_t visible = width * 10000 / view().zoom.value + 1;
    visibleFrames = visible <= 0 ? 0 : visible;
    const int64_t candidate = std::max<int64_t>(visibleFrames, visibleFrames / 2 + scene().getLastFrame());
    const bool extentChanged = frameExtent.update(candidate, {.force = force, .growOnEqual = true});
    const int64_t last = std::max<int64_t>(0, frameExtent.value - visibleFrames);
    const int first = static_cast<int>(std::clamp<int64_t>(firstFrame, 0, std::min<int64_t>(last, INT_MAX)));
    const int count = static_cast<int>(std::min<int64_t>(visibleFrames, INT_MAX));
    const bool firstChanged = first != view().displayFrame;
    // VisibleFrameRange fires whenever the first frame or the count changes, even if the scroll
    // bar keeps its position.
    if (firstChanged || count != view().displayFrameCount) {
        view().displayFrame = first;
        view().displayFrameCount = count;
        edit.getEvents().callListeners<Event::ListenerType::VisibleFrameRange>(first, count);
    }
    if (!firstChanged && !extentChanged) {
        return false;
    }
    horizontalBar.minimum = 0;
    horizontalBar.maximum = toBarValue(frameExtent.value);
    horizontalBar.step = 100;
    horizontalBar.setPosition(first, toBarValue(first + visibleFrames));
    return true;
}

void EditComponent::setZoom(const Edit::FrameZoom& zoom)
{
    view().zoom = zoom;
    // The gauge points at the view's own zoom. The horizontal scroll follows because the visible
    // frame count depends on the zoom.
    zoomGauge.zoom = &view().zoom;
    zoomGauge.litCount = TimelineView::zoomIndex(zoom.value);
    updateHorizontalScroll(view().displayFrame, false);
}

Edit::FrameZoom EditComponent::stepZoom(int value, int steps)
{
    return {TimelineView::stepZoom(value, steps), Edit::Scene::zoomCheck().get()};
}

void EditComponent::zoomAround(const Edit::FrameZoom& zoom, int64_t anchorFrame)
{
    // The anchor's pixel is taken at the old zoom, rounded. Example: anchor 300, first frame 100,
    // zoom 5000 gives pixel 100; at zoom 10000 the new first frame is 200, keeping the anchor at
    // pixel 100.
    const int64_t pixel = ((anchorFrame - view().displayFrame) * view().zoom.value + 5000) / 10000;
    setZoom(zoom);
    updateHorizontalScroll(anchorFrame - pixel * 10000 / view().zoom.value, false);
    // Only the parts that depend on the frame range are repainted; the layer header and vertical
    // bar are left alone.
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    zoomGauge.procPaint();
    horizontalBar.procPaint();
    timeGauge->procPaint();
    objectArea->procPaint();
}

void EditComponent::setView(int firstLayer, int64_t firstFrame, int64_t cursor)
{
    const bool vertical = updateVerticalScroll(firstLayer, false);
    const bool horizontal = updateHorizontalScroll(firstFrame, false);
    // The cursor is clamped to [0, last frame]. The range selection moves only when the cursor
    // actually changes.
    const int clamped = static_cast<int>(std::clamp<int64_t>(cursor, 0, scene().getLastFrame()));
    const bool cursorChanged = clamped != view().cursorFrame;
    if (cursorChanged) {
        view().cursorFrame = clamped;
        updateRangeSelection(clamped);
    }
    if (vertical || horizontal || cursorChanged) {
        repaintView({.vertical = vertical, .horizontal = horizontal, .cursor = cursorChanged}, -1);
    }
}

void EditComponent::setCursorFromPixel(int64_t x)
{
    const int64_t zoom = view().zoom.value;
    const int64_t first = view().displayFrame;
    // x is in object-area pixels; a press left of the area or past its width also scrolls by the
    // overshoot in frames, e.g. x -50 at zoom 10000 scrolls 50 frames left.
    const int64_t offset = x * 10000 / zoom;
    if (first + offset == view().cursorFrame) {
        return;
    }
    const int64_t width = objectArea->rect.width;
    int64_t newFirst = first;
    if (x < 0) {
        newFirst = std::max<int64_t>(0, first - (-x) * 10000 / zoom);
    } else if (x >= width) {
        newFirst = std::min<int64_t>(frameExtent.value - visibleFrames, first + (x - width + 1) * 10000 / zoom);
    }
    setView(view().displayLayer, newFirst, first + offset);
    // Only this path reports the new cursor to the focus; setView alone does not.
    edit.getFocus().setCursorFrame(view().cursorFrame);
}

void EditComponent::refreshView(int row)
{
    const bool vertical = updateVerticalScroll(view().displayLayer, true);
    const bool horizontal = updateHorizontalScroll(view().displayFrame, true);
    bool cursorChanged = false;
    const int last = scene().getLastFrame();
    // A shortened scene can leave the cursor past its end, so the cursor is pulled back in.
    if (view().cursorFrame > last || view().cursorFrame < 0) {
        view().cursorFrame = std::clamp(view().cursorFrame, 0, last);
        updateRangeSelection(view().cursorFrame);
        cursorChanged = true;
    }
    repaintView({.rows = true, .vertical = vertical, .horizontal = horizontal, .cursor = cursorChanged}, row);
}

void EditComponent::repaintView(ViewChanges changed, int row)
{
    if (!isHidden()) {
        const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
        if (changed.vertical) {
            verticalBar.procPaint();
            layerHeader->procPaint();
            // A vertical scroll moves every row, so a single-row repaint is widened to all rows.
            changed.rows = true;
            row = -1;
        }
        if (changed.horizontal || changed.cursor) {
            // The cursor line crosses every row, so a cursor change repaints the whole object
            // area.
            horizontalBar.procPaint();
            timeGauge->procPaint();
            objectArea->procPaint();
        } else if (changed.rows) {
            if (row < 0) {
                objectArea->procPaint();
            } else {
                objectArea->drawLayer(row);
            }
        }
    }
    // Recorded even when hidden, so onCursorFrame can skip an event for the frame already shown.
    lastDrawnCursor = view().cursorFrame;
}

void EditComponent::updateRangeSelection(int frame)
{
    Edit::SceneEditState& state = view();
    // With the setting on and Shift held, the range spans the anchor and the frame, and the event
    // fires only when it changes. Otherwise the anchor moves, so the next Shift move extends from
    // here.
    if (edit.settings.moveFrameSelectRangeMode && Window::isKeyDown(VK_SHIFT)) {
        const int start = std::min(state.rangeAnchor, frame);
        const int end = std::max(state.rangeAnchor, frame);
        if (start != state.rangeStart || end != state.rangeEnd) {
            state.rangeStart = start;
            state.rangeEnd = end;
            edit.getEvents().callListeners<Event::ListenerType::FrameRangeSelection>(start, end);
        }
    } else {
        state.rangeAnchor = frame;
    }
}

void EditComponent::onCursorFrame(int frame)
{
    if (frame == lastDrawnCursor) {
        return;
    }
    updateRangeSelection(frame);
    // The frame first + visible is already past the right edge.
    if (frame < view().displayFrame || frame >= view().displayFrame + visibleFrames) {
        // Centres the frame when it lies outside the view.
        updateHorizontalScroll(frame - visibleFrames / 2, false);
    }
    repaintView({.cursor = true}, -1);
}

void EditComponent::followPlayback(int frame)
{
    if (frame < view().displayFrame || frame >= view().displayFrame + visibleFrames) {
        // During playback an off-screen frame becomes the first visible frame.
        updateHorizontalScroll(frame, false);
        repaintView({.horizontal = true}, -1);
    } else if (!objectArea->restorePlayerCursor()) {
        repaintView({.rows = true}, -1);
    }
    objectArea->drawPlayerCursor();
}

void EditComponent::onSceneChanged()
{
    setZoom(view().zoom);
    updateVerticalScroll(view().displayLayer, true);
    updateHorizontalScroll(view().displayFrame, true);
    sceneButton.caption = scene().name;
    // The range anchor and drawn cursor restart at the new scene's cursor.
    view().rangeAnchor = view().cursorFrame;
    lastDrawnCursor = view().cursorFrame;
    repaintAll();
}

void EditComponent::placeScrollStrip()
{
    const int s = scrollBarSize;
    // Swaps the strip and main area between top and bottom according to the setting.
    if (settings.displayScrollBarUp) {
        mainArea.layoutY = s;
        mainArea.layoutHeight = 0;
        scrollStrip.layoutY = 0;
        scrollStrip.layoutHeight = s;
    } else {
        mainArea.layoutY = 0;
        mainArea.layoutHeight = -s;
        scrollStrip.layoutY = -s;
        scrollStrip.layoutHeight = 0;
    }
    mainArea.procPlacement();
    scrollStrip.procPlacement();
}

void EditComponent::wheelView(int x, int delta)
{
    if (Window::isKeyDown(VK_CONTROL)) {
        // Ctrl zooms one step around the frame under the pointer; a positive delta steps up.
        zoomAround(stepZoom(view().zoom.value, delta > 0 ? 1 : -1), frameAt(x));
        return;
    }
    if (settings.layerWheelMode) {
        const int64_t last = std::max<int64_t>(0, layerExtent.value - visibleRows);
        // A delta below 1, including 0, moves one layer down.
        const int64_t first = std::clamp<int64_t>(view().displayLayer + (delta < 1 ? 1 : -1), 0, last);
        setView(static_cast<int>(first), view().displayFrame, view().cursorFrame);
        return;
    }
    // The step is 100 pixels' worth of frames: 100 at zoom 10000, 50 at zoom 20000.
    const int64_t step = 1000000 / view().zoom.value;
    const int64_t last = std::max<int64_t>(0, frameExtent.value - visibleFrames);
    const int64_t first = std::clamp<int64_t>(view().displayFrame + (delta < 1 ? step : -step), 0, last);
    setView(view().displayLayer, first, view().cursorFrame);
}

void EditComponent::repaintAll()
{
    // Every child is repainted, unlike the selective repaintView.
    if (isHidden()) {
        return;
    }
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    horizontalBar.procPaint();
    zoomGauge.procPaint();
    verticalBar.procPaint();
    timeGauge->procPaint();
    layerHeader->procPaint();
    objectArea->procPaint();
    sceneButton.procPaint();
}

EditComponent::SceneButtonControl::SceneButtonControl(Window::WindowControl& parent, EditComponent& owner)
    : TextButtonControl(parent, 0, 2, -3, -4, 2), owner_(owner)
{
    acceptsContextMenu = true;
    // Lists every scene of the project with a radio check on the current one; choosing one calls
    // updateScene with its id.
    clickCallback = [this](Control::ButtonControl&) {
        Window::PopupMenu menu;
        Edit::EditService& edit = owner_.edit;
        const int current = owner_.scene().getId();
        for (const auto& scene : edit.getProject().getSceneList()) {
            const int id = scene->getId();
            const Window::MenuItem item = menu.insertItem(scene->name.c_str(), [&edit, id] { edit.updateScene(id); });
            item.setRadioCheck();
            ::CheckMenuItem(item.menu, item.commandId, MF_BYCOMMAND | (id == current ? MF_CHECKED : MF_UNCHECKED));
        }
        menu.show();
    };
}

void EditComponent::SceneButtonControl::procHover()
{
    // The tooltip is rebuilt on each hover, so it follows the current scene.
    toolTipText = owner_.scene().getInfoText();
    TextButtonControl::procHover();
}

void EditComponent::SceneButtonControl::procContextMenu(int, int)
{
    Window::PopupMenu menu;
    PopupMenuBuilder builder(menu);
    // The menu's entries come from the current scene.
    owner_.scene().appendSceneMenu(builder, owner_.edit);
    menu.show();
}

} // namespace Component
