/*
 * Implements the text window's editor. Every change goes through applyText, which writes the whole
 * text into the bound text item inside an update section and a typing session, so a run of typing
 * becomes one undo step. procTagKey handles the Ctrl keys: the word menu, the colour and font
 * pickers, and position and size tags. It also maps the default undo and redo shortcuts to either
 * the item's own text undo or the program's undo. Tag insertions copy text and selection into a
 * TagEditState, let the shared tag helpers change it and copy it back, and dropped .txt files
 * replace the selection.
 */
#include "component/text/EffectTextSettingControl.h"

#include "component/common/EffectMenus.h"
#include "control/ControlFonts.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/Palette.h"
#include "effect/item/EffectItemText.h"
#include "media/FontDefine.h"
#include "setting/Metric.h"
#include "system/File.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "undo/UndoService.h"
#include "window/BaseMenu.h"
#include "window/DropTarget.h"
#include "window/KeyState.h"
#include "window/ShortcutService.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>

namespace Component {

namespace {

// Compared with the shortcut service's default code for a key; the two codes differ only by
// 0x2000.
constexpr int32_t undoCode = 'Z' | 0x4000;
constexpr int32_t redoCode = 'Z' | 0x4000 | 0x2000;

// "%Default%\default.word" when it exists, else the one of the installation.
std::wstring findWordFile()
{
    // The installation path is returned even when that file is absent; loadWordList then finds
    // nothing to open.
    std::wstring path = System::FileName::makeExpandedPath(L"%Default%\\default.word");
    if (::PathFileExistsW(path.c_str())) {
        return path;
    }
    return System::FileName::makeExpandedPath(L"%AppInstall%\\default.word");
}

std::wstring hexColor(const Effect::PresetColorDefine& color)
{
    // Each channel is clamped to 0..255 before formatting, so r 1.0, g 0.5, b 0 gives ff7f00, with
    // 0.5 truncating to 127; eight characters hold the six digits and the terminator.
    const auto byte = [](float value) { return std::clamp(static_cast<int>(value * 255.0f), 0, 255); };
    wchar_t text[8];
    std::swprintf(text, 8, L"%02x%02x%02x", byte(color.r), byte(color.g), byte(color.b));
    return text;
}

// Turns CR LF and a lone CR into LF, so a CR LF b CR c becomes a LF b LF c.
std::wstring withLineFeeds(std::wstring text)
{
    std::wstring kept;
    kept.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            kept += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n') {
                ++i;
            }
        } else {
            kept += text[i];
        }
    }
    return kept;
}

void showDropTip(const wchar_t* text)
{
    POINT point{};
    ::GetCursorPos(&point);
    // Moves the tip down by the cursor height so it sits below the pointer.
    point.y += ::GetSystemMetrics(SM_CYCURSOR);
    Window::ToolTips::show(point, text, 0);
}

} // namespace

EffectTextSettingControl::EffectTextSettingControl(Window::WindowControl& parent, EffectTextSettingComponent& owner)
    : SessionEditControl(parent, 0, -Setting::Metric::ScrollBarSize), owner(owner)
{
    textFormat = &Control::ControlFonts::get()[Resource::TextFormatList::TextEdit];
    // The character class excludes U+FE00 to U+FE0F, the Unicode variation selectors.
    setInputFilter(L"[^\\uFE00-\\uFE0F]");
    acceptsDrop = true;
    // Mouse input stays off until setTarget binds an item; clearTarget turns it off again.
    acceptsMouse = false;
    // Each edit is written back to the item at once; keys reach procTagKey, and losing focus
    // closes the typing session.
    changeCallback = [this](Control::EditControl&) { applyText(); };
    keyCallback = [this](int key) { return procTagKey(key); };
    focusLostCallback = [this] { session.end(); };
}

EffectTextSettingControl::~EffectTextSettingControl()
{
    session.end();
}

