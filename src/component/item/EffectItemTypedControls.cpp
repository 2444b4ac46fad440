/*
 * Holds the controls for string, multi-line text, integer and layer-range items, each writing its
 * edit into the item inside a short update section. Typing is grouped by TypingSession: the first
 * change opens an undo group that records the effect, later changes join it, and focus loss, an
 * undo or redo key, or destruction commits it. The integer sliders use beginEdit and endEdit
 * instead, so a drag is one undo step. These controls write only the edited item, not the other
 * selected objects.
 */
#include "component/item/EffectItemTypedControls.h"

#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/LayerObjectList.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "setting/Metric.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <cmath>

namespace Component {

namespace {

// A scope that writes one change of a running edit: no undo group of its own.
template <typename Write> void writeInScope(SettingComponent* setting, bool textWindow, Write write)
{
    // The section ends after write returns, so write can still set flags such as layersChanged.
    Edit::UpdateSection section = editService().createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    section.textWindowRefresh = textWindow;
    section.target = setting ? setting->getObject() : nullptr;
    write(section);
}

} // namespace

void SessionEditControl::procKillFocus(Window::WindowMouse* cause)
{
    // The callback runs after the base handling of the focus loss.
    EditControl::procKillFocus(cause);
    if (focusLostCallback) {
        focusLostCallback();
    }
}

TypingSession::~TypingSession()
{
    // An open session is committed when the control goes, so no undo group is left open.
    end();
}

void TypingSession::begin(const std::shared_ptr<Effect::EffectBase>& effect)
{
    // Only the first change opens a group and records the effect; later changes of the same run
    // join that group.
    if (open_) {
        return;
    }
    Undo::UndoService& undo = undoService();
    undo.openGroup();
    undo.pushEffectUpdate(effect);
    open_ = true;
}

void TypingSession::end()
{
    if (!open_) {
        return;
    }
    // open_ is cleared before the commit, so a commit that throws is not tried again.
    open_ = false;
    try {
        undoService().commitUndo();
    } catch (const std::exception& e) {
        System::Log::error("Component::TypingSession::end", "commit failed: %s", e.what());
    }
}

EffectItemStringControl::EffectItemStringControl(Window::WindowControlContainer& parent,
                                                 std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      caption(layout, 0, 0, headerWidth, 0, itemCaption(item), 0), edit(layout, headerWidth + marginWidth, 0)
{
    // The filter's class is every character except CR and LF.
    edit.setInputFilter(L"[^\\r\\n]");
    joinFocusGroup(edit);
    updateValue();
    edit.changeCallback = [this](Control::EditControl&) { applyText(); };
    // Ending the session on focus loss makes one run of typing one undo step.
    edit.focusLostCallback = [this] { session.end(); };
}

void EffectItemStringControl::updateValue()
{
    // Equal text returns early, so the layout and scroll are not redone for text just typed.
    if (edit.text == item->text) {
        return;
    }
    edit.text = item->text;
    edit.updateTextLayout();
    edit.updateScroll();
}

void EffectItemStringControl::applyText()
{
    session.begin(*effect);
    writeInScope(setting, false, [this](Edit::UpdateSection&) { item->text = edit.text; });
}

EffectItemTextControl::EffectItemTextControl(Window::WindowControlContainer& parent,
                                             std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, 4 * Setting::Metric::SettingItemRowHeight),
      edit(layout, 0, -Setting::Metric::ScrollBarSize),
      scrollBar(layout, edit, -Setting::Metric::ScrollBarSize, Setting::Metric::ScrollBarSize)
{
    // The filter's class excludes the variation selectors U+FE00 to U+FE0F.
    edit.setInputFilter(L"[^\\uFE00-\\uFE0F]");
    joinFocusGroup(edit);
    updateValue();
    edit.changeCallback = [this](Control::EditControl&) { applyText(); };
    edit.keyCallback = [this](int key) { return procKey(key); };
    edit.hoverCallback = [this] { showNameTip(); };
    edit.focusLostCallback = [this] { session.end(); };
}

void EffectItemTextControl::updateValue()
{
    // The whole text: an edit of equal length made elsewhere (undo, the text window) shows too.
    if (edit.text == item->text) {
        return;
    }
    edit.text = item->text;
    edit.updateTextLayout();
    edit.updateScroll();
}

void EffectItemTextControl::procPaint()
{
    // Each paint reloads the item's text first.
    updateValue();
    EffectItemBaseControl::procPaint();
}

void EffectItemTextControl::applyText()
{
    session.begin(*effect);
    writeInScope(setting, true, [this](Edit::UpdateSection& section) {
        item->text = edit.text;
        // Only the multi-line control notifies the effect of the change and asks for the text
        // window to refresh.
        notifyItemChanged(**effect, section, section.target, *effect, *item);
    });
}

bool EffectItemTextControl::procKey(int key)
{
    auto* shortcuts = System::Singleton<Window::ShortcutService>::find();
    const int32_t code = shortcuts ? shortcuts->getDefaultCode(key) : 0;
    // Only these two codes from the default mapping are handled; any other key returns false and
    // goes to the edit.
    constexpr int32_t undoCode = 'Z' | 0x4000;
    constexpr int32_t redoCode = 'Z' | 0x4000 | 0x2000;
    if (code != undoCode && code != redoCode) {
        return false;
    }
    // The running session becomes a step first, so that the key undoes it.
    session.end();
    if (code == undoCode) {
        undoService().undoText(*item);
    } else {
        undoService().redoText(*item);
    }
    // The restored text is loaded and only the edit is repainted.
    updateValue();
    edit.procPaint();
    return true;
}

void EffectItemTextControl::showNameTip()
{
    POINT point{};
    ::GetCursorPos(&point);
    // The tip sits one cursor height below the cursor.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, item->name.c_str(), -1);
}

EffectItemIntegerControl::EffectItemIntegerControl(Window::WindowControlContainer& parent,
                                                   std::shared_ptr<Effect::EffectBase>* effect,
                                                   Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      caption(layout, 0, 0, headerWidth, 0, itemCaption(item), 1), slider(layout, headerWidth + marginWidth, 0, 0)
{
    applySliderOptions(slider, setting);
    joinFocusGroup(slider.edit);
    // The integer range is unscaled, with a step of 1.
    slider.setRange(this->item->defaultValue, this->item->minimum, this->item->maximum, 1.0);
    if (this->item->zeroText != nullptr) {
        slider.zeroText = this->item->zeroText;
        slider.updateText();
    }
    slider.beginCallback = [this](Control::SliderInputControl&) { beginEdit(); };
    slider.endCallback = [this](Control::SliderInputControl&) { endEdit(); };
    slider.changeCallback = [this](Control::SliderInputControl& changed) {
        // std::lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        applyValue(static_cast<int>(std::lround(changed.getValue())));
    };
    slider.setValue(this->item->value);
}

EffectItemIntegerControl::~EffectItemIntegerControl()
{
    // A drag cut short by destruction still commits its group.
    endEdit();
}

void EffectItemIntegerControl::updateValue()
{
    slider.setValue(item->value);
}

void EffectItemIntegerControl::beginEdit()
{
    undoService().openGroup();
    // Only this effect is recorded, matching applyValue, which writes only this item.
    undoService().pushEffectUpdate(*effect);
    editing_ = true;
}

void EffectItemIntegerControl::endEdit()
{
    if (!editing_) {
        return;
    }
    editing_ = false;
    try {
        undoService().commitUndo();
    } catch (const std::exception& e) {
        System::Log::error("Component::EffectItemIntegerControl", "commit failed: %s", e.what());
    }
}

void EffectItemIntegerControl::applyValue(int value)
{
    writeInScope(setting, false, [this, value](Edit::UpdateSection&) { item->value = value; });
}

EffectItemLayerRangeControl::EffectItemLayerRangeControl(Window::WindowControlContainer& parent,
                                                         std::shared_ptr<Effect::EffectBase>* effect,
                                                         Effect::EffectItem& item)
    : EffectItemIntegerControl(parent, effect, item)
{
    // Zero is shown as three dashes.
    slider.zeroText = L"---";
    slider.updateText();
}

void EffectItemLayerRangeControl::beginEdit()
{
    undoService().openGroup();
    // The object's layer range is recorded instead of the effect; the group opens even when there
    // is no object.
    if (setting != nullptr && setting->getObject()) {
        undoService().pushObjectLayerRange(setting->getObject());
    }
    editing_ = true;
}

void EffectItemLayerRangeControl::applyValue(int value)
{
    writeInScope(setting, false, [this, value](Edit::UpdateSection& section) {
        section.layersChanged = true;
        item->value = value;
        const auto& object = section.target;
        // The scene is marked changed only for an object whose layer lies within the scene's layer
        // count.
        if (object && section.scene && object->layer >= 0 && object->layer < section.scene->getLayerCount()) {
            section.scene->markChanged(*object, false);
        }
    });
}

} // namespace Component
