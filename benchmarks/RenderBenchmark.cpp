#include "app/Application.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/input/ImageLoad.h"
#include "effect/item/EffectItemFile.h"
#include "effect/item/EffectItemNumber.h"
#include "gpu/Context.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/IniFile.h"
#include "system/Singleton.h"
#include "system/Text.h"

#include "ProcessCpuTime.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Renders every frame of a project's current scene through the running program's render
// service, as the file output does: one-shot requests without a window, frames read back, audio
// mixed. Prints frames per second, the peak working set and the cache sizes.
//   tools/wine-run --prefix build/wine-bench build/bin/render_benchmark.exe [project.svp2]
// Without an argument it renders benchmarks/scenes/render-target.svp2, copied beside the program.
// Then it renders 1080p scenes of 1, 10 and 50 image objects (a quarter-size picture file, placed
// and turned by "標準描画") and prints their frames per second, the process's CPU time and what
// the GPU context did a frame, read back as the file output reads them and, for comparison, in turn.
namespace {

// A 24-bit bitmap of a colour gradient, as a user's picture file would come.
void writePicture(const std::filesystem::path& path, int width, int height)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(rowBytes * height);
    file.bfType = 0x4d42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + info.biSizeImage;
    std::vector<uint8_t> pixels(info.biSizeImage);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &pixels[size_t(y) * rowBytes + size_t(x) * 3];
            pixel[0] = static_cast<uint8_t>(x * 255 / width);
            pixel[1] = static_cast<uint8_t>(y * 255 / height);
            pixel[2] = 160;
        }
    }
    std::FILE* out = std::fopen(path.string().c_str(), "wb");
    if (out == nullptr) {
        return;
    }
    std::fwrite(&file, sizeof(file), 1, out);
    std::fwrite(&info, sizeof(info), 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    std::fclose(out);
}

void setNumber(Effect::EffectBase& effect, const wchar_t* name, double value)
{
    for (Effect::EffectItem* item : effect.items) {
        if (item->name == name) {
            dynamic_cast<Effect::EffectItemNumber&>(*item).setValue(value, 0);
        }
    }
}

size_t peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// What the file asks for: the scene length over all its objects, and the effects the registry
// cannot make (their objects do not load: left out, listed).
struct FileContents {
    int frames = 1;
    std::set<std::string> unbuilt;
};

FileContents readFileContents(const std::wstring& project)
{
    FileContents contents;
    System::IniFile file;
    file.loadFile(project);
    for (const System::IniFile::Section& section : file.getSections()) {
        const System::IniFile::SectionRef ref = file.getSection(section.name);
        if (!section.name.empty() && std::isdigit(static_cast<unsigned char>(section.name.front())) &&
            section.name.find('.') == std::string::npos) {
            const auto pieces = ref.findValue("frame").split(",");
            contents.frames = std::max(contents.frames, pieces.back().toInt(0) + 1);
        }
        const std::string& name = ref.findValue("effect.name").text;
        if (!name.empty() && Edit::EffectLookup::get().findEffect(System::utf8ToWide(name)) == nullptr) {
            contents.unbuilt.insert(name);
        }
    }
    return contents;
}

struct Rendered {
    int delivered = 0;
    uint64_t samples = 0;
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    Gpu::ContextStatistics gpu;
};

Gpu::ContextStatistics gpuStatistics()
{
    Gpu::Context& context = *System::Singleton<Media::Direct3DService>::get().context;
    const Gpu::ContextLock lock(context);
    return context.statistics();
}

// What the GPU context did between two readings.
Gpu::ContextStatistics operator-(const Gpu::ContextStatistics& after, const Gpu::ContextStatistics& before)
{
    Gpu::ContextStatistics done;
    done.draws = after.draws - before.draws;
    done.pipelineBinds = after.pipelineBinds - before.pipelineBinds;
    done.barriers = after.barriers - before.barriers;
    done.renderPasses = after.renderPasses - before.renderPasses;
    done.submits = after.submits - before.submits;
    done.fenceWaits = after.fenceWaits - before.fenceWaits;
    done.texturesCreated = after.texturesCreated - before.texturesCreated;
    done.stagingTexturesCreated = after.stagingTexturesCreated - before.stagingTexturesCreated;
    return done;
}

// How the frames are read back: in turn, the frame worker waiting for each (as a frame copied
// to the clipboard is), or as the file output reads them, the next frame drawn while one is read.
enum class ReadBack { InTurn, Overlapped };

// Every frame queued at once, as the file output feeds the workers; each frame is read back.
Rendered renderFrames(int frames, bool withAudio, ReadBack readBack = ReadBack::Overlapped)
{
    auto& render = System::Singleton<Render::RenderService>::get();
    // Each touched by one frame worker, or by the one delivery worker, only.
    Rendered rendered;
    const Gpu::ContextStatistics before = gpuStatistics();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    Render::RenderVideoWorker& video = render.getVideoWorker();
    for (int frame = 0; frame < frames; ++frame) {
        if (readBack == ReadBack::Overlapped) {
            video.requestFrameImage(frame, 87, false, [&](int, const std::shared_ptr<Media::ImageBuffer>& image) {
                rendered.delivered += image ? 1 : 0;
            });
        } else {
            video.requestRenderingFrame(
                Render::RenderTaskType::OneShot, frame, [&](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                    const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
                    rendered.delivered += buffer.createImageBuffer(87, false) ? 1 : 0;
                });
        }
        if (withAudio) {
            render.getAudioWorker().requestRenderingAudio(
                Render::RenderTaskType::OneShot, frame,
                [&](int, Media::AudioBuffer& mixed) { rendered.samples += mixed.sampleCount; });
        }
    }
    video.getFrameWorker().waitIdle();
    // The frame worker has queued every read-back by now.
    video.getDeliveryWorker().waitIdle();
    render.getAudioWorker().getFrameWorker().waitIdle();
    rendered.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rendered.cpuSeconds = processCpuSeconds() - cpuBefore;
    rendered.gpu = gpuStatistics() - before;
    return rendered;
}

