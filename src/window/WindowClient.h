#pragma once

#include "system/Config.h"
#include "window/WindowMouse.h"

#include <cstdint>
#include <memory>
#include <string>

namespace System {
class IniFile;
}

namespace Window {

class BaseMenu;
class WindowFloating;
class WindowRenderTarget;
class WindowService;

// The docking areas of the main window, in the order they take their share of it; a panel's
// "area" is stored as the number.
enum DockArea : int32_t { DockLeft = 0, DockRight = 1, DockTop = 2, DockBottom = 3, DockCentre = 4 };

// A panel's placement in the main window before the user changed it.
struct DefaultLayout {
    float left;
    float top;
    float right;
    float bottom;
    // A DockArea.
    int32_t area;
    bool visible;
};

// A dockable panel of the main window: its rectangle in the docking space, computed from four
// fractions kept in its own section of the main settings file. Registered with the window
// service for its whole life. UI thread only.
class WindowClient : public WindowMouse {
public:
    // The persisted placement, loaded when the panel is built and written back when it goes.
    class LayoutConfig {
    public:
        LayoutConfig(const std::string& sectionName, const DefaultLayout& defaults, System::IniFile& store);

        // Sides in the order left, top, right, bottom.
        float& side(int index);
        float side(int index) const { return const_cast<LayoutConfig*>(this)->side(index); }

        const std::string& getSectionName() const { return section_.getName(); }

        float left;
        float top;
        float right;
        float bottom;
        int area;
        int hide;
        int floating;
        int x;
        int y;
        int w;
        int h;
        int zoom;

    private:
        System::Config::Section section_;
        System::Config::Float leftParameter_;
        System::Config::Float topParameter_;
        System::Config::Float rightParameter_;
        System::Config::Float bottomParameter_;
        System::Config::Int areaParameter_;
        System::Config::Int hideParameter_;
        System::Config::Int floatingParameter_;
        System::Config::Int xParameter_;
        System::Config::Int yParameter_;
        System::Config::Int wParameter_;
        System::Config::Int hParameter_;
        System::Config::Int zoomParameter_;
        System::Config::Binding binding_;
    };

    // Whether the panel may float, and how.
    enum Kind : int32_t { KindDockedOnly = 0, KindFloating = 1, KindFloatingNoCaption = 2 };
    // kind: a Kind.
    WindowClient(const wchar_t* windowId, const std::string& sectionName, const DefaultLayout& defaults, int32_t kind);
    WindowClient(WindowService& service, System::IniFile& store, const wchar_t* windowId,
                 const std::string& sectionName, const DefaultLayout& defaults, int32_t kind);
    ~WindowClient() override;

    virtual void procPaint() = 0;
    virtual void procMove() {}
    virtual void setVisible(bool visible);
    // Destroys the panel object and builds it again from its section. Never called while a
    // method of the panel is on the stack: requestRecreate defers it.
    virtual void recreateClient() = 0;

    // Separates the panel into a floating window or docks it again; the panel object is rebuilt
    // after the current message, so the caller must not use it afterwards. Returns the state.
    bool setFloating(bool floating);
    // Docks a floating panel back into its area (the window menu, the floating system menu).
    void merge();
    void setArea(int32_t area);
    void moveUp();
    void moveDown();
    void moveToFirst();
    void moveToLast();
    void toggleVisible();
    // Appends the submenu "ウィンドウ配置"; panels add their own items around it.
    virtual void createWindowMenu(BaseMenu& menu);
    void procContextMenu(int x, int y) override;
    bool isFloating() const { return floatingWindow != nullptr; }
    // The target of the window that shows the panel.
    WindowRenderTarget& getRenderTarget();

    // Computes rect from the fractions and the docking space; a changed (or forced) rectangle
    // is moved and painted.
    void updatePlacement(bool force);
    bool isHidden() const { return layout.hide != 0; }
    // The pixel rectangle of a docked panel in a docking space of that size.
    static Rect dockedRect(const LayoutConfig& layout, int32_t dockWidth, int32_t dockHeight, int32_t separator);

    WindowService* windowService;
    Rect rect;
    const wchar_t* windowId;
    std::unique_ptr<WindowFloating> floatingWindow;
    int32_t kind;
    // Sides (0 left, 1 top, 2 right, 3 bottom) moved by a separator drag of the window service.
    int32_t dragSide = 0;
    int32_t dragFarSide = 0;
    LayoutConfig layout;
};

} // namespace Window
