/*
 * Runs the colour setting window: it binds one colour item (and optionally the same item in other
 * selected objects), keeps the current and previous colour in a record shared with undo steps, and
 * writes every change straight into the effects. Changes flow in through setColor or setHsv, are
 * written by applyColor inside an edit update section, and the child controls are redrawn through
 * reloadInputs and repaintControls. A drag brackets its changes with beginContinuous and
 * endContinuous, so applyColor adds to that open undo group instead of opening its own. Focus and
 * scene events rebind the window to the focused object's first colour item.
 */
#include "component/color/EffectColorSettingComponent.h"

#include "component/color/ColorSettingUndoUpdate.h"
#include "component/item/EffectItemBaseControl.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/SettingWindowRefresh.h"
#include "control/ButtonControl.h"
#include "control/ControlFonts.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogTemplate.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemColor.h"
#include "event/EventService.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"
#include "window/ReplaceClient.h"
#include "window/ToolTips.h"
#include "window/WindowRenderTarget.h"
#include "window/WindowService.h"

#include <algorithm>

namespace Component {

namespace {

constexpr Window::DefaultLayout defaultLayout{0.8f, 0.7f, 1.0f, 1.0f, 1, false};

// Throws instead of returning null, so the constructor fails before any listener is registered
// when the event service is missing.
Event::EventService& eventService()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::EffectColorSettingComponent", "event service not created.");
    }
    return *events;
}

// Reads an integer from the settings' layout table; like eventService, it throws when the setting
// service has not been created.
int layoutMetric(const char* key)
{
    auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Component::EffectColorSettingComponent", "setting service not created.");
    }
    return setting->layout.getValue(key).toInt();
}

// The record of the window's two colours outlives a rebuild of the window: undo steps of the old
// colour swap hold it, and the window that follows takes it over.
std::shared_ptr<ColorSetting> adoptColors()
{
    // A weak reference: the record lives only while a window or an undo step holds it, and the
    // next call after that makes a fresh one.
    static std::weak_ptr<ColorSetting> shared;
    std::shared_ptr<ColorSetting> colors = shared.lock();
    if (!colors) {
        colors = std::make_shared<ColorSetting>();
        shared = colors;
    }
    return colors;
}

// Only the first three channels are copied; alpha is always forced to 1 in both directions.
Media::RGBF toRGBF(const ColorSetting::Color& color)
{
    return {color[0], color[1], color[2], 1.0f};
}

ColorSetting::Color fromRGBF(const Media::RGBF& color)
{
    return {color.r, color.g, color.b, 1.0f};
}

// Item bytes map to 0..1; for example 255 gives 1.0 and 128 gives about 0.502.
Media::RGBF itemColor(const Effect::EffectItemColor& item)
{
    return {static_cast<float>(item.r) / 255.0f, static_cast<float>(item.g) / 255.0f,
            static_cast<float>(item.b) / 255.0f, 1.0f};
}

bool isColorItem(const Effect::EffectItem& item)
{
    return item.type == Effect::EffectItem::TypeColor || item.type == Effect::EffectItem::TypeColorOrNone;
}

// Null when there is no current scene, which showTargetMenu and the scene listener treat as
// "nothing focused".
std::shared_ptr<Edit::Object> focusObject()
{
    const auto& scene = editService().getCurrentScene();
    return scene ? scene->editState.focusObject : nullptr;
}

void showNotice(const wchar_t* text)
{
    Window::ToolTips::showAtCursor(text, 3000);
}

} // namespace

// Empty when unbound. For an output effect the object's first effect names the text; for example
// effect "X" with item caption "Y" gives "X [Y]", and with others "X [Y] (複数)", both parts
// translated.
std::wstring ColorTarget::getText() const
{
    if (item == nullptr || !effect) {
        return {};
    }
    const wchar_t* effectName = effect->name;
    if (effect->kind == Effect::EffectBase::KindOutput && object && !object->effects.empty()) {
        effectName = object->effects.front()->name;
    }
    std::wstring text = translateEffectText(effectName) + L" [" + itemCaption(*item) + L"]";
    if (!others.empty()) {
        text += L" (" + translateEffectText(L"複数") + L")";
    }
    return text;
}

