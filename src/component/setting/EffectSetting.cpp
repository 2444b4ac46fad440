/*
 * Builds and runs the panels of the object setting window. Each panel holds one effect, plus its
 * output effect for an input effect. It has a header row, built by initHeader, with the fold
 * button, the title and right-aligned buttons, and one item control per effect item, rebuilt by
 * updateItems. Header buttons send their changes through Edit::EditCommand for the object the
 * window shows at click time. A filter panel can be dragged: the press selects it, drag moves swap
 * it with a neighbouring filter in both the object's chain and the window's panel list under one
 * undo group, and losing capture commits that group. The static selectedEffect marks one selected
 * panel across all panels.
 */
#include "component/setting/EffectSetting.h"

#include "component/common/EffectMenus.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "event/EventService.h"
#include "media/VectorIcon.h"
#include "setting/Metric.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Component {

namespace {

using Cursor = Window::Cursor;

std::wstring translatedName(const std::wstring& name)
{
    // With no translate service or with translation off, the name is returned unchanged; otherwise
    // it is looked up in the effect table.
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (translate == nullptr || !Translate::TranslateService::isActive()) {
        return name;
    }
    return Translate::TranslateService::findText(translate->effect, name.c_str());
}

bool isFilter(const Edit::Object& object, int index)
{
    // An out-of-range index counts as not a filter, so callers may pass index - 1 or index + 1 at
    // the chain's ends.
    return index >= 0 && index < static_cast<int>(object.effects.size()) &&
           object.effects[static_cast<size_t>(index)]->kind == Effect::EffectBase::KindFilter;
}

} // namespace

// Shared by every panel; paintRowBackground compares against it to inset the selected row.
const Effect::EffectBase* EffectSetting::selectedEffect = nullptr;

EffectSettingHeader::EffectSettingHeader(EffectSetting& panel, Window::WindowControl& parent)
    : WindowControlRenderTarget(parent, 0, 2, 0, 0), panel(panel), pitch(Setting::Metric::SettingItemHeight),
      row(children, 0, 0, 0, Setting::Metric::SettingItemHeight),
      foldButton(row, 0, 0, Setting::Metric::SettingItemHeight, 0),
      title(row, Setting::Metric::SettingItemHeight, 0, 0, 0, L"", 2), strip(row, 0, 4, 0, -2)
{
    // row and strip are removed from the mouse service, so they take no mouse events of their own.
    mouseService->removeMouse(&row);
    mouseService->removeMouse(&strip);
}

void EffectSettingHeader::placeButton(Control::ButtonControl& button)
{
    ++buttonCount;
    // Button n sits at -n*pitch and is pitch - 6 wide, and the title's width becomes the same
    // -n*pitch. With pitch 24 and three buttons, both are -72.
    button.layoutX = -buttonCount * pitch;
    button.layoutY = 0;
    button.layoutWidth = pitch - 6;
    button.layoutHeight = 0;
    title.layoutX = Setting::Metric::SettingItemHeight + 2;
    title.layoutWidth = -buttonCount * pitch;
}

ID2D1SolidColorBrush* EffectSettingHeader::buttonBackground()
{
    // A selected panel's colour wins over hover.
    if (panel.selected) {
        return solidBrush(Brush::GroupingSelect);
    }
    return solidBrush(hovered ? Brush::GroupingHover : Brush::Grouping);
}

void EffectSettingHeader::procLeftButtonDown(int x, int y)
{
    // The panel takes the press: it selects and drags.
    mouseService->getPress().handOverPress(&panel);
    panel.pressed = true;
    // The point moves from the header's frame into the panel's by the difference of their rects:
    // with the header at y 2 and the panel at y 0, a press at y 5 reaches the panel at y 7.
    panel.procLeftButtonDown(x + rect.x - panel.rect.x, y + rect.y - panel.rect.y);
}

void EffectSettingHeader::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    // The same background as the rows, so a selected effect's header also shows the inset select
    // colour.
    EffectSetting::paintRowBackground(*this, rect.width, rect.height, panel.effect.get(), hovered);
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
}

