/*
 * Default answers for the output service's windows: each dialog, box and menu warns through
 * missing_ and reports cancel (false or IDCANCEL), so writers stop without a window. Only
 * postFinished does real work.
 */
#include "plugin/output/OutputUi.h"

#include "event/EventCommand.h"

namespace Plugin {

bool OutputUi::showSaveFileDialog(std::wstring&, const std::wstring&, const std::wstring&, OutputPlugin*, bool, DWORD)
{
    missing_.warn("save dialog");
    return false;
}

int OutputUi::showMessageBox(const std::wstring&, UINT)
{
    missing_.warn("message box");
    return IDCANCEL;
}

void OutputUi::showError(const std::wstring&)
{
    // The service has logged the failure itself.
    missing_.warn("error box");
}

void OutputUi::postFinished()
{
    // Runs on the export worker and only posts the command, so handling the end happens on the
    // thread that serves event commands.
    Event::postEventCommand(Event::EventCommandType::OutputFinished);
}

bool OutputUi::showAviSetting(HWND, std::wstring&, std::wstring&)
{
    missing_.warn("AVI setting dialog");
    return false;
}

bool OutputUi::showJpegSetting(HWND, const std::wstring&, int&)
{
    missing_.warn("JPEG setting dialog");
    return false;
}

bool OutputUi::showSequenceSetting(HWND, const std::wstring&, int&, int&)
{
    missing_.warn("sequence setting dialog");
    return false;
}

bool OutputUi::showPngMenu(HWND, int&)
{
    missing_.warn("PNG menu");
    return false;
}

} // namespace Plugin
