#pragma once

#include "control/LayoutHitTest.h"
#include "system/Timer.h"
#include "window/BaseMenu.h"
#include "window/WindowControlRenderTarget.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace Resource {
class TextFormat;
}

namespace Control {

class EditScrollBarControl;

// A member of a Tab order of editors (and of controls that stand in for one).
class EditFocusGroup {
public:
    using Members = std::vector<EditFocusGroup*>;

    EditFocusGroup() = default;
    virtual ~EditFocusGroup();
    EditFocusGroup(const EditFocusGroup&) = delete;
    EditFocusGroup& operator=(const EditFocusGroup&) = delete;

    virtual void setFocus(bool gain) = 0;
    virtual bool isFocusable() = 0;

    // Joins the group's list; the order of the calls is the Tab order.
    static void setGroup(EditFocusGroup& member, std::shared_ptr<Members> group);

    std::shared_ptr<Members> group;
};

// The program's own text editor: a wide text with a caret and a selection laid out as one
// DirectWrite layout and scrolled inside a 4-pixel margin; keys, characters, IME results and the
// clipboard edit it. It never holds a CR: line breaks are LF.
class EditControl : public Window::WindowControlRenderTarget, public EditFocusGroup {
public:
    // At 0, 0, 0, 0 for an owner that places it.
    explicit EditControl(Window::WindowControlContainer& container);
    // At x with the width, the parent's full height.
    EditControl(Window::WindowControl& parent, int32_t x, int32_t width);
    ~EditControl() override;

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int dx, int dy) override;
    void procLeftButtonDown(int x, int y) override;
    void procRightButtonDown(int x, int y) override;
    bool procKeyDown(int key) override;
    bool procChar(wchar_t character) override;
    void procString(const std::wstring& text) override;
    void procKillFocus(Window::WindowMouse* cause) override;
    bool procFocusIme(Window::ImeState& ime) override;
    void procHover() override;
    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;

    void setFocus(bool gain) override;
    bool isFocusable() override { return visible && acceptsMouse; }

    // Fills the right-click menu; each item runs as its typed control character.
    virtual void createMenu(Window::PopupMenu& menu);
    // With the flag set a right click opens the context menu.
    void setContextMenu(bool enabled);
    // Takes the value with all of it selected and the focus, as a field that replaces a button does.
    void beginTyping(const std::wstring& value);

    // After the text was replaced: lay it out again (then updateScroll and repaint).
    void updateTextLayout();
    // Keeps the caret visible.
    void updateScroll();
    // After a change made by the owner rather than by keys, while focused: the caret shows at once
    // with its blink started again, and the input-method window moves to it.
    void restartCaret();
    // While dragging past an edge: scrolls by a quarter of the distance past it.
    void autoScroll(int x, int y);
    // An ECMAScript pattern a typed character must contain, and whose matches are all of a
    // pasted or composed text that is kept; empty: none.
    void setInputFilter(const std::wstring& pattern);

    // The text position at a point relative to the text's origin.
    int getTextPosition(float x, float y);
    void setCaret(int position);
    void selectWord(int position);
    int getLineStart(int position) const;
    int getLineEnd(int position) const;
    void insertText(const std::wstring& inserted);
    void deleteText(int from, int to);
    void deleteForward();
    void deleteBackward();
    void editCursorUp(int lines);
    void editCursorDown(int lines);
    bool hasSelection() const { return selectStart < selectEnd; }

    int selectStart = 0;
    int selectEnd = 0;
    int scrollX = 0;
    int scrollY = 0;
    Resource::TextFormat* textFormat;
    std::wstring text;
    int caret = 0;
    int anchor = 0;
    int textWidth = 0;
    int textHeight = 0;
    bool centerHorizontally = false;
    bool centerVertically = false;
    bool caretVisible = false;
    // Set by the bar itself: the editor then forwards its wheel to it, and takes the wheel only
    // while focused.
    EditScrollBarControl* scrollBar = nullptr;
    std::function<void(EditControl&)> changeCallback;
    std::function<void(EditControl&)> scrollCallback;
    std::function<bool(int key)> keyCallback;
    std::function<void()> hoverCallback;

private:
    struct CaretBox {
        float x;
        float y;
        float height;
    };
    CaretBox hitCaret();
    void afterEdit();
    // Into the text's extent with the caret margins, or centred when asked and the text is small.
    void clampScroll(int& x, int& y) const;
    // Shift: from the anchor to the caret; else no selection and the anchor at the caret.
    void selectFromAnchor(bool shift);
    void afterCaretMove(bool shift);
    void restartBlink();
    void takeFocus();
    void updateImePosition();
    bool stepFocus(bool backward);
    void drawCursor(bool shown);
    int innerWidth() const { return clippedRect.width < 9 ? 0 : clippedRect.width - 8; }
    int innerHeight() const { return clippedRect.height < 9 ? 0 : clippedRect.height - 8; }
    float lineHeight();

    System::Timer blinkTimer_;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout_;
    std::optional<LayoutHitTest> hitTest_;
    std::optional<std::wregex> inputFilter_;
    bool contextMenu_ = false;
};

} // namespace Control
