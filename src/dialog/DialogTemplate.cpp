/*
 * Runs a dialog whose template holds only a style and a title, then builds its layout and controls
 * at WM_INITDIALOG. create builds the template, runs it modally through runModal and
 * DialogBoxIndirectParamW, and afterwards rethrows any exception the dialog procedure stored.
 * initDialog measures each item, sizes and places the window, then creates the caption statics,
 * the item controls and the button row from top to bottom. Later messages go through dialogProc to
 * procWindow, which ends the dialog on OK, Enter or cancel once submitItems accepts the items in
 * order, runs extra button actions, and forwards WM_NOTIFY to the item whose control sent it.
 */
#include "dialog/DialogTemplate.h"

#include "dialog/DialogHost.h"
#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemStatic.h"
#include "dialog/DialogItemText.h"
#include "dialog/MessageBoxHook.h"
#include "system/Exception.h"
#include "window/SystemFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace Dialog {

namespace {

// Popup, caption, system menu, modal frame; no font in the template (the items set theirs).
constexpr DWORD dialogStyle = 0x80C80080;
constexpr DWORD buttonStyle = WS_TABSTOP | BS_VCENTER;
// A title of 64 or more characters is cut to 63.
constexpr size_t titleCapacity = 64;

// Per thread, holds the first exception caught in the dialog procedure until create rethrows and
// clears it.
thread_local std::exception_ptr pendingException;

SIZE measureShownText(HDC dc, const wchar_t* text)
{
    const std::wstring shown = translateDialogText(text);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    return size;
}

// A window's device context with a font selected, both given back when it goes.
class MeasuringContext {
public:
    MeasuringContext(HWND window, HFONT font)
        : window_(window), dc_(::GetDC(window)), oldFont_(::SelectObject(dc_, font))
    {
    }
    ~MeasuringContext()
    {
        ::SelectObject(dc_, oldFont_);
        ::ReleaseDC(window_, dc_);
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ oldFont_;
};

bool hasText(const wchar_t* text)
{
    return text != nullptr && text[0] != L'\0';
}

// Falls back to the work area when the dialog has no owner or the owner's rectangle cannot be
// read.
RECT getOwnerRect(HWND dialog)
{
    RECT rect{};
    const HWND owner = ::GetWindow(dialog, GW_OWNER);
    if (owner == nullptr || !::GetWindowRect(owner, &rect)) {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    }
    return rect;
}

} // namespace

DialogTemplate::~DialogTemplate() = default;

bool DialogTemplate::create(int requestedWidth, HWND parent)
{
    hideToolTip();
    width = requestedWidth;
    height = 0;
    // The lambda captures memory by reference; it stays valid because DialogBoxIndirectParamW
    // returns only after the dialog ended.
    const std::vector<DWORD> memory = buildTemplate();
    const int result = runModal([&](HWND mainWindow) {
        const HWND owner = parent != nullptr ? parent : mainWindow;
        const INT_PTR answer =
            ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(memory.data()),
                                      owner, &DialogTemplate::dialogProc, reinterpret_cast<LPARAM>(this));
        // -1 means the dialog could not be created, as opposed to 0 from cancel.
        if (answer == -1) {
            throw System::Exception::fromLastError("DialogBoxIndirectParam", "Dialog::DialogTemplate::create");
        }
        return static_cast<int>(answer);
    });
    if (pendingException) {
        // exchange clears the slot so a later dialog on this thread starts without a stale
        // exception.
        std::rethrow_exception(std::exchange(pendingException, nullptr));
    }
    return result != 0;
}

