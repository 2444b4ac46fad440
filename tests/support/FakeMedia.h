#pragma once

#include "media/AudioBuffer.h"
#include "media/ImageBuffer.h"
#include "plugin/input/InputPlugin.h"
#include "plugin/input/InputService.h"
#include "sync/Event.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// Media files with the extension ".fake" whose pictures and samples are known: frame f of track t
// is a 4 x 2 BGRA picture (512 x 256 when the path contains "big") whose bytes are all f + 10 t
// (plus 200 when the path contains "bright"); sample k of the audio
// is (k + 1) / 1000 on the left and twice that, negated, on the right. A path containing "missing" cannot be opened.
struct FakeMedia {
    static constexpr int frames = 10;
    static constexpr int videoRate = 10;
    static constexpr int sampleRate = 8;
    static constexpr int64_t samples = 20;

    std::mutex mutex;
    std::map<std::wstring, int> videoReads;
    std::map<std::wstring, int> audioReads;
    // Set to hold every picture or sample read until released.
    std::shared_ptr<Sync::Event> videoGate;
    std::shared_ptr<Sync::Event> audioGate;

    int videoReadsOf(const std::wstring& key)
    {
        const std::lock_guard lock(mutex);
        return videoReads[key];
    }
    int audioReadsOf(const std::wstring& key)
    {
        const std::lock_guard lock(mutex);
        return audioReads[key];
    }
    void countRead(std::map<std::wstring, int>& reads, const std::wstring& key)
    {
        std::shared_ptr<Sync::Event> wait;
        {
            const std::lock_guard lock(mutex);
            ++reads[key];
            wait = &reads == &videoReads ? videoGate : audioGate;
        }
        if (wait) {
            wait->wait();
        }
    }
};

class FakeInputFile : public Plugin::InputFile {
public:
    FakeInputFile(FakeMedia& media, std::wstring path, int track) : media_(media), path_(std::move(path)), track_(track)
    {
        flags = {Flag::video, Flag::audio};
        frameNum = FakeMedia::frames;
        format = 87;
        const bool big = path_.find(L"big") != std::wstring::npos;
        width = big ? 512 : 4;
        height = big ? 256 : 2;
        rate = FakeMedia::videoRate;
        scale = 1;
        sampleNum = FakeMedia::samples;
        formatTag = 3;
        bitsPerSample = 32;
        channels = 2;
        sampleRate = FakeMedia::sampleRate;
    }

    std::shared_ptr<Media::ImageBuffer> readVideo(int frame) override
    {
        media_.countRead(media_.videoReads, key(frame));
        if (frame < 0 || frame >= frameNum) {
            return {};
        }
        auto image = Media::ImageBuffer::create(DXGI_FORMAT_B8G8R8A8_UNORM, width, height);
        const int bright = path_.find(L"bright") != std::wstring::npos ? 200 : 0;
        std::memset(image->pixels.data(), frame + 10 * track_ + bright, image->pixels.size());
        return image;
    }

    std::shared_ptr<Media::AudioBlockBuffer> readAudio(int block) override
    {
        media_.countRead(media_.audioReads, key(block));
        const int64_t first = int64_t(block) * sampleRate;
        if (block < 0 || first >= sampleNum) {
            return {};
        }
        const auto count = uint32_t(std::min<int64_t>(sampleRate, sampleNum - first));
        Media::InputAudioData data;
        data.formatTag = 3;
        data.bitsPerSample = 32;
        data.channels = 2;
        data.data.allocMemory(count * 8);
        auto* values = static_cast<float*>(data.data.data());
        for (uint32_t i = 0; i < count; ++i) {
            values[i * 2] = float(first + i + 1) / 1000.0f;
            values[i * 2 + 1] = -2.0f * float(first + i + 1) / 1000.0f;
        }
        return std::make_shared<Media::AudioBlockBuffer>(data);
    }

private:
    std::wstring key(int index) const { return path_ + L"|" + std::to_wstring(track_) + L"|" + std::to_wstring(index); }

    FakeMedia& media_;
    std::wstring path_;
    int track_;
};

class FakeInputReader : public Plugin::InputPlugin {
public:
    explicit FakeInputReader(FakeMedia& media)
        : Plugin::InputPlugin(L"Fake", std::wstring(filter, std::size(filter) - 1), Flags{Flag::video, Flag::audio}),
          media_(media)
    {
    }

    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int track) override
    {
        if (path.find(L"missing") != std::wstring::npos) {
            return {};
        }
        return std::make_shared<FakeInputFile>(media_, path, track);
    }

private:
    static constexpr wchar_t filter[] = L"Fake (*.fake)\0*.fake\0";

    FakeMedia& media_;
};

// The fake reader whose pictures come as YUY2 (107) for a path holding "yuy2" and as YC48 (13)
// for one holding "yc48".
class FakeFormatReader : public FakeInputReader {
public:
    using FakeInputReader::FakeInputReader;
    std::shared_ptr<Plugin::InputFile> open(const std::wstring& path, int track) override
    {
        auto file = FakeInputReader::open(path, track);
        if (file && path.find(L"yuy2") != std::wstring::npos) {
            file->format = 107;
        }
        if (file && path.find(L"yc48") != std::wstring::npos) {
            file->format = 13;
        }
        return file;
    }
};

// The input service with the fake reader registered.
inline std::unique_ptr<Plugin::InputService> makeFakeInputService(FakeMedia& media)
{
    auto service = std::make_unique<Plugin::InputService>();
    service->registerPlugin(std::make_shared<FakeInputReader>(media));
    service->updateExtTypeList();
    return service;
}
