#pragma once

#include <memory>
#include <string>

namespace Edit {

struct Layer;
class UpdateSection;

// The snapshots an undo item takes of a layer record. UI thread inside edit scopes.

struct LayerUndoUpdate {
    void capture(const Layer& layer);
    void restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
    static bool isChanged(LayerUndoUpdate& before, LayerUndoUpdate& after);

    bool hidden = false;
    bool locked = false;
    std::wstring name;
};

struct LayerUndoMove {
    void capture(const Layer& layer);
    void restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
    static bool isChanged(LayerUndoMove& before, LayerUndoMove& after);

    int index = -1;
};

// The layer's index, -1 while the record is not part of the scene.
struct LayerUndoCreateDelete {
    void capture(const Layer& layer);
    void restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const;
    static bool isChanged(LayerUndoCreateDelete& before, LayerUndoCreateDelete& after);

    int index = -1;
};

} // namespace Edit
