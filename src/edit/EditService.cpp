#include "edit/EditService.h"

#include "cache/CacheService.h"
#include "edit/EditText.h"
#include "edit/Object.h"
#include "effect/item/EffectItemMaskSelect.h"
#include "event/EventCommand.h"
#include "setting/SettingService.h"
#include "system/Exception.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwctype>

namespace Edit {

namespace {

// Keeps the modified flag while no undo service is connected.
class FlagOnlyUndo : public UndoConnection {
public:
    void beginGroup() override {}
    void commitGroup() noexcept override {}
    void setHistory(Scene&) override {}
    bool isModified() const override { return modified_; }
    void setModified(bool modified) override { modified_ = modified; }

private:
    bool modified_ = false;
};

Event::EventService& processEventService()
{
    auto* events = System::Singleton<Event::EventService>::instance;
    if (!events) {
        throw System::Exception::fromMessage("Edit::EditService::EditService", "event service not created.");
    }
    return *events;
}

// The amount of a custom cursor move in frames; nothing for a text that is not "<digits>f" or a
// decimal number of seconds.
std::optional<long long> parseCustomMove(const std::wstring& text, const Scene& scene)
{
    size_t digits = 0;
    while (digits < text.size() && std::iswdigit(text[digits])) {
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    const std::wstring rest = text.substr(digits);
    if (rest == L"f") {
        errno = 0;
        const long long frames = std::wcstoll(text.c_str(), nullptr, 10);
        return errno == ERANGE ? std::nullopt : std::optional(frames);
    }
    size_t i = rest.starts_with(L".") ? 1 : 0;
    const size_t fraction = i;
    while (i < rest.size() && std::iswdigit(rest[i])) {
        ++i;
    }
    if (i != rest.size() || (fraction == 1 && i == 1)) {
        return std::nullopt;
    }
    const double seconds = std::wcstod(text.c_str(), nullptr);
    const double frames = seconds * scene.videoRate / scene.videoScale;
    if (!std::isfinite(frames) || std::fabs(frames) > static_cast<double>(INT_MAX)) {
        return std::nullopt;
    }
    return std::llround(frames);
}

} // namespace

EditService::EditService() : EditService(processEventService()) {}

EditService::EditService(Event::EventService& events)
    : Event::EventInstance(events), events_(events), ownUndo_(std::make_unique<FlagOnlyUndo>()), undo_(ownUndo_.get())
{
    if (auto* setting = System::Singleton<Setting::SettingService>::instance) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    // The mask items find their scenes in the process's project.
    Effect::EffectItemMaskSelect::setProjectSource([]() -> const Project* {
        auto* edit = System::Singleton<EditService>::instance;
        return edit ? &edit->getProject() : nullptr;
    });
    addListener<Event::ListenerType::Started>([this] { startup(); });
    addListener<Event::ListenerType::Exiting>([this] { saveResumeProject(); });
    UpdateSection section = createUpdateSection();
    setCurrentScene(0);
}

EditService::~EditService()
{
    currentScene_.reset();
    project_.clear();
}

void EditService::setUndoConnection(UndoConnection* undo)
{
    undo_ = undo ? undo : ownUndo_.get();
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
    if (auto* caches = System::Singleton<Cache::CacheService>::instance) {
        caches->cancelPreload();
    }
    project_.displaySceneId = id;
    currentScene_ = project_.getScene(id);
    undo_->setHistory(*currentScene_);
}

void EditService::logCurrentScene(const char* place)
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

void EditService::setFocusObject(const std::shared_ptr<Object>& object)
{
    auto& focus = currentScene_->editState.focusObject;
    if (focus == object) {
        return;
    }
    focus = object;
    events_.callListeners<Event::ListenerType::FocusObject>(focus);
}

void EditService::setCursorFrame(int frame)
{
    Scene& scene = *currentScene_;
    auto& state = scene.editState;
    state.cursorFrame = std::clamp(frame, 0, scene.getLastFrame());
    events_.callListeners<Event::ListenerType::CursorFrame>(state.cursorFrame);
    if (!settings.moveFrameFollowFocusObject || !state.focusObject || state.focusObject->contains(state.cursorFrame)) {
        return;
    }
    const auto& found = scene.getLayer(state.focusObject->layer).getObject(state.cursorFrame);
    if (found && found != state.focusObject) {
        state.focusObject = found;
        events_.callListeners<Event::ListenerType::FocusObject>(state.focusObject);
    }
}

void EditService::moveCustomFrame(const std::wstring& text, int direction)
{
    const auto amount = parseCustomMove(text, *currentScene_);
    if (!amount) {
        return;
    }
    const long long frame = currentScene_->editState.cursorFrame + direction * *amount;
    setCursorFrame(static_cast<int>(std::clamp<long long>(frame, INT_MIN, INT_MAX)));
}

bool EditService::selectObject(const std::shared_ptr<Object>& object, bool notify)
{
    if (object->selected) {
        return false;
    }
    Scene& scene = *currentScene_;
    if (!scene.getLayer(object->layer).layer->locked) {
        scene.editState.selection.addObject(object, scene);
    }
    if (notify) {
        events_.callListeners<Event::ListenerType::SelectionChanged>();
    }
    return true;
}

bool EditService::addClickedObject(const std::shared_ptr<Object>& object, bool withGroup)
{
    Scene& scene = *currentScene_;
    if (withGroup) {
        if (!scene.editState.selection.addObjectWithGroup(object, scene)) {
            return false;
        }
        events_.callListeners<Event::ListenerType::SelectionChanged>();
        return true;
    }
    if (object->selected) {
        scene.editState.selection.alreadySelected = object.get();
        return false;
    }
    return selectObject(object, true);
}

void EditService::clearSelection()
{
    Selection& selection = currentScene_->editState.selection;
    if (selection.objects.empty()) {
        return;
    }
    selection.clear();
    events_.callListeners<Event::ListenerType::SelectionChanged>();
}

std::wstring EditService::getLayerName(int index) const
{
    const std::wstring& name = currentScene_->getLayer(index).layer->name;
    if (!name.empty()) {
        return name;
    }
    return translateName(L"Layer") + std::to_wstring(index + 1);
}

std::wstring EditService::getSceneName(int id) const
{
    const auto scene = project_.findScene(id);
    return scene ? scene->name : std::wstring();
}

void EditService::postError(const wchar_t* text)
{
    shell_->postError(translateMessage(text));
}

void EditService::setProgressText(const wchar_t* text)
{
    shell_->setProgressText(text);
}

void EditService::repaintWindows()
{
    shell_->repaintWindows();
}

} // namespace Edit
