#pragma once

#include "control/ButtonControl.h"
#include "control/ListItemControl.h"
#include "control/SmallControls.h"
#include "event/EventInstance.h"
#include "system/Timer.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>
#include <vector>

namespace Edit {
class Scene;
}
namespace Window {
class BaseMenu;
}

namespace Component {

// One row of the scene list. A click that did not turn into a drag makes its scene current;
// dragging it past a neighbour swaps their display orders. The root scene's row stays first.
class SceneButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    SceneButtonControl(Control::ListItemControl& list, const std::shared_ptr<Edit::Scene>& scene);

    void procMouseDrag(int dx, int dy) override;
    void procLeftButtonDown(int x, int y) override;
    void procLeftButtonUp(int x, int y) override;
    void procCaptureLost() override;
    void procContextMenu(int x, int y) override;
    void procHover() override;
    void procPaint() override;

    // The scene's display order; writing it marks the project modified.
    int getIndex() const override;
    void setIndex(int index) override;
    bool isMovable() const override;

    std::shared_ptr<Edit::Scene> scene;
    bool dragging = false;
    bool menuOpen = false;

private:
    // The drag has moved the row since the press.
    bool moved_ = false;
    // The row's top in window coordinates at the press: drag steps measure from there.
    int pressTop_ = 0;
};

// The scene list "シーンリスト": a row per scene in display order; rows switch, reorder and offer
// the scene commands; a dropped object file or media file makes a new scene. A process-wide
// singleton; UI thread only.
class SceneListComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    SceneListComponent();
    ~SceneListComponent() override;

    void procContextMenu(int x, int y) override;
    bool procDragOver(int x, int y, Window::DropInfo& drop) override;
    bool procDrop(int x, int y, Window::DropInfo& drop) override;
    void procPaint() override;
    void procMove() override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    void updateList();

    Window::WindowControlContainer container{*this};
    Control::TitleHeaderControl header;
    Control::ListItemControl list;

private:
    // A row's own click or menu switches or deletes scenes, which rebuilds the rows: the old ones
    // leave the layout and the mouse at once and are deleted from the message loop.
    void retireRows();

    std::vector<std::unique_ptr<Control::ListItemBase>> retired_;
    System::Timer retireTimer_;
};

} // namespace Component
