/*
 * Hosts the shell's folder browser inside a panel control and keeps its view mode, sort and
 * columns in step with the control's settings fields. initialize makes the browser through a
 * replaceable factory. It starts the drawn file list instead when the view choice or Wine asks for
 * it, or when creation fails. placeBrowser, run from procMove, creates the browser on the first
 * visible layout and then opens folderPath. The Listener turns browser events into calls: a
 * pending navigation saves the current view's settings, and a completed one records the new
 * folder, calls navigateCallback and reapplies the stored settings.
 */
#include "control/ExplorerControl.h"

#include "system/ComInterface.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/UniqueHandle.h"

#include <knownfolders.h>
#include <propsys.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <exception>
#include <optional>

namespace Control {

namespace {

using IdList = System::UniqueHandle<LPITEMIDLIST, &::ILFree>;

// Plain list-style views: no web view, grouping, filters or column headers outside details mode.
const DWORD folderFlags = FWF_NOWEBVIEW | FWF_NOGROUPING | FWF_NOFILTERS | FWF_NOHEADERINALLVIEWS;
constexpr size_t keyTextCapacity = 100;
constexpr DWORD folderPathCapacity = 520;
// Stops the build if the column info structure has another size, since its size is passed as
// cbSize in saveSetting and loadSetting.
static_assert(sizeof(CM_COLUMNINFO) == 184);

// Turns a failed HRESULT into a thrown exception naming the call and the calling method, so each
// shell step in a sequence aborts the rest.
void check(HRESULT result, const char* call, const char* place)
{
    if (FAILED(result)) {
        throw System::Exception::fromHResult(call, place, result);
    }
}

// Gives the text form of a property key, which is what the settings store for sort and column
// keys; it throws if the key cannot be written.
std::wstring keyToText(const PROPERTYKEY& key, const char* place)
{
    wchar_t text[keyTextCapacity] = {};
    check(::PSStringFromPropertyKey(key, text, keyTextCapacity), "PSStringFromPropertyKey", place);
    return text;
}

// Accepts only one to nine plain digits, so stoi never sees a sign, a blank or a value past int
// range (at most 999999999). Anything else gives nullopt.
std::optional<int> parseDecimal(const std::wstring& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return std::nullopt;
    }
    return std::stoi(text);
}

} // namespace

// The browser's events; a failure inside them is logged, never returned to the shell.
class ExplorerControl::Listener final : public System::ComInterface<IExplorerBrowserEvents> {
public:
    // Holds a raw pointer back to the control; the control's destructor calls detach before
    // unadvising, so a late event finds null and does nothing.
    explicit Listener(ExplorerControl& control) : control_(&control) {}
    void detach() { control_ = nullptr; }

