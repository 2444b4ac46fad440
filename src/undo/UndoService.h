#pragma once

#include "edit/EditHooks.h"
#include "system/Config.h"
#include "undo/UndoHistory.h"

#include <memory>
#include <vector>

namespace Edit {
class EditService;
struct Layer;
class Object;
} // namespace Edit
namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect

namespace Undo {

// Records the changes of the edit scopes as steps in the current scene's history and replays
// them: one group per scope, one history per scene, the "UndoMax" limit and the modified flag.
// UI thread only.
class UndoService : public Edit::UndoConnection {
public:
    // Binds "UndoMax" to the setting service when it exists.
    UndoService();
    ~UndoService() override;
    UndoService(const UndoService&) = delete;
    UndoService& operator=(const UndoService&) = delete;

    // Becomes the edit service's undo connection and takes over its current scene's history.
    void connect(Edit::EditService& edit);

    // The connection the edit scopes drive.
    void beginGroup() override;
    void commitGroup() noexcept override;
    void setHistory(Edit::Scene& scene) override;
    bool isModified() const override { return modified_; }
    void setModified(bool modified) override { modified_ = modified; }

    // Drags that span several scopes open their group themselves and commit when they end.
    void openGroup();
    bool isGroupOpen() const { return groupOpen_; }
    // Keeps the items that changed as one new step; throws when an item cannot compare.
    void commitUndo();
    // A restore that fails puts back what the step had already restored and rethrows; the
    // history stays where it was, so model and history agree.
    void undo();
    void redo();
    // The text controls' own keys: only a step that changed that one item alone.
    void undoText(const Effect::EffectItem& item);
    void redoText(const Effect::EffectItem& item);
    static bool isSingleEffectItemStep(const UndoStep& step, const Effect::EffectItem& item);
    void clearPending() { pending_.clear(); }

    bool recordsHistory() const override { return true; }
    void pushObjectUpdate(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectCreate(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectDelete(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectSection(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectGroup(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectEffect(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectFlag(const std::shared_ptr<Edit::Object>& object) override;
    void pushObjectLayerRange(const std::shared_ptr<Edit::Object>& object) override;
    void pushEffectUpdate(const std::shared_ptr<Effect::EffectBase>& effect) override;
    void pushLayerUpdate(const std::shared_ptr<Edit::Layer>& layer) override;
    // For items made elsewhere (layer moves, inserts and deletes of the timeline).
    void pushItem(std::unique_ptr<UndoItem> item);

    // Empty until a scene is current.
    UndoHistory* getHistory() const { return history_.get(); }
    int getUndoMax() const { return undoMax_; }
    void setUndoMax(int value) { undoMax_ = value; }

private:
    enum class Direction { Undo, Redo };
    void replay(UndoStep& step, Direction direction, bool textOnly);
    template <typename Item, typename Target> void push(const std::shared_ptr<Target>& target, bool capture);

    System::Config::Section section_{"Undo"};
    int undoMax_ = 100;
    System::Config::Int undoMaxSetting_{section_, "UndoMax", &undoMax_};
    std::unique_ptr<System::Config::Binding> binding_;

    Edit::EditService* edit_ = nullptr;
    std::shared_ptr<UndoHistory> history_;
    std::vector<std::unique_ptr<UndoItem>> pending_;
    bool modified_ = false;
    bool groupOpen_ = false;
};

} // namespace Undo