EffectColorSettingComponent::EffectColorSettingComponent()
    : EventInstance(eventService()),
      WindowClientRenderTarget(L"色設定", "Window.setting.color", defaultLayout, KindFloatingNoCaption),
      itemHeight_(layoutMetric("SettingItemHeight")), margin_(layoutMetric("SettingItemMarginWidth")),
      colors_(adoptColors()), title(container, *this, itemHeight_, L"色設定", Bitmap::ColorCircles),
      band(container, 0, itemHeight_, 0, margin_), preview(container, *this), rgbInput(container, *this),
      circle(container, *this), hsvInput(container, *this), palette(container, *this)
{
    // Seeds the HSV triple from the shared record's colour, which can be a previous window's
    // colour when the window was rebuilt.
    ColorEdit::keepHueOf(hsv_, getColor());
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        // Without the setting service no binding is made, so the circle angle and the selected
        // palette keep their defaults.
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    acceptsContextMenu = true;
    band.fillBrush = Brush::Background;
    // Taken out of mouse handling, so the background band never takes clicks or hover from the
    // controls around it.
    mouseService->removeMouse(&band);

    title.clickCallback = [this](WindowTitleControl&) { showTargetMenu(); };
    Control::BitmapButtonControl& paletteButton = title.addBitmapButton(Bitmap::CirclingArrows);
    paletteButton.toolTipText = L"パレットを切替";
    paletteButton.clickCallback = [this](Control::ButtonControl&) { palette.selectPalette(); };
    Control::BitmapButtonControl& pickButton = title.addBitmapButton(Bitmap::Eyedropper);
    pickButton.toolTipText = L"画面上から色を取得";
    pickButton.clickCallback = [this](Control::ButtonControl&) { startPick(); };
    title.addCloseButton();

    SettingWindowRefresh::installOn(editService());
    addListener<Event::ListenerType::FocusObject>(
        [this](const std::shared_ptr<Edit::Object>& object) { updateFocusTarget(object); });
    // A scene switch has no focus event of its own, so the new scene's focused object, or null, is
    // looked up here.
    addListener<Event::ListenerType::SceneChanged>([this](int) { updateFocusTarget(focusObject()); });

    // Runs after the binding, so a stored palette name is used if the binding has already filled
    // selectPalette.
    palette.setPalette(selectPalette);
    procMove();
}

EffectColorSettingComponent::~EffectColorSettingComponent() = default;

Media::RGBF EffectColorSettingComponent::getColor() const
{
    return toRGBF(colors_->current);
}

Media::RGBF EffectColorSettingComponent::getOldColor() const
{
    return toRGBF(colors_->previous);
}

// Clamped to 0..360, so 400 becomes 360 and -5 becomes 0; the circle image is rebuilt, but only
// painted while the window is shown.
void EffectColorSettingComponent::setCircleAngle(int angle)
{
    circleAngle_ = std::clamp(angle, 0, 360);
    circle.invalidateImage();
    if (!isHidden()) {
        circle.procPaint();
    }
}

void EffectColorSettingComponent::setColor(const Media::RGBF& color)
{
    // Compared in 8 bits, so a change that rounds to the same bytes leaves both the colour and the
    // HSV triple untouched.
    if (color.toRGB8() == getColor().toRGB8()) {
        return;
    }
    colors_->current = fromRGBF(color);
    ColorEdit::keepHueOf(hsv_, color);
}

// No comparison and no hue correction: the triple is stored as given, so the hue survives even
// when the colour made from it is grey.
void EffectColorSettingComponent::setHsv(const Media::HSVF& hsv)
{
    hsv_ = hsv;
    colors_->current = fromRGBF(hsv.toRGB());
}

void EffectColorSettingComponent::reloadInputs()
{
    rgbInput.updateColor();
    hsvInput.updateColor();
}

