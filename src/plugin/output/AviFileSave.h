#pragma once

#include "plugin/output/AviFileWriter.h"
#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputPlugin.h"
#include "system/Seam.h"

#include <memory>
#include <optional>
#include <string>

namespace Plugin {

// The export range as an uncompressed AVI file with sound; "VideoType" and "AudioType" of its
// settings choose the picture and sample formats.
class AviFileSave : public OutputPlugin {
public:
    AviFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputService& service) override;
    void showSetting(HWND owner) override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    std::wstring videoType = L"RGB24bit";
    std::wstring audioType = L"PCM16bit";

private:
    std::unique_ptr<OutputPluginSettings> settings_;
};

class AviFileSaveFile : public OutputFile {
public:
    // The frame format of a "VideoType" text (anything unknown: 24-bit RGB) and the format tag
    // of an "AudioType" text (anything unknown: 16-bit PCM).
    static DXGI_FORMAT getVideoFormat(const std::wstring& videoType);
    static int getAudioFormatTag(const std::wstring& audioType);
    // The writer's own by default; lowered by tests so that small files reach the OpenDML chunks.
    static System::Seam<std::optional<AviFileWriter::Limits>>& limits();
    static AviFileWriter::Limits getLimits();

    AviFileSaveFile(const ExportContext& context, std::wstring fileName, std::wstring videoType,
                    std::wstring audioType);
    // Writes beside the target and replaces it only when the file is complete; an abort gives
    // the complete, shorter file. A frame without picture or sound fails the export.
    bool save() override;

private:
    std::wstring videoType_;
    std::wstring audioType_;
};

} // namespace Plugin