EffectSetting::EffectSetting(SettingComponent& window, Window::WindowControlContainer& container,
                             std::shared_ptr<Effect::EffectBase> effect, std::shared_ptr<Effect::EffectBase> output)
    : WindowControlRenderTarget(container, 0, 0, 0, 0), window(window), effect(std::move(effect)),
      outputEffect(std::move(output)), headerRow(children, 0, 0, 0, Setting::Metric::SettingItemHeight + 4),
      separator(headerRow, 0, 0, 0, 2), header(*this, headerRow)
{
    acceptsContextMenu = true;
    acceptsDrop = true;
    mouseService->removeMouse(&headerRow);
    mouseService->removeMouse(&separator);
    separator.fillBrush = Brush::Background;
    // The item state is updated before initHeader and updateItems read the effect.
    this->effect->updateItemState();
    initHeader();
    updateItems();
}

EffectSetting::~EffectSetting()
{
    // Clears the shared selection only if it still points at this panel's effect.
    if (selected && selectedEffect == effect.get()) {
        selectedEffect = nullptr;
    }
    // The controls go before the containers they are registered in.
    items.clear();
}

int32_t EffectSetting::getHeaderHeight() const
{
    // Matches the height headerRow gets in the constructor.
    return Setting::Metric::SettingItemHeight + 4;
}

void EffectSetting::initHeader()
{
    header.foldButton.clickCallback = [this](Control::ButtonControl&) { toggleFold(); };

    const auto& object = window.getObject();
    // Only the object's first effect, when it is not a filter, gets the first tooltip on the
    // enable check; every other effect gets the second.
    const bool firstOfObject = object && !object->effects.empty() && object->effects.front() == effect;
    const bool showsObject = firstOfObject && effect->kind != Effect::EffectBase::KindFilter;
    auto& enable = header.enableCheck.emplace(header.strip, 0, 0, 0, 0);
    enable.checked = !effect->disabled;
    enable.toolTipText = showsObject ? L"オブジェクトの表示・非表示" : L"フィルタ効果の有効・無効";
    enable.backgroundProvider = [this] {
        return header.solidBrush(selected ? Brush::GroupingSelect : Brush::Grouping);
    };
    // Each callback looks up the window's object at click time, so a click while no object is
    // shown does nothing.
    enable.setCheckCallback([this](Control::CheckButtonControl& check) {
        if (const auto object = window.getObject()) {
            Edit::EditCommand::setEnableEffect(object, effect, check.checked);
        }
    });
    // Buttons are placed right to left in creation order: enable rightmost, then lock, switch,
    // clipping and camera, each only if built.
    header.placeButton(enable);

    // Audio effects get no lock button.
    if (effect->media != Effect::EffectBase::MediaAudio) {
        auto& lock = header.lockButton.emplace(header.strip, 0, 0, 0, 0);
        lock.checkedBitmap = Bitmap::PadlockClosed;
        lock.uncheckedBitmap = Bitmap::PadlockOpen;
        lock.checked = effect->locked;
        lock.toolTipText = L"プレビュー編集の操作をロック";
        lock.setCheckCallback([this](Control::CheckButtonControl& check) {
            if (const auto object = window.getObject()) {
                Edit::EditCommand::setLockEffect(object, effect, check.checked);
            }
        });
        header.placeButton(lock);
    }

    const bool filter = effect->kind == Effect::EffectBase::KindFilter;
    // The switch button appears for filters, for input panels (those with an output effect), and
    // for control effects with no target.
    const bool switchesObject = outputEffect != nullptr || (effect->kind == Effect::EffectBase::KindControl &&
                                                            effect->target == Effect::EffectBase::TargetNone);
    if (filter || switchesObject) {
        auto& switcher = header.switchButton.emplace(header.strip, 0, 0, 0, 0);
        switcher.bitmap = Bitmap::CirclingArrows;
        switcher.toolTipText = filter ? L"フィルタ効果を切替\n同じラベルのフィルタに切り替えます"
                                      : L"オブジェクトの切替\n同じラベルのオブジェクトに切り替えます";
        switcher.clickCallback = [this](Control::ButtonControl&) { showSwitchMenu(); };
        header.placeButton(switcher);
    }

    const bool videoOutput = outputEffect && (outputEffect->media == Effect::EffectBase::MediaVideo ||
                                              outputEffect->media == Effect::EffectBase::MediaVideoAudio);
    // Clipping and camera appear only on a video output panel whose output name differs from the
    // literal, and they read their state from the object.
    if (object && videoOutput && std::wstring_view(outputEffect->name) != L"基本出力") {
        auto& clipping = header.clippingButton.emplace(header.strip, 0, 0, 0, 0);
        clipping.checkedBitmap = Bitmap::ScissorsWhite;
        clipping.uncheckedBitmap = Bitmap::ScissorsGrey;
        clipping.checked = object->clipping;
        clipping.toolTipText = L"クリッピングオブジェクトの有効・無効\n下位レイヤーのオブジェクトを切り抜きする";
        clipping.setCheckCallback([this](Control::CheckButtonControl& check) {
            if (const auto object = window.getObject()) {
                Edit::EditCommand::setEnableClippingObject(object, check.checked);
            }
        });
        header.placeButton(clipping);

        auto& camera = header.cameraButton.emplace(header.strip, 0, 0, 0, 0);
        // Green when on: a white camera and a grey one told the two states apart too little.
        camera.checkedBitmap = Bitmap::CameraGreen;
        camera.uncheckedBitmap = Bitmap::CameraGrey;
        camera.checked = object->camera;
        camera.toolTipText = L"カメラ制御の対象";
        camera.setCheckCallback([this](Control::CheckButtonControl& check) {
            if (const auto object = window.getObject()) {
                Edit::EditCommand::setEnableCameraObject(object, check.checked);
            }
        });
        header.placeButton(camera);
    }

    // The title is the translated effect name, followed by the translated output name in brackets
    // when there is one.
    header.title.text = translatedName(effect->getDisplayName());
    if (outputEffect) {
        header.title.text += L" [" + translatedName(outputEffect->getDisplayName()) + L"]";
    }
}

