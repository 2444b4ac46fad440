#pragma once

// The steps a user takes in the running program, shared by the tests that drive it: where things
// are on screen (timeline cells, the preview's picture, the setting window's sliders), menus and
// drags by real input, typing, a file drop, saving under a typed name, the recent list, and what
// the program shows of the project. Driver thread unless a function says UI thread.
#include "../window/ClientPicture.h"
#include "ProgramDriver.h"
#include "ProgramTestSupport.h"
#include "component/item/EffectItemNumberControl.h"
#include "component/log/LogComponent.h"
#include "component/preview/PreviewEditComponent.h"
#include "component/setting/EffectSetting.h"
#include "component/setting/SettingComponent.h"
#include "component/timeline/EditComponent.h"
#include "component/timeline/EditLayerObjectControl.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/Logger.h"
#include "window/WindowClient.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ProgramTest {

inline POINT screen(POINT client)
{
    ::ClientToScreen(mainWindow(), &client);
    return client;
}

// The main window's client area as it paints it, in the folder; UI thread.
inline void saveClientShot(const std::filesystem::path& path)
{
    RECT client{};
    ::GetClientRect(mainWindow(), &client);
    WindowTest::ClientPicture(mainWindow(), client.right, client.bottom).savePng(path);
}

// The main window's client area as it paints it, kept in %TEMP%\sorvel-window-shots.
inline void keepShot(const UiCalls& ui, const wchar_t* name)
{
    ui.run([name] {
        RECT client{};
        ::GetClientRect(mainWindow(), &client);
        WindowTest::saveShot(WindowTest::ClientPicture(mainWindow(), client.right, client.bottom), name);
    });
}

// The preview's image in client pixels of the main window; UI thread.
inline RECT previewImage()
{
    auto& preview = System::Singleton<Component::PreviewEditComponent>::get();
    const Component::PreviewControl::ImageRect image = preview.picture.updateImageRect();
    const LONG left = preview.picture.video.rect.x + static_cast<LONG>(image.left);
    const LONG top = preview.picture.video.rect.y + static_cast<LONG>(image.top);
    return {left, top, left + static_cast<LONG>(image.right - image.left),
            top + static_cast<LONG>(image.bottom - image.top)};
}

// The centre of the preview's image in screen pixels; UI thread.
inline POINT previewCentre()
{
    const RECT image = previewImage();
    return screen({(image.left + image.right) / 2, (image.top + image.bottom) / 2});
}

// The screen point in the middle of the frame's cell on the layer's row of the timeline; UI thread.
inline POINT timelineCell(int frame, int layer)
{
    auto& timeline = System::Singleton<Component::EditComponent>::get();
    const Component::EditLayerObjectControl& area = *timeline.objectArea;
    const int x = static_cast<int>((timeline.px(frame) + timeline.px(frame + 1)) / 2);
    POINT point{area.rect.x + x,
                area.rect.y + (layer - timeline.view().displayLayer) * timeline.layerHeight + timeline.layerHeight / 2};
    ::ClientToScreen(area.hwnd, &point);
    return point;
}

// Whether the project has changes not saved yet; UI thread.
inline bool projectModified()
{
    return edit().getHooks().getUndo().isModified();
}

// UI thread.
inline std::shared_ptr<Edit::Object> firstObject(int layer)
{
    const auto& objects = edit().getCurrentScene()->getLayer(layer).objects;
    return objects.empty() ? nullptr : objects.front();
}

// The slider of the setting window that shows the named number of the focused object; UI thread.
inline Component::EffectItemNumberControl* shownNumber(const wchar_t* name)
{
    for (const auto& panel : System::Singleton<Component::SettingComponent>::get().getPanels()) {
        for (const auto& control : panel->items) {
            const Effect::EffectItem* item = control->getItem();
            if (item != nullptr && item->name == std::wstring(name)) {
                return dynamic_cast<Component::EffectItemNumberControl*>(control.get());
            }
        }
    }
    return nullptr;
}

// Turns the wheel over the setting window until `shown` holds (a control there shows whole);
// whether it came to hold.
inline bool scrollSettingUntil(const UiCalls& ui, const std::function<bool()>& shown)
{
    const POINT centre = ui.get<POINT>([] {
        const Window::Rect& rect = System::Singleton<Component::SettingComponent>::get().rect;
        return screen({rect.x + rect.width / 2, rect.y + rect.height / 2});
    });
    const auto position = [&ui] {
        return ui.get<int>([] { return System::Singleton<Component::SettingComponent>::get().getScrollPosition(); });
    };
    WindowTest::RealInput::moveTo(centre);
    for (int turn = 0; turn < 40; ++turn) {
        if (ui.get<bool>(shown)) {
            return true;
        }
        // Calls sent to the UI thread overtake queued input: each turn waits for its scroll, so
        // that no turn still queued moves the controls after `shown` held.
        const int before = position();
        WindowTest::RealInput::wheel(-WHEEL_DELTA);
        waitFor([&] { return position() != before; }, 2000);
    }
    return ui.get<bool>(shown);
}

