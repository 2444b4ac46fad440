// The edit events of the media inputs: a new or re-read source fits the object's length, a
// speed change stretches it, trimming moves the play position with the cut.
#include "effect/input/InputMovieEffect.h"

#include "cache/CacheKey.h"
#include "edit/FrameRate.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "effect/EffectBase.h"
#include "effect/SettingPanel.h"
#include "effect/input/MediaEdit.h"
#include "effect/item/EffectItemCheck.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemInteger.h"
#include "effect/item/EffectItemNumber.h"
#include "effect/movement/MovementBase.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "translate/TranslateService.h"

#include <windows.h>

#include <mmreg.h>

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// Just under 0.1: slower speeds leave the length alone.
constexpr double slowestFittedSpeed = 0.09999989718198776;

// Compares the movement's name as a wstring_view; an item without a movement matches nothing.
bool isNoMove(const EffectItemNumber& item)
{
    return item.movement && item.movement->name == std::wstring_view(L"移動無し");
}

bool isRangeMove(const EffectItemNumber& item)
{
    return item.movement && item.movement->name == std::wstring_view(L"再生範囲");
}

double firstKey(const EffectItemNumber& item, double fallback)
{
    // Callers pass 0 as the fallback for a position and 100 for a speed.
    return item.getValueCount() > 0 ? item.getKeyValue(0) : fallback;
}

// Frames for seconds at the speed ratio, at least 1 and never past the last frame a scene holds.
int framesFor(double seconds, double speed, const Edit::Scene& scene)
{
    // The scale is taken as at least 1 to avoid dividing by zero. Example: 10 s at speed 2 with
    // rate 30 and scale 1 give |10 / 2| × 30 = 150 frames, rounded and then held in [1, maxFrame].
    const double frames = std::abs(seconds / speed) * scene.videoRate / std::max(scene.videoScale, 1);
    const double rounded = std::round(frames);
    return static_cast<int>(std::clamp(rounded, 1.0, static_cast<double>(Edit::LayerObjectManager::maxFrame)));
}

void raiseRefresh(Edit::UpdateSection& scope, Edit::Object& object)
{
    scope.timelineChanged = true;
    scope.settingSectionCountReset = true;
    scope.contentChanged = true;
    // shared_from_this needs the object to be owned by a shared_ptr.
    scope.target = object.shared_from_this();
}

const wchar_t* pixelFormatName(int format)
{
    switch (format) {
    case 10:
        return L"RGBA64bit(HF64)";
    case 11:
        return L"RGBA64bit(PA64)";
    case 13:
        return L"YC48";
    case 87:
        return L"RGB32bit";
    case 88:
        return L"RGB24bit";
    case 107:
        return L"YUY2";
    default:
        // Any other format gets an empty name, which leaves that tooltip field blank.
        return L"";
    }
}

const wchar_t* audioFormatName(int formatTag)
{
    // Only PCM and IEEE float tags are named; any other tag gives an empty name.
    return formatTag == WAVE_FORMAT_PCM ? L"PCM" : (formatTag == WAVE_FORMAT_IEEE_FLOAT ? L"PCM(float)" : L"");
}

} // namespace

bool InputMovieEffect::canFitLength(const Edit::Object& object)
{
    // Requires the object's length to map linearly onto the source: default position, constant
    // speed, no loop, no middle points and a readable source. updateMediaInfo is checked last, so
    // the file is opened only after the cheap checks pass.
    return isDefaultPosition() && isConstantSpeed() && !(loopItem && loopItem->value) && object.points.empty() &&
           updateMediaInfo();
}

void InputMovieEffect::setObjectLength(const ItemEvent& event, int frames, bool pushUndo)
{
    Edit::Object& object = *event.object;
    if (pushUndo) {
        // The undo record is taken before the length changes, so undo restores the old length.
        MediaEdit::get().pushObjectUpdate(object.shared_from_this());
    }
    raiseRefresh(*event.scope, object);
    event.scope->getScene().setObjectLength(object, frames, event.type == ItemEvent::TimelineDragA);
}

