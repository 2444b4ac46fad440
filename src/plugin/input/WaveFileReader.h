#pragma once

#include "media/AudioDecompressor.h"
#include "plugin/input/InputPlugin.h"
#include "system/File.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Plugin {

// The built-in reader of RIFF WAVE files: 16- and 24-bit PCM and 32-bit float pass unchanged,
// other formats become 16-bit PCM through an installed audio codec.
class WaveFileReader : public InputPlugin {
public:
    static constexpr wchar_t readerName[] = L"Wave File Reader";

    WaveFileReader();
    std::shared_ptr<InputFile> open(const std::wstring& path, int track) override;

    // One opened file. Reads hold the process-wide audio read buffer's lock, which also guards
    // this file's read position and codec.
    class WavFileInput : public InputFile {
    public:
        // Throws when the file does not parse; answers false when it has no audio we deliver.
        bool open(const std::wstring& path);
        std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override;

    private:
        // Fills out up to missing bytes from the codec, continuing the previous block when asked.
        void decodeInto(uint8_t* out, uint32_t missing, int block);

        System::File file_;
        std::unique_ptr<Media::AudioDecompressor> decompressor_;
        uint64_t dataOffset_ = 0;
        uint64_t dataSize_ = 0;
        uint32_t blockAlign_ = 0;
        uint32_t bytesPerSecond_ = 0;
        // Samples a codec block decodes to, from the format; 0 when the format does not say.
        uint32_t samplesPerBlock_ = 0;
        uint64_t nextSourcePosition_ = 0;
        int lastBlock_ = -256;
    };
};

} // namespace Plugin
