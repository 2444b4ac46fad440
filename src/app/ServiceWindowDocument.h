#pragma once

#include "window/WindowDocument.h"

namespace App {

// The window framework's questions to the document, asked of whichever edit and undo services
// live when it calls.
class ServiceWindowDocument : public Window::WindowDocument {
public:
    void stopPlayback() override;
    bool altClickIsRightClick() override;
    bool isEditInProgress() override;
};

} // namespace App