// The object's first item of the name and type; UI thread.
template <typename Item> Item& itemOf(const Edit::Object& object, const wchar_t* name)
{
    for (const auto& effect : object.effects) {
        for (Effect::EffectItem* entry : effect->items) {
            if (entry->name == std::wstring(name)) {
                return dynamic_cast<Item&>(*entry);
            }
        }
    }
    throw std::runtime_error("no item");
}

inline Effect::EffectItemNumber& number(const Edit::Object& object, const wchar_t* name)
{
    return itemOf<Effect::EffectItemNumber>(object, name);
}

// Opens the popup shown last at an item, then its submenu's item, with clicks; false when either
// did not show.
inline bool clickPopupPath(const std::wstring& item, const std::wstring& subItem)
{
    using WindowTest::RealInput;
    const HWND popup = WindowTest::MenuPopups::waitForAnyPopup();
    const HMENU menu = popup != nullptr ? WindowTest::MenuPopups::shownMenu(popup) : nullptr;
    const int position = menu != nullptr ? itemPosition(menu, item) : -1;
    if (!clickShownItem(menu, position)) {
        RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    const HMENU sub = ::GetSubMenu(menu, position);
    if (sub == nullptr || !WindowTest::MenuPopups::waitForMenu(sub) ||
        !clickShownItem(sub, itemPosition(sub, subItem))) {
        RealInput::pressKeys({}, VK_ESCAPE);
        RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    return true;
}

// An object of the kind added from the timeline's menu at the cell; whether the menu showed it.
inline bool addObjectFromTimeline(const UiCalls& ui, int frame, int layer, const std::wstring& kind)
{
    WindowTest::RealInput::clickAt(ui.get<POINT>([frame, layer] { return timelineCell(frame, layer); }),
                                   MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    return clickPopupPath(L"オブジェクトを追加", kind);
}

// Presses on the point, moves by (dx, dy) in four steps and releases.
inline void drag(POINT from, int dx, int dy = 0)
{
    using WindowTest::RealInput;
    RealInput::pressAndMove(from, dx, dy);
    RealInput::button(MOUSEEVENTF_LEFTUP);
}

// The characters as typed keys of their own (VK_PACKET), which reach the focused editor as WM_CHAR.
inline void typeText(const std::wstring& text)
{
    for (const wchar_t c : text) {
        for (const DWORD flags : {DWORD(KEYEVENTF_UNICODE), DWORD(KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = c;
            input.ki.dwFlags = flags;
            ASSERT_EQ(::SendInput(1, &input, sizeof(INPUT)), 1u);
            WindowTest::RealInput::pump(30);
        }
    }
}

// Whether the first object of the layer has the focus and the setting window shows its item.
inline bool showsFocused(const UiCalls& ui, int layer, const wchar_t* shownItem = L"X")
{
    return ui.get<bool>([layer, shownItem] {
        const auto object = firstObject(layer);
        return object && edit().getCurrentScene()->editState.focusObject == object && shownNumber(shownItem) != nullptr;
    });
}

// A left click on the cell of the layer's first object: it gets the focus and the setting window
// shows it with the named number.
inline bool focusObject(const UiCalls& ui, int layer, const wchar_t* shownItem = L"X")
{
    // The click is handled, press and release, before this returns: keys pressed next would
    // otherwise reach the program first, Ctrl then held down for the late click. A focus the
    // object has already would end the wait before the press is handled, so it goes first.
    // The cell's place is read once the program has handled what it posted (a project just
    // opened, for one).
    ui.drainPosted();
    ui.run([] { edit().getFocus().setFocusObject(nullptr); });
    WindowTest::RealInput::clickAt(ui.get<POINT>([layer] { return timelineCell(0, layer); }));
    const bool focused = waitFor([&ui, layer, shownItem] {
        return showsFocused(ui, layer, shownItem) &&
               ui.get<bool>([] { return !System::Singleton<Component::EditComponent>::get().objectArea->pressed; });
    });
    if (!focused) {
        ADD_FAILURE() << "the click on the object did not focus it; the screen: "
                      << keepScreen(L"focus-object-failed.png").string();
    }
    return focused;
}

// The files dropped on the screen point as a file manager's drag delivers them: the shell's data
// object through the main window's registered drop target; whether the target took them. UI thread.
inline bool dropFiles(const std::vector<std::filesystem::path>& files, POINT point)
{
    auto* target = static_cast<IDropTarget*>(::GetPropW(mainWindow(), L"OleDropTargetInterface"));
    if (target == nullptr || files.empty()) {
        return false;
    }
    std::vector<PIDLIST_ABSOLUTE> items;
    std::vector<PCUITEMID_CHILD> children;
    Microsoft::WRL::ComPtr<IShellFolder> parent;
    for (const auto& file : files) {
        PIDLIST_ABSOLUTE item = nullptr;
        PCUITEMID_CHILD child = nullptr;
        if (FAILED(::SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr))) {
            break;
        }
        items.push_back(item);
        parent.Reset();
        if (FAILED(::SHBindToParent(item, IID_PPV_ARGS(&parent), &child))) {
            break;
        }
        children.push_back(child);
    }
    Microsoft::WRL::ComPtr<IDataObject> data;
    if (children.size() == files.size()) {
        parent->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()), children.data(), IID_IDataObject, nullptr,
                              &data);
    }
    for (PIDLIST_ABSOLUTE item : items) {
        ::ILFree(item);
    }
    if (!data) {
        return false;
    }
    const POINTL at{point.x, point.y};
    DWORD effect = DROPEFFECT_COPY;
    if (target->DragEnter(data.Get(), MK_LBUTTON, at, &effect) != S_OK || effect == DROPEFFECT_NONE) {
        target->DragLeave();
        return false;
    }
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, at, &effect);
    effect = DROPEFFECT_COPY;
    return target->Drop(data.Get(), MK_LBUTTON, at, &effect) == S_OK && effect != DROPEFFECT_NONE;
}

// Save As from its shortcut, the name typed into the system's dialog; the project's path after it.
inline std::wstring saveAsTyped(const UiCalls& ui, const std::filesystem::path& typed)
{
    const HWND main = mainWindow();
    WindowTest::RealInput::pressKeys({VK_CONTROL, VK_SHIFT}, 'S');
    const HWND dialog = waitForDialog(main);
    const HWND name = dialog != nullptr ? fileNameField(dialog) : nullptr;
    if (name == nullptr) {
        ADD_FAILURE() << "the save dialog and its name field";
        return {};
    }
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.wstring().c_str()));
    pressOk(dialog);
    waitFor([&] { return openDialogs(main).empty(); });
    return ui.get<std::wstring>([] { return edit().getProject().path; });
}