// One undo entry per effect, the bound effect first and then each other selected effect.
void EffectColorSettingComponent::pushTargetUndo()
{
    Undo::UndoService& undo = undoService();
    undo.pushEffectUpdate(target_.effect);
    for (const auto& other : target_.others) {
        undo.pushEffectUpdate(other);
    }
}

// Opens nothing when unbound, so endContinuous, which also checks isBound, has no group to close.
void EffectColorSettingComponent::beginContinuous()
{
    if (!isBound()) {
        return;
    }
    Undo::UndoService& undo = undoService();
    undo.openGroup();
    pushTargetUndo();
}

void EffectColorSettingComponent::endContinuous()
{
    Undo::UndoService& undo = undoService();
    if (isBound() && undo.isGroupOpen()) {
        undo.commitUndo();
    }
}

// Unbound, the colour stays in the window alone and only the controls are refreshed.
void EffectColorSettingComponent::applyColor()
{
    if (!isBound()) {
        reloadInputs();
        repaintControls();
        return;
    }
    // Held: the scope's refreshes may rebind the window.
    const ColorTarget target = target_;
    Edit::UpdateSection section = editService().createUpdateSection();
    section.effectStatesChanged = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.contentChanged = true;
    section.target = target.object;
    // Inside a drag or swapOldColor the group is already open and receives the change; otherwise
    // the section starts its own undo step with the entries pushed here.
    if (!undoService().isGroupOpen()) {
        section.beginUndo();
        pushTargetUndo();
    }
    // Stored as 8-bit bytes; clearing none makes a "colour or none" item hold a colour again.
    const Media::RGB8 bytes = getColor().toRGB8();
    const auto write = [&bytes](Effect::EffectItemColor& item) {
        item.r = bytes.r;
        item.g = bytes.g;
        item.b = bytes.b;
        item.none = false;
    };
    write(*target.item);
    if (target.others.empty()) {
        return;
    }
    const auto& items = target.effect->items;
    // Other effects are matched by the item's position; if the bound item is not in its effect,
    // only the bound item is written.
    const auto found = std::find(items.begin(), items.end(), target.item);
    if (found == items.end()) {
        return;
    }
    const size_t index = static_cast<size_t>(found - items.begin());
    // Skips effects that are too short; for example, with the item at index 2, an effect of two
    // items is skipped, as is an item at that index with another type or name.
    for (const auto& other : target.others) {
        if (other->items.size() <= index) {
            continue;
        }
        Effect::EffectItem* same = other->items[index];
        auto* color = dynamic_cast<Effect::EffectItemColor*>(same);
        if (color != nullptr && same->type == target.item->type && same->name == target.item->name) {
            write(*color);
        }
    }
}

// Reads the item back; setColor drops the read when the bytes already match, which keeps the HSV
// triple's hue.
void EffectColorSettingComponent::updateColor()
{
    if (isBound()) {
        setColor(itemColor(*target_.item));
        // The item's caption may have changed with the language.
        updateTitle();
    }
    reloadInputs();
    repaintControls();
}

// The item is matched by pointer against each effect's items; a null object or item, or one that
// no effect holds, leaves the binding unchanged.
void EffectColorSettingComponent::selectTarget(const std::shared_ptr<Edit::Object>& object,
                                               Effect::EffectItemColor* item, bool withSelection)
{
    if (!object || item == nullptr) {
        return;
    }
    std::shared_ptr<Effect::EffectBase> holder;
    for (const auto& effect : object->effects) {
        if (std::find(effect->items.begin(), effect->items.end(), item) != effect->items.end()) {
            holder = effect;
            break;
        }
    }
    if (!holder) {
        return;
    }
    std::vector<std::shared_ptr<Effect::EffectBase>> others;
    const auto& scene = editService().getCurrentScene();
    if (withSelection && scene) {
        // The other selected objects are added only on request and only when there is a current
        // scene.
        others = scene->editState.getSelectedSameEffectList(*object, *holder);
    }
    target_ = {object, holder, item, std::move(others)};
    // The old colour swatch starts as the item's colour at the moment of binding.
    colors_->previous = fromRGBF(itemColor(*item));
    setColor(itemColor(*item));
    updateTitle();
    reloadInputs();
    repaintControls();
    // A hidden docked window is first fitted into its area; a floating one is only shown, and the
    // layout is then updated.
    if (isHidden()) {
        if (!isFloating()) {
            windowService->fitClientIntoArea(this);
        }
        setVisible(true);
        windowService->updateLayout();
    }
}

