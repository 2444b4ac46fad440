/*
 * Runs the time-curve window: a title control and an EffectTimeSettingControl curve editor in one
 * control container, plus the menus around them. Listeners set up in the constructor keep the
 * bound target in step with the focused object, the cursor frame and scene switches.
 * updateFocusTarget, selectTarget and the target menu each hand a TimeControlTarget to
 * curve.setTarget, and updateTitle then redraws the caption. Presets come from the effect
 * service's MovementParamsManager: the gear menu applies one through the curve, and savePreset
 * writes the curve's control points to a preset file and reloads the list.
 */
#include "component/timecurve/EffectTimeSettingComponent.h"

#include "component/common/EffectMenus.h"
#include "component/item/EffectItemBaseControl.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/SettingWindowRefresh.h"
#include "dialog/ErrorDialog.h"
#include "dialog/InputDialogs.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/EffectService.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementBase.h"
#include "effect/movement/MovementParams.h"
#include "event/EventService.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/BaseMenu.h"
#include "window/ReplaceClient.h"
#include "window/ToolTips.h"
#include "window/WindowRenderTarget.h"
#include "window/WindowService.h"

#include <algorithm>
#include <filesystem>

namespace Component {

namespace {

constexpr Window::DefaultLayout timeWindowLayout{0.5f, 0.7f, 0.8f, 1.0f, 3, false};

// The service is looked up on each call; a missing one raises an exception instead of returning
// null.
Event::EventService& eventService()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::EffectTimeSettingComponent", "event service not created.");
    }
    return *events;
}

// Read before title and curve are built, since both take it; curve uses it as its top edge.
int itemHeight()
{
    auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Component::EffectTimeSettingComponent", "setting service not created.");
    }
    return setting->layout.getValue("SettingItemHeight").toInt();
}

// Null when there is no current scene or it focuses nothing.
std::shared_ptr<Edit::Object> focusObject()
{
    const auto& scene = editService().getCurrentScene();
    return scene ? scene->editState.focusObject : nullptr;
}

Effect::MovementParamsManager& presets()
{
    auto* effects = System::Singleton<Effect::EffectService>::find();
    if (effects == nullptr) {
        throw System::Exception::fromMessage("Component::EffectTimeSettingComponent", "effect service not created.");
    }
    return effects->getMovementParamsManager();
}

// The dynamic type and the type tag must both say number, and the movement must have time control
// turned on.
bool isTimeControlled(const Effect::EffectItem& item)
{
    const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(&item);
    return number != nullptr && item.type == Effect::EffectItem::TypeNumber && number->movement->timeControl;
}

