/*
 * Holds the document object in a seam bound to the UI thread, starting with the default that has
 * no document.
 */
#include "window/WindowDocument.h"

namespace Window {

System::Seam<std::unique_ptr<WindowDocument>>& WindowDocument::seam()
{
    static System::Seam<std::unique_ptr<WindowDocument>> seam(System::SeamThread::Ui,
                                                              std::make_unique<WindowDocument>());
    return seam;
}

WindowDocument& WindowDocument::get()
{
    return *seam().get();
}

} // namespace Window
