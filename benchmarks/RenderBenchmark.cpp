#include "app/Application.h"
#include "cache/CacheService.h"
#include "edit/EditService.h"
#include "edit/EffectLookup.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "effect/builtin/OutputEffects.h"
#include "effect/item/EffectItemNumber.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/RenderBuffer.h"
#include "media/ResourceBuffer.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "system/IniFile.h"
#include "system/Singleton.h"
#include "system/Text.h"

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
// Then it renders 1080p scenes of 1, 10 and 50 image objects (quarter-size pictures, placed and
// turned by "標準描画") and prints their frames per second.
namespace {

// An input handing out a copy of one picture, as an image held in the caches would.
class PictureInput : public Effect::EffectBase {
public:
    explicit PictureInput(std::shared_ptr<const ::Media::ResourceBuffer> picture)
        : EffectBase(L"画像ファイル", KindInput, MediaVideo), picture(std::move(picture))
    {
    }
    std::shared_ptr<EffectBase> createInstance() const override { return std::make_shared<PictureInput>(picture); }
    ImagePtr inputVideo(Render::RenderContext&) override { return picture->clone(); }

private:
    std::shared_ptr<const ::Media::ResourceBuffer> picture;
};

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
};

// Every frame queued at once, as the file output feeds the workers; each frame is read back.
Rendered renderFrames(int frames, bool withAudio)
{
    auto& render = Render::RenderService::Get();
    // Each touched by one frame worker only.
    Rendered rendered;
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        render.getVideoWorker().requestRenderingFrame(
            Render::RenderTaskType::OneShot, frame, [&](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
                const Gpu::ContextLock lock(*Media::Direct3DService::Get().context);
                rendered.delivered += buffer.createImageBuffer(87, false) ? 1 : 0;
            });
        if (withAudio) {
            render.getAudioWorker().requestRenderingAudio(
                Render::RenderTaskType::OneShot, frame,
                [&](int, Media::AudioBuffer& mixed) { rendered.samples += mixed.sampleCount; });
        }
    }
    render.getVideoWorker().getFrameWorker().waitIdle();
    render.getAudioWorker().getFrameWorker().waitIdle();
    rendered.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rendered;
}

void runBenchmark(const std::wstring& project)
{
    auto& edit = *System::Singleton<Edit::EditService>::instance;
    if (!edit.loadProject(project)) {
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
    auto& caches = *System::Singleton<Cache::CacheService>::instance;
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
    auto& edit = *System::Singleton<Edit::EditService>::instance;
    edit.clearProject();
    Edit::Scene& scene = *edit.getCurrentScene();
    scene.videoWidth = 1920;
    scene.videoHeight = 1080;
    // A quarter-size picture, gone with the scene before the services stop.
    auto picture = std::make_shared<::Media::ResourceBuffer>(480, 270);
    {
        const Gpu::ContextLock lock(*Media::Direct3DService::Get().context);
        const float colour[4] = {0.6f, 0.4f, 0.2f, 1.0f};
        picture->clear(colour);
    }
    for (int i = 0; i < count; ++i) {
        auto object = scene.addObject(i, 0, frames - 1);
        auto output = std::make_shared<Effect::VideoOutput>();
        setNumber(*output, L"X", (i % 10) * 160 - 720);
        setNumber(*output, L"Y", (i / 10) * 180 - 360);
        setNumber(*output, L"Z軸回転", i * 7);
        object->effects.push_back(std::make_shared<PictureInput>(picture));
        object->effects.push_back(output);
    }
    scene.updateLayerObjects();
    const Rendered rendered = renderFrames(frames, false);
    const int delivered = rendered.delivered;
    const double seconds = rendered.seconds;
    std::printf("1080p, %d image objects: %.1f frames/s (%d of %d read back)\n", count,
                seconds > 0.0 ? double(frames) / seconds : 0.0, delivered, frames);
    std::fflush(stdout);
    edit.clearProject();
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
