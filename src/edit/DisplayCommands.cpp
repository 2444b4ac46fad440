/*
 * Switches the preview's display flags in the render settings and logs each change. The shared
 * helper sets the flag inside an update section that asks for a timeline and content refresh, with
 * no undo group. The tempo grid and waveform switches only log and write the caller's own setting.
 */
#include "edit/EditCommand.h"

#include "edit/EditService.h"
#include "edit/UpdateSection.h"
#include "render/context/DisplaySettings.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"

// The preview's display switches. They change how the preview draws, not the project, so they
// open a scope for the refresh but no undo group.
namespace Edit::EditCommand {

namespace {

// A pointer to the settings member lets one helper serve all four switches.
void setDisplaySetting(int Render::DisplaySettings::*setting, bool enable, const char* place, const wchar_t* format)
{
    auto* settings = System::Singleton<Render::DisplaySettings>::find();
    auto* edit = System::Singleton<EditService>::find();
    // Throws before logging or changing anything when either service is missing.
    if (!settings || !edit) {
        throw System::Exception::fromMessage(place, "render service not created.");
    }
    System::Log::infoW(place, format, enable ? 1 : 0);
    UpdateSection section = edit->createUpdateSection();
    // Stored as exactly 1 or 0.
    settings->*setting = enable ? 1 : 0;
    // These flags tell the section what the new flag value needs redrawn.
    section.timeWindowRefresh = true;
    section.contentChanged = true;
}

} // namespace

void setGridXY(bool enable)
{
    setDisplaySetting(&Render::DisplaySettings::gridXY, enable, "Edit::EditCommand::setGridXY",
                      L"set xy grid enable=%d");
}

void setCameraGrid(bool enable)
{
    setDisplaySetting(&Render::DisplaySettings::cameraGrid, enable, "Edit::EditCommand::setCameraGrid",
                      L"set camera grid enable=%d");
}

void setCameraFreeView(bool enable)
{
    setDisplaySetting(&Render::DisplaySettings::cameraFreeView, enable, "Edit::EditCommand::setCameraFreeView",
                      L"set camera free view enable=%d");
}

void setVisibleClippingObjectView(bool enable)
{
    setDisplaySetting(&Render::DisplaySettings::visibleClippingObject, enable,
                      "Edit::EditCommand::setVisibleClippingObjectView", L"set visible clipping object enable=%d");
}

void setTempoGrid(int& setting, bool enable)
{
    System::Log::info("Edit::EditCommand::setTempoGrid", "set tempo grid enable=%d", enable ? 1 : 0);
    // No section and no service lookup: the value lives in the caller's own settings.
    setting = enable ? 1 : 0;
}

void setWaveform(int& setting, bool enable)
{
    System::Log::info("Edit::EditCommand::setWaveform", "set waveform enable=%d", enable ? 1 : 0);
    setting = enable ? 1 : 0;
}

} // namespace Edit::EditCommand