void runBenchmark(const std::wstring& project)
{
    auto& edit = System::Singleton<Edit::EditService>::get();
    if (!edit.getProjectCommands().loadProject(project)) {
        std::printf("could not load the project\n");
        return;
    }
    Edit::Scene& scene = *edit.getCurrentScene();
    const FileContents contents = readFileContents(project);
    const int frames = contents.frames;
    const Rendered rendered = renderFrames(frames, true);
    const int delivered = rendered.delivered;
    const uint64_t samples = rendered.samples;
    const double seconds = rendered.seconds;
    auto& caches = System::Singleton<Cache::CacheService>::get();
    std::printf("scene %dx%d, %d frames, %d read back, %llu samples mixed\n", scene.videoWidth, scene.videoHeight,
                frames, delivered, static_cast<unsigned long long>(samples));
    std::printf("frames/s: %.1f\n", seconds > 0.0 ? double(frames) / seconds : 0.0);
    std::printf("peak working set: %.1f MB\n", double(peakWorkingSet()) / (1024.0 * 1024.0));
    std::printf("cache bytes: image %lld, audio %lld, vram %lld\n",
                static_cast<long long>(caches.getImageCache().preload().getTotal()),
                static_cast<long long>(caches.getAudioCache().preload().getTotal()),
                static_cast<long long>(caches.getVramCache().preload().getTotal()));
    std::printf("left out (not built yet):");
    for (const std::string& name : contents.unbuilt) {
        std::printf(" %s", name.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Frames per second of a 1080p scene of count image objects, each frame read back.
void runObjectBenchmark(int count)
{
    constexpr int frames = 60;
    auto& edit = System::Singleton<Edit::EditService>::get();
    edit.clearProject();
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.videoWidth = 1920;
    scene.videoHeight = 1080;
    // A quarter-size picture file, read through the caches as a user's would be.
    const std::filesystem::path picture = std::filesystem::temp_directory_path() / L"render-benchmark-picture.bmp";
    writePicture(picture, 480, 270);
    for (int i = 0; i < count; ++i) {
        auto object = scene.addObject(i, 0, frames - 1);
        auto output = std::make_shared<Effect::VideoOutput>();
        setNumber(*output, L"X", (i % 10) * 160 - 720);
        setNumber(*output, L"Y", (i / 10) * 180 - 360);
        setNumber(*output, L"Z軸回転", i * 7);
        auto input = std::make_shared<Effect::ImageLoad>();
        for (Effect::EffectItem* item : input->items) {
            if (auto* file = dynamic_cast<Effect::EffectItemFile*>(item)) {
                file->path = picture.wstring();
            }
        }
        object->effects.push_back(input);
        object->effects.push_back(output);
    }
    scene.updateLayerObjects();
    // The picture is read and uploaded once: the figures are those of the frames after.
    renderFrames(1, false);
    const Rendered inTurn = renderFrames(frames, false, ReadBack::InTurn);
    const Rendered rendered = renderFrames(frames, false);
    const int delivered = rendered.delivered;
    const double seconds = rendered.seconds;
    std::printf("1080p, %d image objects: %.1f frames/s (%d of %d read back), CPU %.1f ms a frame; read back in "
                "turn %.1f frames/s, CPU %.1f ms a frame\n",
                count, seconds > 0.0 ? double(frames) / seconds : 0.0, delivered, frames,
                rendered.cpuSeconds * 1000.0 / frames, inTurn.seconds > 0.0 ? double(frames) / inTurn.seconds : 0.0,
                inTurn.cpuSeconds * 1000.0 / frames);
    const Gpu::ContextStatistics& gpu = rendered.gpu;
    const auto perFrame = [](uint64_t total) { return double(total) / frames; };
    std::printf("  a frame: %.1f submissions, %.1f fence waits, %.1f barriers, %.1f render passes, %.1f draws, %.1f "
                "pipeline binds, "
                "%.2f textures and %.2f read-back copies made\n",
                perFrame(gpu.submits), perFrame(gpu.fenceWaits), perFrame(gpu.barriers), perFrame(gpu.renderPasses),
                perFrame(gpu.draws), perFrame(gpu.pipelineBinds), perFrame(gpu.texturesCreated),
                perFrame(gpu.stagingTexturesCreated));
    std::fflush(stdout);
    edit.clearProject();
    std::error_code ignored;
    std::filesystem::remove(picture, ignored);
}

} // namespace

int main(int argc, char** argv)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring project = (std::filesystem::path(self).parent_path() / L"render-target.svp2").wstring();
    if (argc > 1) {
        project = std::filesystem::path(argv[1]).wstring();
    }
    App::Lifecycle lifecycle;
    lifecycle.start = App::startServices;
    lifecycle.run = [&project] {
        runBenchmark(project);
        for (const int count : {1, 10, 50}) {
            runObjectBenchmark(count);
        }
    };
    lifecycle.stop = App::stopServices;
    return App::runApplication(lifecycle);
}
