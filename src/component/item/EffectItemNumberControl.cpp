/*
 * Shows a numeric track item as a caption button and one or two sliders. It writes slider drags
 * and movement choices back to the item and to the matching items of the other selected objects.
 * The constructor sets valueCount and then shownIndex, which isPaired and getShownSection read,
 * and updateSection moves the sliders when the window's section index changes. A drag runs
 * beginEdit, then applyNumber for each change, then endEdit, so the whole drag is one undo group
 * holding the prior state of every affected effect. Movement and flag changes go through applyEach
 * inside an update section whose close rebuilds the settings panels.
 */
#include "component/item/EffectItemNumberControl.h"

#include "component/timecurve/EffectTimeSettingComponent.h"

#include "component/common/EffectMenus.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumberGroup.h"
#include "effect/movement/MovementBase.h"
#include "effect/movement/MovementDefine.h"
#include "setting/Metric.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"
#include "window/WindowMouseService.h"

#include <algorithm>
#include <optional>

namespace Component {

namespace {

// The members of an enabled group move together; otherwise the item alone.
std::vector<Effect::EffectItemNumber*> movementTargets(Effect::EffectItemNumber& item)
{
    // An unlinked group counts as no group; a linked one yields a copy of its member list,
    // returned by value.
    if (item.group != nullptr && item.group->linked) {
        return item.group->members;
    }
    return {&item};
}

// Two more than the object's point count: an object with 3 points gives 5, the length that value
// lists are resized to.
int keyPointCount(const Edit::Object& object)
{
    return static_cast<int>(object.points.size()) + 2;
}

} // namespace

EffectItemNumberControl::EffectItemNumberControl(Window::WindowControlContainer& parent,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      captionButton(layout, headerWidth, itemCaption(item)), sliderArea(layout, headerWidth + marginWidth, 0, 0, 0),
      startSlider(sliderArea, 0, 0, 0), endSlider(sliderArea, 0, 0, 0)
{
    mouseService->removeMouse(&sliderArea);
    // Offset 0 makes the start slider write key value shownIndex; offset 1 makes the end slider
    // write shownIndex + 1.
    initSlider(startSlider, 0);
    initSlider(endSlider, 1);
    captionButton.clickCallback = [this](Control::ButtonControl&) { showMovementMenu(); };
    captionButton.iconClickCallback = [this](Control::ButtonControl&) { editMovementSettings(); };

    const Effect::MovementBase& movement = *this->item->movement;
    // The tooltip names the movement and, when the movement has default parameters and the item
    // has any, appends the item's first parameter.
    std::wstring tip = translateEffectText(movement.name);
    if (!movement.defaultParams.empty() && !this->item->params.empty()) {
        tip += L" : " + System::toNumberString(this->item->params.front());
    }
    captionButton.toolTipText = tip;
    // The icon is a clock for a time-controlled movement, a gear for one with parameters, and none
    // otherwise; editMovementSettings checks in the same order.
    if (movement.timeControl) {
        captionButton.iconToolTipText = L"時間制御を編集";
        captionButton.iconBitmap = Bitmap::Clock;
    } else if (!movement.defaultParams.empty()) {
        captionButton.iconToolTipText = L"設定値を変更";
        captionButton.iconBitmap = Bitmap::Gear;
    }

    for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
        applySliderOptions(*slider, setting);
    }
    // The item's range is set after the slider options, so it is the last range the sliders
    // receive.
    setRanges();
    for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
        if (this->item->zeroText != nullptr) {
            slider->zeroText = this->item->zeroText;
            slider->updateText();
        }
        joinFocusGroup(slider->edit);
    }
    // valueCount must be set before getShownSection, whose limit and isPaired test read it;
    // updateValue then needs both.
    valueCount = this->item->getValueCount();
    shownIndex = getShownSection();
    updateValue();
}

EffectItemNumberControl::~EffectItemNumberControl()
{
    // A drag cut short by a rebuild still ends as one undo step.
    if (editing_) {
        try {
            undoService().commitUndo();
        } catch (const std::exception& e) {
            System::Log::error("Component::EffectItemNumberControl", "commit failed: %s", e.what());
        }
    }
}

void EffectItemNumberControl::setRanges()
{
    // Item units are divided by scale for display: with scale 100, a range of 0 to 10000 becomes 0
    // to 100 in steps of 0.01.
    const double scale = item->scale;
    for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
        slider->setRange(item->defaultValue / scale, item->minimum / scale, item->maximum / scale, 1.0 / scale);
    }
}

bool EffectItemNumberControl::setValueConversion(Conversion toDisplay, Conversion fromDisplay, double factor)
{
    for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
        slider->setConversion(toDisplay, fromDisplay, factor);
    }
    // The ranges are set again and the value redisplayed so both follow the new conversion; the
    // result is always true.
    setRanges();
    updateValue();
    return true;
}