// File > 最近使ったプロジェクト > the first entry, by clicks and its number key; false when a
// menu did not show.
inline bool openRecentProject(HWND main)
{
    using WindowTest::RealInput;
    const HMENU file = window().fileMenu.getHandle();
    const int position = itemPosition(file, L"最近使ったプロジェクト");
    if (position < 0 || !clickMenuItem(main, 0, file, L"最近使ったプロジェクト")) {
        return false;
    }
    // A menu left open would hold the program's messages for the rest of the test.
    if (!WindowTest::MenuPopups::waitForMenu(::GetSubMenu(file, position))) {
        RealInput::pressKeys({}, VK_ESCAPE);
        RealInput::pressKeys({}, VK_ESCAPE);
        return false;
    }
    RealInput::pressKeys({}, '1');
    return true;
}

// The preview's picture area as the window paints it.
struct PreviewPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool operator==(const PreviewPixels&) const = default;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // The mean x of the pixels that differ from the top-left one (the frame's background);
    // negative when there are none.
    double inkCentreX() const
    {
        double sum = 0;
        size_t count = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y) != pixels[0]) {
                    sum += x;
                    ++count;
                }
            }
        }
        return count > 0 ? sum / static_cast<double>(count) : -1.0;
    }
};

// UI thread.
inline PreviewPixels previewPixels()
{
    const RECT image = previewImage();
    RECT client{};
    ::GetClientRect(mainWindow(), &client);
    const WindowTest::ClientPicture shot(mainWindow(), client.right, client.bottom);
    PreviewPixels result;
    result.width = image.right - image.left;
    result.height = image.bottom - image.top;
    for (int y = 0; y < result.height; ++y) {
        for (int x = 0; x < result.width; ++x) {
            result.pixels.push_back(shot.at(image.left + x, image.top + y));
        }
    }
    return result;
}

