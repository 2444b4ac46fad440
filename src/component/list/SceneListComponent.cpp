/*
 * Shows one row per project scene and rebuilds all rows on every scene change. A row opens its
 * scene on a press and release without motion, and dragging it reorders the scenes by writing
 * their displayOrder. Its context menu holds the scene commands and the window menu. Old rows are
 * not freed at once: they are unhooked and kept until a one-tick timer fires, because a rebuild
 * can start inside a row's own handler. Dropping an .lro file or a media input file onto the
 * window creates a scene.
 */
#include "component/list/SceneListComponent.h"

#include "component/common/PopupMenuBuilder.h"
#include "component/item/EffectItemBaseControl.h"
#include "component/list/ListRowPaint.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Project.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "event/EventService.h"
#include "setting/Metric.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"
#include "window/ReplaceClient.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"
#include "window/WindowRenderTarget.h"

namespace Component {

namespace {

constexpr Window::DefaultLayout sceneListLayout{0.0f, 0.7f, 0.2f, 1.0f, 0, true};

// Runs before the bases are built, because EventInstance needs the service; a missing service
// makes construction throw.
Event::EventService& sceneListEvents()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::SceneListComponent", "event service not created.");
    }
    return *events;
}

enum class DropKind { None, ObjectFile, Media };

// Only the first file counts. An .lro file gives ObjectFile. A file that isInputFile accepts and
// is not .txt gives Media. Anything else gives None.
DropKind classify(const Window::DropInfo& drop)
{
    if (drop.files.empty()) {
        return DropKind::None;
    }
    const std::wstring extension = System::FileName::getExtension(drop.files.front());
    if (extension == L"lro") {
        return DropKind::ObjectFile;
    }
    // A text file would be a text object, which makes no scene of its own.
    if (extension == L"txt" || !Effect::EffectService::isInputFile(drop.files.front())) {
        return DropKind::None;
    }
    return DropKind::Media;
}

} // namespace

SceneButtonControl::SceneButtonControl(Control::ListItemControl& list, const std::shared_ptr<Edit::Scene>& shown)
    : ButtonControl(list.itemContainer, 0, 0, 0, Setting::Metric::ListItemHeight + 2), ListItemBase(list, *this),
      scene(shown)
{
    acceptsContextMenu = true;
}

int SceneButtonControl::getIndex() const
{
    return scene->editState.displayOrder;
}

void SceneButtonControl::setIndex(int index)
{
    scene->editState.displayOrder = index;
    // The order is saved with the project; a close must ask before it is lost.
    editService().getHooks().getUndo().setModified(true);
}

bool SceneButtonControl::isMovable() const
{
    // The scene with id 0 never moves: it gets the No cursor and drags do not reorder it.
    return scene->getId() != 0;
}

void SceneButtonControl::procLeftButtonDown(int x, int y)
{
    dragging = true;
    // Reset on each press so that the release can tell a click from a drag.
    moved_ = false;
    takePress();
    if (mouseService->getPress().getCaptured() == this) {
        // The row's top at press time. A swap moves rect.y, so later drag offsets are measured
        // against this value.
        pressTop_ = rect.y;
        mouseService->getPress().beginDrag(x, y, isMovable() ? Window::Cursor::SwapNS : Window::Cursor::No);
    }
    procPaint();
}

void SceneButtonControl::procMouseDrag(int, int dy)
{
    // Any motion, even on a fixed row, stops the release from counting as a click.
    moved_ = true;
    if (!dragging || !isMovable()) {
        return;
    }
    // Where the row's top would be if it followed the pointer, from the row's current place.
    const int d = pressTop_ + dy - rect.y;
    const int h = rect.height;
    const int index = list->findItem(this);
    // Upward, the row swaps once d falls more than 4 below t, and t is at most 0. With both rows
    // 22 high, t is 0 and the swap needs d below -4.
    if (d < 0) {
        if (index > 0) {
            ListItemBase& previous = *list->items[static_cast<size_t>(index - 1)];
            const int t = std::min((h - previous.control->rect.height) / 2, 0);
            if (d < t - 4) {
                swapItem(previous);
            }
        }
    } else if (index >= 0 && index + 1 < static_cast<int>(list->items.size())) {
        ListItemBase& next = *list->items[static_cast<size_t>(index + 1)];
        const int t = std::min(next.control->rect.height, (h + next.control->rect.height) / 2);
        // Downward, t is the smaller of the next row's height and the mean of the two heights.
        // With both rows 22 high, t is 22, so the pointer must lead the row by more than 26
        // pixels. After the swap, rect.y moves and d shrinks.
        if (d > t + 4) {
            swapItem(next);
        }
    }
}

void SceneButtonControl::procLeftButtonUp(int, int)
{
    dragging = false;
    procPaint();
    // Only a press without motion switches the displayed scene.
    if (!moved_) {
        // Held: the scene change rebuilds the rows, this one included.
        const int id = scene->getId();
        editService().updateScene(id);
    }
}

void SceneButtonControl::procCaptureLost()
{
    // Ends a drag cut short, so later drag events do nothing.
    dragging = false;
    ButtonControl::procCaptureLost();
}

