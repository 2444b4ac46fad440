/*
 * Builds the display menu from top to bottom. It adds one toggle per window client, ordered by the
 * client's number, with explorer windows grouped in a submenu whose captions are recomputed each
 * time they are asked for. Then come preview and timeline zoom items, check-marked display
 * toggles, a level-meter toggle and a playback submenu. Each action and check callback looks up
 * its component or window when it runs, not when the menu is built. When the target is absent, the
 * action does nothing and the check reads as unchecked.
 */
#include "menu/DisplayMenu.h"

#include "component/explorer/ExplorerComponent.h"
#include "component/preview/PreviewEditComponent.h"
#include "component/timeline/EditComponent.h"
#include "edit/EditCommand.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "render/context/DisplaySettings.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/WindowService.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Menu {

namespace {

// These lookups run at click or check time and may return null; every caller here tests the result
// before using it.
Component::PreviewEditComponent* preview()
{
    return System::Singleton<Component::PreviewEditComponent>::find();
}

Component::EditComponent* timeline()
{
    return System::Singleton<Component::EditComponent>::find();
}

Render::DisplaySettings* display()
{
    return System::Singleton<Render::DisplaySettings>::find();
}

// Each option matters in one direction only: returnToStart when a stop happens, fillBufferFirst
// when playback starts.
struct PlayOrStop {
    // A stop goes back to where playback started.
    bool returnToStart = false;
    // Playback waits until the buffer is full.
    bool fillBufferFirst = false;
};

// Playing: stop; else play.
void playOrStop(PlayOrStop options)
{
    if (Component::isPreviewPlaying()) {
        Component::stopPreview(options.returnToStart);
    } else {
        Component::playPreview(options.fillBufferFirst);
    }
}

// A folder's "&" is a character of its name, not the mark of an access key.
std::wstring escapeMnemonics(const std::wstring& text)
{
    std::wstring escaped;
    for (const wchar_t c : text) {
        escaped += c;
        if (c == L'&') {
            escaped += L'&';
        }
    }
    return escaped;
}

// A zoom of 0 is the window-size entry. The preview is repainted at once, and nothing happens
// without a preview window.
void setPreviewZoom(int zoom)
{
    if (auto* window = preview()) {
        window->displayZoom = zoom;
        window->picture.video.procPaint();
    }
}

} // namespace

// Keeps references only; menu_ is the window service's own displayMenu, so the service must
// outlive this object.
DisplayMenu::DisplayMenu(Window::WindowService& windows) : windows_(windows), menu_(windows.displayMenu) {}

// Steps by 10 %, rounds and clamps to 10–4000. Zoom 100 goes to 110 when zooming in or 90 when
// zooming out, and zooming out then in gives 99, not 100. With zoom 0 and a fit of 237, zooming in
// gives 261.
int DisplayMenu::stepZoom(int zoom, int fit, bool zoomIn)
{
    const float from = static_cast<float>(zoom > 0 ? zoom : fit);
    const float to = from * (zoomIn ? 1.1f : 0.9f);
    return static_cast<int>(std::clamp(std::lround(to), 10L, 4000L));
}

// The shortcut is registered against the top display menu even when the item sits in a submenu; a
// shortcut of 0 is passed through unchanged.
Window::TopMenuItem DisplayMenu::add(Window::BaseMenu& menu, const wchar_t* caption, std::function<void()> action,
                                     int32_t shortcut)
{
    const Window::TopMenuItem item{menu.insertItem(caption, std::move(action)), &menu_};
    windows_.registerShortcut(item, shortcut);
    return item;
}

