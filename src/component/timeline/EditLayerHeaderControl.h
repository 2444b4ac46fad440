#pragma once

#include "event/EventInstance.h"
#include "undo/UndoInstance.h"
#include "window/WindowControlRenderTarget.h"

#include <functional>

namespace Edit {
struct Layer;
class Scene;
} // namespace Edit

namespace Component {

class EditComponent;

// The column of layer names left of the timeline's rows: one row per layer with its name, the
// hidden and locked look and the hover highlight shared with the object row. A click hides or
// shows the layer, a drag moves it to another row (one undo step for the whole drag), Ctrl+click
// selects its objects, and its menu locks, renames, inserts and deletes layers. UI thread only.
class EditLayerHeaderControl : public Event::EventInstance,
                               public Undo::UndoInstance,
                               public Window::WindowControlRenderTarget {
public:
    EditLayerHeaderControl(Window::WindowControl& parent, EditComponent& owner);
    ~EditLayerHeaderControl() override;

    void procMouseMove(int x, int y) override;
    void procMouseDrag(int x, int y) override;
    void procDragCancel() override;
    void procKeyRelease() override;
    void procLeftButtonDown(int x, int y) override;
    void procLeftButtonUp(int x, int y) override;
    void procRightButtonDown(int x, int y) override;
    void procMouseLeave() override;
    void procCaptureLost() override;
    void procMouseWheel(int x, int y, int delta) override;
    void procContextMenu(int x, int y) override;
    void procPaint() override;

    void drawRow(int layer);
    // The layer's row in the header and in the object area, in one draw scope.
    void repaintHoverRow(int layer);

    // One edit scope and one undo step each (EditLayerHeaderCommands.cpp).
    void toggleLayerHide(int layer);
    void toggleLayerLock(int layer);
    // Hides every other layer, or shows all layers when any is hidden.
    void toggleOtherLayers(int layer);
    // Asks for the name; cancel changes nothing.
    void renameLayer(int layer);
    // An empty layer at this row; the used layers from it on move down by one.
    void insertLayer(int layer);
    // The layer and its objects go; the used layers below move up by one.
    void deleteLayer(int layer);

    // The layer under the pointer, -1 for none.
    int hoveredLayer = -1;
    // True while a layer drag holds an open undo group.
    bool dragging = false;

private:
    void setHover(int layer);
    void selectLayerObjects(int layer);
    void moveDraggedLayer(int to);
    void endLayerDrag();
    // Runs the change on the layer's record (created when missing) after recording it for undo.
    void updateLayer(int layer, const std::function<void(Edit::Layer&)>& change);
    // An edit scope with its own undo group that announces a layer change.
    template <typename F> void changeLayers(bool renormalise, F&& change);

    EditComponent& owner_;
    // The press turned into a drag, so its release is no click.
    bool dragged_ = false;
};

} // namespace Component
