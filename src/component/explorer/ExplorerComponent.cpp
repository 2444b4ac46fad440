/*
 * Builds the media explorer panels and handles the bookmark list they share. Each
 * ExplorerComponent lays out a header of three navigation buttons, a path row holding the path box
 * and bookmark button, and an ExplorerControl below, all inside one container that updateLayout
 * places on each move. Navigation from the buttons, a typed path, a bookmark or the context menu
 * goes through the view. The view's navigate callback and the ExplorerBookmarks event both lead to
 * updatePathText. Only the window of index 0 loads and saves the static bookmark list, and
 * ExplorerWindows builds the windows from the layout setting and tears them down in reverse.
 */
#include "component/explorer/ExplorerComponent.h"

#include "event/EventService.h"
#include "media/VectorIcon.h"
#include "plugin/input/InputService.h"
#include "setting/Metric.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "window/BaseMenu.h"
#include "window/ListBox.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"
#include "window/WindowRenderTarget.h"

#include <cwctype>
#include <deque>

namespace Component {

namespace {

// Returns the event service each window registers its listeners with, and throws when start-up has
// not created it instead of handing on a null.
Event::EventService& explorerEvents()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (events == nullptr) {
        throw System::Exception::fromMessage("Component::ExplorerComponent", "event service not created.");
    }
    return *events;
}

// Makes the same check for the setting service, whose main store each view is given and whose
// layout supplies the window count.
Setting::SettingService& settingService()
{
    auto* setting = System::Singleton<Setting::SettingService>::find();
    if (setting == nullptr) {
        throw System::Exception::fromMessage("Component::ExplorerComponent", "setting service not created.");
    }
    return *setting;
}

// The window service keeps the id pointers of its panels: they stay for the whole run.
const wchar_t* windowTitle(int index)
{
    // A deque keeps its elements in place when it grows at the end, so c_str pointers handed out
    // earlier stay valid. For index 2 on an empty deque, titles numbered 1, 2 and 3 are added and
    // the third is returned.
    static std::deque<std::wstring> titles;
    while (titles.size() <= static_cast<size_t>(index)) {
        titles.push_back(L"メディアエクスプローラー:" + std::to_wstring(titles.size() + 1));
    }
    return titles[static_cast<size_t>(index)].c_str();
}

std::string sectionName(int index)
{
    // Index 0 gives "Window.explorer:1", so section numbers match the title numbers.
    return "Window.explorer:" + std::to_string(index + 1);
}

Window::DefaultLayout explorerLayout(int index)
{
    // Every window gets the same four ratios and the same 0; only the last flag differs, and it is
    // set for index 0 alone.
    return {0.0f, 0.0f, 0.2f, 0.7f, 0, index == 0};
}

// Folders and the files a media reader takes: what can be dropped onto the timeline.
bool isMediaFile(const std::wstring& path)
{
    const auto* input = System::Singleton<Plugin::InputService>::find();
    if (input == nullptr) {
        // Without the input service there are no extension lists, so every path is let through.
        return true;
    }
    const size_t dot = path.find_last_of(L'.');
    // A dot followed later by a separator belongs to a folder name, so a path like "C:\a.b\clip"
    // has no extension and is rejected.
    if (dot == std::wstring::npos || path.find_first_of(L"\\/", dot) != std::wstring::npos) {
        return false;
    }
    std::wstring extension = path.substr(dot + 1);
    // The extension is compared in lower case, so "CLIP.MP4" is looked up as "mp4".
    for (wchar_t& c : extension) {
        c = static_cast<wchar_t>(::towlower(c));
    }
    return input->getVideoExtList().contains(extension) || input->getAudioExtList().contains(extension) ||
           input->getImageExtList().contains(extension);
}

// The application's own folders of the context menu, as path variables.
constexpr struct {
    const wchar_t* caption;
    const wchar_t* folder;
} applicationFolders[] = {
    {L"アプリケーションデータフォルダ", L"%AppData%\\"},
    {L"スクリプトフォルダ", L"%Script%\\"},
    {L"プラグインフォルダ", L"%Plugin%\\"},
    {L"図形ファイルフォルダ", L"%Figure%\\"},
    {L"遷移画像ファイルフォルダ", L"%Transition%\\"},
    {L"エイリアスファイルフォルダ", L"%Alias%\\"},
    {L"初期値・プリセットフォルダ", L"%Default%\\"},
    {L"バックアップファイルフォルダ", L"%Backup%\\"},
    {L"ログファイルフォルダ", L"%Log%\\"},
    {L"言語ファイルフォルダ", L"%Language%\\"},
};

} // namespace

