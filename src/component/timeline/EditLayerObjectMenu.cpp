/*
 * Builds the object area's right-click menu and the selection commands it offers. procContextMenu
 * hit-tests unless Ctrl is held and lets the click select the object. It then marks the snapped
 * frame with the insert marker and picks a builder by whether the selection is empty; the marker
 * is put back when the menu closes. Items whose command has nothing to act on are greyed through
 * grey. The selection commands walk every layer through selectObjectsWhere.
 */
#include "component/common/ClickSelection.h"
#include "component/common/EditCommandMenu.h"
#include "component/common/EffectMenus.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "window/BaseMenu.h"
#include "window/KeyState.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <climits>

// The object area's right-click menus: without a selection they add objects and filters at the
// clicked layer and frame; with one they run the object commands on it.
namespace Component {

namespace {

// Only ever greys; a false flag leaves the item as the menu made it.
void grey(const Window::MenuItem& item, bool grayed)
{
    if (grayed) {
        ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
}

} // namespace

int EditLayerObjectControl::snappedFrameAt(int x) const
{
    const int64_t frame = owner_.frameAt(x);
    // Snap targets are the tempo grid, when its setting is nonzero, and the cursor frame.
    const TimelineGeometry::SnapTargets targets{owner_.settings.tempoGrid != 0, owner_.view().cursorFrame};
    const int64_t snapped = frame + TimelineGeometry::snapAdjustment(mapping(), owner_.scene(), targets, {frame});
    // snapAdjustment returns an offset, not a frame. The sum is clamped, so a point left of frame
    // 0 gives 0.
    return static_cast<int>(std::clamp<int64_t>(snapped, 0, INT_MAX));
}

void EditLayerObjectControl::procContextMenu(int x, int y)
{
    const bool ctrl = Window::isKeyDown(VK_CONTROL);
    std::shared_ptr<Edit::Object> clicked;
    int point = -1;
    // With Ctrl the click neither hit-tests nor selects, so clicked stays null and point stays -1.
    // An empty selection then yields the menu whose select submenu is enabled.
    if (!ctrl) {
        clicked = hitTestObject(x, y);
        if (clicked) {
            clickSelectObject(edit_, *this, clicked, edit_.settings.clickLayerObjectSelectGroup != 0);
            // The middle point under x, which the delete item checks against the object's points.
            point = TimelineGeometry::findMiddlePoint(mapping(), *clicked, x);
        }
    }
    const int frame = snappedFrameAt(x);
    drawInsertMarker(frame);
    const Edit::SceneEditState& view = owner_.view();
    // Split and add-middle-point use either the cursor frame or the clicked frame, as the setting
    // chooses.
    const int sectionFrame = edit_.settings.addSectionSplitByCursorFrame ? view.cursorFrame : frame;
    const int layer = owner_.layerAt(y);

    Window::PopupMenu menu;
    // Read after the click selection above, so that click can already turn this into the object
    // menu.
    if (view.selection.objects.empty()) {
        buildObjectlessMenu(menu, layer, frame, ctrl);
    } else {
        buildObjectMenu(menu, clicked, point, layer, frame, sectionFrame);
    }
    // The marker goes before the chosen action repaints what it likes.
    menu.show([this] { restorePlayerCursor(); });
}

void EditLayerObjectControl::buildObjectlessMenu(Window::BaseMenu& menu, int layer, int frame, bool ctrl)
{
    {
        Window::BaseMenu objects(menu, L"オブジェクトを追加");
        Component::insertEffectAddMenu(objects, layer, frame, 200);
    }
    {
        Window::BaseMenu filters(menu, L"フィルタ効果を追加");
        Component::insertEffectAddMenu(filters, layer, frame, 201);
    }
    menu.insertSeparator();
    grey(menu.insertItem(L"貼り付け", [layer, frame] { Edit::EditCommand::pasteObject(layer, frame); }),
         edit_.getClipboard().empty());
    menu.insertItem(L"空のフレームを挿入", [frame] { Edit::EditCommand::insertNullFrame(frame); });
    menu.insertSeparator();
    {
        Window::BaseMenu select(menu, L"オブジェクト選択");
        select.insertItem(L"全てのオブジェクトを選択",
                          [this] { selectObjectsWhere([](const Edit::Object&) { return true; }); });
        select.insertItem(L"現在のフレーム以降に開始するオブジェクトを選択", [this] { selectObjectsFromCursor(); });
        select.insertItem(L"現在のフレーム以前に終了するオブジェクトを選択", [this] { selectObjectsToCursor(); });
        // Without Ctrl the select submenu is greyed as a whole, by its position in the parent
        // menu. Its commands hold the selection until Ctrl is released, which needs Ctrl to be
        // down.
        if (!ctrl) {
            ::EnableMenuItem(menu.getHandle(), static_cast<UINT>(menu.findSubMenuPosition(select.getHandle())),
                             MF_BYPOSITION | MF_GRAYED);
        }
    }
    menu.insertSeparator();
    owner_.createWindowMenu(menu);
}

void EditLayerObjectControl::buildObjectMenu(Window::BaseMenu& menu, const std::shared_ptr<Edit::Object>& clicked,
                                             int point, int layer, int frame, int sectionFrame)
{
    namespace Command = Edit::EditCommand;
    const Edit::SceneEditState& view = owner_.view();
    // Computed once; most commands below act on these target objects and are greyed together when
    // there are none.
    const bool noTargets = Command::getTargetObjects(owner_.scene()).empty();
    grey(menu.insertItem(L"切り取り", [] { Command::cutObject(false); }), noTargets);
    grey(menu.insertItem(L"コピー", [] { Command::copyObject(); }), noTargets);
    grey(menu.insertItem(L"貼り付け", [layer, frame] { Command::pasteObject(layer, frame); }),
         edit_.getClipboard().empty());
    grey(menu.insertItem(L"削除", [] { Command::deleteObject(); }), noTargets);
    grey(menu.insertItem(L"複製", [] { Command::duplicateObject(); }), noTargets);
    // Greyed unless some target spans sectionFrame as start < f <= end. For an object over 10..20,
    // f 10 fails while 15 and 20 pass.
    grey(menu.insertItem(L"分割", [sectionFrame] { Command::splitObject(sectionFrame); }),
         !view.isAnyTargetObject([sectionFrame](Edit::Object* object) {
             return object->start < sectionFrame && sectionFrame <= object->end;
         }));
    menu.insertSeparator();
    grey(menu.insertItem(L"左側に詰める", [] { Command::removeObjectLeftGap(); }), noTargets);
    grey(menu.insertItem(L"切り取りして詰める", [] { Command::cutObject(true); }), noTargets);
    // Needs a frame range with both ends set, not -1.
    grey(menu.insertItem(L"切り出し", [] { Command::trimObject(); }),
         noTargets || view.rangeStart < 0 || view.rangeEnd < 0);
    grey(menu.insertItem(L"長さを変更", [] { Command::changeObjectLength(); }), noTargets);
    menu.insertSeparator();
    if (Command::canSeparateAudioObject()) {
        // Shown only when the command allows it, and greyed on a menu opened without a clicked
        // object.
        grey(menu.insertItem(L"音声を分離", [] { Command::separateAudioObject(); }), !clicked);
        menu.insertSeparator();
    }
    // Offered only for a range selection of two or more objects.
    if (view.selection.rangeObjectSelected && view.selection.objects.size() >= 2) {
        menu.insertItem(L"対象レイヤー範囲を調整", [] { Command::adjustLayerRange(); });
        menu.insertSeparator();
    }
    grey(menu.insertItem(L"中間点を追加", [clicked, sectionFrame] { Command::createSection(clicked, sectionFrame); }),
         !clicked || !clicked->canCreateSection(sectionFrame));
    // Valid indexes run from 1 to the point count; -1 (none found) and 0 stay greyed.
    grey(menu.insertItem(L"中間点を削除", [clicked, point] { Command::deleteSection(clicked, point); }),
         !clicked || point < 1 || point > static_cast<int>(clicked->points.size()));
    menu.insertSeparator();
    Component::addGroupMenuItems(menu);
    menu.insertSeparator();
    grey(menu.insertItem(L"エイリアスを作成", [] { Command::saveObjectAlias(); }), noTargets);
}

// The selection lasts while Ctrl is held: its release ends it, as after Ctrl clicks.
void EditLayerObjectControl::selectObjectsWhere(const std::function<bool(const Edit::Object&)>& take)
{
    Edit::Scene& scene = owner_.scene();
    bool any = false;
    // Stops at the last used layer and never goes past the layer count.
    for (int layer = 0; layer <= scene.getLastLayer() && layer < scene.getLayerCount(); ++layer) {
        // A copy: selecting never changes the layer's list, but stay safe against it.
        const auto objects = scene.getLayer(layer).objects;
        for (const auto& object : objects) {
            // Already selected objects are skipped. any turns true only for an object that
            // selectObject accepts and leaves selected.
            if (!object->selected && take(*object) && edit_.getFocus().selectObject(object, false)) {
                any = any || object->selected;
            }
        }
    }
    if (any) {
        // Ctrl alone made this menu, so no click registered its release yet.
        holdSelectionUntilCtrlRelease(*this);
        edit_.getEvents().callListeners<Event::ListenerType::SelectionChanged>();
    }
}

void EditLayerObjectControl::selectObjectsFromCursor()
{
    const int cursor = owner_.view().cursorFrame;
    // Inclusive: with the cursor at 100, an object starting at 100 is taken.
    selectObjectsWhere([cursor](const Edit::Object& object) { return object.start >= cursor; });
}

void EditLayerObjectControl::selectObjectsToCursor()
{
    const int cursor = owner_.view().cursorFrame;
    // Also inclusive: with the cursor at 100, an object ending at 100 is taken.
    selectObjectsWhere([cursor](const Edit::Object& object) { return object.end <= cursor; });
}

} // namespace Component
