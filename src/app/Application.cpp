#include "app/Application.h"

#include "app/PanelPlaceholders.h"
#include "dialog/ConfirmTrustModule.h"
#include "dialog/ErrorDialog.h"
#include "effect/EffectService.h"
#include "event/EventService.h"
#include "media/ImageService.h"
#include "plugin/TrustModuleService.h"
#include "setting/SettingService.h"
#include "system/Clipboard.h"
#include "system/Exception.h"
#include "system/Logger.h"
#include "system/Process.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/ShortcutService.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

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
    services.hold<Plugin::TrustModuleService>();
    System::Singleton<Plugin::TrustModuleService>::instance->setQuestion(&Dialog::ConfirmTrustModule::ask);
    System::Clipboard::setWriteFailureHandler([](const std::exception& error) { Dialog::showException(error); });
    services.hold<Media::ImageService>();
    // Direct2D, Direct3D, the audio engine and the drawing resources come here.
    services.hold<Event::EventService>();
    services.hold<Window::ShortcutService>();
    services.hold<Window::WindowMouseService>();
    services.hold<Window::WindowService>();
    // The plug-in, script and cache services come here.
    services.hold<Effect::EffectService>();
    // The undo, edit and render services come here, then the panels, which until they exist
    // leave their places empty.
    services.hold<PanelPlaceholders>();
    // The menus come here.
    // Every plug-in, module and script file has been checked by now: the decisions are written
    // once, before the first layout.
    System::Singleton<Plugin::TrustModuleService>::instance->saveFile();
    System::Singleton<Window::WindowService>::instance->updateLayout();
    System::Singleton<Event::EventService>::instance->callListeners<Event::ListenerType::Started>();
}

void runMessageLoop()
{
    System::Singleton<Window::WindowService>::instance->processMessage();
}

void stopServices()
{
    // The waveform cache stops first; the player and the render workers after the listeners.
    if (auto* events = System::Singleton<Event::EventService>::instance) {
        events->callListeners<Event::ListenerType::Exiting>();
    }
}

void handleApplicationException(const std::exception& error)
{
    // The edit service's exception backup joins here.
    Dialog::showException(error, Dialog::closingApplication);
}

Lifecycle programLifecycle()
{
    return {startServices, runMessageLoop, stopServices, handleApplicationException};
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
            try {
                lifecycle.run();
            } catch (const std::exception& error) {
                if (!lifecycle.applicationException) {
                    throw;
                }
                lifecycle.applicationException(error);
            }
        }
        if (lifecycle.stop) {
            lifecycle.stop();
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
