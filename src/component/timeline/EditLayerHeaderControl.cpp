/*
 * Handles pointer input, the wheel, the context menu and painting for the layer header. Hover is
 * the hub: mouse moves set hoveredLayer from the component's layerAt, and each hover change
 * redraws the old and new rows in both the header and the object area. A left press on a hovered
 * row starts a drag that moves the layer row by row inside one undo group, which endLayerDrag
 * commits when capture is lost or the drag is cancelled. A release without movement hides or shows
 * the layer, or, with Ctrl held, selects its objects. Painting covers only the rows from
 * displayLayer through visibleRows more.
 */
#include "component/timeline/EditLayerHeaderControl.h"

#include "component/common/ClickSelection.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "control/ControlFonts.h"
#include "edit/EditService.h"
#include "edit/LayerUndo.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "window/BaseMenu.h"
#include "window/KeyState.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <memory>

namespace Component {

using Cursor = Window::Cursor;

EditLayerHeaderControl::EditLayerHeaderControl(Window::WindowControl& parent, EditComponent& owner)
    : EventInstance(owner.edit.getEvents()), WindowControlRenderTarget(parent, 0, 0, owner.layerHeaderWidth, 0),
      owner_(owner)
{
    acceptsRightButton = true;
    acceptsWheel = true;
    acceptsContextMenu = true;
    // Any LayersChanged event repaints the whole header, including the one endLayerDrag sends.
    addListener<Event::ListenerType::LayersChanged>([this] { procPaint(); });
}

EditLayerHeaderControl::~EditLayerHeaderControl()
{
    // A window rebuilt in the middle of a drag must not leave its undo group open.
    if (dragging) {
        undoService->commitGroup();
    }
}

void EditLayerHeaderControl::procMouseMove(int, int y)
{
    setHover(owner_.layerAt(y));
}

void EditLayerHeaderControl::procMouseLeave()
{
    setHover(-1);
}

void EditLayerHeaderControl::setHover(int layer)
{
    // An unchanged hover draws nothing, so the stream of mouse moves over one row costs no
    // painting.
    if (layer == hoveredLayer) {
        return;
    }
    const int old = hoveredLayer;
    hoveredLayer = layer;
    // -1 means no layer, so an old row is redrawn only when there was one, which clears its
    // highlight.
    if (old >= 0) {
        repaintHoverRow(old);
    }
    if (layer >= 0) {
        repaintHoverRow(layer);
    }
}

void EditLayerHeaderControl::repaintHoverRow(int layer)
{
    // The object row shares the highlight.
    const Window::Rect& whole = owner_.rect;
    // The scope spans the component's whole rect, so the object row and the header row draw
    // together.
    const DrawScope scope(owner_, whole.x, whole.y, whole.x + whole.width, whole.y + whole.height, true);
    owner_.objectArea->drawLayer(layer);
    drawRow(layer);
}

void EditLayerHeaderControl::procLeftButtonDown(int, int)
{
    // Reset on every press, so a drag before it cannot swallow this click.
    dragged_ = false;
    if (hoveredLayer < 0) {
        return;
    }
    // Drag positions then arrive in the header's own coordinates.
    mouseService->getPress().beginDrag(0, 0, Cursor::SwapNS);
    drawRow(hoveredLayer);
}

void EditLayerHeaderControl::procLeftButtonUp(int, int)
{
    // A release after a drag, or one off any layer, is no click: nothing is hidden or selected.
    if (hoveredLayer < 0 || dragged_) {
        return;
    }
    if (Window::isKeyDown(VK_CONTROL)) {
        selectLayerObjects(hoveredLayer);
    } else {
        toggleLayerHide(hoveredLayer);
    }
}

void EditLayerHeaderControl::selectLayerObjects(int layer)
{
    Edit::EditService& edit = owner_.edit;
    const std::vector<std::shared_ptr<Edit::Object>> objects = owner_.scene().getLayer(layer).objects;
    for (const auto& object : objects) {
        edit.getFocus().selectObject(object, false);
    }
    // If the selection is still empty, for example an empty layer with nothing selected before, no
    // hold starts and no event fires.
    if (owner_.view().selection.objects.empty()) {
        return;
    }
    // The selection lives until Ctrl goes up, as after Ctrl+clicks on objects.
    holdSelectionUntilCtrlRelease(*this);
    edit.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
}

void EditLayerHeaderControl::procKeyRelease()
{
    // Releasing the key hands over to clickClearSelection, the counterpart of the hold that
    // selectLayerObjects set up.
    clickClearSelection(owner_.edit, *this);
}

void EditLayerHeaderControl::procMouseDrag(int, int y)
{
    if (hoveredLayer < 0) {
        return;
    }
    // Set on any drag message, even one that stays on the same row, so the release is not taken as
    // a click.
    dragged_ = true;
    const int target = owner_.layerAt(y);
    // Example: dragging layer 5 while the pointer is still on row 5, or off the layer range, does
    // nothing; reaching row 7 moves the layer to 7.
    if (target == hoveredLayer || target < 0 || target > Edit::LayerObjectManager::maxLayer) {
        return;
    }
    moveDraggedLayer(target);
    // The header and all object rows redraw, since the rows' contents have shifted.
    procPaint();
    owner_.refreshView(-1);
}

void EditLayerHeaderControl::moveDraggedLayer(int to)
{
    const int from = hoveredLayer;
    Edit::UpdateSection section = owner_.edit.createUpdateSection();
    section.layersChanged = true;
    Edit::Scene& scene = section.getScene();
    // Both rows must have records before moveLayer runs.
    scene.ensureLayer(std::max(from, to));
    // Only the first step of a drag opens the group and captures the layer's state before the
    // drag; later steps add their moves to that same group.
    if (!dragging) {
        // The whole drag is one undo step: the group stays open until the capture goes.
        dragging = true;
        undoService->openGroup();
        auto item =
            std::make_unique<Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoMove>>(scene.getLayer(from).layer);
        item->captureBefore();
        undoService->pushItem(std::move(item));
    }
    // Hover follows the layer only when the move succeeds, so the next step starts from the row
    // the layer really occupies.
    if (scene.moveLayer(from, to)) {
        hoveredLayer = to;
    }
}

// A shortcut that runs during the drag ends it without a capture loss: the step is kept then,
// since an open group would swallow every later edit.
void EditLayerHeaderControl::procDragCancel()
{
    procCaptureLost();
}

void EditLayerHeaderControl::procCaptureLost()
{
    // endLayerDrag returns at once when no drag is open, so a press that loses capture only
    // redraws its row.
    endLayerDrag();
    if (hoveredLayer >= 0) {
        drawRow(hoveredLayer);
    }
}

void EditLayerHeaderControl::endLayerDrag()
{
    if (!dragging) {
        return;
    }
    dragging = false;
    undoService->commitGroup();
    Event::EventService& events = owner_.edit.getEvents();
    // Listeners hear of the move once, after the group is committed, and not at every step.
    events.callListeners<Event::ListenerType::ObjectChanged>(nullptr);
    events.callListeners<Event::ListenerType::LayersChanged>();
}

void EditLayerHeaderControl::procRightButtonDown(int x, int y)
{
    // A right drag on the header pans the view like one on the rows.
    owner_.objectArea->forwardPress(*this, x, y, true);
}

void EditLayerHeaderControl::procMouseWheel(int, int, int delta)
{
    // Example: with layerExtent.value 100 and visibleRows 20, the first row is clamped to 0..80; a
    // delta of 0 or less scrolls down one row, a positive delta scrolls up one; the frame and
    // cursor stay as they are.
    const int64_t last = std::max<int64_t>(0, owner_.layerExtent.value - owner_.visibleRows);
    const int64_t first = std::clamp<int64_t>(owner_.view().displayLayer + (delta <= 0 ? 1 : -1), 0, last);
    owner_.setView(static_cast<int>(first), owner_.view().displayFrame, owner_.view().cursorFrame);
}

void EditLayerHeaderControl::procContextMenu(int, int y)
{
    // A press that did not move the pointer brings no hover back after a delete cleared it.
    if (y >= 0 && y < rect.height) {
        // A y outside the header keeps the current hover.
        setHover(owner_.layerAt(y));
    }
    const int layer = hoveredLayer;
    if (layer < 0 || layer > Edit::LayerObjectManager::maxLayer) {
        return;
    }
    // The record sets the check marks: lock is checked when locked, display is checked when not
    // hidden.
    const Edit::Layer& attributes = *owner_.scene().getLayer(layer).layer;
    Window::PopupMenu menu;
    const auto check = [](const Window::MenuItem& item, bool checked) {
        ::CheckMenuItem(item.menu, item.commandId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    };
    check(menu.insertItem(L"レイヤーをロック", [this, layer] { toggleLayerLock(layer); }), attributes.locked);
    check(menu.insertItem(L"レイヤーの表示", [this, layer] { toggleLayerHide(layer); }), !attributes.hidden);
    menu.insertItem(L"レイヤー名を変更", [this, layer] { renameLayer(layer); });
    menu.insertItem(L"他のレイヤーを表示/非表示", [this, layer] { toggleOtherLayers(layer); });
    menu.insertSeparator();
    menu.insertItem(L"レイヤーを挿入", [this, layer] { insertLayer(layer); });
    menu.insertItem(L"レイヤーを削除", [this, layer] { deleteLayer(layer); });
    menu.insertSeparator();
    // The timeline's own items follow, so this menu offers the display switches and options too.
    owner_.createWindowMenu(menu);
    menu.show();
}

void EditLayerHeaderControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const int first = owner_.view().displayLayer;
    for (int layer = first; layer < first + owner_.visibleRows; ++layer) {
        drawRow(layer);
    }
}

void EditLayerHeaderControl::drawRow(int layer)
{
    const int first = owner_.view().displayLayer;
    // Rows off screen return at once. Example: layerHeight 20, displayLayer 10, layer 13 gives top
    // 60.
    if (!canPaint() || layer < 0 || layer < first || layer >= first + owner_.visibleRows) {
        return;
    }
    const int height = owner_.layerHeight;
    const int top = (layer - first) * height;
    const PaintScope outer(*this);
    const DrawScope scope(*this, rect.x, rect.y + top, rect.x + rect.width, rect.y + top + height, true);
    const Edit::Layer& attributes = *owner_.scene().getLayer(layer).layer;
    // Hover wins over hidden, so a hidden row under the pointer shows the hover colour.
    const Brush background = layer == hoveredLayer ? Brush::LayerHover
                             : attributes.hidden   ? Brush::LayerDisable
                                                   : Brush::LayerHeader;
    fillBackground(solidBrush(background));
    Resource::TextFormat& format = Control::ControlFonts::get()[Resource::TextFormatList::LayerObject];
    // Centres the text vertically: row height 20 and font height 12 give textTop 4.
    const int textTop = static_cast<int>((height - format.getHeight()) / 2);
    const std::wstring name = owner_.edit.getLayerName(layer);
    drawText(name.c_str(), format.createResource(), solidBrush(attributes.hidden ? Brush::TextDisable : Brush::Text), 4,
             textTop, rect.width - 4, height - textTop);
    if (attributes.locked) {
        const int w = rect.width;
        // Example: height 20 and width 100 place the padlock at x 89..99, y 5..15, against the
        // right edge.
        drawBitmap(bitmap(Bitmap::PadlockClosed), w - height / 2 - 1, height / 2 - height / 4, w - 1,
                   height / 2 + height / 4, 1.0f);
    }
    drawRectangle(0, 0, rect.width, height + 1, solidBrush(Brush::Border), 2, nullptr);
}

} // namespace Component
