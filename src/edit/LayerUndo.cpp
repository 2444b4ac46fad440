/*
 * Three kinds of snapshot of a layer record, each with the same three steps. capture copies fields
 * out of a layer. restore writes them back, either in place or through the Scene, and raises
 * refresh flags on the update section. isChanged compares a snapshot taken before an edit with one
 * taken after. The attribute snapshot holds hidden, locked and name. The move and create/delete
 * snapshots hold only the layer's index and act on it through the scene.
 */
#include "edit/LayerUndo.h"

#include "edit/Layer.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"

namespace Edit {

namespace {

// The flags raised when a layer's position or existence changes. An attribute restore raises the
// same flags except layersChanged.
void setLayerRefreshes(UpdateSection& section)
{
    section.layersChanged = true;
    section.timeWindowRefresh = true;
    section.contentChanged = true;
    section.timelineChanged = true;
}

} // namespace

void LayerUndoUpdate::capture(const Layer& layer)
{
    hidden = layer.hidden;
    locked = layer.locked;
    name = layer.name;
}

void LayerUndoUpdate::restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const
{
    layer->hidden = hidden;
    layer->locked = locked;
    layer->name = name;
    section.timeWindowRefresh = true;
    section.contentChanged = true;
    section.timelineChanged = true;
}

bool LayerUndoUpdate::isChanged(LayerUndoUpdate& before, LayerUndoUpdate& after)
{
    return before.hidden != after.hidden || before.locked != after.locked || before.name != after.name;
}

void LayerUndoMove::capture(const Layer& layer)
{
    index = layer.index;
}

void LayerUndoMove::restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const
{
    // Moves the layer from wherever it sits now back to the captured index.
    section.getScene().moveLayer(layer->index, index);
    setLayerRefreshes(section);
}

bool LayerUndoMove::isChanged(LayerUndoMove& before, LayerUndoMove& after)
{
    return before.index != after.index;
}

void LayerUndoCreateDelete::capture(const Layer& layer)
{
    index = layer.index;
}

void LayerUndoCreateDelete::restore(const std::shared_ptr<Layer>& layer, UpdateSection& section) const
{
    Scene& scene = section.getScene();
    // A captured index of -1 means the record was outside the scene, so restoring removes it from
    // its current index. Otherwise it is put back at the captured index, unless it already sits
    // there, so it is never inserted twice.
    if (index < 0) {
        scene.clearLayer(layer->index);
    } else if (layer->index != index) {
        scene.insertLayer(index, layer);
    }
    setLayerRefreshes(section);
}

bool LayerUndoCreateDelete::isChanged(LayerUndoCreateDelete& before, LayerUndoCreateDelete& after)
{
    return before.index != after.index;
}

} // namespace Edit
