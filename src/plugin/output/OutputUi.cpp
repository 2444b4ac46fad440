#include "plugin/output/OutputUi.h"

#include "event/EventCommand.h"
#include "system/Log.h"

#include <algorithm>

namespace Plugin {

void OutputUi::warnMissing(const char* dialog)
{
    if (std::find(warned_.begin(), warned_.end(), dialog) != warned_.end()) {
        return;
    }
    warned_.push_back(dialog);
    System::Log::warn("Plugin::OutputUi", "no %s installed: answered as cancelled", dialog);
}

bool OutputUi::showSaveFileDialog(std::wstring&, const std::wstring&, const std::wstring&, OutputPlugin*, bool, DWORD)
{
    warnMissing("save dialog");
    return false;
}

int OutputUi::showMessageBox(const std::wstring&, UINT)
{
    warnMissing("message box");
    return IDCANCEL;
}

void OutputUi::showError(const std::wstring&)
{
    // The service has logged the failure itself.
    warnMissing("error box");
}

void OutputUi::postFinished()
{
    Event::postEventCommand(Event::EventCommandType::OutputFinished);
}

bool OutputUi::showAviSetting(HWND, std::wstring&, std::wstring&)
{
    warnMissing("AVI setting dialog");
    return false;
}

bool OutputUi::showJpegSetting(HWND, const std::wstring&, int&)
{
    warnMissing("JPEG setting dialog");
    return false;
}

bool OutputUi::showSequenceSetting(HWND, const std::wstring&, int&, int&)
{
    warnMissing("sequence setting dialog");
    return false;
}

bool OutputUi::showPngMenu(HWND, int&)
{
    warnMissing("PNG menu");
    return false;
}

} // namespace Plugin