void EffectItemNumberControl::initSlider(Control::SliderInputControl& slider, int offset)
{
    slider.beginCallback = [this](Control::SliderInputControl&) { beginEdit(); };
    slider.endCallback = [this](Control::SliderInputControl&) { endEdit(); };
    slider.changeCallback = [this, offset](Control::SliderInputControl& changed) {
        // The key index is clamped to 0..valueCount-1: with one value, the end slider's shownIndex
        // + 1 = 1 becomes 0.
        applyNumber(std::min(valueCount - 1, std::max(0, shownIndex + offset)), changed.getValue());
    };
}

bool EffectItemNumberControl::isPaired() const
{
    // With no setting component the mode is Shown. For example, 3 values pair in Shown mode but
    // not in TwoPointsOnly, which pairs exactly 2.
    const SectionViewMode mode =
        setting ? sectionViewModeOf(setting->settings.sectionViewMode) : SectionViewMode::Shown;
    return (mode == SectionViewMode::Shown && valueCount >= 2) ||
           (mode == SectionViewMode::TwoPointsOnly && valueCount == 2);
}

int EffectItemNumberControl::getShownSection() const
{
    const int section = setting ? setting->sectionIndex : 0;
    // The paired limit is two below the count, so the end slider's index shownIndex + 1 stays in
    // range. With 4 values and section index 5, the limit is 2 and the sliders show values 2 and
    // 3; unpaired, the limit would be 3.
    const int limit = std::max(0, valueCount - (isPaired() ? 2 : 1));
    return std::min(limit, section);
}

int EffectItemNumberControl::pairedSliderWidth(int controlWidth, int marginWidth, int headerWidth)
{
    // Three margins and the header come off the control width, the rest is halved and one
    // subtracted: 400, 4 and 100 give (400 - 12 - 100) / 2 - 1 = 143. The result is never below 1.
    return std::max(1, (controlWidth - 3 * marginWidth - headerWidth) / 2 - 1);
}

void EffectItemNumberControl::procMove()
{
    // Paired, both sliders get width w and the end slider is shown; otherwise the end slider is
    // hidden. The layout fields are set before the base move runs.
    if (isPaired()) {
        const int w = pairedSliderWidth(rect.width, marginWidth, headerWidth);
        startSlider.layoutX = 0;
        startSlider.layoutWidth = w;
        endSlider.layoutX = -w;
        endSlider.layoutWidth = w;
        endSlider.visible = true;
    } else {
        startSlider.layoutX = 0;
        startSlider.layoutWidth = 0;
        endSlider.layoutX = -1;
        endSlider.layoutWidth = -1;
        endSlider.visible = false;
    }
    for (Control::SliderInputControl* slider : {&startSlider, &endSlider}) {
        slider->layoutY = 0;
        slider->layoutHeight = 0;
    }
    EffectItemBaseControl::procMove();
}

void EffectItemNumberControl::updateValue()
{
    const int n = valueCount;
    // The marks flag the first and last key values. With 3 values and shownIndex 1, the start
    // slider gets neither, and the paired end slider, on value 2, gets the right mark.
    startSlider.setValue(item->getKeyValue(shownIndex));
    startSlider.leftMark = shownIndex == 0;
    startSlider.rightMark = shownIndex + 1 == n;
    // Unpaired, the end slider keeps its last value and stays hidden by procMove.
    if (!isPaired()) {
        return;
    }
    endSlider.setValue(item->getKeyValue(shownIndex + 1));
    endSlider.rightMark = shownIndex + 2 == n;
    endSlider.leftMark = shownIndex + 1 == 0;
}

void EffectItemNumberControl::updateSection()
{
    const int shown = getShownSection();
    // An unchanged section does nothing, so repeated calls cause no repaint.
    if (shown == shownIndex) {
        return;
    }
    shownIndex = shown;
    updateValue();
    if (!canPaint()) {
        return;
    }
    // Only the two sliders are repainted, inside a paint scope, and only when the control can
    // paint.
    const PaintScope scope(*this);
    startSlider.procPaint();
    endSlider.procPaint();
}

void EffectItemNumberControl::beginEdit()
{
    Undo::UndoService& undo = undoService();
    undo.openGroup();
    // editing_ is set before the pushes, so a push that throws still leaves the open group for
    // endEdit or the destructor to commit.
    editing_ = true;
    undo.pushEffectUpdate(*effect);
    const auto focus = setting ? setting->getObject() : nullptr;
    const auto& scene = editService().getCurrentScene();
    if (!focus || !scene || scene->editState.selection.objects.empty()) {
        return;
    }
    // The same effect of each other selected object is recorded too, since applyNumber writes into
    // them during the drag. Without a focus, a scene or a selection, only this effect is recorded.
    for (const auto& other : scene->editState.getSelectedSameEffectList(*focus, **effect)) {
        undo.pushEffectUpdate(other);
    }
}