void EffectSetting::showSwitchMenu()
{
    const std::shared_ptr<Edit::Object> object = window.getObject();
    // With no object shown, no menu opens.
    if (!object) {
        return;
    }
    Window::PopupMenu menu;
    // The menu kind is chosen in order: filter, then input (an output effect present), else
    // control.
    if (effect->kind == Effect::EffectBase::KindFilter) {
        Component::insertSwitchFilterMenu(menu, object, *effect);
    } else if (outputEffect) {
        Component::insertSwitchInputMenu(menu, object, *effect);
    } else {
        Component::insertSwitchControlMenu(menu, object, *effect);
    }
    menu.show();
}

void EffectSetting::toggleFold()
{
    effect->folded = !effect->folded;
    // The flag is saved with the project, so the project counts as changed, without an undo step.
    if (auto* edit = System::Singleton<Edit::EditService>::find()) {
        edit->getHooks().getUndo().setModified(true);
    }
    // Rebuilt items change the panel's height, so the window lays out again.
    updateItems();
    window.relayout();
}

void EffectSetting::updateItems()
{
    // Every call discards all item controls first; a folded panel keeps none and shows only its
    // header.
    items.clear();
    if (effect->folded) {
        header.foldButton.icon = &Media::Icons::play;
        return;
    }
    header.foldButton.icon = &Media::Icons::triangleDown;
    // A new focus group starts before this panel's controls.
    EffectItemBaseControl::startFocusGroup();
    const auto addControls = [this](std::shared_ptr<Effect::EffectBase>& owner) {
        for (Effect::EffectItem* item : owner->items) {
            // Items for which createControl returns null get no control. Each control receives a
            // pointer to the member shared_ptr of its effect.
            if (auto control = item->createControl(children, &owner)) {
                items.push_back(std::move(control));
            }
        }
    };
    // Output items come before the effect's own.
    if (outputEffect) {
        addControls(outputEffect);
    }
    addControls(effect);
    // The next panel's inputs make a Tab order of their own.
    EffectItemBaseControl::startFocusGroup();
    // On every build of the controls, so that unfolding keeps the effect's adjustments.
    effect->openFileItemControl(*this);
}

bool EffectSetting::showsPlayPositionAsFrame() const
{
    // Any nonzero setting means positions are shown as frames.
    return window.settings.displayPositionByFrame != 0;
}

