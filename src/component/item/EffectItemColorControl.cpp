/*
 * Edits one colour item of an effect from a settings row: typed hex text, preset colours from the
 * caption menu, a colour picked from the screen, or the colour window opened from the caption
 * icon. Typed text goes through applyText, which writes the item and the same-position colour
 * items of the other selected objects, and beginEdit and endEdit bracket each typing session with
 * one undo group. Presets and screen picks go through applyPickedColor and applyToSelected
 * instead. updateValue rewrites the hex field and the decimal or picking text from the item, and
 * paintSwatch draws the stored colour.
 */
#include "component/item/EffectItemColorControl.h"

#include "component/color/ColorEditMath.h"
#include "component/color/EffectColorControls.h"
#include "component/color/EffectColorSettingComponent.h"
#include "component/common/EffectMenus.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/setting/SettingComponent.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/Palette.h"
#include "setting/Metric.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"

#include <algorithm>
#include <cstdio>

namespace Component {

namespace {

// Only hexadecimal digits are typed and kept: any other letter could never be read as a colour.
constexpr const wchar_t* hexPattern = L"^([0-9a-fA-F]{6}|)$";

// Falls back to the untranslated text when no translation service exists or it is not active, so
// the message always has some text.
std::wstring translateMessage(const wchar_t* text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    if (translate == nullptr || !Translate::TranslateService::isActive()) {
        return text;
    }
    return Translate::TranslateService::findText(translate->message, text);
}

// A colour marked as none gives an empty string, which the hex pattern accepts and which lets the
// placeholder show; otherwise the RGB8 value's own text form is used.
std::wstring hexText(const Effect::EffectItemColor& item)
{
    return item.none ? std::wstring() : Media::RGB8{item.r, item.g, item.b}.toWString();
}

} // namespace

// Each part is placed from the one before it: the swatch starts one SettingItemHeight after the
// pick button, and the info text one SettingItemHeight after the swatch, so moving the pick button
// moves both.
EffectItemColorControl::EffectItemColorControl(Window::WindowControlContainer& parent,
                                               std::shared_ptr<Effect::EffectBase>* effect, Effect::EffectItem& item)
    : EffectItemControl(parent, effect, item, Setting::Metric::SettingItemRowHeight),
      caption(layout, headerWidth, itemCaption(item)), input(layout, headerWidth + marginWidth, headerWidth),
      pickButton(layout, headerWidth + marginWidth + headerWidth - marginWidth + 2, 0,
                 Setting::Metric::SettingItemHeight, 0),
      swatch(layout, pickButton.layoutX + Setting::Metric::SettingItemHeight, 0, Setting::Metric::SettingItemHeight, 0),
      infoText(layout, swatch.layoutX + Setting::Metric::SettingItemHeight, 0, 0, 0, std::wstring(), 0)
{
    caption.iconBitmap = Bitmap::ColorCircles;
    caption.iconToolTipText = L"色を編集";
    caption.clickCallback = [this](Control::ButtonControl&) { showPresetMenu(); };
    caption.iconClickCallback = [this](Control::ButtonControl&) { openColorWindow(); };
    caption.procMove();

    // The pattern checks the whole text, six hex digits or nothing, while the input filter rejects
    // each non-hex character as it is typed.
    input.acceptPattern = hexPattern;
    input.edit.setInputFilter(L"[0-9a-fA-F]");
    joinFocusGroup(input.edit);
    // Only an item that may be none gets the placeholder, since only that type turns empty text
    // into none in applyText.
    if (this->item->type == Effect::EffectItem::TypeColorOrNone) {
        input.placeholderText = translateEffectText(L"未指定");
    }
    input.changeCallback = [this](Control::ButtonInputControl& changed) { applyText(changed.text); };
    input.beginCallback = [this](Control::ButtonInputControl&) { beginEdit(); };
    input.endCallback = [this](Control::ButtonInputControl&) { endEdit(); };

    pickButton.bitmap = Bitmap::Eyedropper;
    pickButton.toolTipText = L"画面上から色を取得";
    pickButton.clickCallback = [this](Control::ButtonControl&) { startPick(); };

    swatch.paintCallback = [this](Control::RectControl& rect) { paintSwatch(rect); };
    // Taking the swatch out of mouse handling leaves it as a painted area only.
    mouseService->removeMouse(&swatch);
    infoText.textBrush = Brush::Text;
    updateValue();
}

EffectItemColorControl::~EffectItemColorControl()
{
    // A typing session still open when the panel goes ends as its own step.
    if (editing_) {
        Undo::UndoService& undo = undoService();
        // The group is committed only while it is still open, so the records pushed by beginEdit
        // end as a finished step.
        if (undo.isGroupOpen()) {
            undo.commitGroup();
        }
    }
}

void EffectItemColorControl::updateValue()
{
    input.setText(hexText(*item), {.copyToField = true});
    // The picking message takes priority over the numbers until procPickColor clears picking.
    if (picking) {
        infoText.text = translateMessage(L"マウスクリックで色を取得");
    } else if (item->none) {
        infoText.text.clear();
    } else {
        // Sixteen characters hold the longest text, 255,255,255, which is 11 characters plus the
        // terminating zero.
        wchar_t text[16];
        std::swprintf(text, std::size(text), L"%d,%d,%d", item->r, item->g, item->b);
        infoText.text = text;
    }
}

void EffectItemColorControl::showPresetMenu()
{
    Window::PopupMenu menu;
    Component::insertPresetColorMenu(menu, [this](const Effect::PresetColorDefine& preset) {
        // Preset components are floats; RGBF with alpha 1 converts them to 8-bit values, which
        // then take the same path as a screen pick.
        applyPickedColor(Media::RGBF{preset.r, preset.g, preset.b, 1.0f}.toRGB8());
    });
    menu.show();
}

void EffectItemColorControl::openColorWindow()
{
    auto* window = System::Singleton<EffectColorSettingComponent>::find();
    // Without the colour window, a settings panel or a focused object there is no target to
    // select, so the click does nothing.
    if (window == nullptr || setting == nullptr || !setting->getObject()) {
        return;
    }
    window->selectTarget(setting->getObject(), item, true);
}

void EffectItemColorControl::beginEdit()
{
    // editing_ tells endEdit and the destructor that a group was opened here.
    editing_ = true;
    Undo::UndoService& undo = undoService();
    undo.openGroup();
    // The focused effect and each matching effect of the selection are recorded before the first
    // keystroke changes them; applyText pushes nothing itself, so these records cover the whole
    // session.
    undo.pushEffectUpdate(*effect);
    const std::shared_ptr<Edit::Object> focus = setting ? setting->getObject() : nullptr;
    const auto& scene = editService().getCurrentScene();
    if (focus && scene && !scene->editState.selection.objects.empty()) {
        for (const auto& other : scene->editState.getSelectedSameEffectList(*focus, **effect)) {
            undo.pushEffectUpdate(other);
        }
    }
}

void EffectItemColorControl::endEdit()
{
    if (editing_) {
        editing_ = false;
        undoService().commitUndo();
    }
    // updateValue runs even when no session was open, rewriting the field from the item so partial
    // text is replaced by the stored colour.
    updateValue();
    procPaint();
}

void EffectItemColorControl::applyText(const std::wstring& text)
{
    const std::shared_ptr<Edit::Object> focus = setting ? setting->getObject() : nullptr;
    Edit::UpdateSection section = editService().createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    section.target = focus;
    // Empty text means none only for TypeColorOrNone; for a plain colour item empty text goes to
    // parseHexColor like any other text.
    const bool none = item->type == Effect::EffectItem::TypeColorOrNone && text.empty();
    if (!none) {
        const std::optional<Media::RGB8> color = ColorEdit::parseHexColor(text);
        // Text that does not parse returns before any item is written, so the item keeps its last
        // good colour.
        if (!color) {
            return;
        }
        item->r = color->r;
        item->g = color->g;
        item->b = color->b;
        item->none = false;
    } else {
        item->r = item->g = item->b = 0;
        item->none = true;
    }
    // Other objects are matched by position: if this item sits at index 2 of its effect,
    // other->items[2] is used, and it must also be a colour item of the same type and name, else
    // it is skipped.
    const auto& items = (*effect)->items;
    const auto found = std::find(items.begin(), items.end(), item);
    if (focus && section.scene && !section.scene->editState.selection.objects.empty() && found != items.end()) {
        const size_t index = static_cast<size_t>(found - items.begin());
        for (const auto& other : section.scene->editState.getSelectedSameEffectList(*focus, **effect)) {
            if (other->items.size() <= index) {
                continue;
            }
            Effect::EffectItem* same = other->items[index];
            auto* color = dynamic_cast<Effect::EffectItemColor*>(same);
            if (color == nullptr || same->type != item->type || same->name != item->name) {
                continue;
            }
            // The zeroes written for none mirror the reset done above for this item.
            color->r = item->none ? 0 : item->r;
            color->g = item->none ? 0 : item->g;
            color->b = item->none ? 0 : item->b;
            color->none = item->none;
        }
    }
    updateValue();
    // An open colour window is told to reread the colour so it follows the typing.
    if (auto* window = System::Singleton<EffectColorSettingComponent>::find()) {
        window->updateColor();
    }
}

void EffectItemColorControl::startPick()
{
    picking = true;
    startPickColor();
    updateValue();
    procPaint();
}

void EffectItemColorControl::procPickColor(const uint8_t* rgb)
{
    // picking is cleared first so the refresh after applyPickedColor shows the numbers again; a
    // null rgb becomes no colour, which leaves every item untouched.
    picking = false;
    applyPickedColor(rgb != nullptr ? std::optional<Media::RGB8>(Media::RGB8{rgb[0], rgb[1], rgb[2]}) : std::nullopt);
}

void EffectItemColorControl::applyPickedColor(const std::optional<Media::RGB8>& color)
{
    {
        // The inner braces end the update section after every selected item is written and before
        // the row is refreshed.
        Edit::UpdateSection section = editService().createUpdateSection();
        section.timeWindowRefresh = true;
        section.effectStatesChanged = true;
        section.colorWindowRefresh = true;
        section.contentChanged = true;
        // With no colour nothing is written, but the section and the refresh still run.
        if (color) {
            applyToSelected(
                section, *item,
                [](Effect::EffectItem& other) { return dynamic_cast<Effect::EffectItemColor*>(&other) != nullptr; },
                [&color](Effect::EffectItem& target) {
                    auto& written = static_cast<Effect::EffectItemColor&>(target);
                    written.r = color->r;
                    written.g = color->g;
                    written.b = color->b;
                    written.none = false;
                });
        }
    }
    updateValue();
    procPaint();
}

void EffectItemColorControl::paintSwatch(Control::RectControl& rect)
{
    const float w = static_cast<float>(rect.rect.width);
    const float h = static_cast<float>(rect.rect.height);
    // A none colour draws only a grey outline with no fill.
    if (item->none) {
        drawOutline(rect, 0.0f, 0.0f, w, h, makeColorBrush(rect, {0.66f, 0.66f, 0.66f, 1.0f}).Get(), 1.0f);
        return;
    }
    // Each 0 to 255 component becomes 0.0 to 1.0; for example 128 / 255 is about 0.502.
    const Media::RGBF color{static_cast<float>(item->r) / 255.0f, static_cast<float>(item->g) / 255.0f,
                            static_cast<float>(item->b) / 255.0f, 1.0f};
    // The fill is inset by one pixel so the outline drawn after it stays visible; the outline
    // takes a grey from contrastGreyColor against the fill.
    rect.fillRectangle(1, 1, rect.rect.width - 1, rect.rect.height - 1,
                       makeColorBrush(rect, {color.r, color.g, color.b, 1.0f}).Get());
    drawOutline(rect, 0.0f, 0.0f, w, h, makeColorBrush(rect, contrastGreyColor(color)).Get(), 1.0f);
}

} // namespace Component
