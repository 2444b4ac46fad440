#include "app/Application.h"

#include "app/EditSeams.h"
#include "app/LanguageRefresh.h"
#include "app/MediaInputHooks.h"
#include "app/ServiceWindowDocument.h"
#include "cache/CacheService.h"
#include "cache/ModelCache.h"
#include "component/color/EffectColorSettingComponent.h"
#include "component/explorer/ExplorerComponent.h"
#include "component/item/EffectItemChoiceControls.h"
#include "component/list/ObjectListComponent.h"
#include "component/list/SceneListComponent.h"
#include "component/log/LogComponent.h"
#include "component/preview/PreviewEditComponent.h"
#include "component/setting/SettingComponent.h"
#include "component/setting/SettingPanelPopups.h"
#include "component/status/StatusComponent.h"
#include "component/text/EffectTextSettingComponent.h"
#include "component/timecurve/EffectTimeSettingComponent.h"
#include "component/timeline/EditComponent.h"
#include "dialog/ConfirmTrustModule.h"
#include "dialog/DialogHost.h"
#include "dialog/EditDialogHooks.h"
#include "dialog/ErrorDialog.h"
#include "dialog/MessageBoxHook.h"
#include "dialog/OutputDialogs.h"
#include "edit/EditService.h"
#include "edit/RegistryLookup.h"
#include "edit/Scene.h"
#include "effect/AnchorEffectBase.h"
#include "effect/EffectService.h"
#include "effect/PalettePresetColors.h"
#include "effect/ScriptRunner.h"
#include "effect/builtin/TransitionClips.h"
#include "effect/input/ModelFileLoad.h"
#include "effect/input/TextInput.h"
#include "effect/script/SceneChangeScript.h"
#include "effect/script/ScriptEffect.h"
#include "effect/script/ScriptMovement.h"
#include "event/EventService.h"
#include "media/Direct2DService.h"
#include "media/Direct3DService.h"
#include "media/ImageService.h"
#include "media/ModelBuffer.h"
#include "media/PresetColorLookup.h"
#include "media/XAudio2Service.h"
#include "menu/MenuBar.h"
#include "plugin/filter/FilterPluginService.h"
#include "plugin/filter/ProjectTrust.h"
#include "plugin/filter/TrustModuleService.h"
#include "plugin/input/InputService.h"
#include "plugin/lua/ScriptModuleService.h"
#include "plugin/lua/ScriptService.h"
#include "plugin/lua/ServiceScriptRunner.h"
#include "plugin/output/OutputService.h"
#include "render/EngineSceneRenders.h"
#include "render/PlaybackService.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/context/DisplaySettings.h"
#include "resource/ResourceService.h"
#include "setting/SettingService.h"
#include "system/Clipboard.h"
#include "system/Exception.h"
#include "system/Logger.h"
#include "system/Process.h"
#include "system/Product.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "undo/UndoService.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"
#include "window/WindowDocument.h"
#include "window/WindowMouseService.h"
#include "window/WindowService.h"

#include <ole2.h>
#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace App {

namespace {

// Before the main window exists the box has no owner and is task-modal.
void showStartUpWarning(const std::wstring& text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    const wchar_t* shown = text.c_str();
    if (translate != nullptr && Translate::TranslateService::isActive()) {
        shown = Translate::TranslateService::findText(translate->message, shown);
    }
    Dialog::showModalBox(shown, System::productTitle, MB_ICONWARNING);
}

// Renaming a preset colour reaches the menus and setting windows through an edit scope; once the
// edit service is gone (shutdown) the work runs alone.
void runPaletteUpdate(const std::function<void()>& work)
{
    auto* edit = System::Singleton<Edit::EditService>::find();
    if (edit == nullptr) {
        work();
        return;
    }
    Edit::UpdateSection section = edit->createUpdateSection();
    section.settingPanelsRebuild = true;
    section.colorWindowRefresh = true;
    work();
}

// Scenes used as sources by the caches are the scenes of the current project.
std::optional<Cache::SceneSource> findSceneSource(int number)
{
    auto* edit = System::Singleton<Edit::EditService>::find();
    const std::shared_ptr<Edit::Scene> scene = edit != nullptr ? edit->getProject().findScene(number) : nullptr;
    if (!scene) {
        return std::nullopt;
    }
    return Cache::SceneSource{scene.get(), scene->videoRate, scene->videoScale, scene->audioRate};
}

} // namespace

ServiceList::~ServiceList()
{
    while (!holders_.empty()) {
        holders_.pop_back();
    }
}

void installLayerHooks()
{
    Dialog::installReporters();
    Window::WindowDocument::seam().install(std::make_unique<ServiceWindowDocument>());
}