// Sets or clears the Win32 check mark of the entry by its command id.
void checkTimeMenuItem(const Window::MenuItem& entry, bool checked)
{
    ::CheckMenuItem(entry.menu, static_cast<UINT>(entry.commandId),
                    MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

EffectTimeSettingComponent::EffectTimeSettingComponent()
    : EventInstance(eventService()),
      WindowClientRenderTarget(L"時間制御編集", "Window.setting.time", timeWindowLayout, KindFloatingNoCaption),
      itemHeight_(itemHeight()), title(container, *this, itemHeight_, L"時間制御", Bitmap::Clock),
      curve(container, *this, itemHeight_)
{
    // Without a setting service, the three options keep their initial values and stay tied to no
    // store.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    acceptsContextMenu = true;
    // Clicking the title opens the menu of time-controlled items of the focused object.
    title.clickCallback = [this](WindowTitleControl&) { showTargetMenu(); };
    Control::BitmapButtonControl& presetButton = title.addBitmapButton(Bitmap::Gear);
    presetButton.toolTipText = L"制御点のプリセットを読込";
    presetButton.clickCallback = [this](Control::ButtonControl&) { showPresetMenu(); };
    title.addCloseButton();

    SettingWindowRefresh::installOn(editService());
    // Each focus change rebinds; while the window is hidden, updateFocusTarget unbinds instead.
    addListener<Event::ListenerType::FocusObject>(
        [this](const std::shared_ptr<Edit::Object>& object) { updateFocusTarget(object); });
    addListener<Event::ListenerType::CursorFrame>([this](int frame) { curve.showCursorFrame(frame); });
    // A scene switch rebinds to the new scene's focused object and moves the cursor line to that
    // scene's cursor frame.
    addListener<Event::ListenerType::SceneChanged>([this](int) {
        updateFocusTarget(focusObject());
        if (const auto& scene = editService().getCurrentScene()) {
            curve.showCursorFrame(scene->editState.cursorFrame);
        }
    });
    // Lays the controls out once before the first paint.
    procMove();
}

EffectTimeSettingComponent::~EffectTimeSettingComponent() = default;

void EffectTimeSettingComponent::updateFocusTarget(const std::shared_ptr<Edit::Object>& object)
{
    // Only a shown window binds. A hidden one, or an object without effects, falls through to the
    // unbind below.
    if (!isHidden() && object && !object->effects.empty()) {
        const auto& effects = object->effects;
        // A leading input effect is skipped and the second effect is searched, so an object
        // holding only that input effect binds nothing.
        const size_t index = effects.front()->kind == Effect::EffectBase::KindInput ? 1 : 0;
        if (index < effects.size()) {
            const auto& effect = effects[index];
            for (Effect::EffectItem* item : effect->items) {
                // The first time-controlled item wins. The title is redrawn even when setTarget
                // finds the same target and changes nothing.
                if (isTimeControlled(*item)) {
                    curve.setTarget({object, effect, static_cast<Effect::EffectItemNumber*>(item)});
                    updateTitle();
                    return;
                }
            }
        }
    }
    // clearTarget reports whether anything was bound, so the title is redrawn only when it
    // changed.
    if (curve.clearTarget()) {
        updateTitle();
    }
}

void EffectTimeSettingComponent::selectTarget(const std::shared_ptr<Edit::Object>& object,
                                              Effect::EffectItemNumber* item)
{
    if (!object || item == nullptr) {
        return;
    }
    // The effect is matched by the item's pointer, so the bound target names the effect that
    // actually holds the item.
    for (const auto& effect : object->effects) {
        if (std::find(effect->items.begin(), effect->items.end(), item) == effect->items.end()) {
            continue;
        }
        curve.setTarget({object, effect, item});
        updateTitle();
        if (isHidden()) {
            // A docked window is fitted into its area before it shows; a floating one just shows.
            if (!isFloating()) {
                windowService->fitClientIntoArea(this);
            }
            setVisible(true);
            windowService->updateLayout();
        }
        return;
    }
}

void EffectTimeSettingComponent::updateTitle()
{
    if (curve.isBound()) {
        // Shows the target's caption followed by the translated movement name; unbound, setTitle
        // is called with no text.
        title.setText(curve.target.getText() + L" " + translateEffectText(curve.target.item->movement->name));
    } else {
        title.setTitle();
    }
    // A hidden window skips the paint, but its text is still set for the next show.
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        title.procPaint();
    }
}

void EffectTimeSettingComponent::showTargetMenu()
{
    const std::shared_ptr<Edit::Object> object = focusObject();
    if (!object) {
        Window::ToolTips::showAtCursor(L"設定対象のオブジェクトをフォーカスすると表示されます", 3000);
        return;
    }
    // Every time-controlled item of every effect is listed, with a linked group counted once.
    const std::vector<TimeControlTarget> targets = listTimeControlTargets(object);
    if (targets.empty()) {
        Window::ToolTips::showAtCursor(L"時間制御の設定対象の項目がありません", 3000);
        return;
    }
    Window::PopupMenu menu;
    for (const TimeControlTarget& each : targets) {
        // Each entry copies its target, so choosing it binds that target even after the list is
        // gone.
        const Window::MenuItem entry = menu.insertItem(each.getText().c_str(), [this, each] {
            curve.setTarget(each);
            updateTitle();
        });
        entry.setRadioCheck();
        // The radio mark goes to the entry whose item is the bound one; with nothing bound, no
        // entry matches.
        checkTimeMenuItem(entry, each.item == curve.target.item);
    }
    menu.show();
}

void EffectTimeSettingComponent::showPresetMenu()
{
    if (!curve.isBound()) {
        Window::ToolTips::showAtCursor(L"時間制御の設定対象を選択すると表示されます", 3000);
        return;
    }
    Window::PopupMenu menu;
    // Shared across presets, so presets with the same label path land in one submenu.
    Component::LabelPathMenuMap submenus;
    for (const Effect::MovementParamsDefine* preset : presets().getMovementParamsList()) {
        // Presets with hide set are left out of the menu.
        if (preset->hide != 0) {
            continue;
        }
        Window::BaseMenu& place = Component::getLabelPathMenu(Component::getDefineLabel(*preset), menu, submenus);
        // The control points are copied into the action, which applies them with an undo step
        // through applyControlPoints.
        const std::vector<double> values = preset->values;
        place.insertItem(preset->getDisplayName().c_str(), [this, values] { curve.applyControlPoints(values); });
    }
    menu.insertSeparator();
    menu.insertItem(L"現在の設定でプリセットを作成", [this] { savePreset(); });
    menu.show();
}

void EffectTimeSettingComponent::savePreset()
{
    Effect::MovementParamsManager& manager = presets();
    // The dialog offers the existing labels. name and label are declared outside the loop and
    // passed to each new dialog.
    const std::vector<std::wstring> labels = manager.getMovementParamsLabelList();
    std::wstring name;
    std::wstring label;
    std::wstring path;
    for (;;) {
        Dialog::InputNameLabelDialog dialog(L"プリセットを作成 - 時間制御");
        // Cancelling leaves without saving.
        if (!dialog.show(L"プリセット名", name, label, labels)) {
            return;
        }
        try {
            path = Effect::MovementParamsManager::makePresetFilePath(name);
        } catch (const System::Exception& e) {
            // A name that could leave the preset folder is refused; the dialog comes back.
            Dialog::showError(L"%s", System::utf8ToWide(e.what()).c_str());
            continue;
        }
        std::error_code error;
        // A path that does not exist, or whose check fails, saves at once. An existing file needs
        // the overwrite confirmation, and a refusal opens the dialog again.
        if (!std::filesystem::exists(std::filesystem::path(path), error) ||
            Dialog::showConfirm(L"同名のプリセットが存在しています\n上書きしますか？")) {
            break;
        }
    }
    try {
        // Any std::exception from writing is logged and shown, and the preset list is then not
        // reloaded.
        Effect::MovementParamsDefine::saveMovementParamsFile(path, curve.getControlPoints());
    } catch (const std::exception& e) {
        System::Log::error("Component::EffectTimeSettingComponent::savePreset", "%s", e.what());
        Dialog::showError(L"プリセットの保存に失敗しました");
        return;
    }
    // The list is reloaded from disk so the new preset appears in the menu. The chosen label is
    // set on the entry found under the name.
    manager.loadMovementParams();
    if (Effect::MovementParamsDefine* saved = manager.findMovementParams(name)) {
        saved->label = label;
    }
}

void EffectTimeSettingComponent::refreshTarget()
{
    const TimeControlTarget& target = curve.target;
    if (!curve.isBound()) {
        return;
    }
    const auto& effects = target.object->effects;
    // The target is dropped when its object's layer is -1, when the effect has left the object's
    // list, or when the movement has lost time control.
    const bool present = target.object->layer != -1 &&
                         std::find(effects.begin(), effects.end(), target.effect) != effects.end() &&
                         target.item->movement->timeControl;
    if (!present) {
        curve.clearTarget();
        updateTitle();
        return;
    }
    // The points are read again from the item, so the editor matches what the item now stores.
    curve.setControlPoints(target.item->curve);
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        curve.procPaint();
    }
    updateTitle();
}