    HRESULT STDMETHODCALLTYPE OnNavigationPending(PCIDLIST_ABSOLUTE) override
    {
        // Runs before the browser leaves the folder, so the settings still describe the folder
        // being left.
        guard("Control::ExplorerControl::Listener::OnNavigationPending", [this] { control_->saveSetting(); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnViewCreated(IShellView*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnNavigationComplete(PCIDLIST_ABSOLUTE folder) override
    {
        guard("Control::ExplorerControl::Listener::OnNavigationComplete",
              [this, folder] { control_->onNavigationComplete(folder); });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnNavigationFailed(PCIDLIST_ABSOLUTE) override { return S_OK; }

private:
    // Skips the work once detached and logs any exception, because an error must not cross back
    // into the shell's COM call.
    template <class Work> void guard(const char* place, const Work& work)
    {
        if (control_ == nullptr) {
            return;
        }
        try {
            work();
        } catch (const std::exception& error) {
            System::Log::warn(place, "%s", error.what());
        } catch (...) {
            System::Log::warn(place, "unknown exception.");
        }
    }

    ExplorerControl* control_;
};

// A function-local static, made on first use, that tests can swap to make creation fail. By
// default it creates the browser in-process.
System::Seam<ExplorerControl::BrowserFactory>& ExplorerControl::browserFactory()
{
    static System::Seam<BrowserFactory> seam(System::SeamThread::Ui, [](IExplorerBrowser** browser) {
        return ::CoCreateInstance(CLSID_ExplorerBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(browser));
    });
    return seam;
}

System::Seam<std::optional<ExplorerControl::ViewChoice>>& ExplorerControl::viewChoice()
{
    static System::Seam<std::optional<ViewChoice>> seam(System::SeamThread::Ui, ViewChoice::Automatic);
    return seam;
}

// Looks for an export that only Wine's ntdll provides; on Windows GetProcAddress returns null.
bool ExplorerControl::runsUnderWine()
{
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

ExplorerControl::ExplorerControl(Window::WindowControlContainer& container, int32_t layoutX, int32_t layoutY,
                                 int32_t layoutWidth, int32_t layoutHeight, std::string section, System::IniFile& store)
    : WindowControl(container, layoutX, layoutY, layoutWidth, layoutHeight), settings_(std::move(section)),
      binding_(settings_, store)
{
}

// Unadvise runs first so no event reaches a half-destroyed control. With the drawn list, its
// settings are stored, the list is dropped, and initialized_ is cleared so the browser branch
// below is skipped.
ExplorerControl::~ExplorerControl()
{
    constexpr const char* place = "Control::ExplorerControl::~ExplorerControl";
    if (listener_) {
        listener_->detach();
        if (explorer_) {
            if (const HRESULT result = explorer_->Unadvise(cookie_); FAILED(result)) {
                System::Log::warn(place, "explorer->Unadvise() failed. 0x%08X", static_cast<unsigned>(result));
            }
        }
    }
    if (fileList_) {
        storeListSetting();
        fileList_.reset();
        initialized_ = false;
    }
    if (initialized_) {
        try {
            // Saving can throw through check; the exception is caught here so Destroy still runs.
            saveSetting();
        } catch (const std::exception& error) {
            System::Log::warn(place, "%s", error.what());
        }
        if (const HRESULT result = explorer_->Destroy(); FAILED(result)) {
            System::Log::warn(place, "explorer->Destroy() failed. 0x%08X", static_cast<unsigned>(result));
        }
        initialized_ = false;
    }
}

// Runs once; on the list path initialized_ is set inside startFileList, so later calls return at
// once either way.
void ExplorerControl::initialize()
{
    constexpr const char* place = "Control::ExplorerControl::initialize";
    if (initialized_) {
        return;
    }
    const ViewChoice choice = *viewChoice().get();
    if (choice == ViewChoice::FileList || (choice == ViewChoice::Automatic && runsUnderWine())) {
        startFileList();
        return;
    }
    explorer_.Reset();
    // The factory writes into the ComPtr's slot. On failure the pointer is reset so no partial
    // object is kept, and the drawn list takes over.
    if (const HRESULT made = browserFactory().get()(&explorer_); FAILED(made)) {
        explorer_.Reset();
        System::Log::warn(place, "CoCreateInstance() failed (0x%08X): the folder list shows instead.",
                          static_cast<unsigned>(made));
        startFileList();
        return;
    }
    RECT empty{};
    // Starts at an empty rectangle, hidden until placeBrowser gives it the clipped area.
    FOLDERSETTINGS folder{static_cast<UINT>(FVM_AUTO), folderFlags};
    // The control's own window: the panel's floating window when it floats.
    check(explorer_->Initialize(hwnd, &empty, &folder), "explorer->Initialize", place);
    // Set right after Initialize succeeds, so a later throw still lets the destructor call
    // Destroy.
    initialized_ = true;
    check(::IUnknown_GetWindow(explorer_.Get(), &browserWindow_), "IUnknown_GetWindow", place);
    const LONG_PTR style = ::GetWindowLongPtrW(browserWindow_, GWL_STYLE);
    // The border bit is cleared so the browser window sits flush inside the control's rectangle.
    if (style & WS_BORDER) {
        ::SetWindowLongPtrW(browserWindow_, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_BORDER));
    }
    listener_.Attach(new Listener(*this));
    // The cookie is kept for Unadvise in the destructor.
    check(explorer_->Advise(listener_.Get(), &cookie_), "explorer->Advise", place);
}

// Returns false before initialize. With the drawn list, navigateList handles the path. Otherwise
// the path is tried first; when it is empty, cannot be turned into an ID list, or is refused, the
// Desktop is opened.
bool ExplorerControl::navigate(const std::wstring& path)
{
    if (!initialized_) {
        return false;
    }
    if (fileList_) {
        return navigateList(path);
    }
    if (!path.empty()) {
        // A missing folder has no ID list: the Desktop opens instead.
        const IdList folder(::ILCreateFromPathW(path.c_str()));
        if (folder && SUCCEEDED(explorer_->BrowseToIDList(folder.get(), SBSP_DEFBROWSER))) {
            return true;
        }
    }
    LPITEMIDLIST desktopList = nullptr;
    if (FAILED(::SHGetKnownFolderIDList(FOLDERID_Desktop, 0, nullptr, &desktopList))) {
        return false;
    }
    // Wrapped so ILFree runs on every return path.
    const IdList desktop(desktopList);
    return SUCCEEDED(explorer_->BrowseToIDList(desktop.get(), SBSP_DEFBROWSER));
}

bool ExplorerControl::browseRelative(UINT flags)
{
    if (fileList_) {
        return browseList(flags);
    }
    // A null ID list with relative flags (back, forward, parent) makes the browser move through
    // its own history.
    return initialized_ && SUCCEEDED(explorer_->BrowseToIDList(nullptr, flags));
}

void ExplorerControl::procMove()
{
    // After one failure, layout never touches the shell again, so a broken browser doesn't log on
    // every move.
    if (failed_) {
        return;
    }
    // The shell's failures leave an empty panel; the program goes on.
    try {
        placeBrowser();
    } catch (const std::exception& error) {
        failed_ = true;
        System::Log::warn("Control::ExplorerControl::procMove", "%s", error.what());
    }
}

void ExplorerControl::placeBrowser()
{
    RECT place{};
    bool opening = false;
    // Only a visible control with a non-empty area creates the browser. A hidden or zero-sized
    // control that was never created stays untouched. One already created gets an empty rectangle
    // below.
    if (visible && clippedRect.width > 0 && clippedRect.height > 0) {
        opening = !initialized_;
        initialize();
        place = {clippedRect.x, clippedRect.y, clippedRect.x + clippedRect.width, clippedRect.y + clippedRect.height};
    } else if (!initialized_) {
        return;
    }
    // Our list is a sub-control: the panel's layout places it after this control.
    if (!fileList_) {
        // An empty rectangle hides the browser without destroying it.
        check(explorer_->SetRect(nullptr, place), "explorer->SetRect", "Control::ExplorerControl::procMove");
    }
    // The first folder opens in a placed browser: under Wine a shell view that was opened at
    // size zero never returns from its first resize.
    if (opening) {
        // navigate's result is ignored here: a refused path already falls back to the Desktop
        // inside navigate.
        navigate(folderPath);
    }
}

// Needs a current view that offers both interfaces. The warning is logged at most once per
// control.
bool ExplorerControl::getViews(Microsoft::WRL::ComPtr<IFolderView2>& folderView,
                               Microsoft::WRL::ComPtr<IColumnManager>& columns)
{
    Microsoft::WRL::ComPtr<IShellView> view;
    if (!explorer_ || FAILED(explorer_->GetCurrentView(IID_PPV_ARGS(&view)))) {
        return false;
    }
    if (SUCCEEDED(view.As(&folderView)) && SUCCEEDED(view.As(&columns))) {
        return true;
    }
    // Wine's view has no column manager: folders browse, the stored settings stay as they are.
    if (!viewsWarned_) {
        viewsWarned_ = true;
        System::Log::warn("Control::ExplorerControl::getViews",
                          "the folder view cannot apply view settings; the stored ones are kept.");
    }
    return false;
}

// Reads the live view into the settings fields: mode and icon size, the first sort column only,
// and the visible columns with their widths. Any failing call throws out and leaves later fields
// as they were.
void ExplorerControl::saveSetting()
{
    constexpr const char* place = "Control::ExplorerControl::saveSetting";
    Microsoft::WRL::ComPtr<IFolderView2> folderView;
    Microsoft::WRL::ComPtr<IColumnManager> columns;
    if (!getViews(folderView, columns)) {
        return;
    }
    FOLDERVIEWMODE mode{};
    int iconSize = 0;
    check(folderView->GetViewModeAndIconSize(&mode, &iconSize), "folderView2->GetViewModeAndIconSize", place);
    folderViewMode = mode;
    folderIconSize = iconSize;
    int sortCount = 0;
    check(folderView->GetSortColumnCount(&sortCount), "folderView2->GetSortColumnCount", place);
    if (sortCount >= 1) {
        SORTCOLUMN column{};
        check(folderView->GetSortColumns(&column, 1), "folderView2->GetSortColumns", place);
        sortColumn = keyToText(column.propkey, place);
        sortDirection = column.direction;
    } else {
        // An empty sort column records that the view has no sort.
        sortColumn.clear();
    }
    UINT count = 0;
    check(columns->GetColumnCount(CM_ENUM_VISIBLE, &count), "columnManager->GetColumnCount", place);
    // The count is read first, then exactly that many keys are fetched into a buffer of that size.
    std::vector<PROPERTYKEY> keys(count);
    check(columns->GetColumns(CM_ENUM_VISIBLE, keys.data(), count), "columnManager->GetColumns", place);
    std::vector<std::wstring> keyTexts;
    std::vector<std::wstring> widths;
    for (const PROPERTYKEY& key : keys) {
        keyTexts.push_back(keyToText(key, place));
        CM_COLUMNINFO info{sizeof(CM_COLUMNINFO), CM_MASK_WIDTH};
        check(columns->GetColumnInfo(key, &info), "columnManager->GetColumnInfo", place);
        widths.push_back(std::to_wstring(info.uWidth));
    }
    columnNum = static_cast<int>(count);
    // Both lists are written as comma-joined text. The empty checks keep substr(1) from running on
    // an empty joined string, where it would throw.
    columnList = keyTexts.empty() ? std::wstring() : System::joinWideString(keyTexts, L"", L',').substr(1);
    columnWidth = widths.empty() ? std::wstring() : System::joinWideString(widths, L"", L',').substr(1);
}

// Pushes the settings fields into the current view. Stored columns are used only if the count,
// every key and every width parse and all agree. For example, ColumnNum 3 with two keys in
// ColumnList falls back to defaultColumns with zero widths. Any shell failure is swallowed and the
// view stays as it was.
void ExplorerControl::loadSetting()
{
    constexpr const char* place = "Control::ExplorerControl::loadSetting";
    Microsoft::WRL::ComPtr<IFolderView2> folderView;
    Microsoft::WRL::ComPtr<IColumnManager> columns;
    if (!getViews(folderView, columns)) {
        return;
    }
    try {
        check(folderView->SetViewModeAndIconSize(static_cast<FOLDERVIEWMODE>(folderViewMode), folderIconSize),
              "folderView2->SetViewModeAndIconSize", place);
        if (sortColumn.empty()) {
            check(folderView->SetSortColumns(nullptr, 0), "folderView2->SetSortColumns", place);
        } else {
            SORTCOLUMN column{};
            check(::PSPropertyKeyFromString(sortColumn.c_str(), &column.propkey), "PSPropertyKeyFromString", place);
            // The stored integer is passed through as the sort direction unchecked.
            column.direction = static_cast<SORTDIRECTION>(sortDirection);
            check(folderView->SetSortColumns(&column, 1), "folderView2->SetSortColumns", place);
        }
        std::vector<PROPERTYKEY> keys;
        std::vector<int> widths;
        if (columnNum != 0) {
            for (const std::wstring& text : System::splitWideString(columnList, L',')) {
                PROPERTYKEY key{};
                if (FAILED(::PSPropertyKeyFromString(text.c_str(), &key))) {
                    // A bad entry zeroes columnNum, forcing the default columns below.
                    columnNum = 0;
                    break;
                }
                keys.push_back(key);
            }
            for (const std::wstring& text : System::splitWideString(columnWidth, L',')) {
                const std::optional<int> width = parseDecimal(text);
                if (!width) {
                    columnNum = 0;
                    break;
                }
                widths.push_back(*width);
            }
        }
        const auto stored = static_cast<size_t>(columnNum);
        if (columnNum <= 0 || stored != keys.size() || stored != widths.size()) {
            keys = defaultColumns;
            widths.assign(keys.size(), 0);
            columnNum = static_cast<int>(keys.size());
        }
        for (size_t index = 0; index < keys.size(); ++index) {
            // A width of 0, as the defaults carry, leaves that column's width to the view.
            if (widths[index] > 0) {
                CM_COLUMNINFO info{sizeof(CM_COLUMNINFO), CM_MASK_WIDTH};
                info.uWidth = static_cast<UINT>(widths[index]);
                check(columns->SetColumnInfo(keys[index], &info), "columnManager->SetColumnInfo", place);
            }
        }
        check(columns->SetColumns(keys.data(), static_cast<UINT>(keys.size())), "columnManager->SetColumns", place);
    } catch (const std::exception&) {
        // The view keeps what it has.
    }
}

void ExplorerControl::onNavigationComplete(PCIDLIST_ABSOLUTE folder)
{
    wchar_t path[folderPathCapacity] = {};
    // Uses the file-system path when the folder has one. Otherwise it falls back to the display
    // name, and failing that, to an empty folderPath.
    if (::SHGetPathFromIDListEx(folder, path, folderPathCapacity, GPFIDL_DEFAULT)) {
        folderPath = path;
    } else {
        PWSTR text = nullptr;
        if (SUCCEEDED(::SHGetNameFromIDList(folder, SIGDN_NORMALDISPLAY, &text))) {
            const System::UniqueHandle<PWSTR, &::CoTaskMemFree> name(text);
            folderPath = name.get();
        } else {
            folderPath.clear();
        }
    }
    if (navigateCallback) {
        // The callback runs before loadSetting, so it sees the new folderPath while the view still
        // shows its own defaults.
        navigateCallback(*this);
    }
    loadSetting();
}

} // namespace Control
