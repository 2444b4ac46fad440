#pragma once

#include "system/Seam.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Edit {
class Object;
}

namespace Effect {

class EffectItem;

// One item's control in the object setting window, as the effects adjust it while their panel is
// built. Implemented by the setting window's item controls. UI thread.
class ItemControl {
public:
    // (value, whether it is a difference rather than a position) -> converted value.
    using Conversion = std::function<double(double value, bool difference)>;

    virtual ~ItemControl() = default;

    // Installs the hover hook that sends item event 100 (the information tooltip at the pointer)
    // to the effect that owns the item; false when the control takes no hook.
    virtual bool setItemEventHook() = 0;
    // Number controls: the shown value from the stored one and back, on both sliders, stepping
    // by factor shown units; false when the control shows no number.
    virtual bool setValueConversion(Conversion toDisplay, Conversion fromDisplay, double factor) = 0;
    // File controls: an icon part on the caption button with the caption as its tooltip; false
    // when the control has no caption button for it.
    virtual bool addExtraButton(const std::wstring& caption, std::function<void()> click) = 0;
};

// An entry of a menu an effect offers from its panel: an item that runs choose, or a submenu of
// children. A radio item carries a radio check mark when checked; a disabled submenu is greyed.
struct PanelMenuEntry {
    std::wstring label;
    std::function<void()> choose;
    std::vector<PanelMenuEntry> children;
    bool radio = false;
    bool checked = false;
    bool enabled = true;
};

// The effect panel of the object setting window, as an effect's openFileItemControl sees it.
class SettingPanel {
public:
    // The setting window's popup menus and tooltips, for what an effect shows from its buttons and
    // item events once its panel is built. The windows install them at start-up; until then every
    // request shows nothing, and the first one after each install logs a warning.
    class Popups {
    public:
        enum class TipText { Message, AsIs };

        virtual ~Popups() = default;
        // Returns after the menu closed, the chosen entry's choose run.
        virtual void showMenu(const std::vector<PanelMenuEntry>& entries) const = 0;
        // One cursor height below the pointer until it moves; a Message is translated first.
        virtual void showTip(const std::wstring& text, TipText kind) const = 0;
    };

    // Borrowed; null puts the default back.
    static System::Seam<const Popups*>& popupSeam();
    static const Popups& popups();

    virtual ~SettingPanel() = default;

    // The control that shows the item, or null.
    virtual ItemControl* findItemControl(const EffectItem& item) = 0;
    // The setting window's option "再生位置をフレーム番号で表示".
    virtual bool showsPlayPositionAsFrame() const = 0;
    // The focused object the window is built for.
    virtual std::shared_ptr<Edit::Object> getObject() const = 0;
};

} // namespace Effect