void EffectTimeSettingComponent::createWindowMenu(Window::BaseMenu& menu)
{
    // Flips an option between 0 and 1 and repaints the curve, because both display options change
    // what procPaint draws and what snap aims at.
    const auto toggle = [this](int& setting) {
        setting = setting != 0 ? 0 : 1;
        if (!isHidden()) {
            const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
            curve.procPaint();
        }
    };
    // Each entry shows its option's current state as a check mark.
    checkTimeMenuItem(menu.insertItem(L"中間点の位置を表示", [this, toggle] { toggle(displaySectionPosition); }),
                      displaySectionPosition != 0);
    checkTimeMenuItem(menu.insertItem(L"中間点の時間を表示", [this, toggle] { toggle(displaySectionTime); }),
                      displaySectionTime != 0);
    menu.insertSeparator();
    {
        Window::BaseMenu options(menu, L"オプション");
        checkTimeMenuItem(
            options.insertItem(L"時間制御の設定対象へ変更した時にウィンドウを表示",
                               [this] { showWindowTargetMovement = showWindowTargetMovement != 0 ? 0 : 1; }),
            showWindowTargetMovement != 0);
    }
    // The base window's own entries follow these. The curve's context menu reuses this whole menu.
    WindowClient::createWindowMenu(menu);
}

void EffectTimeSettingComponent::recreateClient()
{
    Window::replaceClient<EffectTimeSettingComponent>();
}

void EffectTimeSettingComponent::procMove()
{
    // Moving or resizing only lays out the container's controls again.
    container.updateLayout();
}

void EffectTimeSettingComponent::procPaint()
{
    container.paintPanel();
}

} // namespace Component
