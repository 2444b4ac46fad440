/*
 * Fills the two list boxes from the format tables, preselects the stored names, and writes the
 * selected names back once the dialog is confirmed; a false result from create leaves both strings
 * untouched.
 */
#include "dialog/AviFileSaveDialog.h"

#include "dialog/DialogItemComboBox.h"

namespace Dialog {

bool AviFileSaveDialog::show(HWND owner, std::wstring& video, std::wstring& audio)
{
    DialogItemListBox* const videoList = addItemListBox(L"Video", 0);
    for (const wchar_t* format : videoFormats) {
        videoList->addString(format);
    }
    DialogItemListBox* const audioList = addItemListBox(L"Audio", 0);
    for (const wchar_t* format : audioFormats) {
        audioList->addString(format);
    }
    videoList->selectString(video);
    audioList->selectString(audio);
    if (!create(0, owner)) {
        return false;
    }
    video = videoList->getSelectedString();
    audio = audioList->getSelectedString();
    return true;
}

} // namespace Dialog