bool InputMovieEffect::fitObjectLength(const ItemEvent& event, bool newFile)
{
    if (!event.object || !event.scope || !canFitLength(*event.object)) {
        return false;
    }
    const double duration = getMediaInfo().duration;
    const std::array<double, 2> range = getPlayRange();
    // Under "移動無し" the clip starts at the first position key; under "再生範囲" it starts at the range
    // start.
    double from = isNoMove(*positionItem) ? firstKey(*positionItem, 0.0) : range[0];
    double to = range[1];
    if (newFile) {
        // A new file resets the start key to 0 and, under "再生範囲", the end key to the duration, so
        // the object is fitted to the whole file.
        positionItem->setValue(0.0, 0);
        if (isRangeMove(*positionItem)) {
            positionItem->setValue(duration, 1);
        }
        from = 0.0;
        to = duration;
    }
    const double speed = firstKey(*speedItem, 100.0) / 100.0;
    // Speeds this close to 0 are rejected before framesFor divides by them.
    if (std::abs(speed) <= slowestFittedSpeed) {
        return false;
    }
    const Edit::Object& object = *event.object;
    const int frames = framesFor(to - from, speed, event.scope->getScene());
    // For an existing source the object may only shrink. Example: an object at 100..199 has 100
    // frames; a fitted 150 leaves it alone, while a fitted 80 sets it to 80.
    if (!newFile && frames >= object.end - object.start + 1) {
        return false;
    }
    // File drops and timeline drags change the length without an undo entry of their own.
    const bool pushUndo = event.type != ItemEvent::FileGiven && event.type != ItemEvent::TimelineDragA &&
                          event.type != ItemEvent::TimelineDragB;
    setObjectLength(event, frames, pushUndo);
    return true;
}

bool InputMovieEffect::fitLengthToSpeed(const ItemEvent& event)
{
    if (!event.object || !event.scope || !canFitLength(*event.object)) {
        return false;
    }
    const double speed = firstKey(*speedItem, 100.0) / 100.0;
    if (std::abs(speed) <= slowestFittedSpeed) {
        return false;
    }
    const std::array<double, 2> range = getPlayRange();
    // Unlike fitObjectLength, sets the length whether it grows or shrinks, and always pushes undo.
    // Example: range 0..10 s at speed 50 and 30 fps gives 600 frames.
    setObjectLength(event, framesFor(range[1] - range[0], speed, event.scope->getScene()), true);
    return true;
}

bool InputMovieEffect::adjustPlayRange(const ItemEvent& event)
{
    // Uses the same preconditions as canFitLength, except that middle points are not checked.
    if (!event.object || !event.scope || !isDefaultPosition() || !isConstantSpeed() || (loopItem && loopItem->value) ||
        !updateMediaInfo()) {
        return false;
    }
    const bool dragged = event.type == ItemEvent::TimelineDragA || event.type == ItemEvent::TimelineDragB;
    // With the movie time range fixed, dragging an object under "再生範囲" leaves both the range and
    // the length as they are.
    if (dragged && isRangeMove(*positionItem) && MediaEdit::get().isMovieTimeRangeFixed()) {
        return false;
    }
    const Edit::Object& object = *event.object;
    int oldStart = object.start;
    int oldEnd = object.end;
    // For a split, the argument is the object as it was before the cut. For a drag it is the old
    // start (TimelineDragA) or the old end (TimelineDragB). Any other argument gives false.
    if (event.type == ItemEvent::ObjectSplit) {
        const auto* before = std::get_if<Edit::Object*>(&event.argument);
        if (!before || !*before) {
            return false;
        }
        oldStart = (*before)->start;
        oldEnd = (*before)->end;
    } else if (const int* old = std::get_if<int>(&event.argument)) {
        (event.type == ItemEvent::TimelineDragA ? oldStart : oldEnd) = *old;
    } else {
        return false;
    }
    const Edit::Scene& scene = event.scope->getScene();
    const double speed = firstKey(*speedItem, 100.0) / 100.0;
    const double position = firstKey(*positionItem, 0.0);
    const double frameSeconds = scene.videoRate > 0 ? static_cast<double>(scene.videoScale) / scene.videoRate : 0.0;
    // The old record's media time at frame x (constant speed).
    const auto timeAt = [&](int x) { return position + (x - oldStart) * frameSeconds * speed; };

    const std::array<double, 2> range = getPlayRange();
    double d = isNoMove(*positionItem) ? position : range[0];
    double f = range[1];
    const bool startMoved = object.start != oldStart;
    const bool endMoved = object.end != oldEnd;
    // Example: position 0, 30 fps, speed 1, start moved from 100 to 130: d = 30 × (1/30) = 1 s. A
    // moved end puts f at the time just after the new last frame.
    if (speed >= 0.0) {
        if (startMoved) {
            d = timeAt(object.start);
        }
        if (endMoved) {
            f = timeAt(object.end + 1);
        }
    } else {
        // Under reverse speed the end of the object governs d and its start governs f. d is
        // updated first, and f then uses the updated d.
        if (endMoved) {
            d = timeAt(object.end + 1) + f - d;
        }
        if (startMoved) {
            f = timeAt(object.start) + f - d;
        }
    }
    // A split records no effect undo here; other events push the effect before the items change.
    if (event.type != ItemEvent::ObjectSplit && event.effect) {
        MediaEdit::get().pushEffectUpdate(event.effect);
    }
    raiseRefresh(*event.scope, *event.object);
    const double duration = getMediaInfo().duration;
    // The start key is held in [0, duration], and the end key in [d, duration], so the range never
    // inverts.
    d = std::clamp(d, 0.0, duration);
    positionItem->setValue(d, 0);
    if (isRangeMove(*positionItem)) {
        positionItem->setValue(std::clamp(f, d, duration), 1);
    }
    if (dragged) {
        // fitObjectLength with newFile false only shortens, so an object dragged longer than its
        // fitted length is pulled back.
        fitObjectLength(event, false);
    }
    return true;
}

