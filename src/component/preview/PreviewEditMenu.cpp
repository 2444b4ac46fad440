/*
 * Builds the preview's context menu each time it opens and handles files dropped on the preview.
 * procContextMenu first resolves the anchor under the pointer to an object and selects it, then
 * adds edit, clipboard, display, zoom and option items whose lambdas run later with state captured
 * when the menu was built. classify picks one kind of drop from the file list, and procDragOver
 * and procDrop both use it, so the tip shown while dragging names the action the drop then takes.
 * Objects dropped on the preview go onto the first free layer at the cursor frame found by
 * findFreeLayer.
 */
#include "component/preview/PreviewEditComponent.h"

#include "component/common/EditCommandMenu.h"
#include "component/preview/FrameImageCopy.h"
#include "dialog/ErrorDialog.h"
#include "dialog/GridDialog.h"
#include "dialog/MessageBoxHook.h"
#include "dialog/PreviewDialogs.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "render/context/DisplaySettings.h"
#include "system/ErrorReport.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Product.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"
#include "window/KeyState.h"
#include "window/ToolTips.h"

#include <windows.h>

// The preview's right-click menu and the files dropped on it.
namespace Component {

namespace {

Edit::EditService& menuEdits()
{
    return System::Singleton<Edit::EditService>::get();
}

void check(const Window::MenuItem& item, bool checked)
{
    // Only ever sets the check mark; false leaves the item as inserted. gray below works the same
    // way for the grayed state.
    if (checked) {
        ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_CHECKED);
    }
}

void gray(const Window::MenuItem& item, bool grayed)
{
    if (grayed) {
        ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
}

// A display switch as a check item that sets the opposite.
void insertToggle(Window::BaseMenu& menu, const wchar_t* caption, int value, void (*command)(bool))
{
    // The command gets the inverse of the current value: with value 0 the item is unchecked and
    // passes true, otherwise it is checked and passes false.
    check(menu.insertItem(caption, [command, value] { command(value == 0); }), value != 0);
}

// An "Edit" setting of the anchors as a check item; some change what the frame shows.
void insertEditToggle(Window::BaseMenu& menu, const wchar_t* caption, int& setting, std::function<void()> after = {})
{
    // The lambda keeps a reference to the setting, so the setting must outlive the menu item; the
    // optional after call refreshes the picture or the frame for settings that change what is
    // shown.
    check(menu.insertItem(caption,
                          [&setting, after = std::move(after)] {
                              setting = setting != 0 ? 0 : 1;
                              if (after) {
                                  after();
                              }
                          }),
          setting != 0);
}

enum class DropKind { None, Language, Project, Objects };

DropKind classify(const Window::DropInfo& drop)
{
    // Only the first file's extension decides the kind: a language file counts only when it is the
    // only file, a project file counts at any count, and otherwise the first file must be one an
    // object can be created from.
    if (drop.files.empty()) {
        return DropKind::None;
    }
    const std::wstring first = System::FileName::getExtension(drop.files.front());
    if (drop.files.size() == 1 && first == L"svl2") {
        return DropKind::Language;
    }
    if (first == L"svp2") {
        return DropKind::Project;
    }
    if (Edit::EditCommand::canCreateObjectFromFile(drop.files.front())) {
        return DropKind::Objects;
    }
    return DropKind::None;
}

// A language file of the same name is replaced only when the user agrees; a failed copy is shown,
// never thrown out of the drop.
void registerLanguageFile(const std::wstring& path)
{
    auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (!translate) {
        return;
    }
    // Keeps the part after the last slash or backslash as the file name; with no separator
    // find_last_of gives npos, npos + 1 wraps to 0, and the whole path is used.
    const std::wstring destination =
        System::FileName::makeExpandedPath(L"%Language%\\" + path.substr(path.find_last_of(L"\\/") + 1));
    // An existing file at the destination asks for confirmation; declining ends the drop without
    // registering.
    if (::GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !System::ErrorReport::showConfirm(L"同じ名前の言語ファイルがあります。置き換えますか？\n" + destination)) {
        return;
    }
    try {
        translate->registerLanguageFile(path);
    } catch (const std::exception& error) {
        Dialog::showException(error);
        return;
    }
    const wchar_t* done = L"言語ファイルを設定しました";
    // With translation active the success text is looked up in the translation's messages by the
    // built-in text.
    if (Translate::TranslateService::isActive()) {
        done = Translate::TranslateService::findText(translate->message, done);
    }
    Dialog::showModalBox(done, System::productTitle, MB_ICONINFORMATION | MB_OK);
}

void showDropTip(const wchar_t* text)
{
    POINT point{};
    ::GetCursorPos(&point);
    // The tip sits one cursor height below the pointer so the cursor does not cover it.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, text, 0);
}

} // namespace

void PreviewEditComponent::setVisibleLevelMeter(bool visible)
{
    System::Log::info("Edit::EditCommand::setVisibleLevelMeter", "set visible level meter enable=%d", visible ? 1 : 0);
    playerConfig().visibleLevelMeter = visible ? 1 : 0;
    procMove();
    procPaint();
}

void PreviewEditComponent::setLevelMeterOnlyPlayback(bool only)
{
    playerConfig().levelMeterOnlyPlayback = only ? 1 : 0;
    // Turning the switch on clears the meter; turning it off renders the cursor frame again, which
    // now also requests audio because the switch is already cleared.
    if (only) {
        levelMeter.resetLevels();
        levelMeter.procPaint();
    } else {
        requestCursorFrame();
    }
}

void PreviewEditComponent::insertOptionMenu(Window::BaseMenu& menu)
{
    Edit::EditService& edit = menuEdits();
    menu.insertItem(L"グリッド(XY軸)の設定", [&edit] { Dialog::GridDialog(L"グリッド(XY軸)の設定", edit).show(); });
    menu.insertItem(L"グリッド(カメラ制御)の設定", [&edit] { Dialog::GridCameraDialog(edit).show(); });
    menu.insertItem(L"音量レベルメーターの設定", [this] {
        if (Dialog::LevelMeterDialog(playerConfig().levelMeterThresholdRed, playerConfig().levelMeterThresholdYellow)
                .show()) {
            // The meter's zone boundaries come from its move handler.
            procMove();
            procPaint();
        }
    });
    menu.insertSeparator();
    check(menu.insertItem(L"再生中のみ音量レベルメーターを反映",
                          [this] { setLevelMeterOnlyPlayback(playerConfig().levelMeterOnlyPlayback == 0); }),
          playerConfig().levelMeterOnlyPlayback != 0);
    auto& settings = edit.settings;
    insertEditToggle(menu, L"シングルクリックでオブジェクトをフォーカス(プレビュー)",
                     settings.singleClickFocusAnchorObject);
    insertEditToggle(menu, L"クリック時にオブジェクトのグループを選択(プレビュー)",
                     settings.clickAnchorObjectSelectGroup);
    insertEditToggle(menu, L"オブジェクトのスナップ(プレビュー)", settings.anchorObjectMoveSnap);
    insertEditToggle(menu, L"マウスホバー時に対象以外のアンカーを非表示", settings.mouseHoverHideOtherAnchor,
                     [this] { picture.procPaint(); });
    insertEditToggle(menu, L"オブジェクトの移動軌跡に点を表示", settings.displayObjectMovePoint,
                     [this] { requestCursorFrame(); });
    insertEditToggle(menu, L"区間のアンカー表示をオブジェクトの中心位置にする", settings.displayObjectCenterAnchor,
                     [this] { requestCursorFrame(); });
}

void PreviewEditComponent::procContextMenu(int x, int y)
{
    Edit::EditService& edit = menuEdits();
    const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
    if (!scene) {
        return;
    }
    PreviewVideoControl& video = picture.video;
    // Moves the point by this client's origin and the video control's, into the coordinates
    // findAnchorAt takes.
    Anchor::AnchorItem* anchor = video.findAnchorAt(static_cast<float>(x - video.rect.x + rect.x),
                                                    static_cast<float>(y - video.rect.y + rect.y));
    // Only an all-sections anchor is kept as it is. A section anchor is replaced by the
    // all-sections anchor of the same object and effect from the hittable list, and any other
    // anchor, or a section anchor with no such match, becomes null and selects nothing.
    if (anchor && anchor->id != Anchor::AnchorItem::allSectionsId) {
        Anchor::AnchorItem* whole = nullptr;
        if (anchor->id <= Anchor::AnchorItem::maxSectionId) {
            for (Anchor::AnchorItem* item : video.hittable) {
                if (item->id == Anchor::AnchorItem::allSectionsId && item->object == anchor->object &&
                    item->effect == anchor->effect) {
                    whole = item;
                    break;
                }
            }
        }
        anchor = whole;
    }
    // Holding Ctrl keeps the current selection; otherwise the object under the pointer goes to
    // selectObject before the items below read the selection.
    if (anchor && anchor->object && !Window::isKeyDown(VK_CONTROL)) {
        edit.getFocus().selectObject(anchor->object, true);
    }

    Window::PopupMenu menu;
    const auto& state = scene->editState;
    // With nothing selected only paste is offered, grayed when the clipboard is empty; otherwise
    // each section item is grayed unless at least one target object qualifies at the cursor.
    if (state.selection.objects.empty()) {
        gray(menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); }), edit.getClipboard().empty());
        menu.insertSeparator();
    } else {
        Component::addClipboardMenuItems(menu);
        menu.insertSeparator();
        // The cursor frame is captured by value, so the commands act on the frame the menu was
        // opened at.
        const int cursor = state.cursorFrame;
        gray(menu.insertItem(L"中間点を追加", [cursor] { Edit::EditCommand::createSection(cursor); }),
             !state.isAnyTargetObject([cursor](Edit::Object* object) { return object->isInsideSection(cursor); }));
        gray(menu.insertItem(L"中間点を削除", [cursor] { Edit::EditCommand::deleteSection(cursor); }),
             !state.isAnyTargetObject(
                 [cursor](Edit::Object* object) { return Edit::EditCommand::canDeleteSectionAt(*object, cursor); }));
        menu.insertSeparator();
        Component::addGroupMenuItems(menu);
        menu.insertSeparator();
    }
    menu.insertItem(L"クリップボードにイメージをコピー", [] { Component::copyFrameImage(DXGI_FORMAT_B8G8R8X8_UNORM); });
    menu.insertItem(L"クリップボードにイメージをコピー(背景透過)",
                    [] { Component::copyFrameImage(DXGI_FORMAT_B8G8R8A8_UNORM); });
    menu.insertSeparator();
    if (const auto* display = System::Singleton<Render::DisplaySettings>::find()) {
        insertToggle(menu, L"グリッド(XY軸)の表示", display->gridXY, &Edit::EditCommand::setGridXY);
        insertToggle(menu, L"グリッド(カメラ制御)の表示", display->cameraGrid, &Edit::EditCommand::setCameraGrid);
        insertToggle(menu, L"編集視点(カメラ制御)表示", display->cameraFreeView, &Edit::EditCommand::setCameraFreeView);
        insertToggle(menu, L"クリッピングオブジェクトの視覚化", display->visibleClippingObject,
                     &Edit::EditCommand::setVisibleClippingObjectView);
    }
    check(menu.insertItem(L"音量レベルメーターの表示", [this] { setVisibleLevelMeter(!isLevelMeterVisible()); }),
          isLevelMeterVisible());
    menu.insertSeparator();
    {
        // Each submenu object ends with its block, before the next separator goes into the parent.
        Window::BaseMenu zoom(menu, L"拡大表示");
        picture.insertZoomMenu(zoom);
    }
    menu.insertSeparator();
    {
        Window::BaseMenu options(menu, L"オプション");
        insertOptionMenu(options);
    }
    createWindowMenu(menu);
    menu.show();
}