void EffectTextSettingControl::setTarget(const std::shared_ptr<Edit::Object>& newObject,
                                         const std::shared_ptr<Effect::EffectBase>& newEffect,
                                         Effect::EffectItemText* newItem)
{
    // Ends the previous item's typing session before the fields change, so that step belongs to
    // that item. The new item must not be null, as its text is read at once.
    session.end();
    object = newObject;
    effect = newEffect;
    item = newItem;
    text = item->text;
    updateTextLayout();
    caret = anchor = 0;
    selectStart = selectEnd = 0;
    updateScroll();
    acceptsMouse = true;
    procPaint();
}

bool EffectTextSettingControl::clearTarget()
{
    if (!isBound()) {
        return false;
    }
    session.end();
    // Keys typed into an unbound editor would go nowhere.
    if (mouseService && mouseService->getKeyboard().getFocus() == this) {
        mouseService->getKeyboard().releaseFocus(nullptr);
    }
    object.reset();
    effect.reset();
    item = nullptr;
    text.clear();
    caret = anchor = 0;
    selectStart = selectEnd = 0;
    updateTextLayout();
    updateScroll();
    acceptsMouse = false;
    procPaint();
    return true;
}

void EffectTextSettingControl::reloadText()
{
    // Unchanged text keeps the layout and selection as they are.
    if (!isBound() || text == item->text) {
        return;
    }
    text = item->text;
    updateTextLayout();
    const int size = static_cast<int>(text.size());
    setCaret(caret);
    // The selection end is clamped to at least its start: text shrunk from 10 to 4 characters
    // turns a selection 6..9 into 4..4.
    anchor = std::clamp(anchor, 0, size);
    selectStart = std::clamp(selectStart, 0, size);
    selectEnd = std::clamp(selectEnd, selectStart, size);
    updateScroll();
    procPaint();
}

void EffectTextSettingControl::applyText()
{
    if (!isBound()) {
        return;
    }
    // Held: closing the scope may unbind the editor.
    const std::shared_ptr<Edit::Object> target = object;
    const std::shared_ptr<Effect::EffectBase> edited = effect;
    Effect::EffectItemText& written = *item;
    // Typing joins the running session for this effect until session.end(), which is how a run of
    // keys becomes one step.
    session.begin(edited);
    Edit::UpdateSection section = editService().createUpdateSection();
    section.contentChanged = true;
    section.timeWindowRefresh = true;
    // The setting window's row of the same item shows the typed text at once.
    section.effectStatesChanged = true;
    section.target = target;
    // The whole editor text replaces the item's text before notifyItemChanged is handed the
    // section, target and item.
    written.text = text;
    notifyItemChanged(*edited, section, target, edited, written);
}

bool EffectTextSettingControl::procTagKey(int key)
{
    if (!isBound()) {
        return false;
    }
    if (Window::isKeyDown(VK_CONTROL)) {
        switch (key) {
        case VK_SPACE: {
            // A tag is looked up only when the caret lies inside the text and not on a '<'.
            // Otherwise the word menu opens. It also opens when the tag's letter has no picker or
            // the caret's field is not one the picker edits.
            const auto tag =
                caret < static_cast<int>(text.size()) && text[caret] != L'<' ? findTag(text, caret) : std::nullopt;
            bool opened = false;
            if (tag) {
                const wchar_t letter = tag->letter(text);
                // '#' opens the colour presets, '@' the font menu for field 0 and 's' the font
                // menu for field 1.
                if (letter == L'#') {
                    opened = showColorMenu(*tag);
                } else if (letter == L'@') {
                    opened = showFontMenu(*tag, 0);
                } else if (letter == L's') {
                    opened = showFontMenu(*tag, 1);
                }
            }
            if (!opened) {
                showTagMenu();
            }
            return true;
        }
        // Arrows and numpad +/- report the key as handled even when there is no selection to act
        // on.
        case VK_LEFT:
            insertPositionTag(-1, 0);
            return true;
        case VK_UP:
            insertPositionTag(0, -1);
            return true;
        case VK_RIGHT:
            insertPositionTag(1, 0);
            return true;
        case VK_DOWN:
            insertPositionTag(0, 1);
            return true;
        case VK_ADD:
            insertSizeTag(1);
            return true;
        case VK_SUBTRACT:
            insertSizeTag(-1);
            return true;
        default:
            break;
        }
    }
    auto* shortcuts = System::Singleton<Window::ShortcutService>::find();
    const int32_t code = shortcuts ? shortcuts->getDefaultCode(key) : 0;
    // Keys other than undo and redo are left to the edit control; without a shortcut service the
    // code is 0 and nothing matches.
    if (code != undoCode && code != redoCode) {
        return false;
    }
    runUndoKey(code == redoCode);
    return true;
}

