/*
 * Keeps the object list window in step with the edit state. Object, cursor-frame and scene changes
 * run updateList, which calls collectObjects to take, per layer, the object under the current
 * scene's cursor. An object is kept only when the display flags for both the kind and the media of
 * its first effect are non-zero. The rows are then rebound or rebuilt, laid out and painted.
 * Selection and focus changes only repaint. The five flags are bound to config entries and toggled
 * from the window menu.
 */
#include "component/list/ObjectListComponent.h"

#include "component/common/EditCommandMenu.h"
#include "component/item/EffectItemBaseControl.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "event/EventService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/ReplaceClient.h"
#include "window/WindowRenderTarget.h"

namespace Component {

namespace {

constexpr Window::DefaultLayout defaultLayout{0.8f, 0.0f, 1.0f, 0.3f, 1, true};

// Called from the initializer list because EventInstance needs the service; a missing service
// makes construction throw.
Event::EventService& eventService()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::ObjectListComponent", "event service not created.");
    }
    return *events;
}

// Only ever greys: with grey false the item stays as inserted.
void greyed(const Window::MenuItem& item, bool grey)
{
    if (grey) {
        ::EnableMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | MF_GRAYED);
    }
}

} // namespace

ObjectListComponent::ObjectListComponent()
    : EventInstance(eventService()),
      WindowClientRenderTarget(L"オブジェクトリスト", "Window.object.list", defaultLayout, KindFloating),
      header(container, L"オブジェクトリスト"), list(container, 0, Setting::Metric::TitleHeaderHeight + 2)
{
    // Without the settings service no binding is made, and the flags keep their defaults of 1.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    acceptsContextMenu = true;
    // These events can change which objects sit under the cursor, so the list is collected again;
    // selection and focus only need a repaint.
    addListener<Event::ListenerType::ObjectChanged>([this](const std::shared_ptr<Edit::Object>&) { updateList(); });
    addListener<Event::ListenerType::CursorFrame>([this](int) { updateList(); });
    addListener<Event::ListenerType::SceneChanged>([this](int) { updateList(); });
    addListener<Event::ListenerType::SelectionChanged>([this] { repaintList(); });
    addListener<Event::ListenerType::FocusObject>([this](const std::shared_ptr<Edit::Object>&) { repaintList(); });
    updateList();
}

ObjectListComponent::~ObjectListComponent()
{
    list.clearItems();
}

void ObjectListComponent::collectObjects()
{
    // Cleared first, so a project with no current scene shows an empty list.
    objects.clear();
    const auto& scene = editService().getCurrentScene();
    if (!scene) {
        return;
    }
    const int frame = scene->editState.cursorFrame;
    // getLastLayer is inclusive. A layer with no object at the frame, or whose object has no
    // effects, is skipped.
    for (int layer = 0; layer <= scene->getLastLayer(); ++layer) {
        const std::shared_ptr<Edit::Object>& object = scene->getLayer(layer).getObject(frame);
        if (!object || object->effects.empty()) {
            continue;
        }
        // Only the first effect decides. A filter object whose media is audio is listed only when
        // displayFilterObject and displayAudioObject are both non-zero.
        const Effect::EffectBase& first = *object->effects.front();
        int kindShown = 0;
        switch (first.kind) {
        case Effect::EffectBase::KindInput:
            kindShown = displayMediaObject;
            break;
        case Effect::EffectBase::KindControl:
            kindShown = displayControlObject;
            break;
        case Effect::EffectBase::KindFilter:
            kindShown = displayFilterObject;
            break;
        // Any other kind leaves kindShown at 0, so such objects are never listed, whatever the
        // flags.
        default:
            break;
        }
        // Every media other than the two video ones counts as audio.
        const bool video =
            first.media == Effect::EffectBase::MediaVideo || first.media == Effect::EffectBase::MediaVideoAudio;
        const int mediaShown = video ? displayVideoObject : displayAudioObject;
        if (kindShown != 0 && mediaShown != 0) {
            objects.push_back(object);
        }
    }
}