std::shared_ptr<Edit::Object> EffectSetting::getObject() const
{
    return window.getObject();
}

EffectItemBaseControl* EffectSetting::findItemControl(const Effect::EffectItem* item) const
{
    // Null when no control was built for the item, as on a folded panel.
    for (const auto& control : items) {
        if (control->getItem() == item) {
            return control.get();
        }
    }
    return nullptr;
}

void EffectSetting::refresh()
{
    // Only the buttons that were built are refreshed.
    if (header.enableCheck) {
        header.enableCheck->checked = !effect->disabled;
    }
    if (header.lockButton) {
        header.lockButton->checked = effect->locked;
    }
    for (const auto& control : items) {
        control->updateValue();
    }
}

void EffectSetting::deselect()
{
    // Nothing to do when no panel is selected.
    if (selectedEffect == nullptr) {
        return;
    }
    // Finds the panel still showing the selected effect, unmarks it and repaints it. If none is
    // found, the pointer is still cleared.
    for (const auto& panel : window.getPanels()) {
        if (panel->effect.get() == selectedEffect) {
            selectedEffect = nullptr;
            panel->selected = false;
            panel->procPaint();
            return;
        }
    }
    selectedEffect = nullptr;
}

void EffectSetting::procLeftButtonDown(int x, int y)
{
    const auto& object = window.getObject();
    bool movable = false;
    if (object && effect->kind == Effect::EffectBase::KindFilter) {
        const int index = object->findEffectIndex(effect.get());
        // A filter is movable only when a chain neighbour is also a filter, since moveUp and
        // moveDown swap only two filters.
        movable = index >= 0 && (isFilter(*object, index - 1) || isFilter(*object, index + 1));
    }
    if (!movable) {
        // A panel that can't move still starts a drag, with the No cursor, but is not selected, so
        // procMouseDrag ignores it.
        mouseService->getPress().beginDrag(x, y, Cursor::No);
        return;
    }
    mouseService->getPress().beginDrag(x, y, Cursor::SwapNS);
    if (!selected) {
        deselect();
        // The earlier selection is cleared first, so at most one panel is marked.
        selectedEffect = effect.get();
        selected = true;
        procPaint();
    }
}

void EffectSetting::procMouseDrag(int, int)
{
    if (!selected) {
        return;
    }
    // The panel itself moves while dragged, so the distance counts from its current top.
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(hwnd, &point);
    // A negative d means the pointer is above the panel's top.
    const int d = point.y - rect.y;
    if (d < 0) {
        moveUp(d);
    } else {
        moveDown(d);
    }
}

void EffectSetting::moveUp(int d)
{
    const auto& panels = window.getPanels();
    const auto found = std::find_if(panels.begin(), panels.end(), [this](const auto& p) { return p.get() == this; });
    const auto index = static_cast<size_t>(found - panels.begin());
    if (!window.getObject() || found == panels.end() || index < 1) {
        return;
    }
    // The pointer must be at least 4 px above the top, and further when the previous panel is
    // taller. With this panel 40 high and the previous one 100, min(0, -30) - 4 = -34, so d must
    // be below -34.
    const int threshold = std::min(0, (rect.height - panels[index - 1]->rect.height) / 2) - 4;
    const auto& object = *window.getObject();
    const int chainIndex = object.findEffectIndex(effect.get());
    if (d >= threshold || !isFilter(object, chainIndex) || !isFilter(object, chainIndex - 1)) {
        return;
    }
    moveInChain(true);
    // The chain and the panels swap together, so panel order keeps matching the chain.
    window.swapPanels(index - 1, index);
    window.relayout();
}

void EffectSetting::moveDown(int d)
{
    const auto& panels = window.getPanels();
    const auto found = std::find_if(panels.begin(), panels.end(), [this](const auto& p) { return p.get() == this; });
    const auto index = static_cast<size_t>(found - panels.begin());
    if (!window.getObject() || found == panels.end() || index + 1 >= panels.size()) {
        return;
    }
    const int nextHeight = panels[index + 1]->rect.height;
    // With this panel 40 high and the next one 100, min(100, 70) + 4 = 74, so d must exceed 74
    // before the swap.
    const int threshold = std::min(nextHeight, (rect.height + nextHeight) / 2) + 4;
    const auto& object = *window.getObject();
    const int chainIndex = object.findEffectIndex(effect.get());
    // Both this effect and the next one in the chain must be filters.
    if (d <= threshold || !isFilter(object, chainIndex) || !isFilter(object, chainIndex + 1)) {
        return;
    }
    moveInChain(false);
    window.swapPanels(index, index + 1);
    window.relayout();
}

