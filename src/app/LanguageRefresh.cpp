/*
 * Lays out the main window again and closes an edit scope with every refresh flag set whenever the
 * language changes, for as long as a LanguageRefresh lives; its destructor unregisters by this
 * pointer, but only while the translate service still exists.
 */
#include "app/LanguageRefresh.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "system/Singleton.h"
#include "translate/TranslateService.h"
#include "window/WindowService.h"

namespace App {

namespace {

void refreshEverything()
{
    if (auto* windows = System::Singleton<Window::WindowService>::find()) {
        windows->updateLayout();
    }
    auto* edit = System::Singleton<Edit::EditService>::find();
    // Without the edit service only the layout is redone.
    if (edit == nullptr) {
        return;
    }
    Edit::UpdateSection section = edit->createUpdateSection();
    section.settingPanelsRebuild = true;
    section.effectStatesChanged = true;
    section.timeWindowRefresh = true;
    section.colorWindowRefresh = true;
    section.textWindowRefresh = true;
    section.contentChanged = true;
    section.timelineChanged = true;
    section.sceneChanged = true;
    section.focusChanged = true;
    section.cursorChanged = true;
    // sceneId is filled only when the section carries a scene.
    if (section.scene) {
        section.sceneId = section.scene->getId();
    }
}

} // namespace

LanguageRefresh::LanguageRefresh()
{
    System::Singleton<Translate::TranslateService>::get().addLanguageListener(this, refreshEverything);
}

LanguageRefresh::~LanguageRefresh()
{
    if (auto* translate = System::Singleton<Translate::TranslateService>::find()) {
        translate->removeLanguageListeners(this);
    }
}

} // namespace App
