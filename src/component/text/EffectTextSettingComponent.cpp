/*
 * Hosts the text editor in a floating window that follows the edit focus. Focus and scene-change
 * events go through onFocusEvent. A visible window rebinds the editor to the focused object's text
 * item. A hidden window, when the ShowWindowFocusTextObject option is set, shows itself, and
 * showing binds in turn. refreshTarget drops the binding once the object's layer is negative or
 * its effect has left the chain, and the title turns grey whenever nothing is bound. The event and
 * setting services must exist before construction, or it throws.
 */
#include "component/text/EffectTextSettingComponent.h"

#include "component/setting/SettingWindowRefresh.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemText.h"
#include "event/EventService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/ReplaceClient.h"
#include "window/WindowMouseService.h"
#include "window/WindowRenderTarget.h"
#include "window/WindowService.h"

#include <algorithm>

namespace Component {

namespace {

constexpr Window::DefaultLayout defaultLayout{0.5f, 0.7f, 0.8f, 1.0f, 3, false};
// Inset of the editor area in pixels; its top also clears the title row, so with a
// SettingItemHeight of 24 the area starts 32 pixels down.
constexpr int margin = 8;

// Needed before any member is built, since the EventInstance base is constructed from it; a
// missing service throws instead of giving null.
Event::EventService& eventService()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::EffectTextSettingComponent", "event service not created.");
    }
    return *events;
}

// Reads an integer from the setting service's layout values; throws when that service does not
// exist yet.
int layoutMetric(const char* key)
{
    auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Component::EffectTextSettingComponent", "setting service not created.");
    }
    return setting->layout.getValue(key).toInt();
}

// Null when there is no current scene, which then unbinds the editor.
std::shared_ptr<Edit::Object> focusObject()
{
    const auto& scene = editService().getCurrentScene();
    return scene ? scene->editState.focusObject : nullptr;
}

} // namespace

EffectTextSettingComponent::EffectTextSettingComponent()
    : EventInstance(eventService()),
      WindowClientRenderTarget(L"テキスト編集", "Window.setting.text", defaultLayout, KindFloatingNoCaption),
      itemHeight_(layoutMetric("SettingItemHeight")),
      title(container, *this, itemHeight_, L"テキスト編集", Bitmap::LetterT),
      area(container, margin, itemHeight_ + margin, -margin, -margin), editor(area, *this),
      scrollBar(area, editor, -Setting::Metric::ScrollBarSize, Setting::Metric::ScrollBarSize)
{
    // Without a setting service no binding ties the config section to the main store, so the
    // option stays at 0 and is not stored.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    acceptsContextMenu = true;
    acceptsWheel = true;
    mouseService->removeMouse(&area);
    title.addCloseButton();

    SettingWindowRefresh::installOn(editService());
    addListener<Event::ListenerType::FocusObject>(
        [this](const std::shared_ptr<Edit::Object>& object) { onFocusEvent(object); });
    // A scene change rebinds to the new scene's focused object, or unbinds when it has none.
    addListener<Event::ListenerType::SceneChanged>([this](int) { onFocusEvent(focusObject()); });
    // Lays out the title, area and scroll bar once before the first move event.
    procMove();
}

EffectTextSettingComponent::~EffectTextSettingComponent() = default;

EffectTextSettingComponent::TextTarget
EffectTextSettingComponent::findTextItem(const std::shared_ptr<Edit::Object>& object)
{
    // Only the first effect counts; a null object or one with no effects gives an empty target.
    if (!object || object->effects.empty()) {
        return {};
    }
    const auto& first = object->effects.front();
    if (std::wstring_view(first->name) != L"テキスト") {
        return {};
    }
    // Returns the first item that is both typed as text and really an EffectItemText; an effect
    // with none gives an empty target.
    for (Effect::EffectItem* item : first->items) {
        if (item->type == Effect::EffectItem::TypeText) {
            if (auto* text = dynamic_cast<Effect::EffectItemText*>(item)) {
                return {object, first, text};
            }
        }
    }
    return {};
}

