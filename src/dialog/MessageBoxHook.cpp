/*
 * Routes the program's message boxes through two replaceable seams. The first shows a box and
 * defaults to MessageBoxW. The second supplies the owner window and defaults to the window
 * service's modal runner while a main window exists. showModalBox combines the two, and falls back
 * to a task-modal box with no owner when neither the runner nor a main window is there.
 */
#include "dialog/MessageBoxHook.h"

#include "system/Singleton.h"
#include "window/WindowService.h"

#include <string>
#include <utility>

namespace Dialog {

namespace {

Window::WindowService* mainWindowService()
{
    Window::WindowService* windows = System::Singleton<Window::WindowService>::find();
    // A service without a main window counts as absent, so boxes shown during early start-up and
    // late shutdown go without an owner.
    return windows != nullptr && windows->getMainWindow() != nullptr ? windows : nullptr;
}

int showSystemMessageBox(const MessageBoxRequest& request)
{
    // MessageBoxW needs terminated strings.
    const std::wstring text(request.text);
    const std::wstring caption(request.caption);
    return ::MessageBoxW(request.owner, text.c_str(), caption.c_str(), request.type);
}

// The main window's while it exists, else no owner.
int runOnMainWindow(const std::function<int(HWND owner)>& show)
{
    Window::WindowService* windows = mainWindowService();
    return windows != nullptr ? windows->runModalBox(show) : show(nullptr);
}

} // namespace

System::Seam<MessageBoxHook>& messageBoxHook()
{
    // A function-local static builds each seam on first use, tagged for the UI thread.
    static System::Seam<MessageBoxHook> seam(System::SeamThread::Ui, showSystemMessageBox);
    return seam;
}

int showMessageBox(HWND owner, std::wstring_view text, std::wstring_view caption, UINT type)
{
    return messageBoxHook().get()(MessageBoxRequest{owner, text, caption, type});
}

System::Seam<ModalBoxRunner>& modalBoxRunner()
{
    static System::Seam<ModalBoxRunner> seam(System::SeamThread::Ui, runOnMainWindow);
    return seam;
}

int runModal(const std::function<int(HWND owner)>& show)
{
    return modalBoxRunner().get()(show);
}

int showModalBox(std::wstring_view text, std::wstring_view caption, UINT type)
{
    // This happens only with the default runner and no main window. MB_TASKMODAL then disables the
    // thread's top-level windows in place of an owner. An installed runner always receives the
    // box.
    if (modalBoxRunner().isDefault() && mainWindowService() == nullptr) {
        return showMessageBox(nullptr, text, caption, type | MB_TASKMODAL);
    }
    return modalBoxRunner().get()([&](HWND owner) { return showMessageBox(owner, text, caption, type); });
}

} // namespace Dialog