void ObjectListComponent::updateList()
{
    collectObjects();
    // When the count is unchanged, the existing rows get the new objects in place and their
    // controls survive. This happens, for example, when the cursor moves from one object to the
    // next on each layer. Any change in count rebuilds every row.
    if (objects.size() == list.items.size()) {
        for (size_t i = 0; i < objects.size(); ++i) {
            static_cast<ObjectButtonControl&>(*list.items[i]->control).setObject(objects[i]);
        }
    } else {
        list.clearItems();
        for (const auto& object : objects) {
            list.items.push_back(std::make_unique<ObjectButtonControl>(list, object));
        }
    }
    list.sortItems();
    list.updateItemLayout();
    list.procMove();
    repaintList();
}

void ObjectListComponent::repaintList()
{
    // A hidden window gets no draw scope. setVisible runs updateList again, so the rows are
    // painted once it is shown.
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        list.procPaint();
    }
}

void ObjectListComponent::procContextMenu(int, int)
{
    const auto& scene = editService().getCurrentScene();
    if (!scene) {
        return;
    }
    const auto& selection = scene->editState.selection;
    Window::PopupMenu menu;
    // With a selection the menu has clipboard and group items, plus the layer-range adjustment
    // when a range selection holds two or more objects. Without a selection it has only paste,
    // greyed while the clipboard is empty.
    if (!selection.objects.empty()) {
        Component::addClipboardMenuItems(menu);
        menu.insertSeparator();
        if (selection.rangeObjectSelected && selection.objects.size() >= 2) {
            menu.insertItem(L"対象レイヤー範囲を調整", [] { Edit::EditCommand::adjustLayerRange(); });
            menu.insertSeparator();
        }
        Component::addGroupMenuItems(menu);
    } else {
        greyed(menu.insertItem(L"貼り付け", [] { Edit::EditCommand::pasteObject(); }),
               editService().getClipboard().empty());
    }
    menu.insertSeparator();
    createWindowMenu(menu);
    menu.show();
}

void ObjectListComponent::createWindowMenu(Window::BaseMenu& menu)
{
    {
        Window::BaseMenu options(menu, L"オプション");
        // setting refers to a member flag, so the callback can flip it between 0 and 1 after this
        // lambda returns, then collect the list again. The check mark shows the flag as it was
        // when the menu was built.
        const auto toggle = [this, &options](const wchar_t* caption, int& setting) {
            const Window::MenuItem item = options.insertItem(caption, [this, &setting] {
                setting = setting == 0 ? 1 : 0;
                updateList();
            });
            ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                            MF_BYCOMMAND | (setting != 0 ? MF_CHECKED : MF_UNCHECKED));
        };
        toggle(L"メディアオブジェクトを表示する", displayMediaObject);
        toggle(L"フィルタオブジェクトを表示する", displayFilterObject);
        toggle(L"制御オブジェクトを表示する", displayControlObject);
        options.insertSeparator();
        toggle(L"映像(画像)系のオブジェクトを表示する", displayVideoObject);
        toggle(L"音声系のオブジェクトを表示する", displayAudioObject);
    }
    WindowClient::createWindowMenu(menu);
}

void ObjectListComponent::setVisible(bool visible)
{
    // Painting is skipped while hidden, so the list is refreshed after every visibility change.
    WindowClient::setVisible(visible);
    updateList();
}

void ObjectListComponent::recreateClient()
{
    Window::replaceClient<ObjectListComponent>();
}

void ObjectListComponent::procMove()
{
    // Floating, the list starts at y 0. Docked, it starts below the title header plus 2 pixels, as
    // in the constructor.
    list.layoutY = isFloating() ? 0 : Setting::Metric::TitleHeaderHeight + 2;
    container.updateLayout();
}

void ObjectListComponent::procPaint()
{
    container.paintPanel();
}

} // namespace Component