ExplorerComponent::ExplorerComponent(int index)
    : WindowClientRenderTarget(windowTitle(index), sectionName(index), explorerLayout(index), KindDockedOnly),
      EventInstance(explorerEvents()),
      backButton(container, 0, 0, Setting::Metric::ExplorerHeaderHeight, Setting::Metric::ExplorerHeaderHeight),
      forwardButton(container, Setting::Metric::ExplorerHeaderHeight, 0, Setting::Metric::ExplorerHeaderHeight,
                    Setting::Metric::ExplorerHeaderHeight),
      upButton(container, 2 * Setting::Metric::ExplorerHeaderHeight, 0, Setting::Metric::ExplorerHeaderHeight,
               Setting::Metric::ExplorerHeaderHeight),
      pathRow(container, 3 * Setting::Metric::ExplorerHeaderHeight, 0, 0, Setting::Metric::ExplorerHeaderHeight),
      pathBox(pathRow, 0, -Setting::Metric::ExplorerHeaderHeight),
      bookmarkButton(pathRow, -Setting::Metric::ExplorerHeaderHeight, 0, 0, 0),
      view(container, 0, Setting::Metric::ExplorerHeaderHeight, 0, 0, sectionName(index),
           settingService().getMainStore()),
      index_(index)
{
    acceptsContextMenu = true;
    mouseService->removeMouse(&pathRow);
    const struct {
        Control::IconButtonControl& button;
        const Media::VectorIcon& icon;
        const wchar_t* tip;
        UINT flags;
    } headerButtons[] = {
        {backButton, Media::Icons::leftArrow, L"前に戻る", SBSP_NAVIGATEBACK},
        {forwardButton, Media::Icons::rightArrow, L"次に移動", SBSP_NAVIGATEFORWARD},
        {upButton, Media::Icons::upArrow, L"親のフォルダに移動", SBSP_PARENT},
    };
    // Each lambda captures the flags by value because the array is gone once the constructor
    // returns. The icon pointers point at the shared icons the array refers to, not into the array
    // itself.
    for (const auto& each : headerButtons) {
        each.button.icon = &each.icon;
        each.button.toolTipText = each.tip;
        each.button.clickCallback = [this, flags = each.flags](Control::ButtonControl&) { view.browseRelative(flags); };
    }
    bookmarkButton.icon = &Media::Icons::list;
    bookmarkButton.toolTipText = L"ブックマークを表示";
    bookmarkButton.clickCallback = [this](Control::ButtonControl&) { showBookmarkMenu(); };

    pathBox.centerVertically = true;
    // The filter admits only characters outside 0x00 to 0x1f, so control characters are kept out
    // of the typed path.
    pathBox.setInputFilter(L"[^\\x00-\\x1f]");
    // Only Enter is taken and navigates to the typed text; every other key is reported as not
    // handled.
    pathBox.keyCallback = [this](int key) {
        if (key != VK_RETURN) {
            return false;
        }
        view.navigate(pathBox.text);
        return true;
    };

    view.defaultColumns = {Control::ExplorerControl::itemNameDisplay, Control::ExplorerControl::itemSize,
                           Control::ExplorerControl::dateModified};
    view.fileFilter = isMediaFile;
    // procContextMenu does not use its coordinates, so zeros are passed.
    view.contextMenuCallback = [this] { procContextMenu(0, 0); };
    view.navigateCallback = [this](Control::ExplorerControl&) { updatePathText(); };
    // Any bookmark change can rename the current folder's display, so every window refreshes its
    // path text.
    addListener<Event::ListenerType::ExplorerBookmarks>([this] { updatePathText(); });
    // The list is static and shared, so it is read once, by the first window.
    if (index_ == 0) {
        loadBookmarks();
    }
    // Shows the starting folder and places the controls before the first paint.
    updatePathText();
    procMove();
}

ExplorerComponent::~ExplorerComponent()
{
    // Only the window that loaded the file writes it back.
    if (index_ == 0) {
        saveBookmarks();
    }
}

void ExplorerComponent::recreateClient()
{
    // These windows are docked only, so rebuilding the client as a floating window is refused.
    throw System::Exception::fromMessage("Component::ExplorerComponent::recreateClient", "not support floating window");
}

void ExplorerComponent::procMove()
{
    container.updateLayout();
}

void ExplorerComponent::procPaint()
{
    // There is nothing to draw into while the window is hidden or has zero size.
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    // The header's buttons draw only their icons: the row under them is cleared first, or a
    // path drawn there before a resize would stay under them.
    fillRectangle(0, 0, rect.width, Setting::Metric::ExplorerHeaderHeight, solidBrush(Brush::Background));
    // Children paint in container order over the cleared header row.
    for (Window::WindowControl* control : container.controls) {
        control->procPaint();
    }
}

std::wstring ExplorerComponent::getDisplayName() const
{
    // The match is an exact, case-sensitive comparison with the unexpanded path, and the first
    // match wins. With two bookmarks on one folder, the earlier name is shown.
    for (const Bookmark& bookmark : getBookmarks()) {
        if (bookmark.path == view.folderPath) {
            return bookmark.name;
        }
    }
    return view.folderPath;
}