void EffectTextSettingControl::runUndoKey(bool redo)
{
    // The running session becomes a step first, so that the key undoes it.
    session.end();
    Undo::UndoService& undo = undoService();
    const Undo::UndoHistory* history = undo.getHistory();
    if (history == nullptr) {
        return;
    }
    // Undo looks at steps[undoneCount] and redo at steps[undoneCount - 1]: with undoneCount 2 they
    // check steps 2 and 1, and with 0 redo has nothing to check.
    const int index = redo ? history->undoneCount - 1 : history->undoneCount;
    if (index < 0 || index >= static_cast<int>(history->steps.size())) {
        return;
    }
    try {
        // A step of this item alone is the editor's own; any other step is the program's undo.
        if (Undo::UndoService::isSingleEffectItemStep(history->steps[index], *item)) {
            redo ? undo.redoText(*item) : undo.undoText(*item);
        } else {
            redo ? undo.redo() : undo.undo();
        }
    } catch (const std::exception& e) {
        System::Log::error("Component::EffectTextSettingControl", "undo failed: %s", e.what());
    }
}

void EffectTextSettingControl::loadWordList()
{
    // Read once. A list left empty by a missing file or a failed read, which is only logged, is
    // tried again at the next menu.
    if (!wordList.empty()) {
        return;
    }
    System::File file;
    try {
        if (!file.openIfExists(findWordFile(), System::File::Mode::read)) {
            return;
        }
        wordList = parseWordList(file.readAll());
    } catch (const std::exception& e) {
        System::Log::warn("Component::EffectTextSettingControl", "word file not read: %s", e.what());
    }
}

void EffectTextSettingControl::showTagMenu()
{
    if (!isBound()) {
        return;
    }
    loadWordList();
    Window::PopupMenu menu;
    for (const WordItem& word : wordList) {
        // The translated label and the inserted text sit in two tab-separated columns; each item
        // inserts the word's opening and closing text.
        const std::wstring caption = Window::translateMenuText(word.label) + L"\t" + word.text;
        menu.insertItem(caption.c_str(), [this, word] { insertTagText(word.text, word.text2); });
    }
    menu.show();
}

void EffectTextSettingControl::selectField(const TagField& field)
{
    selectStart = field.start;
    selectEnd = field.end;
    // Anchor at the field start and caret at its end, so the selection runs forward.
    anchor = field.start;
    caret = field.end;
    updateScroll();
    procPaint();
    if (mouseService) {
        mouseService->hideCursorUntilMove();
    }
}

bool EffectTextSettingControl::showColorMenu(const TagRange& tag)
{
    const TagField field = findTagField(text, tag, caret);
    // Fields 2 and later give false, so the caller opens the word menu instead.
    if (field.number >= 2) {
        return false;
    }
    selectField(field);
    Window::PopupMenu menu;
    Component::insertPresetColorMenu(menu, [this](const Effect::PresetColorDefine& color) {
        // The colour replaces the selection only if a selection is still there when the menu item
        // runs.
        if (hasSelection()) {
            deleteText(selectStart, selectEnd);
            insertTagText(hexColor(color), {});
        }
    });
    menu.show();
    return true;
}