// Waits until the preview renders asked for so far have reached the window: the render workers
// have run them and the UI thread has taken the frames they posted. Driver thread.
inline void waitForPreviewRenders(const UiCalls& ui)
{
    Render::RenderVideoWorker& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
    video.getFrameWorker().waitIdle();
    video.getObjectWorker().waitIdle();
    ui.drainPosted();
}

// Waits until the preview shows the same picture twice in a row, each read after the renders
// asked for before it: two equal reads alone may both precede a render still on its way.
inline PreviewPixels settledPreview(const UiCalls& ui)
{
    PreviewPixels last;
    waitFor([&] {
        waitForPreviewRenders(ui);
        const PreviewPixels next = ui.get<PreviewPixels>(previewPixels);
        const bool same = next == last && next.inkCentreX() >= 0;
        last = next;
        return same;
    });
    return last;
}

// What the timeline, the setting window and the preview show of the project.
struct Shown {
    // Per layer with objects: start, end and effect names of each object.
    std::map<int, std::vector<std::wstring>> rows;
    // Every number the setting window shows of the focused object, by item name.
    std::map<std::wstring, double> values;
    PreviewPixels preview;
};

// UI thread.
inline Shown readShown()
{
    Shown shown;
    const Edit::Scene& scene = *edit().getCurrentScene();
    for (int layer = 0; layer < scene.getLayerCount(); ++layer) {
        for (const auto& object : scene.getLayer(layer).objects) {
            std::wstring row = std::to_wstring(object->start) + L"-" + std::to_wstring(object->end);
            for (const auto& effect : object->effects) {
                row += L" ";
                row += effect->name;
            }
            shown.rows[layer].push_back(row);
        }
    }
    for (const auto& panel : System::Singleton<Component::SettingComponent>::get().getPanels()) {
        for (const auto& control : panel->items) {
            if (auto* number = dynamic_cast<Component::EffectItemNumberControl*>(control.get())) {
                shown.values[number->getItem()->name] = number->startSlider.getValue();
            }
        }
    }
    shown.preview = previewPixels();
    return shown;
}

// The rectangles of the visible docked panels by section name. UI thread.
inline std::map<std::string, Window::Rect> panelRects()
{
    std::map<std::string, Window::Rect> rects;
    for (const Window::WindowClient* client : window().getDockedClients()) {
        if (!client->isHidden()) {
            rects[client->layout.getSectionName()] = client->rect;
        }
    }
    return rects;
}

inline bool sameRects(const std::map<std::string, Window::Rect>& a, const std::map<std::string, Window::Rect>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.first == y.first && x.second.x == y.second.x && x.second.y == y.second.y &&
                      x.second.width == y.second.width && x.second.height == y.second.height;
           });
}

// Whether every panel has room of its own: a positive size, overlapping no other.
inline bool panelsApart(const std::map<std::string, Window::Rect>& rects)
{
    for (auto a = rects.begin(); a != rects.end(); ++a) {
        if (a->second.width <= 0 || a->second.height <= 0) {
            return false;
        }
        for (auto b = std::next(a); b != rects.end(); ++b) {
            const Window::Rect& p = a->second;
            const Window::Rect& q = b->second;
            if (p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height) {
                return false;
            }
        }
    }
    return true;
}

inline Component::LogComponent& logPanel()
{
    return System::Singleton<Component::LogComponent>::get();
}

// The number of lines the logger keeps for the log window. UI thread.
inline int keptLogLines()
{
    System::Logger& logger = System::Singleton<System::Logger>::get();
    const std::lock_guard lock(logger.getMutex());
    return static_cast<int>(logger.getViewLines().size());
}

// Pixel rows of the log view that hold any colour but its most common one, read from the window.
inline int inkedLogRows()
{
    const Window::Rect view = logPanel().view.rect;
    RECT client{};
    ::GetClientRect(mainWindow(), &client);
    const WindowTest::ClientPicture shot(mainWindow(), client.right, client.bottom);
    std::map<uint32_t, int> counts;
    for (int y = view.y; y < view.y + view.height; ++y) {
        for (int x = view.x; x < view.x + view.width; ++x) {
            ++counts[shot.at(x, y)];
        }
    }
    if (counts.empty()) {
        return 0;
    }
    const uint32_t background = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
    int rows = 0;
    for (int y = view.y; y < view.y + view.height; ++y) {
        for (int x = view.x; x < view.x + view.width; ++x) {
            if (shot.at(x, y) != background) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

} // namespace ProgramTest