void EffectColorSettingComponent::unbind()
{
    target_ = {};
}

// Only while shown and only the first effect is searched, for the first item that is both
// colour-typed and an EffectItemColor; otherwise a bound window is unbound.
void EffectColorSettingComponent::updateFocusTarget(const std::shared_ptr<Edit::Object>& object)
{
    if (!isHidden() && object && !object->effects.empty()) {
        const auto& first = object->effects.front();
        for (Effect::EffectItem* item : first->items) {
            if (isColorItem(*item)) {
                if (auto* color = dynamic_cast<Effect::EffectItemColor*>(item)) {
                    selectTarget(object, color, false);
                    updateTitle();
                    return;
                }
            }
        }
    }
    if (isBound()) {
        unbind();
        updateTitle();
    }
}

// Unbound, the title goes back to its default; it is painted only while the window is shown.
void EffectColorSettingComponent::updateTitle()
{
    if (isBound()) {
        title.setText(target_.getText());
    } else {
        title.setTitle();
    }
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        title.procPaint();
    }
}

// Lists every colour item of every effect of the focused object, with the bound item checked;
// choosing an entry binds it without the other selected objects.
void EffectColorSettingComponent::showTargetMenu()
{
    const std::shared_ptr<Edit::Object> object = focusObject();
    if (!object) {
        showNotice(L"設定対象のオブジェクトをフォーカスすると表示されます");
        return;
    }
    std::vector<ColorTarget> targets;
    for (const auto& effect : object->effects) {
        for (Effect::EffectItem* item : effect->items) {
            auto* color = dynamic_cast<Effect::EffectItemColor*>(item);
            if (color != nullptr && isColorItem(*item)) {
                targets.push_back({object, effect, color, {}});
            }
        }
    }
    if (targets.empty()) {
        showNotice(L"色の設定対象項目がありません");
        return;
    }
    Window::PopupMenu menu;
    for (const ColorTarget& each : targets) {
        const std::wstring caption = each.getText();
        Effect::EffectItemColor* item = each.item;
        const Window::MenuItem entry = menu.insertItem(caption.c_str(), [this, object, item] {
            selectTarget(object, item, false);
            updateTitle();
        });
        entry.setRadioCheck();
        ::CheckMenuItem(entry.menu, static_cast<UINT>(entry.commandId),
                        MF_BYCOMMAND | (item == target_.item ? MF_CHECKED : MF_UNCHECKED));
    }
    menu.show();
}

// Draws only the preview, circle and slider controls in one draw scope; the title and the palette
// are painted elsewhere.
void EffectColorSettingComponent::repaintControls()
{
    if (isHidden()) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    preview.procPaint();
    circle.procPaint();
    rgbInput.procPaint();
    hsvInput.procPaint();
}

void EffectColorSettingComponent::startPick()
{
    // Set before the pick starts; the callback restores the title first, and a null rgb, a pick
    // with no colour, changes nothing else.
    title.pickCallback = [this](const uint8_t* rgb) {
        updateTitle();
        if (rgb != nullptr) {
            setColor({static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
                      static_cast<float>(rgb[2]) / 255.0f, 1.0f});
            applyColor();
        }
    };
    // The prompt is translated only when a translation service exists and is active.
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    const wchar_t* prompt = L"マウスクリックで色を取得";
    title.setText(translate != nullptr && Translate::TranslateService::isActive()
                      ? Translate::TranslateService::findText(translate->message, prompt)
                      : prompt);
    if (!isHidden()) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        title.procPaint();
    }
    title.startPickColor();
}

