/*
 * Holds the behaviour shared by the effect item controls of the object setting window, plus free
 * helpers they edit through. A control is placed by its layout offsets and then narrowed to its
 * start and end share of that span. Its children live in its own container and are laid out on
 * each move. Setting rowAction makes the row clickable and turns on hover repainting.
 * applyToSelected is the write path: it pushes undo for each effect before writing, then copies
 * the change to the matching items of the other selected objects. A single static focus group ties
 * together the text editors of the panel being built.
 */
#include "component/item/EffectItemBaseControl.h"

#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "control/SliderInputControl.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/WindowMouseService.h"

#include <algorithm>

namespace Component {

namespace {

int32_t itemMetric(const char* key)
{
    // Reads an integer from the layout settings, and throws when the setting service is missing
    // rather than returning a default.
    const auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Component::EffectItemBaseControl", "setting service not created.");
    }
    return setting->layout.getValue(key).toInt();
}

} // namespace

// setting may be null when no setting window exists; applyToSelected and applySliderOptions both
// allow for that.
EffectItemBaseControl::EffectItemBaseControl(Window::WindowControlContainer& parent,
                                             std::shared_ptr<Effect::EffectBase>* effect, int32_t rowHeight)
    : WindowControlRenderTarget(parent, 0, 0, 0, rowHeight), effect(effect),
      setting(System::Singleton<SettingComponent>::find()), headerWidth(itemMetric("SettingItemHeaderWidth")),
      marginWidth(itemMetric("SettingItemMarginWidth")), layout(children, marginWidth, 0, -marginWidth, -2)
{
    mouseService->removeMouse(&layout);
}

EffectItemBaseControl::~EffectItemBaseControl() = default;

void EffectItemBaseControl::procPlacement()
{
    // Non-negative offsets count from the parent's left or top edge and negative ones from its
    // right or bottom. A width or height of zero or less reaches to that distance from the far
    // edge.
    const Window::Rect& parent = *parentRect;
    const int32_t left = layoutX >= 0 ? parent.x + layoutX : parent.x + parent.width + layoutX;
    const int32_t top = layoutY >= 0 ? parent.y + layoutY : parent.y + parent.height + layoutY;
    const int32_t right = layoutWidth > 0 ? left + layoutWidth : parent.x + parent.width + layoutWidth;
    const int32_t bottom = layoutHeight > 0 ? top + layoutHeight : parent.y + parent.height + layoutHeight;
    // The share is cut from the full span. With parent x 10, width 300, offset 0 and size 0, the
    // span is 10 to 310, and ratios 0.5 to 1 give 160 to 310. An inverted span collapses to zero
    // width or height.
    const int32_t width = std::max(right, left) - left;
    setRect(left + static_cast<int32_t>(static_cast<float>(width) * startRatio), top,
            left + static_cast<int32_t>(static_cast<float>(width) * endRatio), std::max(bottom, top));
}

void EffectItemBaseControl::procMove()
{
    children.updateLayout();
}

void EffectItemBaseControl::procLeftButtonDown(int x, int y)
{
    // Rows without an action ignore the press.
    if (!rowAction) {
        return;
    }
    // A row click acts at once: no drag threshold applies to this press.
    mouseService->getPress().beginDrag(x, y, Window::Cursor::Arrow);
    rowAction();
}

void EffectItemBaseControl::procMouseEnter()
{
    // Enter and leave repaint the row so that the background follows the hovered state.
    if (rowAction) {
        paintRow();
    }
}

void EffectItemBaseControl::procMouseLeave()
{
    if (rowAction) {
        paintRow();
    }
}

void EffectItemBaseControl::procHover()
{
    // hoverHook is set only by setItemEventHook; without it, resting the mouse does nothing.
    if (hoverHook) {
        hoverHook();
    }
}

void EffectItemBaseControl::drawRowBackground()
{
    // EffectSetting draws the fill for this effect and the current hover flag.
    EffectSetting::paintRowBackground(*this, rect.width, rect.height, effect->get(), hovered);
}

void EffectItemBaseControl::procPaint()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    // Unlike paintRow, this draws the background only for a hovered, clickable row; otherwise the
    // children paint directly.
    if (rowAction && hovered) {
        drawRowBackground();
    }
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
}

// Used on enter and leave, so the background is redrawn either way; when hovered is false this
// clears the highlight.
void EffectItemBaseControl::paintRow()
{
    if (!canPaint()) {
        return;
    }
    const PaintScope scope(*this);
    drawRowBackground();
    for (Window::WindowControl* child : children.controls) {
        child->procPaint();
    }
}

