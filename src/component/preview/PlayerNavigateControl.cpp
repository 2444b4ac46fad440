/*
 * Builds the preview's player bar as a row of child controls placed from the bar height: the time
 * counter, the seek bar, a group of transport and range buttons, and a group holding the volume
 * and zoom buttons. Button clicks and seek-bar moves go straight to the playback helpers, the edit
 * focus or edit commands, while listeners registered in the constructor keep the bar current.
 * updateSeekBar is the shared refresh: it reloads the seek bar from the scene's edit state only
 * when something differs, then calls updateButtons. Every scene lookup goes through
 * navigatedScene, so with no edit service or no scene these updates return at once.
 */
#include "component/preview/PlayerNavigateControl.h"

#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "resource/ResourceService.h"
#include "resource/TextFormatList.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Component {

namespace {

Edit::EditService& navigateEdits()
{
    return System::Singleton<Edit::EditService>::get();
}

std::shared_ptr<Edit::Scene> navigatedScene()
{
    // find may yield null where get would not, so the bar can be built and refreshed before an
    // edit service exists; a missing service and a missing scene look the same to callers.
    auto* edit = System::Singleton<Edit::EditService>::find();
    return edit ? edit->getCurrentScene() : nullptr;
}

// The target frame is not clamped here: at frame 0 a step of -1 asks for -1. The frame buttons
// that call this are disabled at frame 0 and at the last frame by updateButtons.
void moveCursorBy(int step)
{
    if (const auto scene = navigatedScene()) {
        navigateEdits().getFocus().setCursorFrame(scene->editState.cursorFrame + step);
    }
}

// Enables or disables a button; a change is repainted.
void enable(Window::WindowControlRenderTarget& button, bool enabled)
{
    // acceptsMouse doubles as the enabled state; comparing first spares a repaint on each of the
    // frequent update calls that leave a button as it was.
    if (button.acceptsMouse != enabled) {
        button.acceptsMouse = enabled;
        button.procPaint();
    }
}

} // namespace

int PlayerNavigateControl::timeCounterWidth()
{
    // The counter's width is fixed once, at build, from an all-zero sample in the preview time
    // format plus 2 pixels.
    IDWriteTextFormat* format = System::Singleton<Resource::ResourceService>::get()
                                    .textFormats[Resource::TextFormatList::PreviewTime]
                                    .createResource();
    return Control::measureText(format, L"00:00:00.00").width + 2;
}

