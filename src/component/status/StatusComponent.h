#pragma once

#include "event/EventInstance.h"

#include <string>

namespace Edit {
class EditService;
}
namespace Window {
class WindowService;
}

namespace Component {

// Fills the main window's footer from the style's [Format] templates and keeps the caption equal
// to the project's file name. One instance; UI thread only.
class StatusComponent : public Event::EventInstance {
public:
    StatusComponent();
    StatusComponent(Edit::EditService& edit, Event::EventService& events, Window::WindowService* window,
                    std::wstring leftTemplate, std::wstring rightTemplate);

    void getTimeText();
    void getSceneInfoText();
    // The text of a variable; an unknown name is logged and gives nothing.
    std::wstring expandStatusVariable(const std::wstring& name) const;
    // Both templates expanded; also what goes to the footer.
    std::pair<std::wstring, std::wstring> expandFooter() const;
    void updateFooter();
    void updateMainWindowTitle();
    // "Sorvel Layrix2" for a project without a file, else the file name.
    static std::wstring captionFor(const std::wstring& projectPath);

private:
    Edit::EditService& edit_;
    Window::WindowService* window_;
    std::wstring leftTemplate_;
    std::wstring rightTemplate_;
    int cachedCursor_ = -1;
    int cachedLastFrame_ = -1;
    std::wstring caption_;
    std::wstring projectName_;
    std::wstring sceneName_;
    std::wstring resolution_;
    std::wstring frameRate_;
    std::wstring samplingRate_;
    std::wstring currentTime_;
    std::wstring totalTime_;
    std::wstring currentFrame_;
    std::wstring totalFrame_;
};

} // namespace Component