int PreviewEditComponent::findFreeLayer(const Edit::Scene& scene, int frame)
{
    const int last = scene.getLastLayer();
    // Scans upwards from the displayed layer, a negative one read as 0; an index at or past
    // getLayerCount counts as free. With displayLayer 2, getLastLayer 4 and layers 2 to 4 all
    // holding an object at the frame, the result is 5.
    for (int layer = std::max(scene.editState.displayLayer, 0); layer <= last; ++layer) {
        if (layer >= scene.getLayerCount() || !scene.getLayer(layer).getObject(frame)) {
            return layer;
        }
    }
    return last + 1;
}

bool PreviewEditComponent::procDragOver(int, int, Window::DropInfo& drop)
{
    switch (classify(drop)) {
    case DropKind::Language:
        showDropTip(L"言語ファイルを設定");
        return true;
    case DropKind::Project:
        showDropTip(L"プロジェクトを開く");
        return true;
    case DropKind::Objects:
        showDropTip(L"レイヤーに追加");
        return true;
    default:
        return false;
    }
}

bool PreviewEditComponent::procDrop(int, int, Window::DropInfo& drop)
{
    Edit::EditService& edit = menuEdits();
    switch (classify(drop)) {
    case DropKind::Language:
        // A language drop reports success even when the user declines or registration fails, since
        // both cases are handled inside.
        registerLanguageFile(drop.files.front());
        return true;
    case DropKind::Project:
        // A project drop reports whatever loadProject returns, with askDiscard set.
        return edit.getProjectCommands().loadProject(drop.files.front(), {.askDiscard = true});
    case DropKind::Objects:
        break;
    default:
        return false;
    }
    const std::shared_ptr<Edit::Scene> scene = edit.getCurrentScene();
    if (!scene) {
        return false;
    }
    const int frame = scene->editState.cursorFrame;
    // Every dropped file goes to createObjectsFromFiles, though classify checked only the first.
    return Edit::EditCommand::createObjectsFromFiles(drop.files, findFreeLayer(*scene, frame), frame);
}

} // namespace Component