// For example, with old red and current blue the previous colour becomes blue and red is written
// into the item; nothing happens when they match in 8 bits.
void EffectColorSettingComponent::swapOldColor()
{
    const Media::RGBF old = getOldColor();
    const Media::RGBF current = getColor();
    if (old.toRGB8() == current.toRGB8()) {
        return;
    }
    Undo::UndoService& undo = undoService();
    if (isBound()) {
        undo.openGroup();
        // The record's entry makes undo restore both swatches along with the effects; unbound, the
        // swap is not undoable.
        pushColorSettingUpdate(undo, colors_);
        pushTargetUndo();
    }
    colors_->previous = fromRGBF(current);
    setColor(old);
    applyColor();
    if (isBound()) {
        undo.commitUndo();
    }
}

void EffectColorSettingComponent::showAngleDialog()
{
    Dialog::DialogTemplate dialog(L"カラーサークルの基準角度");
    Dialog::DialogItemInteger* item = dialog.addItemInteger(L"基準角度", circleAngle_, 0, 360);
    // A cancelled dialog keeps the current angle; the item is limited to 0..360 and setCircleAngle
    // clamps again.
    if (!dialog.create(0, Window::WindowService::findMainWindow())) {
        return;
    }
    setCircleAngle(item->value);
}

void EffectColorSettingComponent::createWindowMenu(Window::BaseMenu& menu)
{
    {
        // The inner scope ends the "オプション" submenu before the base class adds its own entries.
        Window::BaseMenu options(menu, L"オプション");
        options.insertItem(L"カラーサークルの基準角度", [this] { showAngleDialog(); });
    }
    WindowClient::createWindowMenu(menu);
}

void EffectColorSettingComponent::recreateClient()
{
    // The new window takes over the colour record through adoptColors.
    Window::replaceClient<EffectColorSettingComponent>();
}

void EffectColorSettingComponent::procMove()
{
    const int h = itemHeight_;
    const int m = margin_;
    const int w = rect.width;
    const int pitch = h + 2;
    // For example, with h = 20 and m = 4: pitch = 22, the preview side p = 68 and top = 28.
    const int p = 3 * pitch + 2;
    const int top = h + 2 * m;
    const auto place = [](Window::WindowControl& control, int x, int y, int width, int height) {
        control.layoutX = x;
        control.layoutY = y;
        control.layoutWidth = width;
        control.layoutHeight = height;
    };
    place(preview, m, top, p, p);
    // With a width of 300 each half is (300 - 12 - 68) / 2 = 110, and it never drops below 1.
    const int half = std::max((w - 3 * m - p) / 2, 1);
    IDWriteTextFormat* format = Control::ControlFonts::get()[Resource::TextFormatList::EditControl].createResource();
    // A slider row needs two item heights plus the widest number text; below that, only the RGB
    // sliders are placed and they take the rest of the row.
    const int need = h + h + Control::measureText(format, L"-999.0").width;
    if (half < need) {
        place(rgbInput, m + p, top, -m, p);
        place(hsvInput, -1, -1, -1, -1);
    } else {
        place(rgbInput, m + p, top, half, p);
        place(hsvInput, -(m + half), top, half, p);
    }
    // With the numbers above, t = 20 + 12 + 2 + 68 = 102; the circle and palette squares share the
    // width below the sliders.
    const int t = h + 3 * m + m / 2 + p;
    // The square side is limited by the remaining height and by half the width; for example, 300
    // wide and 250 high gives min(146, 146) = 146, so the palette starts at x = 152.
    const int side = std::max(std::min(rect.height - m / 2 - t, (w - 2 * m) / 2), 1);
    place(circle, m / 2, t, side, side);
    place(palette, m / 2 + m + side, t, side, side);
    container.updateLayout();
}

void EffectColorSettingComponent::procPaint()
{
    // Nothing is drawn while hidden or at zero size, which also guards the fill rectangle.
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
    {
        // The whole client area is filled with the grouping brush first, and then each child
        // paints over it in container order.
        const DrawScope fill(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
        fillBackground(solidBrush(Brush::Grouping));
    }
    for (Window::WindowControl* child : container.controls) {
        child->procPaint();
    }
}

} // namespace Component
