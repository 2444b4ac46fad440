/*
 * Loads the 画像ファイル picture through the VRAM cache. preInputVideo asks the cache for the path ahead
 * of time, inputVideo copies the resource out, and both take the path from getPicturePath. With
 * 連番ファイル on, the path comes from an ImageSequence that is scanned lazily under sequenceMutex_;
 * procItemEvent clears scanned_ on each item change or given file, so the next render rescans.
 * Item events also check the file against the input plugins and clear it when no reader opens it.
 */
#include "effect/input/ImageLoad.h"

#include "cache/VramCache.h"
#include "edit/Object.h"
#include "edit/UpdateSection.h"
#include "effect/input/MediaEdit.h"
#include "effect/input/MovieLoad.h"
#include "effect/movement/MovementBase.h"
#include "media/ResourceBuffer.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "render/context/RenderContext.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include <cmath>

namespace Effect {

ImageLoad::ImageLoad()
    : EffectBase(effectName, KindInput, MediaVideo),
      file(items, L"ファイル", getMediaFileFilter(MediaFileKind::image), L"")
{
    // Both items report their changes, so procItemEvent sees them and resets the scan.
    file.notifyChange = true;
    sequenceCheck.notifyChange = true;
    // Shown only while the sequence check is on; see updateItemState.
    number.visible = false;
}

std::wstring ImageLoad::getPicturePath(const Render::RenderContext& context)
{
    if (file.path.empty()) {
        return {};
    }
    return sequenceCheck.value ? getSequenceFileName(context) : file.path;
}

std::wstring ImageLoad::getSequenceFileName(const Render::RenderContext& context)
{
    // The lock covers the scan, the read and the choice of file, because procItemEvent resets
    // scanned_ from the UI thread.
    const std::lock_guard lock(sequenceMutex_);
    if (!scanned_) {
        scanned_ = true;
        if (sequenceCheck.value) {
            sequence_.scan(file.path);
        } else {
            // With the check off the sequence is emptied, and the chosen path is returned below.
            sequence_ = ImageSequence();
        }
    }
    if (sequence_.empty()) {
        return file.path;
    }
    // Frames are followed only when 表示番号 uses the movement named 移動無し and its first key is 0.
    const bool followsFrames = number.movement && number.movement->name == std::wstring_view(L"移動無し") &&
                               number.getValueCount() > 0 && number.getKeyValue(0) == 0.0;
    double wanted = 0.0;
    // Example: first number 5, object start 100, context frame 103 gives wanted 8.
    if (followsFrames) {
        // The object's first frame shows the chosen file, each later frame the next number.
        wanted =
            static_cast<double>(sequence_.getFirst()) + (context.object ? context.frame - context.object->start : 0);
    } else {
        // Otherwise the rounded 表示番号 picks the number, and fileFor clamps it and steps down to the
        // nearest number present.
        wanted = std::round(number.getValue(context));
    }
    // A value no int holds (a script may write anything) stays inside the sequence.
    const double limited = std::isnan(wanted) ? 0.0 : std::clamp(wanted, -2147483648.0, 2147483647.0);
    return sequence_.fileFor(static_cast<int>(limited), file.path);
}

EffectBase::ImagePtr ImageLoad::inputVideo(Render::RenderContext& context)
{
    const std::wstring path = getPicturePath(context);
    // Without a cache service nothing is drawn, even when there is a path.
    if (path.empty() || !cacheService) {
        return nullptr;
    }
    return cacheService->getVramCache().copyResource(path);
}

void ImageLoad::preInputVideo(Render::RenderContext& context)
{
    const std::wstring path = getPicturePath(context);
    if (!path.empty() && cacheService) {
        cacheService->getVramCache().requestResource(path);
    }
}

std::wstring ImageLoad::getDisplayName() const
{
    if (file.path.empty()) {
        return EffectBase::getDisplayName();
    }
    const size_t slash = file.path.find_last_of(L'\\');
    // Only the part after the last backslash is shown; a forward slash stays in the name.
    return slash == std::wstring::npos ? file.path : file.path.substr(slash + 1);
}

bool ImageLoad::procItemEvent(const ItemEvent& event)
{
    if (event.type == ItemEvent::ItemChanged || event.type == ItemEvent::FileGiven) {
        // The scan is reset before the event is handled, so even a refused file forces a rescan.
        const std::lock_guard lock(sequenceMutex_);
        scanned_ = false;
    }
    if (event.type == ItemEvent::FileGiven) {
        const auto* path = std::get_if<std::wstring>(&event.argument);
        if (!path) {
            return false;
        }
        std::wstring expanded = *path;
        // Variables in the given path are expanded before it is stored.
        System::FileName::expandVariable(expanded);
        file.path = expanded;
        return true;
    }
    if (event.type == ItemEvent::ShowFileInformation) {
        return showFileInformation();
    }
    if (event.type != ItemEvent::ItemChanged) {
        return false;
    }
    EffectItem* const* changed = std::get_if<EffectItem*>(&event.argument);
    // Toggling the sequence check only refreshes the item windows, where 表示番号 appears or hides,
    // and skips the file check.
    if (changed && *changed == &sequenceCheck) {
        if (event.scope) {
            event.scope->refreshItemWindows();
        }
        return true;
    }
    if (file.path.empty()) {
        return false;
    }
    auto* service = System::Singleton<Plugin::InputService>::find();
    // The path is kept only when an input plugin opens it as video; otherwise it is cleared and an
    // error is posted.
    if (service && service->getInputFile(file.path, Plugin::MediaType::video)) {
        return true;
    }
    file.path.clear();
    MediaEdit::get().postError(L"このファイルには対応していません");
    return false;
}

bool ImageLoad::isDropFileSupported(const std::wstring& path) const
{
    // Index 0 means that no entry of the file filter matched.
    return System::FileName::findFilterIndex(file.filter, path) != 0;
}

void ImageLoad::updateItemState()
{
    number.visible = sequenceCheck.value;
}

bool ImageLoad::openFileItemControl(SettingPanel& panel)
{
    return installInformationHook(panel, file);
}

std::wstring ImageLoad::getFileInformationText() const
{
    if (file.path.empty()) {
        return {};
    }
    auto* service = System::Singleton<Plugin::InputService>::find();
    const std::shared_ptr<Plugin::InputFile> opened =
        service ? service->getInputFile(file.path, Plugin::MediaType::video) : nullptr;
    // Without a reader, the tooltip falls back to the path alone.
    if (!opened) {
        return file.path;
    }
    return System::formatWideString(L"%s\nImage: %d x %d \n", file.path.c_str(), opened->width, opened->height) +
           L"Plugin: " + (opened->plugin ? opened->plugin->name : std::wstring());
}

bool ImageLoad::showFileInformation() const
{
    return showInformationTip(getFileInformationText());
}

} // namespace Effect