// Scenes used as sources of other scenes are rendered by the render service.
void installSceneRenderers()
{
    auto& caches = System::Singleton<Cache::CacheService>::get();
    auto& render = System::Singleton<Render::RenderService>::get();
    caches.getImageCache().setSceneFrameRenderer(
        [&render](const Cache::SceneSource& source, int frame, Cache::ImageCache::Completion completion) {
            render.getVideoWorker().renderSceneFrame(*source.scene, frame, std::move(completion));
        });
    caches.getAudioCache().setSceneBlockRenderer(
        [&render](const Cache::SceneSource& source, int block, Cache::AudioCache::Completion completion) {
            render.getAudioWorker().createSceneAudioBlock(*source.scene, block, std::move(completion));
        });
}

void removeSceneRenderers()
{
    if (auto* caches = System::Singleton<Cache::CacheService>::find()) {
        caches->getImageCache().setSceneFrameRenderer({});
        caches->getAudioCache().setSceneBlockRenderer({});
        caches->getWaveformCache().setBusyCheck({});
    }
}

// A preview's anchors show the handles and sections of the object the setting window shows. It
// follows the focus in the same event whose frame request takes this snapshot, after the preview
// has asked: the focus object is the one it shows by then.
void installAnchorPassSnapshot()
{
    System::Singleton<Render::RenderService>::get().getVideoWorker().setAnchorPassSnapshot(
        [](Effect::AnchorPass& pass) {
            if (const auto* setting = System::Singleton<Component::SettingComponent>::find()) {
                pass.settingObject = pass.focusObject.get();
                pass.settingSection = setting->getObject() == pass.focusObject ? setting->sectionIndex : -1;
            }
        });
}

// The exports render through the render service once it exists; the end of each comes back as
// event command 8.
void startOutputService(ServiceList& services)
{
    services.hold<Plugin::OutputService>();
    auto& output = System::Singleton<Plugin::OutputService>::get();
    Dialog::installOutputDialogs(output);
    auto& events = System::Singleton<Event::EventService>::get();
    Event::EventService::CommandHandlers handlers = events.getCommandHandlers();
    handlers.outputFileEnd = [] {
        if (auto* service = System::Singleton<Plugin::OutputService>::find()) {
            service->outputFileEnd();
        }
    };
    events.setCommandHandlers(std::move(handlers));
    output.loadPluginFolder();
    services.noteStep("output plug-ins");
}

// Playback, driven by the main window's message loop; waveforms wait while it or an export runs.
void startPlayback(ServiceList& services)
{
    Render::PlaybackService::messageLoop().install(System::Singleton<Window::WindowService>::find());
    services.hold<Render::PlaybackService>();
    System::Singleton<Cache::CacheService>::get().getWaveformCache().setBusyCheck([] {
        const auto* playback = System::Singleton<Render::PlaybackService>::find();
        return (playback != nullptr && playback->isActive()) || Plugin::OutputService::isSaving();
    });
}