void EffectTextSettingComponent::onFocusEvent(const std::shared_ptr<Edit::Object>& object)
{
    // A visible window follows the focus at once; a hidden one reacts only while the option is on,
    // and then only to text objects.
    if (!isHidden()) {
        updateFocusTarget(object);
    } else if (showWindowFocusTextObject != 0) {
        showForFocusObject(object);
    }
}

void EffectTextSettingComponent::setTitleColor(bool bound)
{
    title.titleText.textBrush = bound ? Brush::Text : Brush::TextDisable;
    // A hidden window only changes the brush; the title is drawn with it at the next paint.
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        title.procPaint();
    }
}

void EffectTextSettingComponent::updateFocusTarget(const std::shared_ptr<Edit::Object>& object)
{
    // Hidden means unbound, so a hidden window releases its item here.
    const TextTarget target = isHidden() ? TextTarget{} : findTextItem(object);
    if (target.item != nullptr) {
        // Rebinding the same item would end the typing session and move the caret to the start, so
        // setTarget runs only when object, effect or item differ.
        if (target.object != editor.object || target.effect != editor.effect || target.item != editor.item) {
            editor.setTarget(target.object, target.effect, target.item);
        }
        setTitleColor(true);
        return;
    }
    // The title is greyed only when something was bound, so repeated calls for non-text objects do
    // not repaint.
    if (editor.clearTarget()) {
        setTitleColor(false);
    }
}

void EffectTextSettingComponent::showForFocusObject(const std::shared_ptr<Edit::Object>& object)
{
    if (!isHidden() || findTextItem(object).item == nullptr) {
        return;
    }
    // A docked window is fitted into its area before it shows.
    if (!isFloating()) {
        windowService->fitClientIntoArea(this);
    }
    // Showing goes through setVisible, which binds the focused object's text item.
    setVisible(true);
    windowService->updateLayout();
}

void EffectTextSettingComponent::setVisible(bool visible)
{
    WindowClient::setVisible(visible);
    if (visible) {
        updateFocusTarget(focusObject());
    } else if (editor.clearTarget()) {
        title.titleText.textBrush = Brush::TextDisable;
    }
}

void EffectTextSettingComponent::refreshTarget()
{
    if (!editor.isBound()) {
        return;
    }
    // A negative layer unbinds the editor, as does an effect no longer in the object's chain.
    if (editor.object->layer < 0) {
        editor.clearTarget();
        setTitleColor(false);
        return;
    }
    const auto& chain = editor.object->effects;
    if (std::find(chain.begin(), chain.end(), editor.effect) == chain.end()) {
        editor.clearTarget();
        setTitleColor(false);
        return;
    }
    // Rereads only the text; the binding stays and the caret is clamped to the new length.
    editor.reloadText();
}

void EffectTextSettingComponent::procMouseWheel(int x, int y, int delta)
{
    // Moves the point from this window's coordinates into the scroll bar's: with the window at x
    // 100 and the bar at x 400, a wheel at x 10 reaches the bar as x -290.
    scrollBar.procMouseWheel(x + rect.x - scrollBar.rect.x, y + rect.y - scrollBar.rect.y, delta);
}

void EffectTextSettingComponent::createWindowMenu(Window::BaseMenu& menu)
{
    {
        Window::BaseMenu options(menu, L"オプション");
        const Window::MenuItem item =
            options.insertItem(L"テキストオブジェクトのフォーカス時にウィンドウを表示",
                               [this] { showWindowFocusTextObject = showWindowFocusTextObject == 0 ? 1 : 0; });
        ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId),
                        MF_BYCOMMAND | (showWindowFocusTextObject != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
    WindowClient::createWindowMenu(menu);
}

void EffectTextSettingComponent::recreateClient()
{
    Window::replaceClient<EffectTextSettingComponent>();
}

void EffectTextSettingComponent::procMove()
{
    container.updateLayout();
    scrollBar.update();
}

void EffectTextSettingComponent::procPaint()
{
    // Nothing is drawn while hidden or at zero width or height.
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    {
        // The background is filled in its own scope before the children paint over it.
        const DrawScope fill(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
        fillBackground(solidBrush(Brush::Background));
    }
    for (Window::WindowControl* child : container.controls) {
        child->procPaint();
    }
}

} // namespace Component