void EffectItemNumberControl::endEdit()
{
    if (!editing_) {
        return;
    }
    // The flag is cleared before committing, so the destructor does not commit a second time.
    editing_ = false;
    undoService().commitUndo();
}

std::optional<size_t> EffectItemNumberControl::itemIndex() const
{
    const auto& items = (*effect)->items;
    // The item is found by pointer. When it is not in its effect's list the result is nullopt, and
    // applyNumber and applyEach then copy nothing to other objects.
    const auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - items.begin());
}

void EffectItemNumberControl::applyNumber(int k, double shown)
{
    const auto focus = setting ? setting->getObject() : nullptr;
    Edit::UpdateSection section = editService().createUpdateSection();
    // The section's scope covers this item's write, the notification and the copies to other
    // objects.
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    section.target = focus;
    // setValue gets the value exactly as the slider returns it, both here and for the copies
    // below.
    item->setValue(shown, k);
    notifyItemChanged(**effect, section, focus, *effect, *item);
    const std::optional<size_t> found = itemIndex();
    // Copies go to other objects only when there is a focus, a scene with a selection and a found
    // index.
    if (!focus || !section.scene || section.scene->editState.selection.objects.empty() || !found) {
        return;
    }
    const size_t index = *found;
    for (const auto& other : section.scene->editState.getSelectedSameEffectList(*focus, **effect)) {
        if (other->items.size() <= index) {
            continue;
        }
        auto* target = dynamic_cast<Effect::EffectItemNumber*>(other->items[index]);
        // Another movement or another number of key values means other key points: left alone.
        if (target == nullptr || target->type != item->type || target->name != item->name ||
            target->movement != item->movement || target->getValueCount() != item->getValueCount()) {
            continue;
        }
        target->setValue(shown, k);
    }
}

void EffectItemNumberControl::applyEach(Edit::UpdateSection& section, const EachOperation& operation)
{
    const auto focus = setting ? setting->getObject() : nullptr;
    // The operation runs on this item first, with the focus object, which is null when there is no
    // setting component.
    operation(focus, *item);
    const std::optional<size_t> found = itemIndex();
    if (!focus || !section.scene || section.scene->editState.selection.objects.empty() || !found) {
        return;
    }
    const size_t index = *found;
    for (const auto& [object, other] : section.scene->editState.getSelectedObjectEffectList(*focus, **effect)) {
        if (other->items.size() <= index) {
            continue;
        }
        auto* target = dynamic_cast<Effect::EffectItemNumber*>(other->items[index]);
        // Unlike applyNumber, only type and name must match, so items on another movement reach
        // the operation, which decides what to do with them.
        if (target != nullptr && target->type == item->type && target->name == item->name) {
            operation(object, *target);
        }
    }
}