void startServices(ServiceList& services)
{
    // The data folders are made by the first expansion of a path variable, which comes with the
    // setting service reading system.conf.
    installLayerHooks();
    services.hold<Setting::SettingService>();
    System::Process::SetThreadPriority("MainThreadPriority");
    services.hold<System::Logger>();
    services.hold<Translate::TranslateService>();
    services.hold<Plugin::TrustModuleService>();
    System::Singleton<Plugin::TrustModuleService>::get().setQuestion(&Dialog::ConfirmTrustModule::ask);
    System::Clipboard::writeFailureHandler().install([](const std::exception& error) { Dialog::showException(error); });
    services.hold<Media::ImageService>();
    services.hold<Media::Direct2DService>();
    Media::Direct3DService::startUpWarning().install(showStartUpWarning);
    services.hold<Media::Direct3DService>();
    // The sound output touches XAudio2 only when playback first starts. Texture copies and
    // read-backs draw with the shared shaders and states of the drawing resources from the first
    // frame on.
    services.hold<Media::XAudio2Service>();
    services.hold<Resource::ResourceService>();
    services.hold<Event::EventService>();
    services.hold<Window::ShortcutService>();
    services.hold<Window::WindowMouseService>();
    services.hold<Window::WindowService>();
    Dialog::useWindowToolTip();
    // Shown with the wait cursor until the first layout: the plug-ins, caches and windows take
    // their time.
    System::Singleton<Window::WindowService>::get().setProgressText(startUpProgressText, nullptr, 0.0f);
    // The readers load the plug-ins the trust store admits.
    Plugin::InputService::moduleTrust().install(
        [](const std::wstring& path) { return System::Singleton<Plugin::TrustModuleService>::get().checkTrust(path); });
    services.hold<Plugin::InputService>();
    // The exports' writers stand beside the readers; they render only once an export runs.
    startOutputService(services);
    // Filter plug-ins are loaded before the registry, which makes one effect of each.
    services.hold<Plugin::ScriptService>();
    Effect::ScriptRunner::seam().install(std::make_unique<Plugin::ServiceScriptRunner>());
    services.hold<Plugin::FilterPluginService>();
    System::Singleton<Plugin::FilterPluginService>::get().loadPluginFolder();
    services.noteStep("filter plug-ins");
    services.hold<Plugin::ScriptModuleService>();
    // The caches, with the readers' and writers' shared buffers.
    services.hold<Cache::CacheService>();
    Cache::sceneLookup().install(findSceneSource);
    System::Singleton<Cache::CacheService>::get().getModelCache().setModelLoader(
        [](const std::wstring& path, bool adjust) {
            std::shared_ptr<Media::ModelBuffer> model = Effect::loadModelFile(path, adjust);
            const int64_t size = model ? model->getCacheSize() : 0;
            return Cache::ModelCache::Loaded{std::move(model), size};
        });
    services.hold<Effect::EffectService>();
    // The built-in wipes draw with the registry's clip and blur prototypes.
    Resource::TransitionEffects::seam().install(&Effect::registryTransitionEffects());
    // A text's colour tag names the palettes' preset colours.
    Media::PresetColorLookup::seam().install(&Effect::palettePresetColors());
    // The project model finds effects through the registry from here on.
    services.hold<Edit::RegistryLookup>();
    services.hold<Undo::UndoService>();
    services.hold<Edit::EditService>();
    System::Singleton<Undo::UndoService>::get().connect(System::Singleton<Edit::EditService>::get());
    // Every way of closing the main window (the exit items, Alt+F4, its close button) asks first.
    System::Singleton<Window::WindowService>::get().setCloseQuery([] {
        auto* edit = System::Singleton<Edit::EditService>::find();
        return edit == nullptr || edit->getProjectCommands().confirmDiscardProject();
    });
    Dialog::installEditDialogs(System::Singleton<Edit::EditService>::get());
    installEditSeams(System::Singleton<Edit::EditService>::get());
    System::Singleton<Effect::EffectService>::get().getPaletteManager().setUpdateScope(runPaletteUpdate);
    installMediaInputHooks(System::Singleton<Edit::EditService>::get());
    // The render service, then the panels, which until they exist leave their places empty. The
    // preview's display switches stand first, as the render service reads them.
    services.hold<Render::DisplaySettings>();
    services.hold<Render::RenderService>();
    installSceneRenderers();
    // Scene changes and waveforms ask the engine for other frames and the scene's sound.
    Render::SceneRenders::seam().install(&Render::engineSceneRenders());
    startPlayback(services);
    // The timeline first among the panels, then the footer and caption. The order of the panels
    // is the order of the Display menu's window items.
    services.hold<Component::EditComponent>();
    services.hold<Component::StatusComponent>();
    Component::installItemControlMakers();
    Effect::SettingPanel::popupSeam().install(&Component::settingPanelPopups());
    services.hold<Component::SettingComponent>();
    installAnchorPassSnapshot();
    services.hold<Component::PreviewEditComponent>();
    services.hold<Component::EffectColorSettingComponent>();
    services.hold<Component::EffectTimeSettingComponent>();
    services.hold<Component::EffectTextSettingComponent>();
    services.hold<Component::SceneListComponent>();
    services.hold<Component::ObjectListComponent>();
    services.hold<Component::ExplorerWindows>();
    services.hold<Component::LogComponent>();
    // The menus, once every window that adds one exists; the File menu lists the output plug-ins.
    services.hold<Menu::MenuBar>();
    System::Singleton<Menu::MenuBar>::get().createMenus();
    services.noteStep("menus");
    // A change of language rebuilds the menus first, then lays out and refreshes every window.
    services.hold<LanguageRefresh>();
    // Every plug-in, module and script file has been checked by now: the decisions are written
    // once, before the first layout.
    System::Singleton<Plugin::TrustModuleService>::get().saveFile();
    System::Singleton<Window::WindowService>::get().updateLayout();
    System::Singleton<Window::WindowService>::get().setProgressText(L"", nullptr, 0.0f);
    services.noteStep("first layout");
    System::Singleton<Event::EventService>::get().callListeners<Event::ListenerType::Started>();
    services.noteStep("start-up listeners");
}

void runMessageLoop()
{
    System::Singleton<Window::WindowService>::get().processMessage();
}

void stopServices()
{
    // A long waveform computation must not delay shutdown; the player and the render workers stop
    // after the listeners.
    if (auto* caches = System::Singleton<Cache::CacheService>::find()) {
        caches->getWaveformCache().stopForExit();
    }
    if (auto* events = System::Singleton<Event::EventService>::find()) {
        events->callListeners<Event::ListenerType::Exiting>();
    }
    if (auto* playback = System::Singleton<Render::PlaybackService>::find()) {
        playback->stop(false);
    }
    removeSceneRenderers();
    Render::SceneRenders::seam().install(nullptr);
    removeMediaInputHooks();
    if (auto* render = System::Singleton<Render::RenderService>::find()) {
        render->stop();
    }
}

void handleApplicationException(const std::exception& error)
{
    // Shows the error, then writes the exception backup.
    if (auto* edit = System::Singleton<Edit::EditService>::find()) {
        edit->getSessionFiles().applicationException(error);
    } else {
        Dialog::showException(error, Dialog::closingApplication);
    }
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
