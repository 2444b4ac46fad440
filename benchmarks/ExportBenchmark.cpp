#include "app/Application.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "gpu/Context.h"
#include "media/AudioBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "plugin/OutputService.h"
#include "render/AudioRenderContext.h"
#include "render/RenderContext.h"
#include "system/Singleton.h"

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

// Exports 300 frames of a generated 1080p scene with sound to an uncompressed AVI through the
// running program's output service and render service, and prints frames per second.
//   tools/wine-run --prefix build/wine-bench build/bin/export_benchmark.exe
namespace {

constexpr int frameCount = 300;

// A full-frame colour that changes with the frame.
class FrameFill : public Effect::EffectBase {
public:
    FrameFill() : EffectBase(L"bench-fill", KindInput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    ImagePtr inputVideo(Render::RenderContext& context) override
    {
        auto image = std::make_unique<::Media::ResourceBuffer>(1920u, 1080u, context.view.target->getFormat());
        const float shade = float(context.frame % 60) / 60.0f;
        const float color[4] = {shade, 0.5f, 1.0f - shade, 1.0f};
        image->clear(color);
        return image;
    }
};

class CopyOutput : public Effect::EffectBase {
public:
    CopyOutput() : EffectBase(L"bench-output", KindOutput, MediaVideo) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void outputVideo(Render::RenderContext&, ::Media::RenderBuffer* target, ImagePtr image) override
    {
        const Gpu::Box box{0, 0, std::min(image->width, target->width), std::min(image->height, target->height)};
        target->Direct3D.context->copyRegion(target->createRenderTargetView(), 0, 0, *image->getTexture(), box);
    }
};

class ToneInput : public Effect::EffectBase {
public:
    ToneInput() : EffectBase(L"bench-tone", KindInput, MediaAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    AudioPtr inputAudio(Render::AudioRenderContext& context) override
    {
        auto buffer = std::make_unique<::Media::AudioBuffer>();
        buffer->allocate(uint32_t(context.sampleCount), 2);
        for (int i = 0; i < context.sampleCount; ++i) {
            const float value = 0.25f * std::sin(float(context.frameStartSample + i) * 0.0576f);
            buffer->channel(0)[i] = value;
            buffer->channel(1)[i] = -value;
        }
        return buffer;
    }
};

class MixOutput : public Effect::EffectBase {
public:
    MixOutput() : EffectBase(L"bench-mix", KindOutput, MediaAudio) {}
    std::shared_ptr<EffectBase> createInstance() const override { return nullptr; }
    void outputAudio(Render::AudioRenderContext&, ::Media::AudioBuffer* target, AudioPtr buffer) override
    {
        for (uint32_t i = 0; i < std::min(buffer->sampleCount, target->sampleCount); ++i) {
            target->channel(0)[i] += buffer->channel(0)[i];
            target->channel(1)[i] += buffer->channel(1)[i];
        }
    }
};

void runBenchmark()
{
    auto& edit = *System::Singleton<Edit::EditService>::instance;
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.videoWidth = 1920;
    scene.videoHeight = 1080;
    scene.videoRate = 30;
    scene.videoScale = 1;
    scene.audioRate = 48000;
    auto picture = scene.addObject(0, 0, frameCount - 1);
    picture->effects = {std::make_shared<FrameFill>(), std::make_shared<CopyOutput>()};
    auto sound = scene.addObject(1, 0, frameCount - 1);
    sound->effects = {std::make_shared<ToneInput>(), std::make_shared<MixOutput>()};
    scene.updateLayerObjects();

    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"sorvel-export-benchmark.avi";
    auto& output = *System::Singleton<Plugin::OutputService>::instance;
    output.getUi().showSaveFileDialog = [&path](std::wstring& chosen, const std::wstring&, const std::wstring&,
                                                Plugin::OutputPlugin*, bool, DWORD) {
        chosen = path;
        return true;
    };
    bool failed = false;
    output.getUi().showError = [&failed](const std::wstring&) { failed = true; };
    const auto start = std::chrono::steady_clock::now();
    output.outputFile(0);
    while (output.isOutputting()) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(1);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    std::printf("%s: %d frames of 1920x1080 RGB24 with 48 kHz PCM16 in %.2f s: %.1f frames/s, %.1f MB\n",
                failed ? "failed" : "written", frameCount, seconds, double(frameCount) / seconds,
                double(bytes) / (1024.0 * 1024.0));
    std::fflush(stdout);
    std::filesystem::remove(path, error);
}

} // namespace

int main()
{
    App::Lifecycle lifecycle;
    lifecycle.start = App::startServices;
    lifecycle.run = runBenchmark;
    lifecycle.stop = App::stopServices;
    return App::runApplication(lifecycle);
}
