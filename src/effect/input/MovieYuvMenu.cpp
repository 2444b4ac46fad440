// The setting window's side of "動画ファイル": frame numbers for the play position, the file's
// information tooltip and the "YUVの設定" menu of YUY2 and YC48 sources.
#include "edit/Object.h"
#include "effect/SettingPanel.h"
#include "effect/input/MediaEdit.h"
#include "effect/input/MovieLoad.h"

#include <cmath>

namespace Effect {

namespace {

// A video object: its input gives video, or video and audio followed by a video effect.
bool isVideoObject(const Edit::Object& object)
{
    // The first effect is taken to be non-null. For example, a MediaVideo input gives true, and a
    // MediaVideoAudio input followed by a MediaVideo effect gives true. A MediaVideoAudio input
    // alone gives false, as does a first effect that is not an input.
    const auto& effects = object.effects;
    if (effects.empty() || effects.front()->kind != EffectBase::KindInput) {
        return false;
    }
    const uint8_t media = effects.front()->media;
    if (media == EffectBase::MediaVideo) {
        return true;
    }
    if (media != EffectBase::MediaVideoAudio || effects.size() < 2) {
        return false;
    }
    return effects[1]->media == EffectBase::MediaVideo || effects[1]->media == EffectBase::MediaVideoAudio;
}

} // namespace

bool MovieLoad::openFileItemControl(SettingPanel& panel)
{
    bool installed = false;
    // Frame conversion is installed only when the panel shows play positions as frames.
    if (panel.showsPlayPositionAsFrame()) {
        if (ItemControl* control = panel.findItemControl(position)) {
            // Frames count from 1 on screen; differences have no such offset.
            const auto frameRate = [this]() -> double { return updateMediaInfo() ? getMediaInfo().frameRate : 0.0; };
            installed = control->setValueConversion(
                [frameRate](double seconds, bool difference) {
                    const double fps = frameRate();
                    // At 30 fps, a position of 2.0 seconds shows as frame 61, while a difference
                    // of 2.0 seconds shows as 60. Going back, frame 61 gives 2.0 seconds.
                    return fps > 0.0 ? std::round(seconds * fps) + (difference ? 0.0 : 1.0) : seconds;
                },
                [frameRate](double frames, bool difference) {
                    const double fps = frameRate();
                    return fps > 0.0 ? (frames - (difference ? 0.0 : 1.0)) / fps : frames;
                },
                1.0);
        }
    }
    // The hook call sits before the ||, so it runs even when the frame conversion already
    // succeeded.
    installed = installInformationHook(panel, file) || installed;
    const std::shared_ptr<Edit::Object> object = panel.getObject();
    const bool current = updateMediaInfo();
    const MediaInfo info = getMediaInfo();
    // The YUV button appears only when the information is current, the file has YUY2 or YC48
    // video, and the panel's object counts as a video object.
    if (current && info.hasVideo && (info.isYUY2 || info.isYC48) && object && isVideoObject(*object)) {
        if (ItemControl* control = panel.findItemControl(file)) {
            // Here too the button call comes first, so short-circuiting never skips it.
            installed = control->addExtraButton(L"YUVの設定", [this] { showYuvMenu(); }) || installed;
        }
    }
    return installed;
}

std::vector<PanelMenuEntry> MovieLoad::yuvMenu()
{
    const auto radio = [](const std::wstring& label, std::function<void()> choose, bool checked) {
        return PanelMenuEntry{label, std::move(choose), {}, true, checked};
    };
    // Space 0 is automatic, and the item's names take values from 1 onward; for example, the first
    // name sets space 1.
    PanelMenuEntry spaces{L"YUV色空間"};
    spaces.children.push_back(radio(
        L"自動", [this] { setYuvColorSpace(0); }, yuv.space == 0));
    const std::vector<std::wstring>& names = yuv.getSpaceNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const int value = static_cast<int>(i) + 1;
        spaces.children.push_back(radio(
            names[i], [this, value] { setYuvColorSpace(value); }, yuv.space == value));
    }
    PanelMenuEntry ranges{L"YUVレンジ"};
    // For YC48 sources the range submenu is disabled and left empty.
    if (getMediaInfo().isYC48) {
        ranges.enabled = false;
    } else {
        ranges.children.push_back(radio(
            L"Limited", [this] { setYuvRange(0); }, yuv.range == 0));
        ranges.children.push_back(radio(
            L"Full", [this] { setYuvRange(1); }, yuv.range == 1));
    }
    return {std::move(spaces), std::move(ranges)};
}

void MovieLoad::showYuvMenu()
{
    SettingPanel::popups().showMenu(yuvMenu());
}

bool MovieLoad::setYuvColorSpace(int space)
{
    // The space changes only through the installed edit service, and only when this effect is in
    // the focused object's chain. The default service refuses and returns false.
    return MediaEdit::get().updateFocusedEffect(*this, [this, space] { yuv.space = space; });
}

bool MovieLoad::setYuvRange(int range)
{
    return MediaEdit::get().updateFocusedEffect(*this, [this, range] { yuv.range = range; });
}

} // namespace Effect
