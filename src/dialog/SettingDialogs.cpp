/*
 * Each dialog here edits settings held by running services. Its show finds those services, builds
 * one item per value from the current settings, and runs create. Only when create returns true
 * does it copy the item values back into the services. All items are added before create, and the
 * raw item pointers are read only after it. A false create therefore leaves every setting as it
 * was. A list box's selected index is the stored value itself.
 */
#include "dialog/SettingDialogs.h"

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemStatic.h"
#include "dialog/DialogItemText.h"
#include "dialog/FileDialog.h"
#include "edit/EditService.h"
#include "media/Direct3DService.h"
#include "media/YUVformat.h"
#include "setting/SettingService.h"
#include "system/Logger.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"

#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>

namespace Dialog {

namespace {

// The array's own terminator is the empty part that ends the filter.
constexpr wchar_t wavFileFilter[] = L"WavFile (*.wav)\0*.wav\0";

// The list box starts at entry `selected`, and the choices are appended in the given order, so a
// setting stored as an index picks its own entry. For example, a log level of 2 preselects "INFO".
DialogItemListBox* addChoices(DialogTemplate& dialog, const wchar_t* caption, int selected,
                              std::initializer_list<const wchar_t*> choices)
{
    DialogItemListBox* const item = dialog.addItemListBox(caption, selected);
    for (const wchar_t* choice : choices) {
        item->addString(choice);
    }
    return item;
}

} // namespace

bool LogSettingDialog::show()
{
    // Without a logger the method returns before adding any item, so nothing is shown.
    System::Logger* const logger = System::Singleton<System::Logger>::find();
    if (logger == nullptr) {
        return false;
    }
    // All three level lists share this order, so index 0 is NONE and index 4 is ERROR, matching
    // the level numbers the logger stores.
    const auto addLevels = [&](const wchar_t* caption, int level) {
        return addChoices(*this, caption, level, {L"NONE", L"VERBOSE", L"INFO", L"WARN", L"ERROR"});
    };
    DialogItemListBox* const view = addLevels(L"ログウィンドウの表示対象レベル", logger->viewLogLevel);
    DialogItemListBox* const file = addLevels(L"ログファイルの記録対象レベル", logger->fileLogLevel);
    DialogItemListBox* const debugger = addLevels(L"OutputDebugStringの出力対象レベル", logger->debuggerLogLevel);
    DialogItemInteger* const maxViewLine = addItemInteger(L"ログウィンドウの最大行数", logger->maxViewLine, 1, 10000);
    DialogItemInteger* const maxFileNum = addItemInteger(L"ログファイルの最大ファイル数", logger->maxFileNum, 1, 100);
    // If create returns false, nothing below runs and the lock is never taken.
    if (!create(0, nullptr)) {
        return false;
    }
    // Writers on other threads read these for every line.
    std::lock_guard lock(logger->getMutex());
    logger->viewLogLevel = view->selectedIndex;
    logger->fileLogLevel = file->selectedIndex;
    logger->debuggerLogLevel = debugger->selectedIndex;
    logger->maxViewLine = maxViewLine->value;
    logger->maxFileNum = maxFileNum->value;
    return true;
}

bool GeneralSettingDialog::show()
{
    // Both services are needed: the Enter key choice lives in the setting service, and the other
    // values live in the edit settings.
    Edit::EditService* const edit = System::Singleton<Edit::EditService>::find();
    Setting::SettingService* const setting = System::Singleton<Setting::SettingService>::find();
    if (edit == nullptr || setting == nullptr) {
        return false;
    }
    Edit::EditSettings& values = edit->settings;
    DialogItemListBox* const selectRange =
        addChoices(*this, L"フレーム移動時の範囲選択", values.moveFrameSelectRangeMode,
                   {L"しない", L"Shiftキーを押しながらフレーム移動した時"});
    // Index 0 submits on Enter only when there is no OK button; index 1 always submits.
    DialogItemListBox* const enterSubmit = addChoices(*this, L"ダイアログをEnterキーで決定", setting->enableEnterSubmit,
                                                      {L"決定ボタンが無い時のみ", L"する"});
    DialogItemListBox* const altClick = addChoices(*this, L"Alt+左クリックドラックで右クリックドラック操作",
                                                   values.altLeftClickToRightClick, {L"しない", L"する"});
    // The field, caption and item arrays are parallel, so index i pairs them; the loop bound of 4
    // must match all three.
    std::wstring* const moves[] = {&values.customMoveFrameA, &values.customMoveFrameB, &values.customMoveFrameC,
                                   &values.customMoveFrameD};
    const wchar_t* const moveCaptions[] = {L"カスタムフレーム移動A", L"カスタムフレーム移動B", L"カスタムフレーム移動C",
                                           L"カスタムフレーム移動D"};
    DialogItemMoveFrameText* moveItems[4] = {};
    for (int i = 0; i < 4; ++i) {
        moveItems[i] = addItemMoveFrameText(moveCaptions[i], *moves[i]);
    }
    note = L"移動量は秒数もしくはフレーム数(\"5f\")で指定出来ます";
    if (!create(0, nullptr)) {
        return false;
    }
    // These are written only after a confirmed create, and each custom move is copied back through
    // its field pointer.
    values.moveFrameSelectRangeMode = selectRange->selectedIndex;
    setting->enableEnterSubmit = enterSubmit->selectedIndex;
    values.altLeftClickToRightClick = altClick->selectedIndex;
    for (int i = 0; i < 4; ++i) {
        *moves[i] = moveItems[i]->value;
    }
    return true;
}

bool OutputFileSettingDialog::show()
{
    Edit::EditService* const edit = System::Singleton<Edit::EditService>::find();
    Media::Direct3DService* const direct3D = System::Singleton<Media::Direct3DService>::find();
    if (edit == nullptr || direct3D == nullptr) {
        return false;
    }
    // The lambda captures sound by reference while it is still null. The button must be added
    // first because its id goes into the file item. The lambda only runs on a click after create,
    // by which time the next statement has set sound.
    DialogItemFile* sound = nullptr;
    const int browseId = addExtraButton(nullptr, [&sound] {
                             std::wstring path = sound->value;
                             // Passing std::size keeps the embedded nulls and the array's final
                             // null in the wstring. A string built from the bare pointer would
                             // stop at the first null.
                             if (showOpenFileDialog(path, std::wstring(wavFileFilter, std::size(wavFileFilter)),
                                                    ::GetParent(sound->control))) {
                                 // The item changes only when the open dialog is confirmed. update
                                 // then shows the new path in the control.
                                 sound->value = path;
                                 sound->update();
                             }
                         }).id;
    sound = addItem(std::make_unique<DialogItemFile>(L"ファイル出力完了時のサウンド",
                                                     edit->settings.outputCompleteSoundFile, L"ファイル", browseId));
    addItemMargin(2);
    // Entry 0 is "自動" and the encoding table names follow in table order, so the index from
    // findColorSpace must count in that same layout.
    DialogItemListBox* const colorSpace =
        addItemListBox(L"YUV色空間", Media::YUVformat::findColorSpace(direct3D->outputYuvColorSpace));
    colorSpace->addString(L"自動");
    for (const Media::YUVformat::ColorValues& values : Media::YUVformat::encodingTable()) {
        colorSpace->addString(values.name);
    }
    DialogItemListBox* const range =
        addChoices(*this, L"YUVレンジ", direct3D->outputYuvColorRange, {L"Limited", L"Full"});
    note = L"ファイル出力時にYUVが利用される場合の設定です";
    if (!create(0, nullptr)) {
        return false;
    }
    edit->settings.outputCompleteSoundFile = sound->value;
    // Choosing entry 0 stores an empty name; any other entry stores its displayed name.
    direct3D->outputYuvColorSpace = colorSpace->selectedIndex == 0 ? std::wstring() : colorSpace->getSelectedString();
    direct3D->outputYuvColorRange = range->selectedIndex;
    return true;
}

// Entry 0 of the language list is the one stored as an empty name.
bool LanguageDialog::show()
{
    Translate::TranslateService* const translate = System::Singleton<Translate::TranslateService>::find();
    if (translate == nullptr) {
        return false;
    }
    buttonMode = ButtonMode::alwaysOk;
    // The list starts at entry 0, then selectString moves the selection to the current language's
    // name.
    DialogItemListBox* const language = addItemListBox(L"言語", 0);
    for (std::wstring& name : Translate::TranslateService::getLanguageList()) {
        language->addString(std::move(name));
    }
    language->selectString(translate->language);
    if (!create(0, nullptr)) {
        return false;
    }
    // The language is stored first because updateLanguage runs afterwards and takes effect on the
    // new value.
    translate->language = language->selectedIndex == 0 ? std::wstring() : language->getSelectedString();
    translate->updateLanguage();
    return true;
}

bool BackupDialog::show()
{
    Edit::EditService* const edit = System::Singleton<Edit::EditService>::find();
    if (edit == nullptr) {
        return false;
    }
    Edit::EditSettings& values = edit->settings;
    DialogItemListBox* const resume = addChoices(*this, L"編集レジューム", values.editResume, {L"無効", L"有効"});
    DialogItemListBox* const backup = addChoices(*this, L"自動バックアップ", values.autoBackup, {L"無効", L"有効"});
    DialogItemInteger* const interval = addItemInteger(L"バックアップの間隔(分)", values.autoBackupInterval, 1, 1000);
    DialogItemInteger* const backupMax =
        addItemInteger(L"バックアップファイルの最大数", values.autoBackupFileMax, 1, 100);
    DialogItemInteger* const historyMax = addItemInteger(L"ファイル履歴の最大数", values.historyFileMax, 1, 100);
    if (!create(0, nullptr)) {
        return false;
    }
    values.editResume = resume->selectedIndex;
    values.autoBackup = backup->selectedIndex;
    values.autoBackupInterval = interval->value;
    values.autoBackupFileMax = backupMax->value;
    values.historyFileMax = historyMax->value;
    // applySettings runs only after all five values are stored, so it sees the new history and
    // backup limits.
    edit->getSessionFiles().applySettings();
    return true;
}

bool DislpaySettingDialog::show()
{
    Media::Direct3DService* const direct3D = System::Singleton<Media::Direct3DService>::find();
    Edit::EditService* const edit = System::Singleton<Edit::EditService>::find();
    if (direct3D == nullptr || edit == nullptr) {
        return false;
    }
    DialogItemListBox* const mode =
        addChoices(*this, L"高DPI表示", direct3D->highDpiMode, {L"固定サイズ表示", L"拡大サイズ表示"});
    addItemStatic(L"アプリケーションの再起動後に反映されます");
    if (!create(0, nullptr)) {
        return false;
    }
    // Only the stored mode changes here; the running display is not switched.
    direct3D->highDpiMode = mode->selectedIndex;
    // Every cursor listener refreshes.
    edit->getFocus().setCursorFrame(edit->getCurrentScene()->editState.cursorFrame);
    return true;
}

} // namespace Dialog