// With a bar height h, the eight buttons are each h-12 wide and set h-6 apart, leaving a 6-pixel
// gap: h = 30 gives 18-pixel buttons at 0, 24, 48 and so on up to 168. The seek bar starts 8
// pixels after the time counter's width.
PlayerNavigateControl::PlayerNavigateControl(Window::WindowControlContainer& container, int32_t x, int32_t y,
                                             int32_t width, int32_t height, PreviewControl& picture, int* zoom,
                                             std::function<int()> fitZoom)
    : WindowControlRenderTarget(container, x, y, width, height),
      EventInstance(System::Singleton<Event::EventService>::get()), row(children, 6, 0, -6, 0),
      timeCounter(row, 0, 0, timeCounterWidth(), 0), seekBar(row, timeCounter.layoutWidth + 8, 0, 76 - 10 * height, 0),
      buttonGroup(row, 82 - 10 * height, 6, 28 - 2 * height, -6), playButton(buttonGroup, 0, 0, height - 12, 0),
      stopButton(buttonGroup, height - 6, 0, height - 12, 0),
      previousFrameButton(buttonGroup, 2 * height - 12, height - 12, &Media::Icons::barLeftTriangleLine),
      nextFrameButton(buttonGroup, 3 * height - 18, height - 12, &Media::Icons::lineRightTriangleBar),
      previousSectionButton(buttonGroup, 4 * height - 24, 0, height - 12, 0),
      nextSectionButton(buttonGroup, 5 * height - 30, 0, height - 12, 0),
      rangeStartButton(buttonGroup, 6 * height - 36, 0, height - 12, 0),
      rangeEndButton(buttonGroup, 7 * height - 42, 0, height - 12, 0), volumeGroup(row, 34 - 2 * height, 10, 0, -10),
      volumeButton(volumeGroup, 0, 0, height - 20, 0),
      zoomButton(volumeGroup, height - 14, 0, height - 20, 0, picture, zoom, std::move(fitZoom))
{
    // Needed for procContextMenu to be reached on this bar.
    acceptsContextMenu = true;
    // The three layout containers only place their children; they are taken off the mouse service
    // so they take no mouse input of their own.
    for (Control::LayoutControl* layout : {&row, &buttonGroup, &volumeGroup}) {
        mouseService->removeMouse(layout);
    }
    playButton.icon = &Media::Icons::play;
    stopButton.icon = &Media::Icons::stop;
    previousSectionButton.icon = &Media::Icons::doubleLeftChevron;
    nextSectionButton.icon = &Media::Icons::doubleRightChevron;
    rangeStartButton.icon = &Media::Icons::leftTriangleBar;
    rangeEndButton.icon = &Media::Icons::barRightTriangle;
    for (Control::IconButtonControl* button :
         {&playButton, &stopButton, &previousSectionButton, &nextSectionButton, &rangeStartButton, &rangeEndButton}) {
        button->framed = true;
    }
    stopButton.toolTipText = L"プレビュー停止";
    previousFrameButton.toolTipText = L"前のフレームに移動";
    nextFrameButton.toolTipText = L"次のフレームに移動";
    previousSectionButton.toolTipText = L"前のセクションに移動";
    nextSectionButton.toolTipText = L"次のセクションに移動";
    rangeStartButton.toolTipText = L"範囲選択の開始フレームに設定";
    rangeEndButton.toolTipText = L"範囲選択の終了フレームに設定";
    // Sets the play button's starting icon and tooltip, which is why the play button gets none
    // above.
    showPlaying(false);

    // The play button toggles, and pausing keeps the position (false); the stop button below
    // passes true to return to the start.
    playButton.clickCallback = [](Control::ButtonControl&) {
        if (isPreviewPlaying()) {
            stopPreview(false);
        } else {
            playPreview(false);
        }
    };
    stopButton.clickCallback = [](Control::ButtonControl&) { stopPreview(true); };
    previousFrameButton.clickCallback = [](Control::ButtonControl&) { moveCursorBy(-1); };
    nextFrameButton.clickCallback = [](Control::ButtonControl&) { moveCursorBy(1); };
    previousSectionButton.clickCallback = [](Control::ButtonControl&) { Edit::EditCommand::jumpToPreviousSection(); };
    nextSectionButton.clickCallback = [](Control::ButtonControl&) { Edit::EditCommand::jumpToNextSection(); };
    rangeStartButton.clickCallback = [](Control::ButtonControl&) { Edit::EditCommand::setRangeStartAtCursor(); };
    rangeEndButton.clickCallback = [](Control::ButtonControl&) { Edit::EditCommand::setRangeEndAtCursor(); };
    seekBar.valueCallback = [](Control::TrackBarControl&, int value) {
        navigateEdits().getFocus().setCursorFrame(value);
    };

    addListener<Event::ListenerType::PlaybackState>([this](bool playing) { showPlaying(playing); });
    // The event gives a start and a count, the seek bar wants an end: start 100 with count 50
    // marks 100 to 150. The comparison spares a repaint when nothing moved.
    addListener<Event::ListenerType::VisibleFrameRange>([this](int start, int count) {
        if (seekBar.firstStart != start || seekBar.firstEnd != start + count) {
            seekBar.setFirstRange(start, start + count);
            seekBar.procPaint();
        }
    });
    addListener<Event::ListenerType::FrameRangeSelection>([this](int start, int end) {
        if (seekBar.secondStart != start || seekBar.secondEnd != end) {
            seekBar.setSecondRange(start, end);
            seekBar.procPaint();
        }
    });
    // Cursor, object and scene changes all funnel into updateSeekBar, which also refreshes the
    // buttons; a focus change affects only the section buttons, so it goes to updateButtons alone.
    addListener<Event::ListenerType::CursorFrame>([this](int) { updateSeekBar(); });
    addListener<Event::ListenerType::FocusObject>([this](const auto&) { updateButtons(); });
    addListener<Event::ListenerType::ObjectChanged>([this](const auto&) { updateSeekBar(); });
    addListener<Event::ListenerType::SceneChanged>([this](int) { updateSeekBar(); });
    // Initial sync with whatever scene is current at build.
    updateSeekBar();
}