void ExplorerComponent::updatePathText()
{
    pathBox.text = getDisplayName();
    // The old caret may lie past the new text: a caret of 20 on a 12-character name becomes 12,
    // and the selection collapses onto it.
    pathBox.caret = std::min(pathBox.caret, static_cast<int>(pathBox.text.size()));
    pathBox.anchor = pathBox.caret;
    pathBox.selectStart = pathBox.selectEnd = 0;
    pathBox.updateTextLayout();
    pathBox.updateScroll();
    // Repaints only the path box at once, in its own draw scope, rather than the whole window.
    if (!isHidden() && rect.width > 0 && rect.height > 0) {
        const Window::WindowRenderTarget::DrawScope scope(getRenderTarget());
        pathBox.procPaint();
    }
}

void ExplorerComponent::showBookmarkMenu()
{
    auto& bookmarks = getBookmarks();
    // An empty list would open an empty box, so a three-second tip is shown instead.
    if (bookmarks.empty()) {
        Window::ToolTips::showAtCursor(L"ブックマークを追加すると表示されます", 3000);
        return;
    }
    Window::ListBox::initialize();
    // The list is sorted before the search, so the selected index matches the order in which the
    // entries are listed.
    sortBookmarks();
    int selected = -1;
    // The loop does not stop at a match, so with duplicates the last bookmark of the current
    // folder is marked.
    for (size_t i = 0; i < bookmarks.size(); ++i) {
        if (bookmarks[i].path == view.folderPath) {
            selected = static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < bookmarks.size(); ++i) {
        // Each entry captures its path by value, so later edits to the list do not change what an
        // open box navigates to.
        Window::ListBox::addEntry(
            bookmarks[i].name, [this, path = bookmarks[i].path] { view.navigate(path); },
            static_cast<int>(i) == selected);
    }
    // The box opens over the path row, with this window recorded as its owner.
    Window::ListBox::show(hwnd, pathRow.rect.x, pathRow.rect.y, pathRow.rect.width, pathRow.rect.height, this);
}

void ExplorerComponent::navigateToVariable(const wchar_t* folder)
{
    std::wstring path = folder;
    // Variables such as "%Plugin%" are expanded in place before the view sees the path.
    System::FileName::expandVariable(path);
    view.navigate(path);
}

void ExplorerComponent::procContextMenu(int, int)
{
    // Copies the folder, so the menu's actions use the folder as it was when the menu was built,
    // whatever the view does meanwhile.
    const std::wstring folder = view.folderPath;
    bool bookmarked = false;
    for (const Bookmark& bookmark : getBookmarks()) {
        bookmarked = bookmarked || bookmark.path == folder;
    }
    Window::PopupMenu menu;
    // Exactly one of add and remove is enabled, depending on whether the current folder is already
    // bookmarked.
    const Window::MenuItem add = menu.insertItem(L"ブックマークに追加", [folder] { addBookmark(folder); });
    const Window::MenuItem remove = menu.insertItem(L"ブックマークから削除", [folder] {
        removeBookmarks([&folder](const Bookmark& bookmark) { return bookmark.path == folder; });
    });
    ::EnableMenuItem(add.menu, static_cast<UINT>(add.commandId), MF_BYCOMMAND | (bookmarked ? MF_GRAYED : MF_ENABLED));
    ::EnableMenuItem(remove.menu, static_cast<UINT>(remove.commandId),
                     MF_BYCOMMAND | (bookmarked ? MF_ENABLED : MF_GRAYED));
    menu.insertSeparator();
    {
        // The braces end the submenu object before the next separator is added to the main menu.
        Window::BaseMenu folders(menu, L"アプリケーションデータ");
        for (const auto& each : applicationFolders) {
            folders.insertItem(each.caption, [this, folder = each.folder] { navigateToVariable(folder); });
        }
    }
    menu.insertSeparator();
    // The window's common entries follow below the second separator.
    createWindowMenu(menu);
    menu.show();
}

// Without a stored "ExplorerWindowNum", one window is built.
ExplorerWindows::ExplorerWindows() : ExplorerWindows(settingService().layout.getValue("ExplorerWindowNum").toInt(1)) {}

ExplorerWindows::ExplorerWindows(int count)
{
    // A count of 0 or less builds no window.
    for (int i = 0; i < count; ++i) {
        windows_.push_back(std::make_unique<ExplorerComponent>(i));
    }
}

ExplorerWindows::~ExplorerWindows()
{
    // Popping from the back fixes the order: the highest index goes first and index 0 last, so
    // window 0 saves the bookmarks after the others are gone.
    while (!windows_.empty()) {
        windows_.pop_back();
    }
}

} // namespace Component
