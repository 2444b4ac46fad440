/*
 * Gives the hook set a built-in undo connection that only stores the modified flag, switches
 * between it and an outside connection, and posts errors through the installed shell after
 * translating them.
 */
#include "edit/EditHookSet.h"

#include "edit/EditText.h"

namespace Edit {

namespace {

// Keeps the modified flag while no undo service is connected.
class FlagOnlyUndo : public UndoConnection {
public:
    void beginGroup() override {}
    void commitGroup() noexcept override {}
    void setHistory(Scene&) override {}
    bool isModified() const override { return modified_; }
    void setModified(bool modified) override { modified_ = modified; }

private:
    bool modified_ = false;
};

} // namespace

// ownUndo_ is declared before undo_, so it is already built when undo_ takes its address.
EditHookSet::EditHookSet() : ownUndo_(std::make_unique<FlagOnlyUndo>()), undo_(ownUndo_.get()) {}

EditHookSet::~EditHookSet() = default;

void EditHookSet::setUndoConnection(UndoConnection* undo)
{
    undo_ = undo ? undo : ownUndo_.get();
}

void EditHookSet::postError(const wchar_t* text)
{
    shell_->postError(translateMessage(text));
}

} // namespace Edit