void EffectSetting::moveInChain(bool up)
{
    auto& edit = System::Singleton<Edit::EditService>::get();
    auto& undo = System::Singleton<Undo::UndoService>::get();
    const std::shared_ptr<Edit::Object> object = window.getObject();
    // The update section is held for the rest of this call, around the chain change.
    Edit::UpdateSection section = edit.createUpdateSection();
    // One undo step for the whole drag: the group stays open until the capture ends.
    if (!dragUndoOpen) {
        // The first move of a drag opens the group and records the object's effects before any
        // change; later moves of the same drag add nothing more to it.
        undo.openGroup();
        undo.pushObjectEffect(object);
        dragUndoOpen = true;
    }
    if (up) {
        object->moveFilterEffectUp(effect.get());
    } else {
        object->moveFilterEffectDown(effect.get());
    }
}

void EffectSetting::procCaptureLost()
{
    // Commits the drag's undo group once, then notifies listeners with an empty object pointer.
    if (dragUndoOpen) {
        dragUndoOpen = false;
        System::Singleton<Undo::UndoService>::get().commitUndo();
        System::Singleton<Event::EventService>::get().callListeners<Event::ListenerType::ObjectChanged>(
            std::shared_ptr<Edit::Object>());
    }
    // Runs on every capture loss, whether anything moved or not.
    deselect();
}

EffectItemBaseControl* EffectSetting::findFileItemControl() const
{
    // The first control of a file or figure-select item takes drops.
    for (const auto& control : items) {
        const Effect::EffectItem* item = control->getItem();
        if (item &&
            (item->type == Effect::EffectItem::TypeFile || item->type == Effect::EffectItem::TypeFigureSelect)) {
            return control.get();
        }
    }
    return nullptr;
}

bool EffectSetting::acceptsFile(const Window::DropInfo& drop) const
{
    // Accepted only with such a control, at least one file, and support for the first file; any
    // further files are ignored.
    return findFileItemControl() != nullptr && !drop.files.empty() && effect->isDropFileSupported(drop.files.front());
}

bool EffectSetting::procDragOver(int, int, Window::DropInfo& drop)
{
    if (!acceptsFile(drop)) {
        return false;
    }
    POINT point{};
    ::GetCursorPos(&point);
    // The tooltip sits one cursor height below the pointer.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, L"ファイルを設定", 0);
    return true;
}

bool EffectSetting::procDrop(int, int, Window::DropInfo& drop)
{
    if (!acceptsFile(drop)) {
        return false;
    }
    // acceptsFile has just found this control, so the lookup here returns it.
    findFileItemControl()->updateFile(drop.files.front());
    return true;
}

void EffectSetting::paintRowBackground(Window::WindowDrawTarget& target, int32_t width, int32_t height,
                                       const Effect::EffectBase* effect, bool hovered)
{
    using Brush = Window::WindowDrawTarget::Brush;
    // The selected row leaves a 2-pixel margin unpainted on each side.
    if (effect != nullptr && effect == selectedEffect) {
        target.fillRectangle(2, 2, width - 2, height - 2, target.solidBrush(Brush::GroupingSelect));
        return;
    }
    target.fillRectangle(0, 0, width, height, target.solidBrush(hovered ? Brush::GroupingHover : Brush::Grouping));
}

void EffectSetting::procPaint()
{
    // Nothing is drawn while the window is hidden.
    if (!canPaint() || window.isHidden()) {
        return;
    }
    const PaintScope scope(*this);
    fillRectangle(0, 0, rect.width, rect.height, solidBrush(selected ? Brush::GroupingSelect : Brush::Grouping));
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
    // The border is drawn after the children, so it lies over them.
    if (selected) {
        drawRectangle(0, 0, rect.width, rect.height, solidBrush(Brush::BorderFocus), 2, nullptr);
    }
}

} // namespace Component
