#pragma once

#include "component/item/EffectItemTypedControls.h"
#include "component/text/TextTagEdit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}
namespace Effect {
class EffectBase;
class EffectItemText;
} // namespace Effect

namespace Component {

class EffectTextSettingComponent;

// The editor of the text window: the text item of one text object, written back at every change,
// with aids for the text effect's inline tags: the word menu (Ctrl+Space), colour and font pickers
// for the tag field under the caret, Ctrl+arrows and Ctrl+numpad +/- that wrap the selection in
// position and size tags and step them, the text undo keys and dropped .txt files. Typing is one
// undo step per session (until the focus leaves, the target changes or an insertion of its own);
// an insertion is a step of its own. UI thread only.
class EffectTextSettingControl : public SessionEditControl {
public:
    using WordItem = Component::WordItem;

    // A dropped file larger than this is refused with an error: the editor lays the whole text
    // out at every change.
    static constexpr uint64_t maxDropBytes = 1u << 20;

    // Fills the parent but a strip at the right as wide as the scroll bar.
    EffectTextSettingControl(Window::WindowControl& parent, EffectTextSettingComponent& owner);
    ~EffectTextSettingControl() override;

    bool procDragOver(int x, int y, Window::DropInfo& drop) override;
    bool procDrop(int x, int y, Window::DropInfo& drop) override;

    // Binds the item and shows its text with the caret at the start.
    void setTarget(const std::shared_ptr<Edit::Object>& object, const std::shared_ptr<Effect::EffectBase>& effect,
                   Effect::EffectItemText* item);
    // Empties and disables the editor; false when nothing was bound.
    bool clearTarget();
    // The bound item's text again, the caret clamped.
    void reloadText();
    bool isBound() const { return item != nullptr; }

    void applyText();
    bool procTagKey(int key);
    void loadWordList();
    void showTagMenu();
    // The picker of the tag field at the caret; false when the caret's field is not one it edits.
    bool showColorMenu(const TagRange& tag);
    bool showFontMenu(const TagRange& tag, int field);
    void insertTagText(const std::wstring& inserted, const std::wstring& closing);
    void insertPositionTag(int dx, int dy);
    void insertSizeTag(int ds);
    void updateAfterInsert();

    EffectTextSettingComponent& owner;
    std::shared_ptr<Edit::Object> object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItemText* item = nullptr;
    std::vector<WordItem> wordList;
    TypingSession session;

private:
    TagEditState getState() const;
    void setState(TagEditState state);
    // Selects the field and keeps it in view before a picker opens.
    void selectField(const TagField& field);
    void runUndoKey(bool redo);
    bool isDroppable(const Window::DropInfo& drop) const;
};

} // namespace Component