std::vector<DWORD> DialogTemplate::buildTemplate() const
{
    std::wstring shownTitle = translateDialogText(title);
    if (shownTitle.size() >= titleCapacity) {
        shownTitle.resize(titleCapacity - 1);
    }
    std::vector<WORD> words;
    const auto appendDword = [&](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    appendDword(dialogStyle);
    appendDword(0);                             // extended style
    // Zero control count, x, y, cx and cy.
    words.insert(words.end(), {0, 0, 0, 0, 0}); // no controls; position and size set at initialisation
    words.push_back(0);                         // no menu
    words.push_back(0);                         // the standard dialog class
    words.insert(words.end(), shownTitle.begin(), shownTitle.end());
    words.push_back(0);
    // The template must be DWORD aligned.
    std::vector<DWORD> memory((words.size() * sizeof(WORD) + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    std::memcpy(memory.data(), words.data(), words.size() * sizeof(WORD));
    return memory;
}

// The root ancestor is ended, so a window nested inside the dialog still closes the dialog itself.
void DialogTemplate::keepException(HWND window)
{
    if (!pendingException) {
        pendingException = std::current_exception();
    }
    ::EndDialog(::GetAncestor(window, GA_ROOT), 0);
}

INT_PTR CALLBACK DialogTemplate::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Exceptions must not cross the system's dialog frames: they wait for create.
    try {
        if (message == WM_INITDIALOG) {
            // lParam is the this pointer passed to DialogBoxIndirectParamW; attaching it lets
            // later messages find the object through attachedTo.
            auto* const self = reinterpret_cast<DialogTemplate*>(lParam);
            self->attachTo(dialog);
            self->initDialog(dialog);
            return TRUE;
        }
        WindowProcHook* const self = attachedTo(dialog);
        // Messages before WM_INITDIALOG have no attached object; 0 leaves them to default
        // processing.
        if (self == nullptr) {
            return 0;
        }
        return self->procWindow(dialog, message, wParam, lParam);
    } catch (...) {
        // The dialog is ended with 0 here; the exception surfaces from create.
        keepException(dialog);
        return 0;
    }
}

LRESULT DialogTemplate::procWindow(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            // The Enter key: there is no default push button.
            if (!enterDisabled && submitItems()) {
                ::EndDialog(dialog, 1);
            }
        } else if (id == cancelId) {
            ::EndDialog(dialog, 0);
        } else if (id == okId) {
            if (submitItems()) {
                ::EndDialog(dialog, 1);
            }
        } else if (id >= extraButtonFirstId) {
            // Id 10002 selects the third extra button; ids past the list fall through to
            // procMessage.
            const size_t index = static_cast<size_t>(id - extraButtonFirstId);
            if (index < extraButtons.size()) {
                extraButtons[index].action();
                return 0;
            }
        }
        // Every command except a handled extra button also reaches procMessage, so a subclass sees
        // OK and cancel too.
        return procMessage(dialog, message, wParam, lParam) ? TRUE : FALSE;
    }
    if (message == WM_NOTIFY) {
        auto* const header = reinterpret_cast<NMHDR*>(lParam);
        for (const std::unique_ptr<DialogItem>& item : items) {
            // The first item whose control sent the notification answers it; unmatched
            // notifications go to procMessage.
            if (item->control != nullptr && item->control == header->hwndFrom) {
                return item->notify(header) ? TRUE : FALSE;
            }
        }
    }
    return procMessage(dialog, message, wParam, lParam) ? TRUE : FALSE;
}

bool DialogTemplate::procMessage(HWND, UINT, WPARAM, LPARAM)
{
    return false;
}

bool DialogTemplate::submitItems()
{
    for (const std::unique_ptr<DialogItem>& item : items) {
        // Stops at the first refusal, so at most one tooltip shows and later items keep their old
        // values.
        if (!item->submit()) {
            return false;
        }
    }
    return true;
}

