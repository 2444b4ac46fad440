#include "plugin/output/AviFileSave.h"

#include "plugin/output/AviFrameWriteQueue.h"
#include "plugin/output/OutputService.h"
#include "plugin/output/ReplacedFile.h"
#include "system/AlignedBuffer.h"
#include "system/Exception.h"

#include <commdlg.h>

namespace Plugin {

namespace {

constexpr wchar_t aviFilter[] = L"AVI File (*.avi)\0*.avi\0\0";
// The pre-read of both export caches: the current frame and two ahead. With one ahead, the walk of
// the frame after next began only once this one was read back and converted: the frame worker
// waited for this thread about as long as it walked, and the GPU queue, whose frames run in turn,
// ran dry whenever its frame was done first. Each written frame leaves the cache at once, so the
// second frame ahead takes the memory the written one held until it was evicted.
constexpr int framesInFlight = 4;
// Frames converted and waiting for the disk: a write that stalls (the system flushing its cache)
// does not hold up the next frame.
constexpr int32_t framesWaitingToBeWritten = 2;

} // namespace

AviFileSave::AviFileSave()
    : OutputPlugin(L"AVIファイル出力", std::wstring(aviFilter, std::size(aviFilter) - 1), L"", builtinFlags)
{
}

std::shared_ptr<OutputFile> AviFileSave::createOutputFile(OutputService& service)
{
    OutputUi& ui = service.getUi();
    std::wstring path;
    if (!ui.showSaveFileDialog(path, getFilter(), getName(), this, true, OFN_OVERWRITEPROMPT)) {
        return {};
    }
    return std::make_shared<AviFileSaveFile>(service.getContext(), path, videoType, audioType);
}

void AviFileSave::showSetting(HWND owner)
{
    if (getService() != nullptr) {
        getService()->getUi().showAviSetting(owner, videoType, audioType);
    }
}

std::wstring AviFileSave::getSettingText()
{
    return L"Video: " + videoType + L" / Audio: " + audioType;
}

void AviFileSave::loadSetting(const std::string& sectionName)
{
    settings_ = std::make_unique<OutputPluginSettings>(sectionName);
    settings_->addString("VideoType", &videoType).addString("AudioType", &audioType).bind();
}

DXGI_FORMAT AviFileSaveFile::getVideoFormat(const std::wstring& videoType)
{
    if (videoType == L"RGBA32bit") {
        return DXGI_FORMAT_B8G8R8A8_UNORM;
    }
    if (videoType == L"YUY2") {
        return DXGI_FORMAT_YUY2;
    }
    if (videoType == L"RGBA64bit(PA64)") {
        return DXGI_FORMAT_R16G16B16A16_UNORM;
    }
    if (videoType == L"RGBA64bit(HF64)") {
        return DXGI_FORMAT_R16G16B16A16_FLOAT;
    }
    return DXGI_FORMAT_B8G8R8X8_UNORM;
}

int AviFileSaveFile::getAudioFormatTag(const std::wstring& audioType)
{
    return audioType == L"PCM(float)32bit" ? 3 : 1;
}

System::Seam<std::optional<AviFileWriter::Limits>>& AviFileSaveFile::limits()
{
    static System::Seam<std::optional<AviFileWriter::Limits>> seam(System::SeamThread::Workers,
                                                                   AviFileWriter::Limits{});
    return seam;
}

AviFileWriter::Limits AviFileSaveFile::getLimits()
{
    return *limits().copy();
}

AviFileSaveFile::AviFileSaveFile(const ExportContext& context, std::wstring fileName, std::wstring videoType,
                                 std::wstring audioType)
    : OutputFile(context, std::move(fileName), true), videoType_(std::move(videoType)), audioType_(std::move(audioType))
{
}

bool AviFileSaveFile::save()
{
    const DXGI_FORMAT videoFormat = getVideoFormat(videoType_);
    const int formatTag = getAudioFormatTag(audioType_);
    const AudioLayout layout = getExportAudioLayout(formatTag);
    const ExportScene& scene = getScene();

    AviFileWriter::Format format;
    format.width = scene.width;
    format.height = scene.height;
    format.rate = scene.rate;
    format.scale = scene.scale;
    // The picture's limits are the DIB's: a scene too large for them fails here, before any file.
    Media::ImageBuffer::getBitmapInfoHeader(format.video, videoFormat, uint32_t(std::max(scene.width, 0)),
                                            uint32_t(std::max(scene.height, 0)));
    format.formatTag = formatTag;
    format.bitsPerSample = layout.bitsPerSample;
    format.channels = 2;
    format.sampleRate = scene.audioRate;

    ReplacedFile target(getFileName());
    AviFileWriter writer(target.getFile(), format, getLimits());
    AviFrameWriteQueue queue(writer, framesWaitingToBeWritten);
    // The caches render the next frame while this one is converted and written.
    setVideoPreRead(framesInFlight);
    setAudioPreRead(framesInFlight);
    const int count = getRange().frameCount;
    for (int i = 0; i < count && !isAborted(); ++i) {
        progress.done = uint32_t(i);
        progress.total = uint32_t(count);
        const int frame = getRange().startFrame + i;
        auto image = getVideoFrame(frame, videoFormat, true);
        if (!image) {
            throw System::Exception::fromMessageFormat("Plugin::AviFileSaveFile::save", "frame could not be rendered.",
                                                       L"frame = %d", frame);
        }
        BITMAPINFOHEADER header{};
        Media::ImageBuffer::getBitmapInfoHeader(header, image->format, image->width, image->height);
        System::AlignedBuffer dib = queue.takePictureBuffer(header.biSizeImage);
        image->convertTo(header, dib.data());
        image.reset();
        releaseVideoFrame(frame);
        auto audio = getAudioBlock(frame, formatTag);
        if (!audio || audio->blockAlign != layout.blockAlign ||
            uint64_t(audio->sampleCount) * audio->blockAlign > audio->data.size()) {
            throw System::Exception::fromMessageFormat("Plugin::AviFileSaveFile::save",
                                                       "frame audio could not be rendered.", L"frame = %d", frame);
        }
        queue.write(std::move(dib), header.biSizeImage, std::move(audio));
    }
    queue.flush();
    // An abort ends the file normally after the frames written: complete and shorter.
    writer.finish();
    target.commit();
    return true;
}

} // namespace Plugin
