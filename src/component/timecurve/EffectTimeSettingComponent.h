#pragma once

#include "component/common/WindowTitleControl.h"
#include "component/timecurve/EffectTimeSettingControl.h"
#include "event/EventInstance.h"
#include "system/Config.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControlContainer.h"

#include <memory>
#include <string>

namespace Edit {
class Object;
}
namespace Effect {
class EffectItemNumber;
}
namespace Window {
class BaseMenu;
}

namespace Component {

// The time-curve window "時間制御編集": edits the time curve of one time-controlled number item
// of the focused object (or of the item the number control hands over) in its curve editor,
// offers the stored curve presets and saves the current curve as one. A process-wide singleton;
// UI thread only.
class EffectTimeSettingComponent : public Event::EventInstance, public Window::WindowClientRenderTarget {
    // Declared first: the controls read it when they are built.
    int itemHeight_;

public:
    EffectTimeSettingComponent();
    ~EffectTimeSettingComponent() override;

    void procPaint() override;
    void procMove() override;
    void createWindowMenu(Window::BaseMenu& menu) override;
    void recreateClient() override;

    // The first time-controlled number item of the object's first effect (its second after an
    // input effect), while the window is shown; else unbinds.
    void updateFocusTarget(const std::shared_ptr<Edit::Object>& object);
    // Binds the item of the object and shows a hidden window; an item none of the object's
    // effects holds does nothing.
    void selectTarget(const std::shared_ptr<Edit::Object>& object, Effect::EffectItemNumber* item);
    void updateTitle();
    void showTargetMenu();
    void showPresetMenu();
    void savePreset();
    // After an edit: the curve again from the item, or unbound when the object was deleted, the
    // effect left the chain or the movement lost its time control.
    void refreshTarget();

    int displaySectionPosition = 0;
    int displaySectionTime = 0;
    int showWindowTargetMovement = 1;

    Window::WindowControlContainer container{*this};
    WindowTitleControl title;
    EffectTimeSettingControl curve;

private:
    System::Config::Section section_{"Window.setting.time"};
    System::Config::Int sectionPositionSetting_{section_, "DisplaySectionPosition", &displaySectionPosition};
    System::Config::Int sectionTimeSetting_{section_, "DisplaySectionTime", &displaySectionTime};
    System::Config::Int showWindowSetting_{section_, "ShowWindowTargetMovement", &showWindowTargetMovement};
    std::unique_ptr<System::Config::Binding> binding_;
};

} // namespace Component
