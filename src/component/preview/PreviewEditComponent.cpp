/*
 * Shows the current scene in a floating window made of a picture, a level meter and a player bar
 * laid out by one container. Edit events lead to requestCursorFrame and requestFrame, which ask
 * the video and audio workers for a frame; their completions write only into the shared handover
 * and post events, and the FrameRendered and AudioLevels listeners bring the results back to the
 * UI thread into the picture or the meter. While the scene plays, requestFrame does nothing and
 * presentPlaybackFrame pulls each frame and its levels from the playback service instead. The
 * meter's visibility and its playback-only switch live in playerConfig and are read on every call.
 */
#include "component/preview/PreviewEditComponent.h"

#include "edit/EditService.h"
#include "edit/Scene.h"
#include "media/ImageBuffer.h"
#include "render/PlaybackService.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/context/DisplaySettings.h"
#include "setting/SettingService.h"
#include "system/Singleton.h"
#include "window/ReplaceClient.h"
#include "window/WindowMouseService.h"

namespace Component {

namespace {

constexpr Window::DefaultLayout previewLayout{0.2f, 0.0f, 0.8f, 0.7f, 2, true};

Edit::EditService& previewEdits()
{
    return System::Singleton<Edit::EditService>::get();
}

int requiredLayout(const char* key)
{
    return System::Singleton<Setting::SettingService>::get().layout.getValue(key).toInt();
}

// The grid of the frame, copied so that the worker never reads the scene the grid dialog writes.
PreviewFrameHandover::Grid gridOf(const Edit::Scene& scene)
{
    PreviewFrameHandover::Grid grid;
    const auto* display = System::Singleton<Render::DisplaySettings>::find();
    // Without display settings, or with gridXY at 0, the grid stays disabled and addGridAnchors
    // adds nothing; the sizes and guides are copied all the same.
    grid.enabled = display && display->gridXY != 0;
    grid.width = scene.editState.gridWidth;
    grid.height = scene.editState.gridHeight;
    grid.guidesX = scene.editState.gridX;
    grid.guidesY = scene.editState.gridY;
    return grid;
}

} // namespace

// The controls' initializers read playerHeight_ and meterWidth_, which works because both are
// declared ahead of container_ and the controls; the negative offsets tie the picture, meter and
// bar to the same two layout values that procMove writes again.
PreviewEditComponent::PreviewEditComponent()
    : WindowClientRenderTarget(L"プレビュー編集", "Window.preview", previewLayout, KindFloating),
      EventInstance(System::Singleton<Event::EventService>::get()), handover_(std::make_shared<PreviewFrameHandover>()),
      playerHeight_(requiredLayout("PlayerControlHeight")), meterWidth_(requiredLayout("LevelMeterWidth")),
      picture(container_, &displayZoom, 0, 0, -meterWidth_, -playerHeight_),
      levelMeter(container_, -meterWidth_, 0, 0, -playerHeight_),
      playerBar(container_, 0, -playerHeight_, 0, playerHeight_, picture, &displayZoom, [this] { return getFitZoom(); })
{
    // The section is bound to the main store only when a setting service exists.
    if (auto* setting = System::Singleton<Setting::SettingService>::find()) {
        binding_ = std::make_unique<System::Config::Binding>(section_, setting->getMainStore());
    }
    acceptsContextMenu = true;
    acceptsWheel = true;
    acceptsDrop = true;
    levelMeter.isPlaying = [] {
        const auto& scene = previewEdits().getCurrentScene();
        return scene && scene->editState.playing;
    };
    // A cursor move carries its frame; object, scene, focus and setting changes re-read the
    // scene's cursor frame, and a selection change only repaints the picture without a new render.
    addListener<Event::ListenerType::CursorFrame>([this](int frame) { requestFrame(frame); });
    addListener<Event::ListenerType::ObjectChanged>([this](const auto&) { requestCursorFrame(); });
    addListener<Event::ListenerType::SceneChanged>([this](int) { requestCursorFrame(); });
    addListener<Event::ListenerType::FocusObject>([this](const auto&) { requestCursorFrame(); });
    addListener<Event::ListenerType::SettingSection>([this](int) { requestCursorFrame(); });
    addListener<Event::ListenerType::SelectionChanged>([this] { picture.procPaint(); });
    addListener<Event::ListenerType::FrameRendered>(
        [this](Render::RenderTaskType type, int) { onFrameRendered(type); });
    // With the playback-only switch set, rendered levels are dropped here and the meter is fed by
    // presentPlaybackFrame alone.
    addListener<Event::ListenerType::AudioLevels>([this](Render::RenderTaskType type, int) {
        if (type == Render::RenderTaskType::Preview && playerConfig().levelMeterOnlyPlayback == 0) {
            showLevels();
        }
    });
    addListener<Event::ListenerType::PlaybackState>([this](bool playing) {
        // Whatever cursor the pointer had when playback changed state no longer applies; this
        // comes outside any routed event, so it is applied now.
        mouseService->getCursors().setCursor(Window::Cursor::Arrow);
        mouseService->getCursors().updateWindowCursor();
        // Starting playback hands the player the current fit; stopping clears the meter so the
        // last playback levels do not stay on it.
        if (playing) {
            updateFrameFit();
        } else {
            levelMeter.resetLevels();
            levelMeter.procPaint();
        }
    });
    // Applies the stored meter visibility to the layout before the first paint.
    procMove();
}

PreviewEditComponent::~PreviewEditComponent() = default;

void PreviewEditComponent::requestCursorFrame()
{
    if (const auto& scene = previewEdits().getCurrentScene()) {
        requestFrame(scene->editState.cursorFrame);
    }
}

void PreviewEditComponent::requestFrame(int frame)
{
    const std::shared_ptr<Edit::Scene>& scene = previewEdits().getCurrentScene();
    auto* render = System::Singleton<Render::RenderService>::find();
    // While playing, the playback path supplies frames, so no preview render is queued; a hidden
    // window queues nothing either, and setVisible asks again once shown.
    if (isHidden() || !scene || scene->editState.playing || !render) {
        return;
    }
    // The completions hold the handover, never the window: a rebuilt preview leaves them harmless.
    std::shared_ptr<PreviewFrameHandover> handover = handover_;
    render->getVideoWorker().requestRenderingFrame(
        Render::RenderTaskType::Preview, frame,
        [handover, grid = gridOf(*scene)](int number, Media::RenderBuffer& buffer, Anchor::AnchorList& anchors) {
            handover->receiveRenderedFrame(number, buffer, anchors, grid);
        });
    // The switch is read at request time; setLevelMeterOnlyPlayback clears it before calling back
    // here, so turning it off fetches levels at once.
    if (playerConfig().levelMeterOnlyPlayback == 0) {
        render->getAudioWorker().requestRenderingAudio(
            Render::RenderTaskType::Preview, frame,
            [handover](int number, Media::AudioBuffer& audio) { handover->updateLevelMeter(number, audio); });
    }
}

void PreviewEditComponent::onFrameRendered(Render::RenderTaskType type)
{
    if (isHidden()) {
        return;
    }
    if (type == Render::RenderTaskType::Preview) {
        // Preview frames are copied out of the handover's capture, playback frames are pulled from
        // the player; any other task type is ignored.
        picture.copyRenderedFrame(handover_->capture, *handover_);
    } else if (type == Render::RenderTaskType::Playback) {
        presentPlaybackFrame();
    }
}

void PreviewEditComponent::presentPlaybackFrame()
{
    auto* playback = System::Singleton<Render::PlaybackService>::find();
    const std::shared_ptr<Edit::Scene>& scene = previewEdits().getCurrentScene();
    // A playback event that arrives after the scene stopped playing is ignored.
    if (!playback || !scene || !scene->editState.playing) {
        return;
    }
    // The player holds the frame for the length of this call; the picture shares its pixels.
    if (const Media::ImageBufferCapture* image = playback->getPresentedImage()) {
        picture.showPlaybackFrame(image->share());
    }
    // The view or the zoom may have changed: the frames rendered next fit it.
    updateFrameFit();
    playerBar.updateSeekBar();
    const int frame = scene->editState.playbackFrame;
    // The levels are taken from the player whether or not the meter is shown; only the paint
    // depends on its visibility.
    const std::array<float, 8> levels = playback->getPlayer().getLevelMeter().takeUpTo(frame);
    if (isLevelMeterVisible()) {
        levelMeter.levels = {frame, levels};
        levelMeter.procPaint();
    }
}

void PreviewEditComponent::updateFrameFit()
{
    auto* playback = System::Singleton<Render::PlaybackService>::find();
    const std::shared_ptr<Edit::Scene>& scene = previewEdits().getCurrentScene();
    if (!playback || !scene) {
        return;
    }
    int width = 0;
    int height = 0;
    // frameFit writes the fitted size for the scene's video size into width and height, which then
    // go to the player as unsigned values.
    picture.frameFit(scene->videoWidth, scene->videoHeight, width, height);
    playback->setFrameFit(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

void PreviewEditComponent::showLevels()
{
    if (isHidden() || !isLevelMeterVisible()) {
        return;
    }
    levelMeter.levels = handover_->readLevels();
    levelMeter.procPaint();
}

int PreviewEditComponent::getFitZoom() const
{
    const int bw = picture.getBitmapWidth();
    const int bh = picture.getBitmapHeight();
    // No bitmap yet, or an empty one, reads as 100 percent.
    if (bw <= 0 || bh <= 0) {
        return 100;
    }
    // The smaller of the two ratios, truncated: a 960x600 picture and a 1920x1080 bitmap give
    // min(60000 / 1080, 96000 / 1920) = min(55, 50) = 50.
    return std::min(picture.rect.height * 100 / bh, picture.rect.width * 100 / bw);
}

void PreviewEditComponent::procMouseWheel(int, int, int delta)
{
    const auto& scene = previewEdits().getCurrentScene();
    if (!scene) {
        return;
    }
    const int cursor = scene->editState.cursorFrame;
    // A positive delta steps the cursor back one frame, any other delta steps it forward one.
    previewEdits().getFocus().setCursorFrame(delta > 0 ? cursor - 1 : cursor + 1);
}

void PreviewEditComponent::procPaint()
{
    if (isHidden() || rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const DrawScope scope(*this, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, true);
    fillBackground(solidBrush(Brush::Background));
    // The background goes down first so each control paints over it.
    for (Window::WindowControl* control : container_.controls) {
        control->procPaint();
    }
}

void PreviewEditComponent::procMove()
{
    if (isLevelMeterVisible()) {
        picture.layoutWidth = -meterWidth_;
        levelMeter.layoutX = -meterWidth_;
        levelMeter.layoutY = 0;
        levelMeter.layoutWidth = 0;
        levelMeter.layoutHeight = -playerHeight_;
        levelMeter.visible = true;
    } else {
        picture.layoutWidth = 0;
        // A hidden meter gets -1 for every layout value and the picture takes the full width.
        levelMeter.layoutX = levelMeter.layoutY = levelMeter.layoutWidth = levelMeter.layoutHeight = -1;
        levelMeter.visible = false;
    }
    picture.layoutHeight = -playerHeight_;
    container_.updateLayout();
}

void PreviewEditComponent::setVisible(bool visible)
{
    WindowClient::setVisible(visible);
    // Runs after the base call so that isHidden already reflects the new state: showing the window
    // renders the cursor frame, hiding it makes requestFrame return at once.
    requestCursorFrame();
}

void PreviewEditComponent::recreateClient()
{
    Window::replaceClient<PreviewEditComponent>();
}

} // namespace Component
