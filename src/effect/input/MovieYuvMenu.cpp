// The setting window's side of "動画ファイル": frame numbers for the play position, the file's
// information tooltip and the "YUVの設定" menu of YUY2 and YC48 sources.
#include "edit/Object.h"
#include "effect/SettingPanel.h"
#include "effect/input/MediaEditHooks.h"
#include "effect/input/MovieLoad.h"
#include "window/BaseMenu.h"

#include <cmath>

namespace Effect {

namespace {

// A video object: its input gives video, or video and audio followed by a video effect.
bool isVideoObject(const Edit::Object& object)
{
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

void checkItem(const Window::MenuItem& item, bool checked)
{
    item.setRadioCheck();
    ::CheckMenuItem(item.menu, static_cast<UINT>(item.commandId), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

bool MovieLoad::openFileItemControl(SettingPanel& panel)
{
    bool installed = false;
    if (panel.showsPlayPositionAsFrame()) {
        if (ItemControl* control = panel.findItemControl(position)) {
            // Frames count from 1 on screen; differences have no such offset.
            const auto frameRate = [this]() -> double { return updateMediaInfo() ? getMediaInfo().frameRate : 0.0; };
            installed = control->setValueConversion(
                [frameRate](double seconds, bool difference) {
                    const double fps = frameRate();
                    return fps > 0.0 ? std::round(seconds * fps) + (difference ? 0.0 : 1.0) : seconds;
                },
                [frameRate](double frames, bool difference) {
                    const double fps = frameRate();
                    return fps > 0.0 ? (frames - (difference ? 0.0 : 1.0)) / fps : frames;
                },
                1.0);
        }
    }
    installed = installInformationHook(panel, file) || installed;
    const std::shared_ptr<Edit::Object> object = panel.getObject();
    const bool current = updateMediaInfo();
    const MediaInfo info = getMediaInfo();
    if (current && info.hasVideo && (info.isYUY2 || info.isYC48) && object && isVideoObject(*object)) {
        if (ItemControl* control = panel.findItemControl(file)) {
            installed = control->addExtraButton(L"YUVの設定", [this] { showYuvMenu(); }) || installed;
        }
    }
    return installed;
}

void MovieLoad::buildYuvMenu(Window::PopupMenu& menu)
{
    Window::BaseMenu spaces(menu, L"YUV色空間");
    checkItem(spaces.insertItem(L"自動", [this] { setYuvColorSpace(0); }), yuv.space == 0);
    const std::vector<std::wstring>& names = yuv.getSpaceNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const int value = static_cast<int>(i) + 1;
        checkItem(spaces.insertItem(names[i].c_str(), [this, value] { setYuvColorSpace(value); }), yuv.space == value);
    }
    Window::BaseMenu ranges(menu, L"YUVレンジ");
    if (getMediaInfo().isYC48) {
        const int at = menu.findSubMenuPosition(ranges.getHandle());
        ::EnableMenuItem(menu.getHandle(), static_cast<UINT>(at), MF_BYPOSITION | MF_GRAYED);
        return;
    }
    checkItem(ranges.insertItem(L"Limited", [this] { setYuvRange(0); }), yuv.range == 0);
    checkItem(ranges.insertItem(L"Full", [this] { setYuvRange(1); }), yuv.range == 1);
}

void MovieLoad::showYuvMenu()
{
    Window::PopupMenu menu;
    buildYuvMenu(menu);
    menu.show();
}

bool MovieLoad::setYuvColorSpace(int space)
{
    const auto& update = getMediaEditHooks().updateFocusedEffect;
    return update && update(*this, [this, space] { yuv.space = space; });
}

bool MovieLoad::setYuvRange(int range)
{
    const auto& update = getMediaEditHooks().updateFocusedEffect;
    return update && update(*this, [this, range] { yuv.range = range; });
}

} // namespace Effect
