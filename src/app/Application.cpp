#include "app/Application.h"

#include "dialog/ErrorDialog.h"
#include "setting/SettingService.h"
#include "system/Clipboard.h"
#include "system/Exception.h"
#include "system/Logger.h"
#include "system/Process.h"
#include "translate/TranslateService.h"

#include <ole2.h>
#include <windows.h>

#include <exception>

namespace App {

ServiceList::~ServiceList()
{
    while (!holders_.empty()) {
        holders_.pop_back();
    }
}

void startServices(ServiceList& services)
{
    // The data folders are made by the first expansion of a path variable, which comes with the
    // setting service reading system.conf.
    services.hold<Setting::SettingService>();
    System::Process::SetThreadPriority("MainThreadPriority");
    services.hold<System::Logger>();
    services.hold<Translate::TranslateService>();
    System::Clipboard::setWriteFailureHandler(
        [](const std::exception& error) { Dialog::showException(error); });
}

int runApplication(const Lifecycle& lifecycle)
{
    HRESULT com = E_FAIL;
    HRESULT ole = E_FAIL;
    try {
        com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        if (FAILED(com)) {
            throw System::Exception::fromHResult("CoInitializeEx", "wWinMain", com);
        }
        ole = ::OleInitialize(nullptr);
        if (FAILED(ole)) {
            throw System::Exception::fromHResult("OleInitialize", "wWinMain", ole);
        }
        // Fails when the manifest or an earlier call set the awareness already; either is fine.
        ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

        // Leaving this block releases the services, in reverse, before the error is shown.
        ServiceList services;
        if (lifecycle.start) {
            lifecycle.start(services);
        }
        if (lifecycle.run) {
            lifecycle.run();
        }
    } catch (const std::exception& error) {
        Dialog::showException(error);
    }
    if (SUCCEEDED(ole)) {
        ::OleUninitialize();
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return 0;
}

} // namespace App
