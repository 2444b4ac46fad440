#include "dialog/MessageBoxHook.h"

#include "system/Singleton.h"
#include "window/WindowService.h"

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

// An installed runner, else the main window's while it exists.
ModalBoxRunner currentRunner()
{
    if (runner()) {
        return runner();
    }
    Window::WindowService* windows = System::Singleton<Window::WindowService>::find();
    if (windows != nullptr && windows->getMainWindow() != nullptr) {
        return [windows](const std::function<int(HWND owner)>& show) { return windows->runModalBox(show); };
    }
    return {};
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

int runModal(const std::function<int(HWND owner)>& show)
{
    const ModalBoxRunner run = currentRunner();
    return run ? run(show) : show(nullptr);
}

int showModalBox(std::wstring_view text, std::wstring_view caption, UINT type)
{
    if (const ModalBoxRunner run = currentRunner()) {
        return run([&](HWND owner) { return showMessageBox(owner, text, caption, type); });
    }
    return showMessageBox(nullptr, text, caption, type | MB_TASKMODAL);
}

} // namespace Dialog
