#include "dialog/CacheSizeDialog.h"

#include "dialog/DialogItemNumber.h"
#include "plugin/InputService.h"
#include "system/Singleton.h"

namespace Dialog {

bool CacheSizeDialog::show()
{
    Plugin::InputService* const input = System::Singleton<Plugin::InputService>::instance;
    if (input == nullptr) {
        return false;
    }
    DialogItemInteger* const fileHandles =
        addItemInteger(L"ファイルハンドルキャッシュ数", input->getFileHandleMax(), 5, 200);
    if (!create(0, nullptr)) {
        return false;
    }
    input->setFileHandleMax(fileHandles->value);
    return true;
}

} // namespace Dialog
