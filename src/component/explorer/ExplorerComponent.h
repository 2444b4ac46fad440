#pragma once

#include "control/EditControl.h"
#include "control/ExplorerControl.h"
#include "control/IconButtonControl.h"
#include "control/SmallControls.h"
#include "event/EventInstance.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Component {

// A media explorer window "メディアエクスプローラー:<n>": back, forward and up buttons, a path box
// that shows the folder (or its bookmark's name) and takes a typed path, a bookmark button, and
// the shell's folder view below (under Wine our own list of folders and media files, whose right
// click shows this window's menu). The windows share one bookmark list, kept in
// "%AppData%\explorer.ini": the first window (index 0) reads it when it is built and writes it when
// it goes. Docked only. UI thread only.
class ExplorerComponent : public Window::WindowClientRenderTarget, public Event::EventInstance {
public:
    struct Bookmark {
        std::wstring name;
        // The view's folder text when it was added, unexpanded.
        std::wstring path;
        bool operator==(const Bookmark&) const = default;
    };

    // index: 0, 1, 2 ... as start-up builds them.
    explicit ExplorerComponent(int index);
    ~ExplorerComponent() override;

    void procContextMenu(int x, int y) override;
    void procPaint() override;
    void procMove() override;
    // Throws "not support floating window".
    void recreateClient() override;

    // The path box shows getDisplayName again.
    void updatePathText();
    // The name of the first bookmark of the view's folder text, else that text.
    std::wstring getDisplayName() const;
    // The bookmarks by name in the list box below the path row; choosing one opens its folder.
    void showBookmarkMenu();
    int getIndex() const { return index_; }

    // The list shared by every window, in file order then order of addition.
    static std::vector<Bookmark>& getBookmarks();
    static std::wstring getBookmarkFile();
    // A bad section is skipped with a WARN; a file that cannot be read leaves the list empty and
    // keeps the file from being overwritten at the next save.
    static void loadBookmarks();
    // Replaces the file in one step; a failure is logged and the old file stays.
    static void saveBookmarks();
    // Asks for a name (the folder's name by default) and adds the folder under it; an error box
    // for a folder without a file-system path.
    static void addBookmark(const std::wstring& folder);
    // Replaces every bookmark of the same name, appends this one and tells the windows.
    static void putBookmark(Bookmark bookmark);
    // Removes every bookmark the predicate accepts, keeping the order of the rest, and tells the
    // windows.
    static void removeBookmarks(const std::function<bool(const Bookmark&)>& predicate);
    // By name in natural order ("clip2" before "clip10", case ignored).
    static void sortBookmarks();
    // The part of the expanded folder text after its last "\", without its extension.
    static std::wstring defaultBookmarkName(const std::wstring& folder);

    Window::WindowControlContainer container{*this};
    Control::IconButtonControl backButton;
    Control::IconButtonControl forwardButton;
    Control::IconButtonControl upButton;
    Control::LayoutControl pathRow;
    Control::EditControl pathBox;
    Control::IconButtonControl bookmarkButton;
    Control::ExplorerControl view;

private:
    void navigateToVariable(const wchar_t* folder);

    int index_;
};

// The explorer windows of style.conf [Layout] "ExplorerWindowNum" (none for 0 or less), built in
// index order and destroyed in reverse, so the first window saves the bookmarks last.
class ExplorerWindows {
public:
    ExplorerWindows();
    explicit ExplorerWindows(int count);
    ~ExplorerWindows();
    ExplorerWindows(const ExplorerWindows&) = delete;
    ExplorerWindows& operator=(const ExplorerWindows&) = delete;

    size_t size() const { return windows_.size(); }
    ExplorerComponent& operator[](size_t index) { return *windows_[index]; }

private:
    std::vector<std::unique_ptr<ExplorerComponent>> windows_;
};

} // namespace Component
