/*
 * Built-in image writers: a PNG or JPEG of the cursor frame, or one numbered PNG or JPEG for each
 * frame of the range. Each writer plug-in asks for a path through the UI's save dialog in
 * createOutputFile and passes its current settings to an export object. That object's save runs
 * later and pulls frames through OutputFile::getVideoFrame. The sequence export needs prepare, on
 * the UI thread, before save: prepare fixes the kind, the digit width and the name parts that
 * getFileName(int) joins. Settings live in per-plug-in sections loaded by loadSetting.
 */
#include "plugin/output/ImageFileSave.h"

#include "media/ImageService.h"
#include "plugin/output/OutputService.h"
#include "plugin/output/ReplacedFile.h"
#include "system/FileName.h"
#include "system/Singleton.h"
#include "system/Text.h"
#include "translate/TranslateService.h"

#include <shlwapi.h>
#include <wincodec.h>

namespace Plugin {

namespace {

constexpr wchar_t pngFilter[] = L"PNG File (*.png)\0*.png\0\0";
constexpr wchar_t jpegFilter[] = L"JPEG File (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0\0";
constexpr wchar_t sequenceFilter[] = L"Image File (*.png;*.jpg)\0*.png;*.jpg\0\0";

// Drops only the array's closing NUL. The embedded separators stay, and the text ends with the
// double NUL that a filter needs.
std::wstring filterText(const wchar_t* filter, size_t size)
{
    return std::wstring(filter, size - 1);
}

std::wstring translateDialog(const wchar_t* text)
{
    const auto* translate = System::Singleton<Translate::TranslateService>::find();
    // Without the translation service, or while it is inactive, the text comes back unchanged.
    if (translate != nullptr && Translate::TranslateService::isActive()) {
        return Translate::TranslateService::findText(translate->dialog, text);
    }
    return text;
}

// The save dialog of the single-image writers; empty when cancelled.
std::wstring askFileName(OutputService& service, OutputPlugin& plugin, bool defaultExtension, DWORD flags)
{
    OutputUi& ui = service.getUi();
    std::wstring path;
    // The plug-in is passed as the owner of the dialog's setting panel only when it has the
    // setting flag, and builtinFlags includes that flag.
    if (!ui.showSaveFileDialog(path, plugin.getFilter(), plugin.getName(),
                               plugin.getFlags().test(OutputPlugin::Flag::hasSetting) ? &plugin : nullptr,
                               defaultExtension, flags)) {
        return {};
    }
    return path;
}

} // namespace

void savePngFile(const std::wstring& path, const Media::ImageBuffer& image, bool transparent)
{
    checkReplaceable(path);
    // The frame was rendered with straightAlpha false, so its alpha is premultiplied and matches
    // PBGRA. Without transparency the fourth byte is ignored as plain BGR.
    Media::ImageService::get().saveToFile(path, image.pixels.data(), image.width, image.height, image.pitch,
                                          transparent ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGR,
                                          GUID_ContainerFormatPng, nullptr, nullptr);
}

PngFileSave::PngFileSave()
    : OutputPlugin(L"PNGファイル出力", filterText(pngFilter, std::size(pngFilter)), L"", builtinFlags)
{
}

std::shared_ptr<OutputFile> PngFileSave::createOutputFile(OutputService& service)
{
    // The dialog itself asks before replacing an existing file, unlike the sequence, which checks
    // its numbered files in prepare.
    const std::wstring path = askFileName(service, *this, true, OFN_OVERWRITEPROMPT);
    if (path.empty()) {
        return {};
    }
    return std::make_shared<ImageFileSaveFile>(service.getContext(), path, ImageFileSaveFile::Kind::png, transparent,
                                               0);
}

void PngFileSave::showSetting(HWND owner)
{
    if (getService() != nullptr) {
        getService()->getUi().showPngMenu(owner, transparent);
    }
}

std::wstring PngFileSave::getSettingText()
{
    // transparent is an int from the settings, so any nonzero value counts as on.
    return translateDialog(transparent != 0 ? L"PNGファイル(透過付き)" : L"PNGファイル(透過無し)");
}

void PngFileSave::loadSetting(const std::string& sectionName)
{
    // A new settings object replaces any earlier one. The field's current value (1 before loading)
    // is the default, and bind reads the stored value into it.
    settings_ = std::make_unique<OutputPluginSettings>(sectionName);
    settings_->addInt("transparent", &transparent).bind();
}

JpgFileSave::JpgFileSave()
    : OutputPlugin(L"JPEGファイル出力", filterText(jpegFilter, std::size(jpegFilter)), L"", builtinFlags)
{
}

std::shared_ptr<OutputFile> JpgFileSave::createOutputFile(OutputService& service)
{
    const std::wstring path = askFileName(service, *this, true, OFN_OVERWRITEPROMPT);
    if (path.empty()) {
        return {};
    }
    return std::make_shared<ImageFileSaveFile>(service.getContext(), path, ImageFileSaveFile::Kind::jpeg, 0, quality);
}

void JpgFileSave::showSetting(HWND owner)
{
    if (getService() != nullptr) {
        getService()->getUi().showJpegSetting(owner, getName(), quality);
    }
}

std::wstring JpgFileSave::getSettingText()
{
    // For example, quality 90 gives the translated label followed by ":90".
    return translateDialog(L"JPEG品質") + L":" + std::to_wstring(quality);
}

void JpgFileSave::loadSetting(const std::string& sectionName)
{
    settings_ = std::make_unique<OutputPluginSettings>(sectionName);
    settings_->addInt("quality", &quality).bind();
}

SequentialFileSave::SequentialFileSave()
    : OutputPlugin(L"連番ファイル出力", filterText(sequenceFilter, std::size(sequenceFilter)), L"", builtinFlags)
{
}

std::shared_ptr<OutputFile> SequentialFileSave::createOutputFile(OutputService& service)
{
    // A refused name brings the dialog back.
    for (;;) {
        // No default extension and no overwrite prompt here: the extension picks PNG or JPEG, and
        // prepare asks about overwriting once for all the numbered files.
        const std::wstring path = askFileName(service, *this, false, 0);
        if (path.empty()) {
            return {};
        }
        auto file = std::make_shared<SequentialFileSaveFile>(service.getContext(), path, transparent, quality);
        // A false prepare (bad extension or declined overwrite) discards this export object and
        // loops. Only a cancelled dialog ends with an empty result.
        if (file->prepare(service.getUi())) {
            return file;
        }
    }
}

void SequentialFileSave::showSetting(HWND owner)
{
    if (getService() != nullptr) {
        getService()->getUi().showSequenceSetting(owner, getName(), transparent, quality);
    }
}

std::wstring SequentialFileSave::getSettingText()
{
    return translateDialog(L"PNG透明色") + translateDialog(transparent != 0 ? L"あり" : L"なし") + L" / " +
           translateDialog(L"JPEG品質") + L":" + std::to_wstring(quality);
}

void SequentialFileSave::loadSetting(const std::string& sectionName)
{
    settings_ = std::make_unique<OutputPluginSettings>(sectionName);
    settings_->addInt("transparent", &transparent).addInt("quality", &quality).bind();
}

ImageFileSaveFile::ImageFileSaveFile(const ExportContext& context, std::wstring fileName, Kind kind, int transparent,
                                     int quality)
    : OutputFile(context, std::move(fileName), false), kind_(kind), transparent_(transparent), quality_(quality)
{
}

bool ImageFileSaveFile::save()
{
    const bool alpha = kind_ == Kind::png && transparent_ != 0;
    const auto image =
        getVideoFrame(getScene().cursorFrame, alpha ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_B8G8R8X8_UNORM, false);
    if (!image) {
        setFailure(System::formatWideString(L"frame %d could not be rendered.", getScene().cursorFrame));
        return false;
    }
    if (kind_ == Kind::png) {
        savePngFile(getFileName(), *image, alpha);
    } else {
        checkReplaceable(getFileName());
        // Quality is clamped into 1..100, so 0 writes at 1 and 150 writes at 100.
        image->saveToJpegFile(getFileName(), uint32_t(std::clamp(quality_, 1, 100)));
    }
    return true;
}

int SequentialFileSaveFile::getNumberWidth(int count)
{
    // Counts the digits of count itself: 9 gives 1, 10 gives 2, 100 gives 3. The 64-bit limit
    // cannot overflow before it passes any int count.
    int width = 1;
    for (int64_t limit = 10; limit <= count; limit *= 10) {
        ++width;
    }
    return width;
}

SequentialFileSaveFile::SequentialFileSaveFile(const ExportContext& context, std::wstring fileName, int transparent,
                                               int quality)
    : OutputFile(context, std::move(fileName), true), transparent_(transparent), quality_(quality)
{
}

bool SequentialFileSaveFile::prepare(OutputUi& ui)
{
    const std::wstring& chosen = OutputFile::getFileName();
    const std::wstring lower = System::FileName::getExtension(chosen);
    // Only exactly png or jpg passes, so a .jpeg name is refused with a warning and false.
    if (lower != L"png" && lower != L"jpg") {
        ui.showMessageBox(L"対応していないファイル拡張子です", MB_ICONWARNING);
        return false;
    }
    kind_ = lower == L"png" ? Kind::png : Kind::jpeg;
    // The width comes from the range's frame count, so every file of one export has the same
    // number of digits.
    width_ = getNumberWidth(getRange().frameCount);
    const std::wstring expanded = System::FileName::makeExpandedPath(chosen);
    // The name is split at its last dot after expansion: C:\out\img.png gives prefix C:\out\img
    // and extension png.
    const size_t dot = expanded.rfind(L'.');
    prefix_ = expanded.substr(0, dot);
    extension_ = expanded.substr(dot + 1);
    // The first numbered file that already exists asks one question for the whole sequence. OK
    // accepts the name and Cancel refuses it.
    for (int i = 0; i < getRange().frameCount; ++i) {
        if (::PathFileExistsW(getFileName(i).c_str())) {
            return ui.showMessageBox(L"同名のファイルが存在しています\n上書きしますか？",
                                     MB_ICONWARNING | MB_OKCANCEL) == IDOK;
        }
    }
    return true;
}

std::wstring SequentialFileSaveFile::getFileName(int index) const
{
    // With prefix C:\out\img, width 3, extension png and index 7, this gives C:\out\img007.png.
    return prefix_ + System::formatWideString(L"%0*d.", width_, index) + extension_;
}

bool SequentialFileSaveFile::save()
{
    const bool alpha = kind_ == Kind::png && transparent_ != 0;
    const int count = getRange().frameCount;
    // Abort is checked before each frame. An aborted run stops early and still returns true.
    for (int i = 0; i < count && !isAborted(); ++i) {
        // Progress is stored before the frame is written, so done counts only the files already
        // finished.
        progress.done = uint32_t(i);
        progress.total = uint32_t(count);
        // File i holds frame startFrame + i, so numbering starts at 0 whatever the range.
        const int frame = getRange().startFrame + i;
        const auto image = getVideoFrame(frame, alpha ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_B8G8R8X8_UNORM, false);
        if (!image) {
            setFailure(System::formatWideString(L"frame %d could not be rendered.", frame));
            // The first frame that fails to render ends the export; files already written stay on
            // disk.
            return false;
        }
        if (kind_ == Kind::png) {
            savePngFile(getFileName(i), *image, alpha);
        } else {
            checkReplaceable(getFileName(i));
            image->saveToJpegFile(getFileName(i), uint32_t(std::clamp(quality_, 1, 100)));
        }
    }
    return true;
}

} // namespace Plugin