void SceneButtonControl::procContextMenu(int, int)
{
    // Held: a command may rebuild the rows.
    const std::shared_ptr<Edit::Scene> shown = scene;
    Window::PopupMenu menu;
    PopupMenuBuilder builder(menu);
    shown->appendSceneMenu(builder, editService());
    menu.insertSeparator();
    if (auto* window = System::Singleton<SceneListComponent>::find()) {
        window->createWindowMenu(menu);
    }
    // Keeps the pressed body while the menu is open. The displayed scene's selected body still
    // wins in procPaint.
    menuOpen = true;
    procPaint();
    // shown keeps the scene alive for the callback. this is used only after findItem confirms that
    // the row is still in the live list, because retired rows are no longer in it.
    menu.show([this, shown] {
        // The rows may have been rebuilt meanwhile.
        auto* window = System::Singleton<SceneListComponent>::find();
        if (window != nullptr && window->list.findItem(this) >= 0) {
            menuOpen = false;
            procPaint();
        }
    });
}

void SceneButtonControl::procHover()
{
    // Taken again on every hover, so the tooltip follows renames and edits.
    toolTipText = scene->getInfoText();
    ButtonControl::procHover();
}

void SceneButtonControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    const bool current = editService().getProject().displaySceneId == scene->getId();
    ID2D1SolidColorBrush* body = current    ? solidBrush(Brush::ButtonBodySelect)
                                 : menuOpen ? solidBrush(Brush::ButtonBodyPress)
                                            : bodyBrush();
    // The name gets the row width minus the icon cell. A row that takes no mouse input draws its
    // text greyed.
    paintListRow(*this, body, Bitmap::FilmStrip, scene->name, rect.width - Setting::Metric::ListItemHeight,
                 acceptsMouse);
}

SceneListComponent::SceneListComponent()
    : EventInstance(sceneListEvents()),
      WindowClientRenderTarget(L"シーンリスト", "Window.scene.list", sceneListLayout, KindFloating),
      header(container, L"シーンリスト"), list(container, 0, Setting::Metric::TitleHeaderHeight + 2)
{
    acceptsContextMenu = true;
    acceptsDrop = true;
    addListener<Event::ListenerType::SceneChanged>([this](int) { updateList(); });
    updateList();
}

SceneListComponent::~SceneListComponent()
{
    // First the live rows, then any retired rows the timer has not yet freed.
    list.clearItems();
    retired_.clear();
}

// Each row is taken out of the container and the mouse service and hidden, but kept alive until
// the timer fires. A click's updateScene rebuilds the rows while that row's handler is still
// running.
void SceneListComponent::retireRows()
{
    for (auto& item : list.items) {
        Window::WindowControl* row = item->control;
        std::erase(list.itemContainer.controls, row);
        mouseService->removeMouse(row);
        row->visible = false;
        retired_.push_back(std::move(item));
    }
    list.items.clear();
    // The callback clears its own timer and frees every retired row, including rows retired by
    // several rebuilds before it fires.
    retireTimer_.set(1, [this] {
        retireTimer_.clear();
        retired_.clear();
    });
}

void SceneListComponent::updateList()
{
    retireRows();
    // Created in project order, then sorted through each row's getIndex, which is the scene's
    // displayOrder.
    for (const auto& scene : editService().getProject().getSceneList()) {
        list.items.push_back(std::make_unique<SceneButtonControl>(list, scene));
    }
    list.sortItems();
    list.updateItemLayout();
    list.procMove();
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        list.procPaint();
    }
}

void SceneListComponent::procContextMenu(int, int)
{
    Window::PopupMenu menu;
    menu.insertItem(L"シーンを新規作成", [] { editService().getSceneCommands().createNewScene(); });
    menu.insertSeparator();
    createWindowMenu(menu);
    menu.show();
}

bool SceneListComponent::procDragOver(int, int, Window::DropInfo& drop)
{
    // Returning false refuses the drop. An accepted drag shows a hint one cursor height below the
    // pointer.
    if (classify(drop) == DropKind::None) {
        return false;
    }
    POINT point{};
    ::GetCursorPos(&point);
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, L"シーンを作成", 0);
    return true;
}

bool SceneListComponent::procDrop(int, int, Window::DropInfo& drop)
{
    // Classified again at drop time. The result is whatever the creating command returns.
    switch (classify(drop)) {
    case DropKind::ObjectFile:
        return editService().getSceneCommands().loadSceneFromLroFile(drop.files.front());
    case DropKind::Media:
        return Edit::EditCommand::createSceneFromFile(drop.files.front());
    default:
        return false;
    }
}

void SceneListComponent::setVisible(bool visible)
{
    WindowClient::setVisible(visible);
    updateList();
}

void SceneListComponent::recreateClient()
{
    Window::replaceClient<SceneListComponent>();
}

void SceneListComponent::procMove()
{
    // Floating, the list starts at y 0. Docked, it starts below the title header plus 2 pixels, as
    // in the constructor.
    list.layoutY = isFloating() ? 0 : Setting::Metric::TitleHeaderHeight + 2;
    container.updateLayout();
}

void SceneListComponent::procPaint()
{
    container.paintPanel();
}

} // namespace Component