void EffectItemNumberControl::showMovementMenu()
{
    const std::shared_ptr<Edit::Object> object = setting ? setting->getObject() : nullptr;
    if (!object) {
        return;
    }
    Window::PopupMenu menu;
    Component::insertMovementMenu(menu, *item, [this, object](const Effect::MovementDefine& define) {
        updateMovement(object, define.getPrototype());
    });
    const Effect::MovementBase& movement = *item->movement;
    // Checks or unchecks an inserted entry through its menu handle and command id.
    const auto check = [](const Window::MenuItem& entry, bool checked) {
        ::CheckMenuItem(entry.menu, static_cast<UINT>(entry.commandId),
                        MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    };
    bool separated = false;
    // The first flag entry puts a single separator before all the flag entries.
    const auto flagItem = [&](const wchar_t* caption, Effect::EffectItemNumber::Flag flag) {
        if (!separated) {
            menu.insertSeparator();
            separated = true;
        }
        check(menu.insertItem(caption, [this, object, &movement, flag] { updateMovementFlag(object, movement, flag); }),
              item->flags.test(flag));
    };
    // A flag entry appears only when the movement offers that flag; its check shows this item's
    // flag, not those of the other selected objects.
    if (Effect::isOffered(movement.acceleration)) {
        flagItem(L"加速", Effect::EffectItemNumber::Flag::accelerate);
    }
    if (Effect::isOffered(movement.deceleration)) {
        flagItem(L"減速", Effect::EffectItemNumber::Flag::decelerate);
    }
    // "中間点無視" is offered while the movement lets the middle points be ignored.
    if (Effect::isOffered(movement.twoPoint) && movement.valueCount < 0) {
        flagItem(L"中間点無視", Effect::EffectItemNumber::Flag::twoPoint);
    }
    if (!movement.defaultParams.empty()) {
        menu.insertSeparator();
        // The entry shows the first parameter, or 0 when the item has no parameters.
        const double first = item->params.empty() ? 0.0 : item->params.front();
        // The callback holds copies of the item pointer and the object rather than this.
        Effect::EffectItemNumber* edited = item;
        menu.insertItem((Window::translateMenuText(L"設定") + L" : " + System::toNumberString(first)).c_str(),
                        [object, edited] { Edit::EditCommand::showMovementSettingDialog(object, *edited); });
    }
    if (item->group != nullptr) {
        menu.insertSeparator();
        Effect::EffectItemNumberGroup* group = item->group;
        Effect::EffectItemNumber* edited = item;
        // The group entry is checked while the group is linked, which is when movementTargets
        // moves its members together.
        check(menu.insertItem(
                  (Window::translateMenuText(L"グループ化") + L" " + group->getLabelText()).c_str(),
                  [object, group, edited] { Edit::EditCommand::toggleMovementGroup(object, *group, *edited); }),
              group->linked);
    }
    menu.show();
}

void EffectItemNumberControl::updateMovement(const std::shared_ptr<Edit::Object>& object,
                                             const Effect::MovementBase& movement)
{
    System::Log::infoW("Component::EffectItemNumberControl::updateMovement", L"set move type [%s] layer=%d frame=%d",
                       movement.name.c_str(), object->layer, object->start);
    // The item is read into a local before the scope because the rebuild at the scope's close
    // includes this control; only locals are used after it.
    Effect::EffectItemNumber* edited = item;
    {
        Edit::UpdateSection section = editService().createUpdateSection();
        requestPanelRebuild(section, object);
        applyEach(section, [&movement](const std::shared_ptr<Edit::Object>& owner, Effect::EffectItemNumber& target) {
            // Owners that are null or already on this movement are skipped, so choosing the
            // current movement changes nothing.
            if (!owner || target.movement == &movement) {
                return;
            }
            // The owner's prior state is recorded before anything changes.
            undoService().pushObjectSection(owner);
            const auto targets = movementTargets(target);
            // Every member first gets the movement and a resized value list; updateMovement runs
            // in a second pass, once all members agree.
            for (Effect::EffectItemNumber* member : targets) {
                member->setMovement(movement);
                member->resizeValueList(keyPointCount(*owner));
            }
            for (Effect::EffectItemNumber* member : targets) {
                member->updateMovement(*owner);
            }
        });
    }
    // After the scope: its close rebuilds the panels, this control among them.
    auto* window = System::Singleton<EffectTimeSettingComponent>::find();
    // The time window is pointed at the item only for a time-controlled movement and only when
    // that window shows a target movement.
    if (movement.timeControl && window != nullptr && window->showWindowTargetMovement != 0) {
        window->selectTarget(object, edited);
    }
}

void EffectItemNumberControl::updateMovementFlag(const std::shared_ptr<Edit::Object>& object,
                                                 const Effect::MovementBase& movement,
                                                 Effect::EffectItemNumber::Flag flag)
{
    System::Log::info("Component::EffectItemNumberControl::updateMovementFlag",
                      "toggle move flag [%d] layer=%d frame=%d", static_cast<int>(flag), object->layer, object->start);
    Edit::UpdateSection section = editService().createUpdateSection();
    requestPanelRebuild(section, object);
    // The new state is the negation of the focused item's flag and is applied to every target.
    // With accelerate off here, every matching item ends with it on, whatever it had before.
    const bool state = !item->flags.test(flag);
    applyEach(section,
              [&movement, flag, state](const std::shared_ptr<Edit::Object>& owner, Effect::EffectItemNumber& target) {
                  // Only items on the same movement are changed, since the flag entries come from
                  // that movement.
                  if (!owner || target.movement != &movement) {
                      return;
                  }
                  undoService().pushObjectSection(owner);
                  for (Effect::EffectItemNumber* member : movementTargets(target)) {
                      // Members already in the new state are left as they are, value lists
                      // included.
                      if (member->flags.test(flag) != state) {
                          member->flags.set(flag, state);
                          member->resizeValueList(keyPointCount(*owner));
                      }
                  }
              });
}

void EffectItemNumberControl::editMovementSettings()
{
    const auto object = setting ? setting->getObject() : nullptr;
    // A time-controlled movement goes to the time window and returns even when there is no window;
    // otherwise the dialog opens only for a movement with parameters.
    if (object && item->movement->timeControl) {
        if (auto* window = System::Singleton<EffectTimeSettingComponent>::find()) {
            window->selectTarget(object, item);
        }
        return;
    }
    if (!object || item->movement->defaultParams.empty()) {
        return;
    }
    Edit::EditCommand::showMovementSettingDialog(object, *item);
}

} // namespace Component