void PlayerNavigateControl::showPlaying(bool playing)
{
    playButton.icon = playing ? &Media::Icons::pause : &Media::Icons::play;
    playButton.toolTipText = playing ? L"プレビュー一時停止" : L"プレビュー再生";
    playButton.procPaint();
}

void PlayerNavigateControl::updateSeekBar()
{
    const auto scene = navigatedScene();
    if (!scene) {
        return;
    }
    const auto& state = scene->editState;
    // While playing, the seek bar follows the playback frame and the first range collapses to 0 to
    // 0; otherwise it marks the timeline's display window, e.g. displayFrame 100 with count 50
    // gives 100 to 150.
    const int shown = state.playing ? state.playbackFrame : state.cursorFrame;
    const int first = state.playing ? 0 : state.displayFrame;
    const int last = state.playing ? 0 : state.displayFrame + state.displayFrameCount;
    const int lastFrame = scene->getLastFrame();
    // Only a real difference triggers the setters and a relayout.
    const bool same = seekBar.value == shown && seekBar.maximum == lastFrame && seekBar.firstStart == first &&
                      seekBar.firstEnd == last && seekBar.secondStart == state.rangeStart &&
                      seekBar.secondEnd == state.rangeEnd;
    if (!same) {
        seekBar.setMax(lastFrame);
        seekBar.setValue(shown);
        seekBar.setFirstRange(first, last);
        seekBar.setSecondRange(state.rangeStart, state.rangeEnd);
        seekBar.updateLayout();
    }
    // Buttons are refreshed even when the seek bar was unchanged, since the cursor can reach an
    // end frame or leave the focus object's span without altering it.
    updateButtons();
    if (!canPaint()) {
        return;
    }
    // Both repaints share one paint scope, after the early return when painting is not possible.
    const PaintScope scope(*this);
    seekBar.procPaint();
    timeCounter.procPaint();
}

void PlayerNavigateControl::updateButtons()
{
    const auto scene = navigatedScene();
    if (!scene) {
        return;
    }
    const int cursor = scene->editState.cursorFrame;
    const std::shared_ptr<Edit::Object>& focus = scene->editState.focusObject;
    enable(previousFrameButton, cursor != 0);
    enable(nextFrameButton, cursor != scene->getLastFrame());
    // Section buttons need a focus object and a cursor strictly inside its span: with a focus of
    // 10 to 20 and the cursor at 10, previous is disabled and next enabled.
    enable(previousSectionButton, focus && cursor > focus->start);
    enable(nextSectionButton, focus && cursor < focus->end);
}

void PlayerNavigateControl::procContextMenu(int, int)
{
    const bool playing = isPreviewPlaying();
    const auto scene = navigatedScene();
    // A range counts only when both ends are non-negative; this grays the clear-range item, which
    // stays in the menu.
    const bool ranged = scene && scene->editState.rangeStart >= 0 && scene->editState.rangeEnd >= 0;
    Window::PopupMenu menu;
    // Items are inserted first and grayed afterwards through their Win32 command id.
    auto gray = [](const Window::MenuItem& item, bool grayed) {
        if (grayed) {
            ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
        }
    };
    // Play and its buffered variant are grayed while playing; pause and stop are grayed while not.
    gray(menu.insertItem(L"再生", [] { playPreview(false); }), playing);
    gray(menu.insertItem(L"一時停止", [] { stopPreview(false); }), !playing);
    gray(menu.insertItem(L"停止", [] { stopPreview(true); }), !playing);
    menu.insertSeparator();
    gray(menu.insertItem(L"再生バッファの最大まで取得して再生", [] { playPreview(true); }), playing);
    menu.insertSeparator();
    menu.insertItem(L"指定時間に移動", [] { Edit::EditCommand::jumpToTime(); });
    gray(menu.insertItem(L"フレーム範囲選択を解除", [] { Edit::EditCommand::clearRange(); }), !ranged);
    menu.show();
}

void PlayerNavigateControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    fillBackground(solidBrush(Brush::Background));
    // The background is filled before the children paint over it, all inside one paint scope.
    for (Window::WindowControl* control : children.controls) {
        control->procPaint();
    }
}

void PlayerNavigateControl::procMove()
{
    // A move or resize of the bar only re-places its children; their sizes follow from the layout
    // values given in the constructor.
    children.updateLayout();
}

} // namespace Component
