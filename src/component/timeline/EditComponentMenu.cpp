/*
 * Builds the timeline's part of a window menu and carries out its actions: two checked display
 * switches, a submenu of option toggles and the tempo dialog. Each action captures the component
 * pointer, so it stays usable after this function returns for as long as the component lives.
 * Option toggles flip an int setting and then run an optional follow-up such as a repaint or
 * relayout. editTempo writes the dialog's values into the scene through an edit scope and copies
 * them to the setting service's defaults when that service exists.
 */
#include "component/timeline/EditComponent.h"

#include "dialog/DialogItemNumber.h"
#include "dialog/GridTempDialog.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"

namespace Component {

namespace {

// Sets or clears the item's check mark by its command id.
void check(const Window::MenuItem& item, bool checked)
{
    ::CheckMenuItem(item.menu, item.commandId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

void EditComponent::toggleTempoGrid()
{
    // The current flag and its negation go to the edit command, and then the component repaints.
    Edit::EditCommand::setTempoGrid(settings.tempoGrid, !settings.tempoGrid);
    procPaint();
}

void EditComponent::toggleWaveform()
{
    Edit::EditCommand::setWaveform(settings.displayWaveform, !settings.displayWaveform);
    procPaint();
}

void EditComponent::stepZoomBy(int steps)
{
    // The step starts from the current zoom value, so repeated steps walk level by level from
    // wherever the view is.
    setZoom(stepZoom(view().zoom.value, steps));
}

void EditComponent::createWindowMenu(Window::BaseMenu& menu)
{
    auto* timeline = this;
    check(menu.insertItem(L"グリッド(BPM)の表示", [timeline] { timeline->toggleTempoGrid(); }), settings.tempoGrid);
    check(menu.insertItem(L"音声波形の表示", [timeline] { timeline->toggleWaveform(); }), settings.displayWaveform);
    menu.insertSeparator();

    // The option toggles go into a submenu of the given menu.
    Window::BaseMenu options(menu, L"オプション");
    options.insertItem(L"グリッド(BPM)の設定", [timeline] { timeline->editTempo(); });
    options.insertSeparator();
    // A toggle and what else it does; the action runs after the menu closed.
    const auto add = [&](const wchar_t* caption, int& setting, std::function<void()> then) {
        // The lambda keeps a pointer to the setting, which lives in the component or the edit
        // service rather than in this call.
        int* value = &setting;
        // Any nonzero value turns into 0 and 0 into 1, so a stored 2 turns off on the first click;
        // the check mark reflects setting != 0 at build time.
        check(options.insertItem(caption,
                                 [value, then] {
                                     *value = *value ? 0 : 1;
                                     if (then) {
                                         then();
                                     }
                                 }),
              setting != 0);
    };
    // Only the options that change how rows are drawn pass this repaint; the others pass an empty
    // function, which the toggle skips.
    const auto repaint = [timeline] { timeline->procPaint(); };
    Edit::EditSettings& editSettings = edit.settings;
    add(L"選択オブジェクトの追従", editSettings.moveFrameFollowFocusObject, {});
    add(L"シングルクリックでオブジェクトをフォーカス(レイヤー)", editSettings.singleClickFocusLayerObject, {});
    add(L"クリック時にオブジェクトのグループを選択(レイヤー)", editSettings.clickLayerObjectSelectGroup, {});
    add(L"オブジェクトのスナップ(レイヤー)", editSettings.layerObjectMoveSnap, {});
    add(L"マウスホイールで縦スクロール(レイヤー)", settings.layerWheelMode, {});
    add(L"中間点追加・分割を現在のフレームで行う", editSettings.addSectionSplitByCursorFrame, {});
    add(L"音声波形を絶対値で表示", settings.displayAbsoluteWaveform, repaint);
    add(L"音声波形表示時はオブジェクト名を非表示", settings.hideObjectNameWaveform, repaint);
    add(L"オブジェクト名を常に先頭から表示", settings.displayObjectNameFromHead, {});
    add(L"オブジェクトの区間変更時に時間を表示", settings.showMoveObjectTime, {});
    add(L"対象レイヤー範囲を表示", settings.displayLayerRange, repaint);
    // The strip must be placed first, then the layout recomputed, and only then the repaint, or
    // the bars would be drawn at their old place.
    add(L"スクロールバーを上側に表示", settings.displayScrollBarUp, [timeline] {
        timeline->placeScrollStrip();
        timeline->procMove();
        timeline->procPaint();
    });
    // The base class's items come after the timeline's own.
    WindowClientRenderTarget::createWindowMenu(menu);
}

void EditComponent::editTempo()
{
    Edit::SceneEditState& state = view();
    // The dialog starts from the scene's current tempo values; a false from create means nothing
    // is changed.
    Dialog::GridTempDialog dialog(state.tempoBeatPerMinute, state.tempoBeatTime, state.tempoOffsetTime);
    if (!dialog.create(0, nullptr)) {
        return;
    }
    // The values are written to the scene of this edit scope, with the content and time-window
    // refresh flags set.
    Edit::UpdateSection section = edit.createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    Edit::SceneEditState& target = section.getScene().editState;
    // Tempo and offset are narrowed to float; the beat count is copied as it is.
    target.tempoBeatPerMinute = static_cast<float>(dialog.tempo->value);
    target.tempoBeatTime = dialog.beats->value;
    target.tempoOffsetTime = static_cast<float>(dialog.offset->value);
    // Without a setting service, only the scene keeps the new values.
    if (auto* defaults = System::Singleton<Setting::SettingService>::find()) {
        defaults->tempoBeatPerMinute = target.tempoBeatPerMinute;
        defaults->tempoBeatTime = target.tempoBeatTime;
        defaults->tempoOffsetTime = target.tempoOffsetTime;
    }
}

} // namespace Component
