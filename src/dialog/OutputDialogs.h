#pragma once

namespace Plugin {
class OutputService;
}

namespace Dialog {

// Gives the output service its save dialog with the writers' setting panel, its boxes, the
// window lock, the progress text, the balloon and the writers' setting dialogs. Start-up
// installs them once the service exists. UI thread only.
void installOutputDialogs(Plugin::OutputService& service);

} // namespace Dialog
