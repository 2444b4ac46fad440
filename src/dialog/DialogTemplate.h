#pragma once

#include "dialog/DialogItem.h"
#include "window/WindowProcHook.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dialog {

class DialogItemText;
class DialogItemNameText;
class DialogItemMoveFrameText;
class DialogItemInteger;
class DialogItemNumber;
class DialogItemListBox;
class DialogItemStatic;
class DialogItemMargin;

// A modal dialog built at run time, without resource scripts: a title, a column of items with a
// caption column at their left, and a button row with an optional note, extra buttons and OK.
// A concrete dialog adds its items, calls create and reads the items' values when it returned
// true. Usually a local object of the function that shows it; UI thread only.
class DialogTemplate : public Window::WindowProcHook {
public:
    static constexpr int okId = 6;
    static constexpr int cancelId = IDCANCEL;
    static constexpr int extraButtonFirstId = 10000;

    enum class ButtonMode {
        automatic, // an OK button for two or more items, or an item of its own height
        alwaysOk,
        neverOk,
        confirmation, // no OK button, centred, Enter does nothing
    };

    struct ExtraButton {
        // Null: no button in the row; a control of an item with this id runs the action.
        const wchar_t* caption = nullptr;
        std::function<void()> action;
        int width = 0; // 0: four row heights
        int id = 0;
    };

    explicit DialogTemplate(const wchar_t* title) : title(title) {}
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // Runs the dialog modally over the parent (null: the main window) and returns true when it
    // ended with OK, Enter or an accept button, false when it was cancelled. `width` is the
    // least client width (0: automatic). The framework windows are disabled meanwhile.
    bool create(int width, HWND parent);

    // The item appended, typed so that the caller can read its value afterwards.
    DialogItemText* addItemText(const wchar_t* caption, const std::wstring& text);
    DialogItemText* addItemTextName(const std::wstring& text, bool required);
    DialogItemNameText* addItemNameText(const wchar_t* caption, const std::wstring& name);
    DialogItemMoveFrameText* addItemMoveFrameText(const wchar_t* caption, const std::wstring& text);
    DialogItemInteger* addItemInteger(const wchar_t* caption, int value, int minimum, int maximum);
    DialogItemNumber* addItemNumber(const wchar_t* caption, double value, double minimum, double maximum);
    DialogItemNumber* addItemNumberFloat(const wchar_t* caption, float value, double minimum, double maximum);
    DialogItemListBox* addItemListBox(const wchar_t* caption, int selectedIndex);
    DialogItemStatic* addItemStatic(const std::wstring& text);
    DialogItemMargin* addItemMargin(int height);
    // Takes any item kind.
    template <typename Item> Item* addItem(std::unique_ptr<Item> item)
    {
        Item* added = item.get();
        items.push_back(std::move(item));
        return added;
    }
    // Gives the button its id (10000 + its position).
    ExtraButton& addExtraButton(const wchar_t* caption, std::function<void()> action, int width = 0);

    // A control's procedure caught an exception: keeps the first one, ends the dialog that holds
    // the window, and has create throw it once the modal loop returned.
    static void keepException(HWND window);

    const wchar_t* title;
    const wchar_t* note = nullptr;
    int width = 0;
    int height = 0;
    bool okButtonShown = false;
    bool enterDisabled = false;
    bool centred = false;
    ButtonMode buttonMode = ButtonMode::automatic;
    std::vector<std::unique_ptr<DialogItem>> items;
    std::vector<ExtraButton> extraButtons;

protected:
    virtual bool procMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void onInitDialog() {}

private:
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT procWindow(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    void initDialog(HWND dialog);
    bool submitItems();
    std::vector<DWORD> buildTemplate() const;
};

} // namespace Dialog