bool EffectTextSettingControl::showFontMenu(const TagRange& tag, int wanted)
{
    const TagField field = findTagField(text, tag, caret);
    // The caller passes 0 for '@' tags and 1 for 's' tags; any other field gives false and the
    // word menu instead.
    if (field.number != wanted) {
        return false;
    }
    selectField(field);
    Window::PopupMenu menu;
    Component::insertFontMenu(
        menu,
        [this](const Media::FontDefine& font) {
            if (hasSelection()) {
                deleteText(selectStart, selectEnd);
                insertTagText(font.name, {});
            }
        },
        Setting::Metric::DefaultFamily);
    menu.show();
    return true;
}

TagEditState EffectTextSettingControl::getState() const
{
    return {text, selectStart, selectEnd, caret, anchor};
}

void EffectTextSettingControl::setState(TagEditState state)
{
    text = std::move(state.text);
    selectStart = state.selectStart;
    selectEnd = state.selectEnd;
    caret = state.caret;
    anchor = state.anchor;
}

void EffectTextSettingControl::insertTagText(const std::wstring& inserted, const std::wstring& closing)
{
    TagEditState state = getState();
    // The shared helper edits a copy of text and selection, which setState writes back before the
    // layout is redone.
    Component::insertTagText(state, inserted, closing);
    setState(std::move(state));
    updateAfterInsert();
}

void EffectTextSettingControl::insertPositionTag(int dx, int dy)
{
    // Position and size tags wrap the selection, so with nothing selected nothing happens.
    if (!isBound() || !hasSelection()) {
        return;
    }
    TagEditState state = getState();
    Component::insertPositionTag(state, dx, dy);
    setState(std::move(state));
    updateAfterInsert();
}

void EffectTextSettingControl::insertSizeTag(int ds)
{
    if (!isBound() || !hasSelection()) {
        return;
    }
    TagEditState state = getState();
    Component::insertSizeTag(state, ds);
    setState(std::move(state));
    updateAfterInsert();
}

void EffectTextSettingControl::updateAfterInsert()
{
    updateTextLayout();
    updateScroll();
    restartCaret();
    procPaint();
    if (mouseService) {
        mouseService->hideCursorUntilMove();
    }
    // An insertion is one undo step of its own, apart from the typing around it.
    session.end();
    // The end before closes the typing in progress; applyText then opens a session holding only
    // the insertion, and the end after closes that too.
    applyText();
    session.end();
}

bool EffectTextSettingControl::isDroppable(const Window::DropInfo& drop) const
{
    // Only the first dropped file is looked at; it must have the txt extension, and an item must
    // be bound.
    return isBound() && !drop.files.empty() && System::FileName::getExtension(drop.files.front()) == L"txt";
}

bool EffectTextSettingControl::procDragOver(int, int, Window::DropInfo& drop)
{
    if (!isDroppable(drop)) {
        return false;
    }
    // While dragging over, the tip shows and true accepts the drag.
    showDropTip(L"テキストを追加");
    return true;
}

bool EffectTextSettingControl::procDrop(int, int, Window::DropInfo& drop)
{
    if (!isDroppable(drop)) {
        return false;
    }
    const std::wstring& path = drop.files.front();
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The 64-bit size joins the high and low halves, and over 1,048,576 bytes the drop is refused.
    // If the attributes cannot be read, the size check is skipped and the read decides.
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        ((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) > maxDropBytes) {
        editService().getHooks().postError(L"ファイルが大きすぎるため読み込めません");
        return false;
    }
    std::wstring content;
    if (!System::File::readTextFile(path, content)) {
        editService().getHooks().postError(L"ファイルの読み込みに失敗しました");
        return false;
    }
    // A byte-order mark would stay in the text as an invisible character.
    if (!content.empty() && content.front() == L'\xFEFF') {
        content.erase(0, 1);
    }
    // The file's text replaces the selection.
    deleteText(selectStart, selectEnd);
    insertText(withLineFeeds(std::move(content)));
    // Setting the anchor to the caret leaves the caret after the inserted text with nothing
    // selected.
    anchor = caret;
    // The drop becomes one undo step of its own and is written to the item.
    updateAfterInsert();
    return true;
}

} // namespace Component
