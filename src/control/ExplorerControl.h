#pragma once

#include "control/FileListControl.h"
#include "system/Config.h"
#include "system/Seam.h"
#include "window/WindowControl.h"

#include <shobjidl.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Control {

// Hosts the shell's folder view (IExplorerBrowser) over its own rectangle of a panel: the browser
// is made on the first show, moved with the control, kept (empty rectangle) while hidden, and
// parented to the control's own window, so it follows a floating panel. Under Wine, whose shell
// view (a system child window over the window's Direct2D target) neither shows nor returns from a
// resize, or when the browser cannot be made, our own drawn folder list (FileListControl) takes its
// place, with its own back and forward history. The current
// folder and the view settings live in the owner's settings section. Nothing the shell does,
// fails or reports here ends the program: failures are logged. UI thread only (an STA object).
class ExplorerControl : public Window::WindowControl {
public:
    // How the browser is made; tests replace it to see a browser that cannot be created.
    using BrowserFactory = std::function<HRESULT(IExplorerBrowser** browser)>;
    static System::Seam<BrowserFactory>& browserFactory();
    // Which view a control made from now on shows: Automatic takes our own list under Wine and the
    // shell's view elsewhere; tests of either view choose it.
    enum class ViewChoice { Automatic, ShellView, FileList };
    static System::Seam<std::optional<ViewChoice>>& viewChoice();
    // Whether the process runs under Wine (ntdll exports wine_get_version).
    static bool runsUnderWine();

    // The columns of our own list, as the shell names them: display name, size, date modified.
    static constexpr GUID storageProperties{
        0xb725f130, 0x47ef, 0x101a, {0xa5, 0xf1, 0x02, 0x60, 0x8c, 0x9e, 0xeb, 0xac}};
    static constexpr PROPERTYKEY itemNameDisplay{storageProperties, 10};
    static constexpr PROPERTYKEY itemSize{storageProperties, 12};
    static constexpr PROPERTYKEY dateModified{storageProperties, 14};

    // section: the owner's own section name in the store, loaded now and written back when the
    // control goes.
    ExplorerControl(Window::WindowControlContainer& container, int32_t layoutX, int32_t layoutY, int32_t layoutWidth,
                    int32_t layoutHeight, std::string section, System::IniFile& store);
    ~ExplorerControl() override;

    void procPaint() override {}
    void procMove() override;

    // Makes the browser once (hidden, empty rectangle); throws on a failing shell call. The
    // first placement opens "FolderPath".
    void initialize();
    // An empty, missing or refused path opens the Desktop; true when a folder opened.
    bool navigate(const std::wstring& path);
    // Back (SBSP_NAVIGATEBACK), forward (SBSP_NAVIGATEFORWARD) or up (SBSP_PARENT); false without a
    // browser or when the shell refused.
    bool browseRelative(UINT flags);
    bool isInitialized() const { return initialized_; }
    // The browser's own window, or null (also while our list stands in).
    HWND getBrowserWindow() const { return browserWindow_; }
    // Our own list while it stands in for the shell's view, else null.
    FileListControl* getFileList() const { return fileList_.get(); }

    // After every completed navigation, with folderPath set.
    std::function<void(ExplorerControl&)> navigateCallback;
    // The columns a folder gets when none are stored.
    std::vector<PROPERTYKEY> defaultColumns;
    // Our own list only: which files it lists (every file when not set), and a right click over
    // it, as the owner's own context menu.
    std::function<bool(const std::wstring& path)> fileFilter;
    std::function<void()> contextMenuCallback;

    // The settings, in key order.
    std::wstring folderPath;
    int folderViewMode = 4;
    int folderIconSize = 48;
    std::wstring sortColumn;
    int sortDirection = 1;
    int columnNum = 0;
    std::wstring columnList;
    std::wstring columnWidth;

private:
    class Listener;
    friend class Listener;

    // The view's interfaces once a folder is shown; false before, or when the shell lacks one.
    bool getViews(Microsoft::WRL::ComPtr<IFolderView2>& folderView, Microsoft::WRL::ComPtr<IColumnManager>& columns);
    void saveSetting();
    void loadSetting();
    void onNavigationComplete(PCIDLIST_ABSOLUTE folder);
    void placeBrowser();
    void startFileList();
    // Our own list shows the folder and the view settings; false when it is no readable folder.
    bool listFolder(const std::wstring& path);
    bool navigateList(const std::wstring& path);
    bool browseList(UINT flags);
    void applyListSetting();
    void storeListSetting();

    bool initialized_ = false;
    bool failed_ = false;
    bool viewsWarned_ = false;
    Microsoft::WRL::ComPtr<IExplorerBrowser> explorer_;
    HWND browserWindow_ = nullptr;
    Microsoft::WRL::ComPtr<Listener> listener_;
    DWORD cookie_ = 0;
    // Made once it stands in for the shell's view; a sub-control filling this one.
    std::unique_ptr<FileListControl> fileList_;
    std::vector<std::wstring> backHistory_;
    std::vector<std::wstring> forwardHistory_;

    System::Config::Section settings_;
    System::Config::String folderPathParameter_{settings_, "FolderPath", &folderPath};
    System::Config::Int folderViewModeParameter_{settings_, "FolderViewMode", &folderViewMode};
    System::Config::Int folderIconSizeParameter_{settings_, "FolderIconSize", &folderIconSize};
    System::Config::String sortColumnParameter_{settings_, "SortColumn", &sortColumn};
    System::Config::Int sortDirectionParameter_{settings_, "SortDirection", &sortDirection};
    System::Config::Int columnNumParameter_{settings_, "ColumnNum", &columnNum};
    System::Config::String columnListParameter_{settings_, "ColumnList", &columnList};
    System::Config::String columnWidthParameter_{settings_, "ColumnWidth", &columnWidth};
    System::Config::Binding binding_;
};

} // namespace Control
