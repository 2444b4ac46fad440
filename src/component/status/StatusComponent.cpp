/*
 * Keeps the footer texts and main window caption in step with the current scene and project. Two
 * templates read from settings at construction have their {Name} variables replaced by cached
 * strings. A scene change refreshes the scene info, times, footer and caption. Cursor and object
 * changes refresh the times and footer only when the cursor or last frame differs from the cached
 * values.
 */
#include "component/status/StatusComponent.h"

#include "edit/EditService.h"
#include "edit/FrameRate.h"
#include "edit/Scene.h"
#include "setting/SettingService.h"
#include "system/FileName.h"
#include "system/Log.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "window/WindowService.h"

#include <cmath>
#include <cwchar>

namespace Component {

namespace {

// Empty when the settings service is not found, which leaves a footer side blank.
std::wstring formatText(const std::wstring& templateName)
{
    const auto* settings = System::Singleton<Setting::SettingService>::find();
    if (!settings) {
        return {};
    }
    return settings->format.getValue(System::wideToUtf8(templateName)).toString();
}

// At most 15 visible characters, as the variables' buffers hold.
std::wstring cut(std::wstring text)
{
    if (text.size() > 15) {
        text.resize(15);
    }
    return text;
}

// 3725.456 s gives "01:02:05.45": hours are not capped, and centiseconds are floored then taken
// modulo 100.
std::wstring timeText(double seconds)
{
    const double magnitude = std::abs(seconds);
    const long long whole = static_cast<long long>(magnitude);
    wchar_t text[64];
    // The output is cut to 15 characters like the other variables.
    std::swprintf(text, std::size(text), L"%ls%02lld:%02lld:%02lld.%02lld", seconds < 0 ? L"-" : L"", whole / 3600,
                  whole % 3600 / 60, whole % 60, static_cast<long long>(std::fmod(std::floor(magnitude * 100), 100.0)));
    return cut(text);
}

} // namespace

// The window service is only looked up, so it may be null; updateFooter and the caption update
// then do nothing.
StatusComponent::StatusComponent()
    : StatusComponent(System::Singleton<Edit::EditService>::get(), System::Singleton<Event::EventService>::get(),
                      System::Singleton<Window::WindowService>::find(), formatText(L"FooterLeft"),
                      formatText(L"FooterRight"))
{
}

// Templates are kept as given and expanded on each footer update.
StatusComponent::StatusComponent(Edit::EditService& edit, Event::EventService& events, Window::WindowService* window,
                                 std::wstring leftTemplate, std::wstring rightTemplate)
    : EventInstance(events), edit_(edit), window_(window), leftTemplate_(std::move(leftTemplate)),
      rightTemplate_(std::move(rightTemplate))
{
    // Recomputes every variable before the footer and caption use them.
    const auto showScene = [this] {
        getSceneInfoText();
        getTimeText();
        updateFooter();
        updateMainWindowTitle();
    };
    addListener<Event::ListenerType::SceneChanged>([showScene](int) { showScene(); });
    // The scene made before this window existed is shown from the start: a later refresh of the
    // time alone would otherwise leave the scene's half of the footer empty.
    if (edit_.getCurrentScene()) {
        showScene();
    }
    // A repeated frame with an unchanged last frame skips the redraw.
    addListener<Event::ListenerType::CursorFrame>([this](int frame) {
        const int last = edit_.getCurrentScene()->getLastFrame();
        if (frame != cachedCursor_ || last != cachedLastFrame_) {
            getTimeText();
            updateFooter();
        }
    });
    addListener<Event::ListenerType::ObjectChanged>([this](const auto&) {
        const Edit::Scene& scene = *edit_.getCurrentScene();
        if (scene.editState.cursorFrame != cachedCursor_ || scene.getLastFrame() != cachedLastFrame_) {
            getTimeText();
            updateFooter();
        }
    });
}

// Caches the cursor and last frame for the listeners' change checks, then formats both times and
// frame numbers.
void StatusComponent::getTimeText()
{
    const Edit::Scene& scene = *edit_.getCurrentScene();
    cachedCursor_ = scene.editState.cursorFrame;
    cachedLastFrame_ = scene.getLastFrame();
    // Seconds per frame: videoScale over videoRate, e.g. 1 / 30.
    const double perFrame = static_cast<double>(scene.videoScale) / scene.videoRate;
    currentTime_ = timeText(cachedCursor_ * perFrame);
    totalTime_ = timeText(cachedLastFrame_ * perFrame);
    // Frame numbers are shown one-based: cursor frame 0 shows as "1".
    currentFrame_ = cut(std::to_wstring(static_cast<long long>(cachedCursor_) + 1));
    totalFrame_ = cut(std::to_wstring(static_cast<long long>(cachedLastFrame_) + 1));
}

void StatusComponent::getSceneInfoText()
{
    // The project name is the expanded path's title, or empty for an unsaved project.
    std::wstring path = edit_.getProject().path;
    System::FileName::expandVariable(path);
    projectName_ = path.empty() ? std::wstring() : System::FileName::getTitle(path);
    const Edit::Scene& scene = *edit_.getCurrentScene();
    sceneName_ = scene.name;
    resolution_ = cut(std::to_wstring(scene.videoWidth) + L"x" + std::to_wstring(scene.videoHeight));
    frameRate_ = cut(System::toNumberString(Edit::frameRateToDouble(scene.videoRate, scene.videoScale)) + L"fps");
    // The rate is shown in kilohertz: 48000 becomes 48.0 before formatting.
    samplingRate_ = cut(System::toNumberString(scene.audioRate / 1000.0) + L"khz");
}

// Looks the name up among the nine variables. Unknown names are logged and expand to empty text.
std::wstring StatusComponent::expandStatusVariable(const std::wstring& name) const
{
    const std::pair<const wchar_t*, const std::wstring*> variables[] = {
        {L"ProjectName", &projectName_}, {L"SceneName", &sceneName_},       {L"Resolution", &resolution_},
        {L"FrameRate", &frameRate_},     {L"SamplingRate", &samplingRate_}, {L"CurrentTime", &currentTime_},
        {L"TotalTime", &totalTime_},     {L"CurrentFrame", &currentFrame_}, {L"TotalFrame", &totalFrame_},
    };
    for (const auto& [key, value] : variables) {
        if (name == key) {
            return *value;
        }
    }
    System::Log::warnW("Component::StatusComponent::expandStatusVariable", L"invalid footer text variable. {%s}",
                       name.c_str());
    return {};
}

// Works on copies so the stored templates keep their variables for the next update.
std::pair<std::wstring, std::wstring> StatusComponent::expandFooter() const
{
    std::pair<std::wstring, std::wstring> texts{leftTemplate_, rightTemplate_};
    const auto expand = [this](const std::wstring& name) { return expandStatusVariable(name); };
    System::replaceBraceVariable(texts.first, expand);
    System::replaceBraceVariable(texts.second, expand);
    return texts;
}

void StatusComponent::updateFooter()
{
    if (!window_) {
        return;
    }
    const auto [left, right] = expandFooter();
    window_->setFooterText(left.c_str(), right.c_str());
}

// The part after the last backslash of the expanded path, or a fixed caption when that part is
// empty.
std::wstring StatusComponent::captionFor(const std::wstring& projectPath)
{
    std::wstring path = projectPath;
    System::FileName::expandVariable(path);
    const size_t slash = path.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return name.empty() ? L"Sorvel Layrix2" : name;
}

void StatusComponent::updateMainWindowTitle()
{
    const std::wstring caption = captionFor(edit_.getProject().path);
    // Skips the system call when the caption has not changed. caption_ is updated only once a
    // window exists.
    if (caption == caption_ || !window_) {
        return;
    }
    caption_ = caption;
    ::SetWindowTextW(window_->getMainWindow(), caption.c_str());
}

} // namespace Component
