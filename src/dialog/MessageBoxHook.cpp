#include "dialog/MessageBoxHook.h"

#include <string>
#include <utility>

namespace Dialog {

namespace {

MessageBoxHook& hook()
{
    static MessageBoxHook current;
    return current;
}

ModalBoxRunner& runner()
{
    static ModalBoxRunner current;
    return current;
}

} // namespace

void setMessageBoxHook(MessageBoxHook newHook)
{
    hook() = std::move(newHook);
}

int showMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type)
{
    if (hook()) {
        return hook()(MessageBoxRequest{owner, text, caption, type});
    }
    // MessageBoxW needs terminated strings.
    const std::wstring ownText(text);
    const std::wstring ownCaption(caption);
    return ::MessageBoxW(owner, ownText.c_str(), ownCaption.c_str(), type);
}

void setModalBoxRunner(ModalBoxRunner newRunner)
{
    runner() = std::move(newRunner);
}

int showModalBox(std::wstring_view text, std::wstring_view caption, UINT type)
{
    if (runner()) {
        return runner()([&](HWND owner) { return showMessageBox(owner, text, caption, type); });
    }
    return showMessageBox(nullptr, text, caption, type | MB_TASKMODAL);
}

} // namespace Dialog
