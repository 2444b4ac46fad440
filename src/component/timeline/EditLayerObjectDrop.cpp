/*
 * Hovering, dragging over and dropping on the object area each work through hit testing, the
 * snapped frame and the insert marker's saved pixels. Dragging over is accepted only when the
 * first dropped file can become an object; then the marker is drawn at the snapped frame. Dropping
 * and leaving put back the pixels the marker covered.
 */
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectDefine.h"
#include "window/DropTarget.h"
#include "window/ToolTips.h"

// Files dragged over and dropped on the object area, and the tooltip of the hovered object.
namespace Component {

void EditLayerObjectControl::procHover()
{
    POINT point{};
    if (!::GetCursorPos(&point) || !::ScreenToClient(hwnd, &point)) {
        return;
    }
    const std::shared_ptr<Edit::Object> object = hitTestObject(point.x - rect.x, point.y - rect.y);
    // No tooltip for objects without effects or with a negative layer.
    if (!object || object->layer < 0 || object->effects.empty()) {
        return;
    }
    const Effect::EffectBase& first = *object->effects.front();
    std::wstring text = Effect::translateEffectName(first.name);
    const std::wstring display = first.getDisplayName();
    if (display != first.name) {
        text += L" : " + display;
    }
    ::ClientToScreen(hwnd, &point);
    // Placed one cursor height below the pointer so the cursor does not hide the text.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::showText(point, text, -1);
}

bool EditLayerObjectControl::procDragOver(int x, int, Window::DropInfo& drop)
{
    if (drop.files.empty() || !Edit::EditCommand::canCreateObjectFromFile(drop.files.front())) {
        return false;
    }
    drawInsertMarker(snappedFrameAt(x));
    Window::ToolTips::showAtCursor(L"レイヤーに追加", 0);
    return true;
}

bool EditLayerObjectControl::procDrop(int x, int y, Window::DropInfo& drop)
{
    // Before the new objects are drawn, or the old pixels would cover them.
    restorePlayerCursor();
    return Edit::EditCommand::createObjectsFromFiles(drop.files, owner_.layerAt(y), snappedFrameAt(x));
}

void EditLayerObjectControl::procDragLeave()
{
    restorePlayerCursor();
}

} // namespace Component
