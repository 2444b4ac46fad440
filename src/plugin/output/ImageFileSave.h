#pragma once

#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputPlugin.h"

#include <memory>
#include <string>

namespace Plugin {

// The cursor frame as one PNG file, with or without its alpha channel ("transparent").
class PngFileSave : public OutputPlugin {
public:
    PngFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputService& service) override;
    void showSetting(HWND owner) override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    int transparent = 1;

private:
    std::unique_ptr<OutputPluginSettings> settings_;
};

// The cursor frame as one JPEG file at "quality" (1 to 100).
class JpgFileSave : public OutputPlugin {
public:
    JpgFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputService& service) override;
    void showSetting(HWND owner) override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    int quality = 90;

private:
    std::unique_ptr<OutputPluginSettings> settings_;
};

// Every frame of the range as a numbered PNG or JPEG file, the kind given by the extension.
class SequentialFileSave : public OutputPlugin {
public:
    SequentialFileSave();
    std::shared_ptr<OutputFile> createOutputFile(OutputService& service) override;
    void showSetting(HWND owner) override;
    std::wstring getSettingText() override;
    void loadSetting(const std::string& sectionName) override;

    int transparent = 1;
    int quality = 90;

private:
    std::unique_ptr<OutputPluginSettings> settings_;
};

// Writes one picture (format 87 premultiplied or 88) as PNG, keeping alpha when asked.
void savePngFile(const std::wstring& path, const Media::ImageBuffer& image, bool transparent);

class ImageFileSaveFile : public OutputFile {
public:
    enum class Kind { png, jpeg };
    ImageFileSaveFile(const ExportContext& context, std::wstring fileName, Kind kind, int transparent, int quality);
    bool save() override;

private:
    Kind kind_;
    int transparent_;
    int quality_;
};

class SequentialFileSaveFile : public OutputFile {
public:
    using Kind = ImageFileSaveFile::Kind;
    // The numbering of `count` frames: as many digits as count - 1 needs at most.
    static int getNumberWidth(int count);

    SequentialFileSaveFile(const ExportContext& context, std::wstring fileName, int transparent, int quality);
    // UI thread: the kind from the extension and the overwrite question; false refuses the name.
    bool prepare(OutputUi& ui);
    bool save() override;
    // File i of the range (from 0).
    std::wstring getFileName(int index) const;

private:
    Kind kind_ = Kind::png;
    std::wstring prefix_;
    std::wstring extension_;
    int width_ = 1;
    int transparent_;
    int quality_;
};

} // namespace Plugin