// Lists only entries whose client pointer is set. Sections whose names begin with
// "Window.explorer" go to a submenu, and the others go straight into the top menu.
void DisplayMenu::addWindowItems()
{
    struct Entry {
        int32_t number;
        std::wstring id;
    };
    std::vector<Entry> entries;
    for (const auto& [id, reference] : windows_.getClientIds()) {
        if (reference.client) {
            entries.push_back({reference.number, id});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    std::vector<Entry> explorers;
    auto addToggle = [this](Window::BaseMenu& menu, const std::wstring& id) {
        // The item looks its window up at each use: a rebuilt window keeps its entry.
        // The menu object may go; the window service stays as long as the menu bar.
        auto window = [windows = &windows_, id]() -> Window::WindowClient* {
            const auto found = windows->getClientIds().find(id);
            return found != windows->getClientIds().end() ? found->second.client : nullptr;
        };
        const Window::TopMenuItem item = add(menu, id.c_str(), [window] {
            if (Window::WindowClient* client = window()) {
                client->toggleVisible();
            }
        });
        windows_.setCheckCallback(item.item, [window] {
            const Window::WindowClient* client = window();
            return client && !client->isHidden();
        });
        return item;
    };
    for (const Entry& entry : entries) {
        // The id came from the same map just above, so at cannot miss here.
        const Window::WindowClient* client = windows_.getClientIds().at(entry.id).client;
        if (client->layout.getSectionName().rfind("Window.explorer", 0) == 0) {
            explorers.push_back(entry);
        } else {
            addToggle(menu_, entry.id);
        }
    }
    // The submenu is created even when there is no explorer window.
    Window::BaseMenu explorerMenu(menu_, L"メディアエクスプローラー");
    for (const Entry& entry : explorers) {
        const Window::TopMenuItem item = addToggle(explorerMenu, entry.id);
        // Where the window is: its bookmark's name or its folder, else its title.
        auto shown = std::make_shared<std::wstring>();
        windows_.setTextCallback(item.item, [windows = &windows_, id = entry.id, shown]() -> const wchar_t* {
            const auto found = windows->getClientIds().find(id);
            const auto* explorer = found != windows->getClientIds().end()
                                       ? dynamic_cast<const Component::ExplorerComponent*>(found->second.client)
                                       : nullptr;
            *shown = explorer ? explorer->getDisplayName() : std::wstring();
            *shown = shown->empty() ? Window::translateMenuText(id.c_str()) : escapeMnemonics(*shown);
            return shown->c_str();
        });
    }
}

// Without the setting service, only the zoom-in and zoom-out items are added; the preset list
// comes from the PreviewZoom value.
void DisplayMenu::addPreviewZoom()
{
    Window::BaseMenu zoom(menu_, L"プレビュー編集の拡大表示");
    const auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting) {
        for (const int value :
             Component::PreviewControl::parseZoomList(setting->system.config.getValue("PreviewZoom"))) {
            const std::wstring caption = value == 0 ? L"WindowSize" : std::to_wstring(value) + L"%";
            add(zoom, caption.c_str(), [value] { setPreviewZoom(value); });
        }
    }
    zoom.insertSeparator();
    for (const bool in : {true, false}) {
        add(
            zoom, in ? L"ズームイン" : L"ズームアウト",
            [in] {
                if (auto* window = preview()) {
                    setPreviewZoom(stepZoom(window->displayZoom, window->getFitZoom(), in));
                }
            },
            in ? VK_ADD : VK_SUBTRACT);
    }
}

void DisplayMenu::addTimelineZoom()
{
    Window::BaseMenu zoom(menu_, L"レイヤー編集の拡大表示");
    for (const bool in : {true, false}) {
        add(
            zoom, in ? L"ズームイン(レイヤー)" : L"ズームアウト(レイヤー)",
            [in] {
                if (auto* window = timeline()) {
                    window->stepZoomBy(in ? 1 : -1);
                }
            },
            in ? VK_OEM_7 : VK_OEM_5);
    }
}

// The action calls the given member function, and the check mark shows whether the given int
// setting is nonzero.
void DisplayMenu::addTimelineToggle(const wchar_t* caption, void (Component::EditComponent::*toggle)(),
                                    int Component::EditComponent::Settings::*setting)
{
    const Window::TopMenuItem item = add(menu_, caption, [toggle] {
        if (auto* window = timeline()) {
            (window->*toggle)();
        }
    });
    windows_.setCheckCallback(item.item, [setting] { return timeline() && timeline()->settings.*setting != 0; });
}

void DisplayMenu::createMenu()
{
    addWindowItems();
    menu_.insertSeparator();
    addPreviewZoom();
    addTimelineZoom();
    menu_.insertSeparator();
    addTimelineToggle(L"グリッド(BPM)の表示", &Component::EditComponent::toggleTempoGrid,
                      &Component::EditComponent::Settings::tempoGrid);
    struct Toggle {
        const wchar_t* caption;
        int Render::DisplaySettings::*setting;
        void (*command)(bool);
    };
    const Toggle toggles[] = {
        {L"グリッド(XY軸)の表示", &Render::DisplaySettings::gridXY, &Edit::EditCommand::setGridXY},
        {L"グリッド(カメラ制御)の表示", &Render::DisplaySettings::cameraGrid, &Edit::EditCommand::setCameraGrid},
        {nullptr, nullptr, nullptr},
        {L"編集視点(カメラ制御)表示", &Render::DisplaySettings::cameraFreeView, &Edit::EditCommand::setCameraFreeView},
        {L"クリッピングオブジェクトの視覚化", &Render::DisplaySettings::visibleClippingObject,
         &Edit::EditCommand::setVisibleClippingObjectView},
    };
    // The waveform item is inserted at the null row, so it appears between the camera-grid and
    // free-view items.
    for (const Toggle& toggle : toggles) {
        // The timeline's waveform switch stands between the preview's switches.
        if (!toggle.caption) {
            addTimelineToggle(L"音声波形の表示", &Component::EditComponent::toggleWaveform,
                              &Component::EditComponent::Settings::displayWaveform);
            continue;
        }
        // The toggle is captured by value, so the callbacks do not depend on the local array. The
        // command gets the opposite of the current setting, true when the setting is 0.
        const Window::TopMenuItem item = add(menu_, toggle.caption, [toggle] {
            if (const auto* settings = display()) {
                toggle.command(settings->*toggle.setting == 0);
            }
        });
        windows_.setCheckCallback(item.item, [toggle] {
            const auto* settings = display();
            return settings && settings->*toggle.setting != 0;
        });
    }
    const Window::TopMenuItem meter = add(menu_, L"音量レベルメーターの表示", [] {
        if (auto* window = preview()) {
            window->setVisibleLevelMeter(!window->isLevelMeterVisible());
        }
    });
    windows_.setCheckCallback(meter.item, [] { return preview() && preview()->isLevelMeterVisible(); });
    menu_.insertSeparator();
    Window::BaseMenu playback(menu_, L"プレビュー再生");
    // Only the pause variant is bound to the space key; the other two items return to the start
    // point on stop.
    add(playback, L"プレビュー再生・停止", [] { playOrStop({.returnToStart = true}); });
    add(
        playback, L"プレビュー再生・一時停止", [] { playOrStop({}); }, VK_SPACE);
    add(playback, L"再生バッファの最大まで取得して再生",
        [] { playOrStop({.returnToStart = true, .fillBufferFirst = true}); });
}

} // namespace Menu
