#pragma once

#include "media/ImageBuffer.h"
#include "media/RawAudioBuffer.h"
#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputService.h"
#include "support/OutputUiScript.h"
#include "worker/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace ExportTest {

// A byte of the generated scene's picture: different for every frame, row, column and byte.
inline uint8_t pictureByte(int frame, uint32_t x, uint32_t y, uint32_t k)
{
    return uint8_t(frame * 37 + int(y) * 11 + int(x) * 5 + int(k) * 71 + 3);
}

// Sample s (of the whole scene) on channel c: a value that tells the sample's position.
inline int16_t sampleValue(int64_t s, int c)
{
    return int16_t((s * 3 + c * 1000) % 30000 - 15000);
}

// A generated scene rendered on another thread, as the render workers do: each frame's picture
// and its exact share of the scene's samples. Records what was rendered; frames listed in
// `failing` give nothing.
class FakeRenderer : public Plugin::ExportRenderer {
public:
    explicit FakeRenderer(const Plugin::ExportScene& scene) : scene(scene) {}

    std::shared_ptr<Media::ImageBuffer> renderFrame(int frame, DXGI_FORMAT format, bool straightAlpha) override
    {
        std::shared_ptr<Media::ImageBuffer> image;
        videoThread_.addTask(frame, [&] {
            record(frame, videoFrames);
            if (onRender) {
                onRender(frame);
            }
            if (failing.contains(frame)) {
                return;
            }
            image = Media::ImageBuffer::create(format, uint32_t(scene.width), uint32_t(scene.height));
            const uint32_t bytesPerPixel =
                format == DXGI_FORMAT_YUY2 ? 2
                : (format == DXGI_FORMAT_R16G16B16A16_UNORM || format == DXGI_FORMAT_R16G16B16A16_FLOAT ||
                   format == DXGI_FORMAT_R16G16B16A16_SNORM)
                    ? 8
                    : 4;
            for (uint32_t y = 0; y < image->height; ++y) {
                uint8_t* row = image->row(y);
                for (uint32_t x = 0; x < image->width; ++x) {
                    for (uint32_t k = 0; k < bytesPerPixel; ++k) {
                        row[x * bytesPerPixel + k] = pictureByte(frame, x, y, k);
                    }
                    if (bytesPerPixel == 4) {
                        row[x * 4 + 3] = alpha;
                    }
                }
            }
            lastStraightAlpha = straightAlpha;
        });
        videoThread_.waitIdle();
        return image;
    }

    void requestFrame(int frame, DXGI_FORMAT, bool) override { record(frame, startedFrames); }

    std::shared_ptr<Media::RawAudioBuffer> renderAudio(int frame, int formatTag) override
    {
        std::shared_ptr<Media::RawAudioBuffer> block;
        audioThread_.addTask(frame, [&] {
            record(frame, audioFrames);
            if (failingAudio.contains(frame)) {
                return;
            }
            const int64_t first = Plugin::frameToSample(scene, frame);
            const int64_t count = Plugin::frameToSample(scene, frame + 1) - first;
            block = std::make_shared<Media::RawAudioBuffer>();
            block->formatTag = formatTag;
            block->channels = 2;
            block->bitsPerSample = formatTag == 3 ? 32 : 16;
            block->blockAlign = formatTag == 3 ? 8 : 4;
            block->sampleCount = uint32_t(count);
            block->data.allocMemory(uint32_t(count) * block->blockAlign);
            for (int64_t i = 0; i < count; ++i) {
                for (int c = 0; c < 2; ++c) {
                    const int16_t value = sampleValue(first + i, c);
                    if (formatTag == 3) {
                        const float f = float(value) / 32768.0f;
                        std::memcpy(static_cast<uint8_t*>(block->data.data()) + i * 8 + c * 4, &f, 4);
                    } else {
                        std::memcpy(static_cast<uint8_t*>(block->data.data()) + i * 4 + c * 2, &value, 2);
                    }
                }
            }
        });
        audioThread_.waitIdle();
        return block;
    }

    void waitIdle() override {}

    std::vector<int> takeVideoFrames()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(videoFrames, {});
    }

    Plugin::ExportScene scene;
    // Runs on the render thread before each picture (a test's gate).
    std::function<void(int frame)> onRender;
    std::set<int> failing;
    std::set<int> failingAudio;
    uint8_t alpha = 255;
    std::atomic<bool> lastStraightAlpha{false};
    std::mutex mutex;
    std::vector<int> videoFrames;
    // Frames started ahead of their render.
    std::vector<int> startedFrames;
    std::vector<int> audioFrames;

private:
    void record(int frame, std::vector<int>& list)
    {
        const std::lock_guard lock(mutex);
        list.push_back(frame);
    }

    // Long-lived: under Wine a thread started for each frame costs more than the frame's export.
    Worker::WorkerThread videoThread_{"FakeRenderVideo"};
    Worker::WorkerThread audioThread_{"FakeRenderAudio"};
};

inline Plugin::ExportScene smallScene(int width = 6, int height = 4, int lastFrame = 9)
{
    Plugin::ExportScene scene;
    scene.width = width;
    scene.height = height;
    scene.lastFrame = lastFrame;
    scene.rate = 30;
    scene.scale = 1;
    scene.audioRate = 44100;
    return scene;
}

// An output service over the fake renderer, its dialogs answered by the test: the save dialog
// gives the queued names in turn (none left: cancelled), boxes give the queued answers.
struct ServiceHarness {
    explicit ServiceHarness(const Plugin::ExportScene& initial)
        : scene(initial), renderer(new FakeRenderer(initial)),
          service([this] { return scene; }, std::unique_ptr<Plugin::ExportRenderer>(renderer))
    {
        Support::OutputUiScript& ui = Support::scriptOutputUi(service);
        ui.showSaveFileDialog = [this](std::wstring& path, const std::wstring& filter, const std::wstring& title,
                                       Plugin::OutputPlugin* panel, bool defaultExtension, DWORD) {
            dialogs.push_back({title, filter, panel != nullptr, defaultExtension});
            if (names.empty()) {
                return false;
            }
            path = names.front();
            names.erase(names.begin());
            return true;
        };
        ui.showMessageBox = [this](const std::wstring& text, UINT) {
            boxes.push_back(text);
            if (answers.empty()) {
                return IDCANCEL;
            }
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        ui.showError = [this](const std::wstring& text) { errors.push_back(text); };
        ui.setInputLock = [this](bool enabled, Plugin::OutputUi::InputFilter filter) {
            locked = !enabled;
            this->filter = std::move(filter);
        };
        ui.setProgressText = [this](const std::wstring&, const std::wstring& text, float) { progress = text; };
        ui.showBalloon = [this] { ++balloons; };
        ui.postFinished = [this] { finished = true; };
    }

    // Runs the export of the plug-in and waits for its end, as the UI thread does on event 8.
    void exportWith(int index)
    {
        finished = false;
        service.outputFile(index);
        service.getWorker().waitIdle();
        if (service.isOutputting()) {
            service.outputFileEnd();
        }
    }

    struct DialogCall {
        std::wstring title;
        std::wstring filter;
        bool panel;
        bool defaultExtension;
    };

    Plugin::ExportScene scene;
    FakeRenderer* renderer;
    Plugin::OutputService service;
    std::vector<std::wstring> names;
    std::vector<int> answers;
    std::vector<DialogCall> dialogs;
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> errors;
    std::wstring progress;
    Plugin::OutputUi::InputFilter filter;
    bool locked = false;
    int balloons = 0;
    std::atomic<bool> finished{false};
};

} // namespace ExportTest
