#pragma once

#include "../window/ClientPicture.h"
#include "../window/RealInput.h"
#include "../window/WindowFixture.h"

#include "control/ControlFonts.h"
#include "media/ImageService.h"
#include "window/WindowClientRenderTarget.h"
#include "window/WindowControl.h"
#include "window/WindowControlContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace ControlTest {

// A panel that fills its rectangle with "Background" and paints its controls over it.
class ControlPanel : public Window::WindowClientRenderTarget {
public:
    ControlPanel() : WindowClientRenderTarget(L"controls", "Window.controls", {0.0f, 0.0f, 1.0f, 1.0f, 4, true}, 0)
    {
        // The panel's own window menu would open a modal menu over the tests.
        acceptsContextMenu = false;
    }

    void procPaint() override
    {
        if (rect.width <= 0 || rect.height <= 0) {
            return;
        }
        const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
        fillBackground(solidBrush(Brush::Background));
        for (Window::WindowControl* control : container.controls) {
            control->procPaint();
        }
    }
    void procMove() override { container.updateLayout(); }
    void recreateClient() override {}

    Window::WindowControlContainer container{*this};
};

// The shipped style.conf read on its own: [Color] key to 0xRRGGBB of the list's element.
inline uint32_t styleColor(const std::string& key, size_t element = 0)
{
    std::ifstream file(WindowTest::exeFolder() / "style.conf");
    std::string line;
    bool inColor = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '[') {
            inColor = line == "[Color]";
        } else if (inColor && line.rfind(key + "=", 0) == 0) {
            std::string value = line.substr(key.size() + 1);
            for (size_t i = 0; i < element; ++i) {
                value = value.substr(value.find(',') + 1);
            }
            return static_cast<uint32_t>(std::stoul(value.substr(0, 6), nullptr, 16));
        }
    }
    ADD_FAILURE() << "no style colour " << key;
    return 0;
}

// The main window with one panel over its whole client area, the image service for the icons
// and the controls' fonts.
class ControlFixture : public WindowTest::WindowFixture {
protected:
    static constexpr int width = 640;
    static constexpr int height = 480;

    ControlFixture()
    {
        // Wine has no "Yu Gothic UI"; the captions show in a font the prefix has.
        fonts_.emplace(L"IPAGothic");
        resizeClient(width, height);
        panel_.emplace();
        service().updateLayout();
    }
    ~ControlFixture() override
    {
        panel_.reset();
        fonts_.reset();
    }

    Window::WindowControlContainer& container() { return panel_->container; }

    POINT screenPoint(int x, int y)
    {
        POINT point{x, y};
        ::ClientToScreen(mainWindow(), &point);
        return point;
    }

    WindowTest::ClientPicture picture() { return WindowTest::ClientPicture(mainWindow(), width, height); }

    // Kept after the test, in %TEMP%\sorvel-window-shots.
    static void save(const WindowTest::ClientPicture& shot, const wchar_t* name) { WindowTest::saveShot(shot, name); }

    System::SingletonHolder<Media::ImageService> images_;
    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::optional<ControlPanel> panel_;
};

} // namespace ControlTest
