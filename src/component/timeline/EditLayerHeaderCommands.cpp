/*
 * Carries out layer-level edits started from the header: hide, lock, rename, hide others, insert
 * and delete. Each one runs inside changeLayers, which opens an update section with undo, marks
 * content, timeline and time-window changes, and hands the scene to the change. Insert and delete
 * also set layersChanged because rows shift. Attribute edits go through updateLayer, which pushes
 * the record's prior state before changing it. Every public command ignores indexes outside
 * 0..maxLayer.
 */
#include "component/timeline/EditLayerHeaderControl.h"

#include "component/timeline/EditComponent.h"
#include "dialog/InputDialogs.h"
#include "edit/EditService.h"
#include "edit/LayerUndo.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Component {

namespace {

using Edit::LayerObjectManager;
using LayerCreateDeleteItem = Undo::UndoItemTemplate<Edit::Layer, Edit::LayerUndoCreateDelete>;

bool isLayerIndex(int layer)
{
    // maxLayer itself is valid, so the range is inclusive at both ends.
    return layer >= 0 && layer <= LayerObjectManager::maxLayer;
}

} // namespace

template <typename F> void EditLayerHeaderControl::changeLayers(bool renormalise, F&& change)
{
    Edit::UpdateSection section = owner_.edit.createUpdateSection();
    // Undo begins before the change runs, so every push the change makes joins this section.
    section.beginUndo();
    section.contentChanged = true;
    section.timelineChanged = true;
    section.timeWindowRefresh = true;
    // Only edits that shift rows renormalise; attribute edits keep the layer order.
    section.layersChanged = renormalise;
    change(section.getScene());
}

void EditLayerHeaderControl::updateLayer(int layer, const std::function<void(Edit::Layer&)>& change)
{
    if (!isLayerIndex(layer)) {
        return;
    }
    changeLayers(false, [&](Edit::Scene& scene) {
        scene.ensureLayer(layer);
        const std::shared_ptr<Edit::Layer>& record = scene.getLayer(layer).layer;
        // The record is pushed before change runs, so undo brings back the attributes as they
        // were.
        owner_.edit.getHooks().getUndo().pushLayerUpdate(record);
        change(*record);
    });
}

void EditLayerHeaderControl::toggleLayerHide(int layer)
{
    updateLayer(layer, [](Edit::Layer& record) { record.hidden = !record.hidden; });
}

void EditLayerHeaderControl::toggleLayerLock(int layer)
{
    updateLayer(layer, [](Edit::Layer& record) { record.locked = !record.locked; });
}

void EditLayerHeaderControl::toggleOtherLayers(int layer)
{
    if (!isLayerIndex(layer)) {
        return;
    }
    changeLayers(false, [&](Edit::Scene& scene) {
        // The rows on show count too, so that hiding the others leaves no visible row behind.
        const int lastRow = owner_.view().displayLayer + owner_.visibleRows - 1;
        // Example: with displayLayer 10 and visibleRows 20, lastRow is 29; for layer 3, records up
        // to 29 (capped at maxLayer) are made, so every row on show can be hidden.
        scene.ensureLayer(std::min(std::max(layer, lastRow), LayerObjectManager::maxLayer));
        // If any layer is already hidden, the second pass shows them all; otherwise it hides every
        // layer except this one.
        bool anyHidden = false;
        for (int i = 0; i < scene.getLayerCount(); ++i) {
            anyHidden |= scene.getLayer(i).layer->hidden;
        }
        for (int i = 0; i < scene.getLayerCount(); ++i) {
            const std::shared_ptr<Edit::Layer>& record = scene.getLayer(i).layer;
            // Every layer is pushed for undo, even one whose flag does not change.
            owner_.edit.getHooks().getUndo().pushLayerUpdate(record);
            record->hidden = !anyHidden && i != layer;
        }
    });
}

void EditLayerHeaderControl::renameLayer(int layer)
{
    if (!isLayerIndex(layer)) {
        return;
    }
    // The dialog starts with the current name; cancel returns before any edit scope opens.
    std::wstring name = owner_.scene().getLayer(layer).layer->name;
    // An empty name is allowed: the layer then shows its default name again.
    if (!Dialog::InputStringDialog(L"レイヤー名を変更").show(name, false)) {
        return;
    }
    updateLayer(layer, [&name](Edit::Layer& record) { record.name = name; });
}

void EditLayerHeaderControl::insertLayer(int layer)
{
    if (!isLayerIndex(layer)) {
        return;
    }
    changeLayers(true, [&](Edit::Scene& scene) {
        // Example: when the last used layer already sits at maxLayer, an insert would push it out
        // of range, so nothing is inserted.
        if (scene.getLastLayer() + 1 > LayerObjectManager::maxLayer) {
            return;
        }
        // The first layer after the used ones comes to this row with fresh attributes.
        undoService->pushItem(std::make_unique<LayerCreateDeleteItem>(scene.insertLayer(layer, nullptr)));
    });
}

void EditLayerHeaderControl::deleteLayer(int layer)
{
    // Hover is cleared even when the checks below return, so the row always loses its highlight.
    setHover(-1);
    // A layer at or past the count has no record to delete.
    if (!isLayerIndex(layer) || layer >= owner_.scene().getLayerCount()) {
        return;
    }
    changeLayers(true, [&](Edit::Scene& scene) {
        const Edit::LayerObjectList& list = scene.getLayer(layer);
        // Objects and the layer's prior state are recorded before clearLayer runs, because they
        // are read from the scene's list that clearLayer empties.
        for (const auto& object : list.objects) {
            owner_.edit.getHooks().getUndo().pushObjectDelete(object);
        }
        auto item = std::make_unique<LayerCreateDeleteItem>(list.layer);
        item->captureBefore();
        undoService->pushItem(std::move(item));
        scene.clearLayer(layer);
    });
}

} // namespace Component