bool InputMovieEffect::procCommonEvent(const ItemEvent& event)
{
    switch (event.type) {
    // Cuts and trims go to adjustPlayRange; any event not listed is left unhandled.
    case ItemEvent::ObjectSplit:
    case ItemEvent::TimelineDragA:
    case ItemEvent::TimelineDragB:
        return adjustPlayRange(event);
    case ItemEvent::ShowFileInformation:
        return showMediaInfo();
    default:
        return false;
    }
}

bool InputMovieEffect::setFile(const ItemEvent& event, const std::wstring& path)
{
    if (!fileItem) {
        return false;
    }
    // Forgets the record before the path changes, so fitObjectLength reads the new file instead of
    // the cached one. The result is true even when no fit happens.
    forgetMediaInfo();
    std::wstring expanded = path;
    System::FileName::expandVariable(expanded);
    fileItem->path = expanded;
    fitObjectLength(event, true);
    return true;
}

bool InputMovieEffect::reloadFile(const ItemEvent& event)
{
    // Forgetting forces a fresh open even when the change count has not moved. On failure the path
    // is cleared and an error is posted.
    forgetMediaInfo();
    if (!fileItem || fileItem->path.empty()) {
        return false;
    }
    if (updateMediaInfo()) {
        fitObjectLength(event, true);
        return true;
    }
    fileItem->path.clear();
    MediaEdit::get().postError(L"このファイルには対応していません");
    return false;
}

std::wstring InputMovieEffect::getMediaInfoText() const
{
    if (sceneItem) {
        // Scene number 0 or a missing scene gives an empty text, which showInformationTip turns
        // into false.
        const std::optional<Cache::SceneSource> source =
            sceneItem->value != 0 ? Cache::getSceneFromFileName(getSourceName()) : std::nullopt;
        return source && source->scene ? source->scene->getInfoText() : std::wstring();
    }
    if (!fileItem || fileItem->path.empty()) {
        return {};
    }
    auto* service = System::Singleton<Plugin::InputService>::find();
    const std::shared_ptr<Plugin::InputFile> file =
        service ? service->getInputFile(fileItem->path, static_cast<Plugin::MediaType>(wantedMedia)) : nullptr;
    if (!file) {
        // A file that cannot be opened shows only its path.
        return fileItem->path;
    }
    // Computed from the opened file rather than the cached record, with the same formulas that
    // updateMediaInfo uses.
    const double duration =
        wantedMedia == MediaFileKind::audio
            ? (file->sampleRate > 0 ? static_cast<double>(file->sampleNum) / file->sampleRate : 0.0)
            : (file->rate > 0 ? static_cast<double>(file->frameNum) * file->scale / file->rate : 0.0);
    std::wstring text = System::formatWideString(L"%s\nTotalTime: %s\n", fileItem->path.c_str(),
                                                 System::formatTimeSecond(duration).c_str());
    if (file->hasVideo()) {
        text +=
            System::formatWideString(L"Video: %d x %d / %sfps / %s\n", file->width, file->height,
                                     System::toNumberString(Edit::frameRateToDouble(file->rate, file->scale)).c_str(),
                                     pixelFormatName(file->format));
    }
    if (file->hasAudio()) {
        // The sample rate is shown in kHz; for example 44100 gives 44.1.
        text += System::formatWideString(L"Audio: %skhz / %dch / %s%dbit\n",
                                         System::toNumberString(file->sampleRate / 1000.0).c_str(), file->channels,
                                         audioFormatName(file->formatTag), file->bitsPerSample);
    }
    text += L"Plugin: ";
    if (file->plugin) {
        const auto* translate = System::Singleton<Translate::TranslateService>::find();
        const bool active = translate && Translate::TranslateService::isActive();
        // The plugin name is translated only when the translation service exists and is active.
        text += active ? translate->translateMenuText(file->plugin->name) : file->plugin->name;
    }
    return text;
}

bool InputMovieEffect::showMediaInfo() const
{
    return showInformationTip(getMediaInfoText());
}

bool showInformationTip(const std::wstring& text)
{
    // Empty text shows no tip and reports false, so the ShowFileInformation event counts as
    // unhandled.
    if (text.empty()) {
        return false;
    }
    SettingPanel::popups().showTip(text, SettingPanel::Popups::TipText::Message);
    return true;
}

} // namespace Effect
