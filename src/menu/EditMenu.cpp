/*
 * Builds the top edit menu: movement, object editing, range selection, object focus, undo and
 * redo, and cache discarding. Each item gets a shortcut code, and many get an enable callback that
 * the window service calls to decide whether the item is available. The helpers read the current
 * scene through the EditService singleton at call time, so the menu follows scene switches without
 * being rebuilt.
 */
#include "menu/EditMenu.h"

#include "cache/CacheService.h"
#include "component/preview/FrameImageCopy.h"
#include "edit/CommandScope.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectService.h"
#include "effect/input/InputMovieEffect.h"
#include "plugin/input/InputService.h"
#include "system/Singleton.h"
#include "undo/UndoHistory.h"
#include "undo/UndoService.h"
#include "window/WindowService.h"

namespace Menu {

namespace {

namespace Command = Edit::EditCommand;

Edit::EditService& editMenuService()
{
    return System::Singleton<Edit::EditService>::get();
}

Edit::Scene& scene()
{
    return *editMenuService().getCurrentScene();
}

int cursor()
{
    return scene().editState.cursorFrame;
}

bool hasTarget()
{
    return !Command::getTargetObjects(scene()).empty();
}

const Undo::UndoHistory* history()
{
    auto* undo = System::Singleton<Undo::UndoService>::find();
    return undo ? undo->getHistory() : nullptr;
}

// undoneCount counts steps already undone: with 5 steps, undo is possible while fewer than 5 are
// undone, and redo while at least one is.
bool canUndo()
{
    const Undo::UndoHistory* steps = history();
    return steps && steps->undoneCount < static_cast<int>(steps->steps.size());
}

bool canRedo()
{
    const Undo::UndoHistory* steps = history();
    return steps && steps->undoneCount > 0;
}

bool canUngroup()
{
    const Edit::SceneEditState& state = scene().editState;
    const auto& selected = state.selection.objects;
    if (!selected.empty()) {
        return std::all_of(selected.begin(), selected.end(), [](const auto& object) { return object->group; });
    }
    return state.focusObject && state.focusObject->layer >= 0 && state.focusObject->group;
}

// Does nothing when no undo service exists.
void runUndo(bool redo)
{
    if (auto* undo = System::Singleton<Undo::UndoService>::find()) {
        redo ? undo->redo() : undo->undo();
    }
}

} // namespace

void EditMenu::discardCaches()
{
    auto* caches = System::Singleton<Cache::CacheService>::find();
    // The loaders finish first, outside the scope: a load may itself wait for the edit lock.
    if (caches) {
        caches->getModelCache().preload().clear();
        caches->getVramCache().clear();
    }
    // Everything from here to the end of the function runs while the scope is alive. The flags
    // mark the setting panels, the time, colour and text windows, and the content as needing
    // refresh.
    Edit::CommandScope scope;
    scope.section.settingPanelsRebuild = true;
    scope.section.timeWindowRefresh = true;
    scope.section.colorWindowRefresh = true;
    scope.section.textWindowRefresh = true;
    scope.section.contentChanged = true;
    if (caches) {
        caches->getWaveformCache().clear();
        caches->getImageCache().clear();
        caches->getAudioCache().clear();
    }
    if (auto* input = System::Singleton<Plugin::InputService>::find()) {
        input->clearFileCache();
    }
    // Runs after the input file cache is cleared.
    Effect::InputMovieEffect::incrementMediaChangeCount();
    if (auto* effects = System::Singleton<Effect::EffectService>::find()) {
        effects->registerScript();
    }
}

void EditMenu::createMenu()
{
    Window::WindowMenu& top = window_.editMenu;
    // The enable callback is registered only when one is given. The shortcut is tied to the top
    // edit menu even for items placed in the move or range submenus.
    const auto add = [&](Window::BaseMenu& menu, const wchar_t* caption, std::function<void()> action, int code,
                         std::function<bool()> enable = {}) {
        const Window::MenuItem item = menu.insertItem(caption, std::move(action));
        if (enable) {
            window_.setEnableCallback(item, std::move(enable));
        }
        window_.registerShortcut({item, &top}, code);
    };
    // The settings string is read at click time, so a changed custom step applies without
    // rebuilding the menu; direction 1 moves forward and -1 moves back.
    const auto custom = [](std::wstring Edit::EditSettings::*text, int direction) {
        return [text, direction] {
            editMenuService().getFocus().moveCustomFrame(editMenuService().settings.*text, direction);
        };
    };
    using Settings = Edit::EditSettings;

    {
        Window::BaseMenu move(top, L"移動");
        add(
            move, L"次のフレームに移動", [] { editMenuService().getFocus().setCursorFrame(cursor() + 1); }, VK_RIGHT);
        add(
            move, L"前のフレームに移動", [] { editMenuService().getFocus().setCursorFrame(cursor() - 1); }, VK_LEFT);
        add(move, L"次のセクションに移動", Command::jumpToNextSection, VK_DOWN);
        add(move, L"前のセクションに移動", Command::jumpToPreviousSection, VK_UP);
        add(
            move, L"先頭のフレームに移動", [] { editMenuService().getFocus().setCursorFrame(0); }, VK_HOME);
        add(
            move, L"最後のフレームに移動", [] { editMenuService().getFocus().setCursorFrame(scene().getLastFrame()); },
            VK_END);
        add(move, L"選択開始フレームに移動", Command::jumpToRangeStart, 0);
        add(move, L"選択終了フレームに移動", Command::jumpToRangeEnd, 0);
        move.insertSeparator();
        add(move, L"カスタムフレーム次移動A", custom(&Settings::customMoveFrameA, 1), VK_NEXT);
        add(move, L"カスタムフレーム前移動A", custom(&Settings::customMoveFrameA, -1), VK_PRIOR);
        add(move, L"カスタムフレーム次移動B", custom(&Settings::customMoveFrameB, 1), 0);
        add(move, L"カスタムフレーム前移動B", custom(&Settings::customMoveFrameB, -1), 0);
        add(move, L"カスタムフレーム次移動C", custom(&Settings::customMoveFrameC, 1), 0);
        add(move, L"カスタムフレーム前移動C", custom(&Settings::customMoveFrameC, -1), 0);
        add(move, L"カスタムフレーム次移動D", custom(&Settings::customMoveFrameD, 1), 0);
        add(move, L"カスタムフレーム前移動D", custom(&Settings::customMoveFrameD, -1), 0);
        move.insertSeparator();
        add(move, L"指定時間に移動", Command::jumpToTime, 0);
    }
    top.insertSeparator();
    add(
        top, L"オブジェクトを切り取り", [] { Command::cutObject(false); }, 0x4058, hasTarget);
    add(top, L"オブジェクトをコピー", Command::copyObject, 0x4043, hasTarget);
    add(
        top, L"オブジェクトを貼り付け", [] { Command::pasteObject(); }, 0x4056,
        [] { return !editMenuService().getClipboard().empty(); });
    add(top, L"オブジェクトを削除", Command::deleteObject, VK_DELETE, hasTarget);
    add(top, L"オブジェクトを複製", Command::duplicateObject, 0x4044, hasTarget);
    // Enabled when the cursor is strictly after a target's start and at or before its end. For an
    // object spanning frames 10–20, frames 11 to 20 qualify and frame 10 does not.
    add(
        top, L"オブジェクトを分割", [] { Command::splitObject(cursor()); }, 'S',
        [] {
            const int frame = cursor();
            return scene().editState.isAnyTargetObject(
                [frame](Edit::Object* object) { return object->start < frame && frame <= object->end; });
        });
    top.insertSeparator();
    add(top, L"オブジェクトを左側に詰める", Command::removeObjectLeftGap, 0, hasTarget);
    add(
        top, L"オブジェクトを切り取りして詰める", [] { Command::cutObject(true); }, 0x6058, hasTarget);
    // Needs both a target object and a set frame range.
    add(top, L"オブジェクトを切り出し", Command::trimObject, 0x4054,
        [] { return hasTarget() && Command::isRangeSet(); });
    add(top, L"オブジェクトの長さを変更", Command::changeObjectLength, 0, hasTarget);
    top.insertSeparator();
    add(
        top, L"クリップボードにイメージをコピー", [] { Component::copyFrameImage(88); }, 0);
    add(
        top, L"クリップボードにイメージをコピー(背景透過)", [] { Component::copyFrameImage(87); }, 0);
    top.insertSeparator();
    add(
        top, L"オブジェクトの中間点を追加", [] { Command::createSection(cursor()); }, 'P',
        [] {
            const int frame = cursor();
            return scene().editState.isAnyTargetObject(
                [frame](Edit::Object* object) { return Command::canAddSectionAt(*object, frame); });
        });
    add(
        top, L"オブジェクトの中間点を削除", [] { Command::deleteSection(cursor()); }, 0,
        [] {
            const int frame = cursor();
            return scene().editState.isAnyTargetObject(
                [frame](Edit::Object* object) { return Command::canDeleteSectionAt(*object, frame); });
        });
    top.insertSeparator();
    // Enabled only when more than one object is selected.
    add(top, L"オブジェクトのグループ化", Command::setGroup, 0x4047,
        [] { return scene().editState.selection.objects.size() > 1; });
    // Uses the same rule as the context menu's ungroup item.
    add(top, L"オブジェクトのグループ解除", Command::clearGroup, 0x6047, canUngroup);
    top.insertSeparator();
    add(top, L"オブジェクトの表示・非表示", Command::toggleTargetObjectsEnabled, 0, hasTarget);
    top.insertSeparator();
    {
        Window::BaseMenu range(top, L"フレーム範囲選択");
        add(range, L"現在のフレームを選択開始フレームにする", Command::setRangeStartAtCursor, VK_OEM_4);
        add(range, L"現在のフレームを選択終了フレームにする", Command::setRangeEndAtCursor, VK_OEM_6);
        add(range, L"フレーム範囲選択を解除", Command::clearRange, 0, Command::isRangeSet);
    }
    top.insertSeparator();
    add(top, L"現在のフレームのオブジェクトを選択", Command::focusObjectAtCursor, VK_TAB);
    add(top, L"次のオブジェクトを選択", Command::focusNextObject, VK_OEM_PERIOD);
    add(top, L"前のオブジェクトを選択", Command::focusPreviousObject, VK_OEM_COMMA);
    top.insertSeparator();
    add(
        top, L"元に戻す", [] { runUndo(false); }, 0x405A, canUndo);
    add(
        top, L"やり直し", [] { runUndo(true); }, 0x605A, canRedo);
    top.insertSeparator();
    // Bound to F5 and always enabled.
    add(top, L"キャッシュを破棄", discardCaches, VK_F5);
}

} // namespace Menu