void EffectItemBaseControl::updateFile(const std::wstring&)
{
    // Only file controls override this, so reaching the base version is an error.
    throw System::Exception::fromMessage("Component::EffectItemBaseControl::updateFile", "not implement.");
}

bool EffectItemBaseControl::setItemEventHook()
{
    hoverHook = [this] {
        // A fresh event is built on each hover, with its other fields left empty.
        Effect::ItemEvent event{Effect::ItemEvent::ShowFileInformation, nullptr, nullptr, nullptr, {}};
        (*effect)->procItemEvent(event);
    };
    // Returning true reports that the hook was installed.
    return true;
}

namespace {

std::shared_ptr<Control::EditFocusGroup::Members>& currentFocusGroup()
{
    // There is one group at a time for all controls; members joined between two calls of
    // startFocusGroup share it.
    static std::shared_ptr<Control::EditFocusGroup::Members> group;
    return group;
}

} // namespace

void EffectItemBaseControl::startFocusGroup()
{
    // Dropping the pointer makes the next join start a new group.
    currentFocusGroup().reset();
}

void EffectItemBaseControl::joinFocusGroup(Control::EditFocusGroup& member)
{
    auto& group = currentFocusGroup();
    // The group is created on the first join, so a panel without editors makes none.
    if (!group) {
        group = std::make_shared<Control::EditFocusGroup::Members>();
    }
    Control::EditFocusGroup::setGroup(member, group);
}

void EffectItemBaseControl::applyToSelected(Edit::UpdateSection& section, Effect::EffectItem& edited,
                                            const std::function<bool(Effect::EffectItem&)>& sameClass,
                                            const std::function<void(Effect::EffectItem&)>& write)
{
    // Without a setting window there is no focused object, so only the edited item is written.
    const std::shared_ptr<Edit::Object> focus = setting ? setting->getObject() : nullptr;
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    section.target = focus;
    // The undo group opens before any push, so every write below falls into it.
    section.beginUndo();
    Undo::UndoService& undo = undoService();
    const std::shared_ptr<Effect::EffectBase>& shared = *effect;
    // Each effect's state is pushed before it is written, so undo restores the value from before
    // the edit.
    undo.pushEffectUpdate(shared);
    write(edited);
    // Only the focused object's effect is told of the change; the copies below are written without
    // a notice.
    notifyItemChanged(*shared, section, focus, shared, edited);
    // Nothing more is done without a scene or when no object is selected.
    if (!focus || !section.scene || section.scene->editState.selection.objects.empty()) {
        return;
    }
    const auto& items = shared->items;
    // Items are matched by position: if edited is items[2], each other effect's items[2] is the
    // candidate.
    const auto found = std::find(items.begin(), items.end(), &edited);
    if (found == items.end()) {
        return;
    }
    const size_t index = static_cast<size_t>(found - items.begin());
    for (const auto& other : section.scene->editState.getSelectedSameEffectList(*focus, *shared)) {
        // An effect with fewer items is skipped, as is an item that differs in type, name or
        // class. For example, an effect with two items is skipped for index 2.
        if (other->items.size() <= index) {
            continue;
        }
        Effect::EffectItem& target = *other->items[index];
        if (target.type != edited.type || target.name != edited.name || !sameClass(target)) {
            continue;
        }
        undo.pushEffectUpdate(other);
        write(target);
    }
}

Edit::EditService& editService()
{
    return System::Singleton<Edit::EditService>::get();
}

Undo::UndoService& undoService()
{
    return System::Singleton<Undo::UndoService>::get();
}

void requestPanelRebuild(Edit::UpdateSection& section, const std::shared_ptr<Edit::Object>& object)
{
    // Marks the panels for a rebuild and the dependent windows for refresh, sets the target, then
    // opens the undo group.
    section.settingPanelsRebuild = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
    section.contentChanged = true;
    section.target = object;
    section.beginUndo();
}

void applySliderOptions(Control::SliderInputControl& slider, const SettingComponent* setting)
{
    if (setting == nullptr) {
        return;
    }
    const SettingComponent::Settings& settings = setting->settings;
    // The settings name what is hidden while the slider flags name what is shown, so the position
    // flag is inverted: zero means shown.
    slider.showPosition = settings.sliderCursorHidden == 0;
    slider.hideCursor = settings.slideMouseHidden != 0;
    slider.hideButtons = settings.sliderButtonHidden != 0;
}

void notifyItemChanged(Effect::EffectBase& effect, Edit::UpdateSection& section,
                       const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& shared,
                       Effect::EffectItem& item)
{
    // Items that do not ask for change notices are written without telling the effect.
    if (!item.notifyChange) {
        return;
    }
    effect.procItemEvent({Effect::ItemEvent::ItemChanged, &section, object.get(), shared, &item});
}

} // namespace Component
