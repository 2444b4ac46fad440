#pragma once

#include "control/ButtonControl.h"
#include "control/IconButtonControl.h"
#include "control/ListItemControl.h"
#include "control/SmallControls.h"
#include "event/EventInstance.h"
#include "system/Config.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>
#include <optional>
#include <vector>

namespace Edit {
class Object;
}
namespace Window {
class BaseMenu;
}

namespace Component {

// One row of the object list: the object's icon and name, a lock button and an enable check.
// A click focuses and selects the object. Rows cannot be dragged.
class ObjectButtonControl : public Control::ButtonControl, public Control::ListItemBase {
public:
    ObjectButtonControl(Control::ListItemControl& list, const std::shared_ptr<Edit::Object>& object);

    void procKeyRelease() override;
    void procLeftButtonDown(int x, int y) override;
    void procCaptureLost() override;
    void procContextMenu(int x, int y) override;
    void procHover() override;
    void procPaint() override;
    void procMove() override;

    int getIndex() const override { return 0; }
    void setIndex(int) override {}
    bool isMovable() const override { return false; }

    // Another object for the row: the icon follows it and both checks show its flags.
    void setObject(const std::shared_ptr<Edit::Object>& newObject);

    std::shared_ptr<Edit::Object> object;
    Bitmap icon = Bitmap::Picture;
    Control::LayoutControl buttons;
    Control::CheckBitmapButtonControl lockButton;
    Control::CheckButtonControl enableCheck;

private:
    // Takes the Ctrl key hold for the selection when the object joined it.
    void holdControlKey(bool selected);
};

// The object list "オブジェクトリスト": per layer, the object under the current scene's cursor,
// filtered by object kind and media. Rows are rebound when their number stays, else rebuilt.
// A process-wide singleton; UI thread only.
class ObjectListComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
public:
    ObjectListComponent();
    ~ObjectListComponent() override;

    void procContextMenu(int x, int y) override;
    void procPaint() override;
    void procMove() override;
    void createWindowMenu(Window::BaseMenu& menu) override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    void updateList();
    void collectObjects();

    int displayVideoObject = 1;
    int displayAudioObject = 1;
    int displayControlObject = 1;
    int displayFilterObject = 1;
    int displayMediaObject = 1;
    std::vector<std::shared_ptr<Edit::Object>> objects;

    Window::WindowControlContainer container{*this};
    Control::TitleHeaderControl header;
    Control::ListItemControl list;

private:
    void repaintList();

    System::Config::Section section_{"Window.object.list"};
    System::Config::Int videoSetting_{section_, "DisplayVideoObject", &displayVideoObject};
    System::Config::Int audioSetting_{section_, "DisplayAudioObject", &displayAudioObject};
    System::Config::Int controlSetting_{section_, "DisplayControlObject", &displayControlObject};
    System::Config::Int filterSetting_{section_, "DisplayFilterObject", &displayFilterObject};
    System::Config::Int mediaSetting_{section_, "DisplayMediaObject", &displayMediaObject};
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Component
