#pragma once

#include "component/common/WindowTitleControl.h"
#include "component/text/EffectTextSettingControl.h"
#include "control/EditScrollBarControl.h"
#include "control/SmallControls.h"
#include "event/EventInstance.h"
#include "system/Config.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>

namespace Edit {
class Object;
}
namespace Window {
class BaseMenu;
}

namespace Component {

// The text window "テキスト編集": a large editor for the text of the focused text object (an
// object whose first effect is the text effect), written back at every change. It follows the
// focus and can show itself when a text object gets it. A process-wide singleton; UI thread only.
class EffectTextSettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
    // Declared first: the controls read it when they are built.
    int itemHeight_;

public:
    // The object, its first effect when that is the text effect, and the effect's text item.
    struct TextTarget {
        std::shared_ptr<Edit::Object> object;
        std::shared_ptr<Effect::EffectBase> effect;
        Effect::EffectItemText* item = nullptr;
    };

    EffectTextSettingComponent();
    ~EffectTextSettingComponent() override;

    void procMouseWheel(int x, int y, int delta) override;
    void procPaint() override;
    void procMove() override;
    void createWindowMenu(Window::BaseMenu& menu) override;
    void setVisible(bool visible) override;
    void recreateClient() override;

    static TextTarget findTextItem(const std::shared_ptr<Edit::Object>& object);
    // Binds the object's text item while the window shows, else unbinds.
    void updateFocusTarget(const std::shared_ptr<Edit::Object>& object);
    // A hidden window shows itself for a text object.
    void showForFocusObject(const std::shared_ptr<Edit::Object>& object);
    // After an edit: the bound item's text again, or unbound when the object or effect went.
    void refreshTarget();

    int showWindowFocusTextObject = 0;

    Window::WindowControlContainer container{*this};
    WindowTitleControl title;
    Control::LayoutControl area;
    EffectTextSettingControl editor;
    Control::EditScrollBarControl scrollBar;

private:
    void onFocusEvent(const std::shared_ptr<Edit::Object>& object);
    void setTitleColor(bool bound);

    System::Config::Section section_{"Window.setting.text"};
    System::Config::Int showSetting_{section_, "ShowWindowFocusTextObject", &showWindowFocusTextObject};
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Component
