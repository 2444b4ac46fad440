/*
 * One row of an object list: a button showing an object's icon and name, with a lock toggle and a
 * show/enable toggle on it. The toggles and presses go through EditService and EditCommand. Ctrl
 * widens them: the toggles reach the target objects, and a press adds to the selection, which
 * holdSelectionUntilCtrlRelease keeps until the key is released. setObject rebinds the row to
 * another object and refreshes the toggles from its first effect. Painting highlights the row when
 * its object is selected, or, with no selection, when it is the focus.
 */
#include "component/common/ClickSelection.h"
#include "component/list/ObjectListComponent.h"

#include "component/item/EffectItemBaseControl.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/list/ListRowPaint.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "setting/Metric.h"
#include "system/Singleton.h"
#include "window/KeyState.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <string_view>

namespace Component {

namespace {

using Bitmap = Window::WindowDrawTarget::Bitmap;

// Picks the icon from the first effect, so the object needs at least one. Inputs are told apart by
// clipping, name and media, with clipping ahead of every name. Controls are told apart by name.
// Video filters get sparkles, and anything else gets a gear.
Bitmap chooseIcon(const Edit::Object& object)
{
    const Effect::EffectBase& first = *object.effects.front();
    const std::wstring_view name = first.name;
    if (first.kind == Effect::EffectBase::KindInput) {
        if (object.clipping) {
            return Bitmap::ScissorsWhite;
        }
        if (name == L"動画ファイル" || name == L"シーン") {
            return Bitmap::FilmStrip;
        }
        if (name == L"テキスト") {
            return Bitmap::LetterT;
        }
        return first.media == Effect::EffectBase::MediaAudio ? Bitmap::Loudspeaker : Bitmap::Picture;
    }
    if (first.kind == Effect::EffectBase::KindControl) {
        if (name == L"カメラ制御") {
            return Bitmap::CameraWhite;
        }
        if (name == L"グループ制御" || name == L"グループ制御(音声)") {
            return Bitmap::ChainWhite;
        }
        return Bitmap::Gear;
    }
    if (first.kind == Effect::EffectBase::KindFilter && first.media == Effect::EffectBase::MediaVideo) {
        return Bitmap::Sparkles;
    }
    return Bitmap::Gear;
}

Edit::Scene& currentScene()
{
    return *editService().getCurrentScene();
}

// Read when a toggle is clicked: Ctrl applies it to the target objects, otherwise to this row's
// object.
Edit::EditCommand::ClickReach clickReach()
{
    return Window::isKeyDown(VK_CONTROL) ? Edit::EditCommand::ClickReach::withTargets
                                         : Edit::EditCommand::ClickReach::object;
}

} // namespace

ObjectButtonControl::ObjectButtonControl(Control::ListItemControl& list, const std::shared_ptr<Edit::Object>& shown)
    : ButtonControl(list.itemContainer, 0, 0, 0, Setting::Metric::ListItemHeight + 2), ListItemBase(list, *this),
      buttons(*this, -(2 * Setting::Metric::ListItemHeight - 6), 3, 2 * Setting::Metric::ListItemHeight - 6,
              Setting::Metric::ListItemHeight - 6),
      lockButton(buttons, 0, 0, Setting::Metric::ListItemHeight - 6, Setting::Metric::ListItemHeight - 6),
      enableCheck(buttons, Setting::Metric::ListItemHeight - 3, 0, Setting::Metric::ListItemHeight - 6, 0)
{
    acceptsContextMenu = true;
    mouseService->removeMouse(&buttons);
    const Effect::EffectBase& first = *shown->effects.front();
    // Filters toggle their effect, other objects their visibility.
    enableCheck.toolTipText =
        first.kind == Effect::EffectBase::KindFilter ? L"フィルタ効果の有効・無効" : L"オブジェクトの表示・非表示";
    enableCheck.setCheckCallback([this](Control::CheckButtonControl& check) {
        // Held locally so the object stays alive while the command may rebind this row.
        const std::shared_ptr<Edit::Object> target = object;
        Edit::EditCommand::setEnableClickedObject(target, check.checked, clickReach());
    });
    if (first.media == Effect::EffectBase::MediaAudio) {
        // Audio objects get no lock toggle.
        lockButton.visible = false;
    } else {
        lockButton.toolTipText = L"プレビュー編集の操作をロック";
        lockButton.checkedBitmap = Bitmap::PadlockClosed;
        lockButton.uncheckedBitmap = Bitmap::PadlockOpen;
        lockButton.framed = false;
        // The toggle's background follows the row's body brush.
        lockButton.backgroundProvider = [this] { return bodyBrush(); };
        lockButton.setCheckCallback([this](Control::CheckButtonControl& check) {
            const std::shared_ptr<Edit::Object> target = object;
            Edit::EditCommand::setLockClickedObject(target, check.checked, clickReach());
        });
    }
    setObject(shown);
}

void ObjectButtonControl::setObject(const std::shared_ptr<Edit::Object>& newObject)
{
    // The icon is chosen only when the object changes; the toggle states are refreshed on every
    // call.
    if (newObject != object) {
        object = newObject;
        icon = chooseIcon(*object);
    }
    const Effect::EffectBase& first = *object->effects.front();
    lockButton.checked = first.locked;
    enableCheck.checked = !first.disabled;
}

void ObjectButtonControl::holdControlKey(bool selected)
{
    // Only a selection that selectObject reports as made is held until Ctrl is released.
    if (selected) {
        holdSelectionUntilCtrlRelease(*this);
    }
}

void ObjectButtonControl::procLeftButtonDown(int x, int y)
{
    // The base button handling runs first.
    ButtonControl::procLeftButtonDown(x, y);
    Edit::EditService& edit = editService();
    Edit::Scene& scene = currentScene();
    // Held: the focus change repaints and may rebind the rows.
    const std::shared_ptr<Edit::Object> target = object;
    if (!Window::isKeyDown(VK_CONTROL)) {
        edit.getFocus().setFocusObject(target);
    } else if (scene.editState.selection.objects.empty() && scene.editState.focusObject) {
        holdControlKey(edit.getFocus().selectObject(scene.editState.focusObject, true));
    }
    holdControlKey(edit.getFocus().selectObject(target, true));
}

void ObjectButtonControl::procKeyRelease()
{
    // Ctrl release ends the held selection and redraws the row's highlight.
    clickClearSelection(editService(), *this);
    procPaint();
}

void ObjectButtonControl::procCaptureLost()
{
    // A lost capture ends the held selection the same way.
    clickClearSelection(editService(), *this);
    procPaint();
}

void ObjectButtonControl::procContextMenu(int x, int y)
{
    const Edit::Scene& scene = currentScene();
    // A Ctrl right click with a selection keeps it; otherwise this row's object is selected first.
    if (!Window::isKeyDown(VK_CONTROL) || scene.editState.selection.objects.empty()) {
        holdControlKey(editService().getFocus().selectObject(object, true));
    }
    // The menu itself belongs to the list component, when one exists.
    if (auto* window = System::Singleton<ObjectListComponent>::find()) {
        window->procContextMenu(x, y);
    }
}

void ObjectButtonControl::procHover()
{
    const std::wstring text =
        editService().getLayerName(object->layer) + L" : " + translateEffectText(object->effects.front()->name);
    Window::ToolTips::showAtCursor(text.c_str(), -1);
}

void ObjectButtonControl::procMove()
{
    // The children are placed again whenever the row moves.
    buttons.procPlacement();
    lockButton.procPlacement();
    enableCheck.procPlacement();
}

void ObjectButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    {
        const PaintScope scope(*this);
        const auto& state = currentScene().editState;
        bool highlighted = false;
        if (!state.selection.objects.empty()) {
            const auto& selected = state.selection.objects;
            highlighted = std::find(selected.begin(), selected.end(), object) != selected.end();
        } else {
            // With a selection, membership decides the highlight; without one, only the focus
            // object is highlighted.
            highlighted = state.focusObject == object;
        }
        // Selected wins over hovered, which wins over the plain body.
        ID2D1SolidColorBrush* body = highlighted ? solidBrush(Brush::ButtonBodySelect)
                                     : hovered   ? solidBrush(Brush::ButtonBodyHover)
                                                 : solidBrush(Brush::ButtonBody);
        const int h = Setting::Metric::ListItemHeight;
        // The width passed is rect.width - 3 * h + 6, so width 200 with h 20 gives 146.
        paintListRow(*this, body, icon, translateEffectText(object->effects.front()->name), rect.width - 3 * h + 6,
                     acceptsMouse);
    }
    // The toggles are drawn after the row's scope closes, over the finished body.
    lockButton.procPaint();
    enableCheck.procPaint();
}

} // namespace Component