void DialogTemplate::initDialog(HWND dialog)
{
    const HFONT font = Window::getSystemFont();
    ::SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Given back before the controls are made.
    std::optional<MeasuringContext> measuring(std::in_place, dialog, font);
    const HDC dc = measuring->get();
    SIZE probe{};
    ::GetTextExtentPoint32W(dc, L"!#@/", 4, &probe);
    const int rowHeight = probe.cy != 0 ? probe.cy + 4 : 0;

    // In automatic mode two or more items show OK; a single item needs a height of its own.
    okButtonShown = items.size() >= 2;
    int itemWidth = 300;
    // 18 is the 12-pixel top margin plus the 6 after the last row, so total ends equal to the
    // button row's top: two rows of 20 give 70, the same as 12 + 26 + 26 + 6.
    int total = 18;
    int captionWidth = 0;
    bool anyCaption = false;
    for (const std::unique_ptr<DialogItem>& item : items) {
        item->measure(dc);
        itemWidth = std::max(itemWidth, item->width);
        if (item->height != 0) {
            okButtonShown = true;
        } else {
            // Items that measured no height take one row.
            item->height = rowHeight;
        }
        total += item->height + 6;
        if (hasText(item->caption)) {
            anyCaption = true;
            captionWidth = std::max(captionWidth, static_cast<int>(measureShownText(dc, item->caption).cx));
        }
    }
    const int noteWidth = note != nullptr ? measureShownText(dc, note).cx : 0;
    measuring.reset();

    const int captionColumn = anyCaption ? captionWidth + 8 : 0;
    // 12-pixel margins on both sides: items 300 wide with a caption of 60 (column 68) give 392.
    const int clientWidth = itemWidth + captionColumn + 24;
    if (buttonMode != ButtonMode::automatic) {
        // An explicit mode overrides the automatic choice; neverOk and confirmation hide OK.
        okButtonShown = buttonMode == ButtonMode::alwaysOk;
    }
    // Extra buttons count even when their caption is null and they show nothing.
    const bool buttonRow = okButtonShown || !extraButtons.empty() || note != nullptr;
    // The button row adds its height and a 12-pixel bottom margin: 70 becomes 102 with rows of 20.
    const int clientHeight = buttonRow ? total + 12 + rowHeight : total;
    // Centring and the Enter rule are set only here, and only when OK shows or the mode is
    // confirmation.
    if (okButtonShown || buttonMode == ButtonMode::confirmation) {
        centred = true;
        enterDisabled = buttonMode == ButtonMode::confirmation || !isEnterSubmitEnabled();
    }
    // The requested width is a minimum; a size below the measured one is raised.
    width = std::max(clientWidth, width);
    height = std::max(clientHeight, height);

    // AdjustWindowRectEx turns the client size into the outer window size for the same style.
    RECT outer{0, 0, width, height};
    ::AdjustWindowRectEx(&outer, dialogStyle, FALSE, 0);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    const RECT owner = getOwnerRect(dialog);
    int x = 0;
    int y = 0;
    if (centred) {
        // Centred over the owner's rectangle, or the work area without one.
        x = (owner.left + owner.right - outerWidth) / 2;
        y = (owner.top + owner.bottom - outerHeight) / 2;
    } else {
        POINT point{};
        if (const std::optional<POINT> menuPoint = getMenuOpenPoint()) {
            point = *menuPoint;
        } else {
            ::GetCursorPos(&point);
        }
        // Otherwise opens at the menu point or the cursor, pulled left and up so its right and
        // bottom edges stay inside the owner's rectangle.
        x = std::min(point.x, owner.right - outerWidth);
        y = std::min(point.y, owner.bottom - outerHeight);
    }
    ::SetWindowPos(dialog, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    int rowTop = 12;
    for (const std::unique_ptr<DialogItem>& item : items) {
        if (hasText(item->caption)) {
            // Captions span the caption column, its 8-pixel gap included, at one row's height.
            DialogItem::createControl(dialog, L"Static", SS_CENTERIMAGE, item->caption, 0, 12, rowTop, captionColumn,
                                      rowHeight);
        }
        // Items fill what is left between the margins: 392 - 68 - 24 = 300.
        item->create(dialog, captionColumn + 12, rowTop, std::max(0, width - captionColumn - 24), item->height);
        rowTop += item->height + 6;
    }

    const int buttonTop = rowTop + 6;
    int cursor = 12;
    if (note != nullptr) {
        DialogItem::createControl(dialog, L"Static", 0, note, 0, 12, buttonTop, noteWidth, rowHeight);
        cursor = noteWidth + 24;
    }
    for (const ExtraButton& button : extraButtons) {
        // A null caption makes no control, but its id was still reserved by addExtraButton.
        if (button.caption == nullptr) {
            continue;
        }
        const int buttonWidth = button.width != 0 ? button.width : 4 * rowHeight;
        // Clamped so the button's right edge stays 12 pixels inside the client area.
        DialogItem::createControl(dialog, L"Button", buttonStyle, button.caption, button.id,
                                  std::min(cursor, width - buttonWidth - 12), buttonTop, buttonWidth, rowHeight);
        cursor += buttonWidth + 12;
    }
    if (okButtonShown) {
        // OK sits at the right, four rows wide, but never left of the 12-pixel margin.
        const int okX = width - 4 * rowHeight - 12;
        DialogItem::createControl(dialog, L"Button", buttonStyle, L"OK", okId, okX <= 12 ? 12 : okX, buttonTop,
                                  4 * rowHeight, rowHeight);
    }
    // Runs after every control exists, so a subclass can reach them.
    onInitDialog();
}

DialogItemText* DialogTemplate::addItemText(const wchar_t* caption, const std::wstring& text)
{
    return addItem(std::make_unique<DialogItemText>(caption, text, false));
}

DialogItemText* DialogTemplate::addItemTextName(const std::wstring& text, bool required)
{
    return addItem(std::make_unique<DialogItemText>(L"名前", text, required));
}

DialogItemNameText* DialogTemplate::addItemNameText(const wchar_t* caption, const std::wstring& name)
{
    return addItem(std::make_unique<DialogItemNameText>(caption, name, true));
}

DialogItemMoveFrameText* DialogTemplate::addItemMoveFrameText(const wchar_t* caption, const std::wstring& text)
{
    return addItem(std::make_unique<DialogItemMoveFrameText>(caption, text, true));
}

DialogItemInteger* DialogTemplate::addItemInteger(const wchar_t* caption, int value, int minimum, int maximum)
{
    return addItem(std::make_unique<DialogItemInteger>(caption, value, minimum, maximum));
}

DialogItemNumber* DialogTemplate::addItemNumber(const wchar_t* caption, double value, double minimum, double maximum)
{
    return addItem(std::make_unique<DialogItemNumber>(caption, value, minimum, maximum));
}

DialogItemNumber* DialogTemplate::addItemNumberFloat(const wchar_t* caption, float value, double minimum,
                                                     double maximum)
{
    return addItemNumber(caption, static_cast<double>(value), minimum, maximum);
}

DialogItemListBox* DialogTemplate::addItemListBox(const wchar_t* caption, int selectedIndex)
{
    return addItem(std::make_unique<DialogItemListBox>(caption, selectedIndex));
}

DialogItemStatic* DialogTemplate::addItemStatic(const std::wstring& text)
{
    // The icon size is 32 scaled by the display: a scale of 1.5 gives 48.
    return addItem(std::make_unique<DialogItemStatic>(text, static_cast<int>(std::lround(32.0f * getDisplayScale()))));
}

DialogItemMargin* DialogTemplate::addItemMargin(int margin)
{
    return addItem(std::make_unique<DialogItemMargin>(margin));
}

DialogTemplate::ExtraButton& DialogTemplate::addExtraButton(const wchar_t* caption, std::function<void()> action,
                                                            int buttonWidth)
{
    // The id follows the count: the third button gets 10002.
    const int id = extraButtonFirstId + static_cast<int>(extraButtons.size());
    return extraButtons.emplace_back(ExtraButton{caption, std::move(action), buttonWidth, id});
}

} // namespace Dialog
