#pragma once

#include "media/AudioDecompressor.h"
#include "media/AviFileParse.h"
#include "media/VideoDecompressor.h"
#include "plugin/input/InputPlugin.h"
#include "system/AlignedBuffer.h"
#include "system/File.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Plugin {

// The built-in reader of AVI files, classic and OpenDML, with or without an index. Stored RGB and
// YUY2 pass unchanged, other video goes through an installed Video for Windows codec; audio as in
// WAV files.
class AviFileReader : public InputPlugin {
public:
    static constexpr wchar_t readerName[] = L"AVI/AVI2 File Reader";

    AviFileReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int track) override;
};

// One opened AVI file. Video reads hold the process-wide video read buffer's lock and audio reads
// the audio one's, which also guard this file's decode state; each kind reads through its own
// handle.
class AviFileInput : public InputFile {
public:
    ~AviFileInput() override;

    // Throws when the file does not parse; answers false when it has neither stream we deliver.
    bool open(const std::wstring& path);
    std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override;
    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override;

    // Frames read from the file and decoded since the open: the cost of the seeks so far.
    uint64_t getDecodeCount() const { return decodeCount_; }

private:
    bool openVideo(const Media::AviFileInfo& info);
    // The bytes of the first key frame that holds any; empty when there is none in the file.
    std::vector<uint8_t> firstKeyFrame(const std::vector<Media::AviVideoEntry>& frames);
    bool openAudio(const Media::AviFileInfo& info, const std::wstring& path);
    // Reads the frame's bytes into the read buffer; throws when the index points outside the file.
    void readFrame(const Media::AviVideoEntry& entry, System::AlignedBuffer& bytes);
    void readAudioInto(uint8_t* out, uint32_t missing, int block);
    // Frame i of a stream without codec shows the last frame at or before it that holds a whole
    // picture; -1 shows black.
    void findWholePictures(uint32_t pictureBytes);
    // Whether the fourth byte of the delivered 32-bit pictures is alpha.
    bool picturesCarryAlpha(const std::vector<uint8_t>& streamFormat);
    // Whether a fourth byte of the first whole stored pictures is not 0.
    bool firstPicturesUseAlpha();

    System::File videoFile_;
    System::File audioFile_;
    uint64_t fileSize_ = 0;
    std::vector<Media::AviVideoEntry> videoIndex_;
    std::vector<int> wholePicture_;
    std::vector<Media::AviAudioEntry> audioIndex_;
    Media::VideoDecompressor videoDecompressor_;
    std::unique_ptr<Media::AudioDecompressor> audioDecompressor_;
    uint32_t blockAlign_ = 0;
    uint32_t audioRate_ = 0;
    uint32_t audioScale_ = 0;
    int lastFrame_ = -256;
    size_t nextAudioEntry_ = 0;
    int lastBlock_ = -256;
    uint64_t decodeCount_ = 0;
};

} // namespace Plugin
