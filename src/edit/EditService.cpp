/*
 * Builds the edit service on the process's event service, points the mask items at its project,
 * and ties session startup and resume saving to the event service's Started and Exiting events.
 * Scene changes and project clearing each open their own update section, set its scene fields, and
 * make a scene current. Making a scene current cancels cache preloading and hands the scene's
 * history to the undo connection. Layer and scene names fall back to a translated default or an
 * empty string.
 */
#include "edit/EditService.h"

#include "cache/CacheService.h"
#include "edit/EditText.h"
#include "edit/Object.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "effect/script/CarriedCode.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"

namespace Edit {

namespace {

// Throws instead of returning null, so the default constructor fails unless the event service was
// created first.
Event::EventService& processEventService()
{
    auto* events = System::Singleton<Event::EventService>::find();
    if (!events) {
        throw System::Exception::fromMessage("Edit::EditService::EditService", "event service not created.");
    }
    return *events;
}

} // namespace

EditService::EditService() : EditService(processEventService()) {}

EditService::EditService(Event::EventService& events) : Event::EventInstance(events), events_(events)
{
    // The mask items find their scenes in the process's project.
    Effect::EffectItemMaskSelect::projectSource().install([]() -> const Project* {
        // Looks the singleton up on each call rather than capturing this; the mask items get null
        // when no edit service is found.
        auto* edit = System::Singleton<EditService>::find();
        return edit ? &edit->getProject() : nullptr;
    });
    addListener<Event::ListenerType::Started>([this] { sessionFiles_.startup(); });
    addListener<Event::ListenerType::Exiting>([this] { sessionFiles_.saveResume(); });
    // Scene 0 is made current inside an update section, as setCurrentScene requires; the section
    // lives until the constructor returns.
    UpdateSection section = createUpdateSection();
    setCurrentScene(0);
}

EditService::~EditService()
{
    currentScene_.reset();
    project_.clear();
}

UpdateSection EditService::createUpdateSection()
{
    return UpdateSection(*this);
}

ReadSection EditService::createReadSection()
{
    return ReadSection(*this);
}

void EditService::setCurrentScene(int id)
{
    // The preload worker reads scenes of the project that is being replaced.
    if (auto* caches = System::Singleton<Cache::CacheService>::find()) {
        caches->cancelPreload();
    }
    project_.displaySceneId = id;
    currentScene_ = project_.getScene(id);
    hooks_.getUndo().setHistory(*currentScene_);
}

void EditService::setEmptyCurrentScene()
{
    currentScene_ = std::make_shared<Scene>(0, 0);
}

void EditService::logCurrentScene(const char* place) const
{
    System::Log::infoW(place, L"set current scnene [%s](%d)", currentScene_->name.c_str(), currentScene_->getId());
}

void EditService::updateScene(int id)
{
    UpdateSection section = createUpdateSection();
    section.sceneChanged = true;
    section.sceneId = id;
    setCurrentScene(id);
    logCurrentScene("Edit::EditService::updateScene");
}

void EditService::clearProject()
{
    UpdateSection section = createUpdateSection();
    hooks_.getUndo().setModified(false);
    clipboard_.clear();
    currentScene_.reset();
    project_.clear();
    // The emptied project is marked as having accepted carried code.
    Effect::CarriedCode::setAccepted(true);
    section.sceneChanged = true;
    section.sceneId = 0;
    setCurrentScene(0);
    logCurrentScene("Edit::EditService::clearProject");
}

std::wstring EditService::getLayerName(int index) const
{
    const std::wstring& name = currentScene_->getLayer(index).layer->name;
    if (!name.empty()) {
        return name;
    }
    // Indices are zero-based and default names one-based: an unnamed layer at index 2 gets the
    // translated "Layer" followed by 3.
    return translateName(L"Layer") + std::to_wstring(index + 1);
}

std::wstring EditService::getSceneName(int id) const
{
    const auto scene = project_.findScene(id);
    // An unknown id gives an empty name rather than throwing.
    return scene ? scene->name : std::wstring();
}

} // namespace Edit
