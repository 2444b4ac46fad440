#include "app/Application.h"
#include "cache/CacheService.h"
#include "cache/ImageCache.h"
#include "edit/EditService.h"
#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectBase.h"
#include "gpu/ContextLock.h"
#include "gpu/Device.h"
#include "gpu/TexturePool.h"
#include "media/Direct3DService.h"
#include "media/ImageBuffer.h"
#include "media/ImageService.h"
#include "media/RenderBuffer.h"
#include "plugin/output/AviFileWriter.h"
#include "plugin/output/OutputFile.h"
#include "plugin/output/OutputService.h"
#include "plugin/output/OutputUi.h"
#include "render/RenderAudioWorker.h"
#include "render/RenderService.h"
#include "render/RenderVideoWorker.h"
#include "system/File.h"

#include "MemorySteps.h"
#include "ProcessCpuTime.h"
#include "ThreadCpuTimes.h"

#include <windows.h>

#include <psapi.h>
#include <wincodec.h>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Exports a project's scene to an uncompressed AVI through the running program's output service
// and render service, and prints frames per second, the peak working set and the export's CPU by
// thread (which thread holds it up; a thread that ended with the export counts as the driver's,
// among the host threads); then renders variants of the scene with layers hidden to give a
// frame's time by stage. Before the export it
// prints the working set and private bytes after each step of start-up, the project's load and
// the first frame of each layer (memory_baseline prints what Wine and the driver cost alone).
//   tools/wine-run --prefix build/wine-bench build/bin/export_benchmark.exe [project.svp2] [frames]
//       [--keep=file.avi] [--export-only]
// Without a project it exports export-composition.svp2 (copied beside the program from
// benchmarks/scenes), whose media it makes in bench-media beside the program on its first run.
// frames stretches every object to that many frames (the movie loops), to show memory flat in
// the length; --keep keeps the AVI for an independent reader; --export-only skips the stages.
namespace {

namespace fs = std::filesystem;

constexpr int mediaFrames = 300;
constexpr int width = 1920;
constexpr int height = 1080;
constexpr int audioRate = 48000;
constexpr int stageFrames = 60;

PROCESS_MEMORY_COUNTERS memoryCounters()
{
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

size_t peakWorkingSet()
{
    return memoryCounters().PeakWorkingSetSize;
}

// A service's step is named by its type.
void noteService(MemorySteps& steps, const char* mangled)
{
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    steps.note(status == 0 && name != nullptr ? name : mangled);
    std::free(name);
}

// 1080p30 BGR24 with a silent track: bars that move with the frame over a gradient.
void writeMovie(const fs::path& path)
{
    Plugin::AviFileWriter::Format format;
    format.width = width;
    format.height = height;
    Media::ImageBuffer::getBitmapInfoHeader(format.video, DXGI_FORMAT_B8G8R8X8_UNORM, width, height);
    System::File file;
    file.open(path.wstring(), System::File::Mode::writeNew);
    Plugin::AviFileWriter writer(file, format, {});
    const uint32_t pitch = uint32_t((width * 3 + 3) & ~3);
    std::vector<uint8_t> pixels(size_t(pitch) * height);
    const std::vector<int16_t> silence(size_t(audioRate / 30) * 2);
    for (int frame = 0; frame < mediaFrames; ++frame) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels.data() + size_t(y) * pitch;
            for (int x = 0; x < width; ++x) {
                const bool bar = ((x + frame * 8) / 120) % 2 == 0;
                row[x * 3] = uint8_t(x * 255 / width);
                row[x * 3 + 1] = uint8_t(y * 255 / height);
                row[x * 3 + 2] = bar ? 230 : uint8_t(frame * 255 / mediaFrames);
            }
        }
        writer.writeFrame(pixels.data(), uint32_t(pixels.size()), silence.data(),
                          uint32_t(silence.size() * sizeof(int16_t)), uint32_t(silence.size() / 2));
    }
    writer.finish();
    file.close();
}

// 800x600 with alpha: a disc that fades out to its rim.
void writePicture(const fs::path& path)
{
    constexpr uint32_t w = 800;
    constexpr uint32_t h = 600;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const double d = std::hypot(double(x) - w / 2.0, double(y) - h / 2.0) / (h / 2.0);
            const double a = std::clamp(1.2 - d, 0.0, 1.0);
            uint8_t* p = pixels.data() + (size_t(y) * w + x) * 4;
            p[0] = uint8_t(std::lround(40 * a));
            p[1] = uint8_t(std::lround(160 * a));
            p[2] = uint8_t(std::lround(250 * a));
            p[3] = uint8_t(std::lround(255 * a));
        }
    }
    Media::ImageService::get().saveToFile(path.wstring(), pixels.data(), w, h, w * 4, GUID_WICPixelFormat32bppPBGRA,
                                          GUID_ContainerFormatPng, nullptr, nullptr);
}

// Ten seconds of a 1 kHz stereo tone, 16-bit.
void writeTone(const fs::path& path)
{
    constexpr uint32_t samples = audioRate * 10;
    std::vector<int16_t> data(size_t(samples) * 2);
    for (uint32_t n = 0; n < samples; ++n) {
        const auto value = int16_t(std::lround(12000.0 * std::sin(double(n) * 2.0 * 3.14159265358979 / 48.0)));
        data[size_t(n) * 2] = value;
        data[size_t(n) * 2 + 1] = value;
    }
    const uint32_t bytes = uint32_t(data.size() * sizeof(int16_t));
    struct {
        char riff[4] = {'R', 'I', 'F', 'F'};
        uint32_t riffSize = 0;
        char wave[8] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        uint32_t formatSize = 16;
        uint16_t tag = 1;
        uint16_t channels = 2;
        uint32_t rate = audioRate;
        uint32_t bytesPerSecond = audioRate * 4;
        uint16_t blockAlign = 4;
        uint16_t bits = 16;
        char data[4] = {'d', 'a', 't', 'a'};
        uint32_t dataSize = 0;
    } header;
    static_assert(sizeof(header) == 44);
    header.riffSize = 36 + bytes;
    header.dataSize = bytes;
    System::File file;
    file.open(path.wstring(), System::File::Mode::writeNew);
    file.write(&header, sizeof(header));
    file.write(data.data(), bytes);
    file.close();
}

// The media the composition reads, made once beside the program.
void ensureMedia(const fs::path& folder)
{
    fs::create_directories(folder);
    const auto make = [&folder](const wchar_t* name, void (*write)(const fs::path&)) {
        const fs::path path = folder / name;
        if (!fs::exists(path)) {
            std::printf("making %ls\n", path.c_str());
            std::fflush(stdout);
            write(path);
        }
    };
    make(L"composition.avi", writeMovie);
    make(L"picture.png", writePicture);
    make(L"tone.wav", writeTone);
}

// Every object ends at frames - 1.
void stretchScene(Edit::Scene& scene, int frames)
{
    for (int layer = 0; layer < scene.getLayerCount(); ++layer) {
        for (const std::shared_ptr<Edit::Object>& object : scene.getLayer(layer).objects) {
            object->end = frames - 1;
        }
    }
    scene.updateLayerObjects();
}

int sceneFrames(const Edit::Scene& scene)
{
    return scene.getLastFrame() + 1;
}

struct GpuMemory {
    uint64_t texturesMade = 0;
    uint64_t stagingMade = 0;
    uint64_t uploadBlocksMade = 0;
    uint64_t keptBytes = 0;
};

// Textures, read-back copies and upload blocks the device made so far (each is fresh memory) and
// what its pool keeps.
GpuMemory gpuMemory()
{
    Media::Direct3DService& direct3D = System::Singleton<Media::Direct3DService>::get();
    const Gpu::ContextLock lock(*direct3D.context);
    const Gpu::ContextStatistics statistics = direct3D.context->statistics();
    return {statistics.texturesCreated, statistics.stagingTexturesCreated, statistics.uploadChunksCreated,
            direct3D.device->texturePool().keptBytes()};
}

Gpu::ContextStatistics gpuStatistics()
{
    Media::Direct3DService& direct3D = System::Singleton<Media::Direct3DService>::get();
    const Gpu::ContextLock lock(*direct3D.context);
    return direct3D.context->statistics();
}

// The GPU work a frame recorded, and the context's waits for a submission's fence (a full queue
// of submissions, a read-back's map).
void printGpuWork(const Gpu::ContextStatistics& before, const Gpu::ContextStatistics& after, int frames)
{
    const auto perFrame = [frames](uint64_t later, uint64_t earlier) { return double(later - earlier) / frames; };
    std::printf("GPU work a frame: %.1f draws, %.1f dispatches, %.1f render passes, %.1f barriers, %.1f submits, "
                "%.2f fence waits\n",
                perFrame(after.draws, before.draws), perFrame(after.dispatches, before.dispatches),
                perFrame(after.renderPasses, before.renderPasses), perFrame(after.barriers, before.barriers),
                perFrame(after.submits, before.submits), perFrame(after.fenceWaits, before.fenceWaits));
}

// Answers the save dialog with the path and notes a failure; the rest is the windowless default.
class HeadlessOutputUi : public Plugin::OutputUi {
public:
    explicit HeadlessOutputUi(std::wstring path) : path_(std::move(path)) {}

    bool showSaveFileDialog(std::wstring& chosen, const std::wstring&, const std::wstring&, Plugin::OutputPlugin*, bool,
                            DWORD) override
    {
        chosen = path_;
        return true;
    }
    void showError(const std::wstring&) override { failed = true; }

    bool failed = false;

private:
    std::wstring path_;
};

void dispatchWaitingMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The AVI goes to keep when given (for an independent reader), else to a temporary file.
void exportScene(int frames, const std::wstring& keep)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring path = keep.empty() ? std::wstring(temp) + L"sorvel-export-benchmark.avi" : keep;
    auto& output = System::Singleton<Plugin::OutputService>::get();
    auto ui = std::make_unique<HeadlessOutputUi>(path);
    const HeadlessOutputUi& headless = *ui;
    std::unique_ptr<Plugin::OutputUi> windowed = output.setUi(std::move(ui));
    const size_t before = peakWorkingSet();
    const Gpu::ContextStatistics gpuBefore = gpuStatistics();
    ThreadCpuTimes threadsBefore;
    threadsBefore.take();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    output.outputFile(0);
    // The working set along the export shows whether memory grows with its length: at fixed
    // frames, then at every further 600 and at the end.
    std::vector<int> samples = {0, 50, 150, 300};
    for (int at = 600; at < frames; at += 600) {
        samples.push_back(at);
    }
    samples.erase(std::remove_if(samples.begin(), samples.end(), [frames](int at) { return at >= frames; }),
                  samples.end());
    samples.push_back(frames);
    size_t nextSample = 0;
    while (output.isOutputting()) {
        if (const std::shared_ptr<Plugin::OutputFile>& file = output.getCurrentOutput()) {
            const int done = int(file->progress.done);
            if (nextSample < samples.size() && done >= samples[nextSample]) {
                const PROCESS_MEMORY_COUNTERS counters = memoryCounters();
                const GpuMemory gpu = gpuMemory();
                const size_t pictures =
                    System::Singleton<Cache::CacheService>::get().getImageCache().preload().getEntryCount();
                std::printf("  at frame %5d: working set %.1f MB, private %.1f MB; %llu textures, %llu read-back "
                            "copies and %llu upload blocks made, %.1f MB kept; %zu pictures cached\n",
                            done, megabytes(counters.WorkingSetSize), megabytes(counters.PagefileUsage),
                            static_cast<unsigned long long>(gpu.texturesMade),
                            static_cast<unsigned long long>(gpu.stagingMade),
                            static_cast<unsigned long long>(gpu.uploadBlocksMade), megabytes(gpu.keptBytes), pictures);
                std::fflush(stdout);
                while (nextSample < samples.size() && samples[nextSample] <= done) {
                    ++nextSample;
                }
            }
        }
        dispatchWaitingMessages();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuStart;
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    std::printf("export %s: %d frames in %.2f s: %.1f frames/s\n", headless.failed ? "failed" : "written", frames,
                seconds, double(frames) / seconds);
    std::printf("export CPU time: %.1f ms a frame (%.1f cores busy)\n", cpu * 1000.0 / frames, cpu / seconds);
    std::printf("peak working set: %.1f MB before the export, %.1f MB after (file %.1f MB)\n", megabytes(before),
                megabytes(peakWorkingSet()), megabytes(bytes));
    printGpuWork(gpuBefore, gpuStatistics(), frames);
    ThreadCpuTimes threadsAfter;
    threadsAfter.take();
    threadsAfter.printSince(threadsBefore, frames, seconds, cpu);
    std::fflush(stdout);
    output.setUi(std::move(windowed));
    if (keep.empty()) {
        fs::remove(path, error);
    }
}

struct StageTime {
    double frame = 0.0;
    // Process CPU time a frame.
    double cpu = 0.0;
    // The wait for the frame's queued GPU work, then the read-back itself.
    double drawing = 0.0;
    double readBack = 0.0;
};

double millisecondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// Waits for the frame's queued GPU work, then reads it back, timing each.
void timeReadBack(Media::RenderBuffer& buffer, StageTime& time)
{
    Gpu::Context& context = *System::Singleton<Media::Direct3DService>::get().context;
    const Gpu::ContextLock lock(context);
    const auto begin = std::chrono::steady_clock::now();
    context.finish();
    time.drawing += millisecondsSince(begin);
    const auto read = std::chrono::steady_clock::now();
    buffer.createImageBuffer(int(DXGI_FORMAT_B8G8R8X8_UNORM), true);
    time.readBack += millisecondsSince(read);
}

// Wall and CPU milliseconds a frame of a pass over the frames.
template <typename Pass> StageTime timePass(int frames, Pass pass)
{
    // Every pass reads the movie as an export does, not from frames an earlier pass kept.
    System::Singleton<Cache::CacheService>::get().getImageCache().clear();
    StageTime time;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    pass(time);
    time.cpu = (processCpuSeconds() - cpuStart) * 1000.0 / frames;
    time.frame = millisecondsSince(start) / frames;
    return time;
}

// Milliseconds a frame of the scene as it stands, one frame at a time, and of its read-back.
StageTime timeFrames(int frames)
{
    auto& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
    StageTime time = timePass(frames, [&](StageTime& time) {
        for (int frame = 0; frame < frames; ++frame) {
            video.requestRenderingFrame(
                Render::RenderTaskType::OneShot, frame,
                [&time](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) { timeReadBack(buffer, time); });
            video.getFrameWorker().waitIdle();
        }
    });
    time.drawing /= frames;
    time.readBack /= frames;
    return time;
}

// Milliseconds a frame with the frames in flight: all asked for at once, read back as the export
// reads them.
StageTime timeFramesInFlight(int frames)
{
    auto& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
    return timePass(frames, [&](StageTime&) {
        for (int frame = 0; frame < frames; ++frame) {
            video.requestFrameImage(frame, DXGI_FORMAT_B8G8R8X8_UNORM, true,
                                    [](int, const std::shared_ptr<Media::ImageBuffer>&) {});
        }
        video.getFrameWorker().waitIdle();
        video.getDeliveryWorker().waitIdle();
    });
}

// Shows only one of the first layers (-1 none, -2 all) and switches the first layer's filters.
struct LayerView {
    Edit::Scene& scene;

    void show(int only) const
    {
        for (int layer = 0; layer < std::min(scene.getLayerCount(), 3); ++layer) {
            scene.getLayer(layer).layer->hidden = only != -2 && layer != only;
        }
    }
    void setFilters(bool enabled) const
    {
        for (const auto& object : scene.getLayer(0).objects) {
            for (const auto& effect : object->effects) {
                if (effect->kind == Effect::EffectBase::KindFilter) {
                    effect->disabled = !enabled;
                }
            }
        }
    }
};

// The memory each layer's first frame brings: the movie alone, then its filters, the picture,
// the text and the whole frame, each rendered and read back as the export does.
void noteFirstFrames(Edit::Scene& scene, MemorySteps& steps)
{
    const LayerView view{scene};
    const auto render = [&steps](const char* step) {
        timeFrames(1);
        steps.note(step);
    };
    view.show(-1);
    render("an empty frame");
    view.show(0);
    view.setFilters(false);
    render("the movie's first frame (layer 0)");
    view.setFilters(true);
    render("its filters");
    view.show(1);
    render("the picture (layer 1)");
    view.show(2);
    render("the text (layer 2)");
    view.show(-2);
    render("the whole frame");
    System::Singleton<Cache::CacheService>::get().getImageCache().clear();
}

double timeAudio(int frames)
{
    auto& audio = System::Singleton<Render::RenderService>::get().getAudioWorker();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        audio.requestRenderingAudio(Render::RenderTaskType::OneShot, frame, [](int, Media::AudioBuffer&) {});
        audio.getFrameWorker().waitIdle();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

// A frame's time by stage, from renders of the scene with layers hidden and the first layer's
// filters off: each stage is the difference it makes to an empty frame (or to the plain movie).
void timeStages(Edit::Scene& scene)
{
    const LayerView view{scene};
    const auto show = [&view](int only) { view.show(only); };
    const auto setFilters = [&view](bool enabled) { view.setFilters(enabled); };
    const int frames = std::min(stageFrames, sceneFrames(scene));
    // Movie frames read as the export reads them, each once: a cache that kept them all would
    // time fresh memory (under Wine a page fault per 4 KB, about 80 ms a 1080p frame) instead.
    Cache::ImageCache& images = System::Singleton<Cache::CacheService>::get().getImageCache();
    auto streaming = std::make_unique<Cache::ImageCache::StreamingHold>(images);
    timeFrames(2);
    show(-1);
    const StageTime empty = timeFrames(frames);
    show(0);
    setFilters(false);
    const StageTime movie = timeFrames(frames);
    setFilters(true);
    const StageTime filtered = timeFrames(frames);
    show(1);
    const StageTime picture = timeFrames(frames);
    show(2);
    const StageTime text = timeFrames(frames);
    show(-2);
    const StageTime whole = timeFrames(frames);
    const StageTime inFlight = timeFramesInFlight(frames);
    const double audio = timeAudio(frames);
    streaming.reset();
    std::printf("a frame by stage, ms (%d frames each, one at a time):\n", frames);
    std::printf("  empty frame with read-back %7.1f  (its drawing %.1f, read-back %.1f; CPU %.1f)\n", empty.frame,
                empty.drawing, empty.readBack, empty.cpu);
    std::printf("  movie input (layer 0)      %7.1f  (CPU %.1f)\n", movie.frame - empty.frame, movie.cpu - empty.cpu);
    std::printf("  its filters (layer 0)      %7.1f  (CPU %.1f)\n", filtered.frame - movie.frame,
                filtered.cpu - movie.cpu);
    std::printf("  picture (layer 1)          %7.1f  (CPU %.1f)\n", picture.frame - empty.frame,
                picture.cpu - empty.cpu);
    std::printf("  text (layer 2)             %7.1f  (CPU %.1f)\n", text.frame - empty.frame, text.cpu - empty.cpu);
    std::printf("  whole frame                %7.1f  (its drawing %.1f, read-back %.1f; CPU %.1f)\n", whole.frame,
                whole.drawing, whole.readBack, whole.cpu);
    std::printf("  whole frame, frames in flight %4.1f  (CPU %.1f)\n", inFlight.frame, inFlight.cpu);
    std::printf("  audio of a frame           %7.1f\n", audio);
    std::fflush(stdout);
}

void runBenchmark(const std::wstring& project, int frames, const std::wstring& keep, bool stages, MemorySteps& steps)
{
    auto& edit = System::Singleton<Edit::EditService>::get();
    if (!edit.getProjectCommands().loadProject(project)) {
        std::printf("could not load the project\n");
        return;
    }
    steps.note("the project's load");
    // The load has the preview draw the current frame; its memory goes to the load, not to the
    // first layer measured after it. The preview takes it on this thread's messages.
    auto& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
    video.getObjectWorker().waitIdle();
    video.getFrameWorker().waitIdle();
    video.getDeliveryWorker().waitIdle();
    steps.note("the preview's frame rendered");
    dispatchWaitingMessages();
    steps.note("the preview's frame shown");
    Edit::Scene& scene = *edit.getCurrentScene();
    if (frames > 0) {
        stretchScene(scene, frames);
    }
    noteFirstFrames(scene, steps);
    std::printf("scene %dx%d at %d/%d, %d frames\n", scene.videoWidth, scene.videoHeight, scene.videoRate,
                scene.videoScale, sceneFrames(scene));
    exportScene(sceneFrames(scene), keep);
    if (stages) {
        timeStages(scene);
    }
}

} // namespace

int main(int argc, char** argv)
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path folder = fs::path(self).parent_path();
    std::wstring project = (folder / L"export-composition.svp2").wstring();
    bool ownProject = true;
    int frames = 0;
    std::wstring keep;
    bool stages = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--keep=", 7) == 0) {
            keep = fs::path(argv[i] + 7).wstring();
        } else if (std::strcmp(argv[i], "--export-only") == 0) {
            stages = false;
        } else if (std::strspn(argv[i], "0123456789") == std::strlen(argv[i])) {
            frames = std::atoi(argv[i]);
        } else {
            project = fs::path(argv[i]).wstring();
            ownProject = false;
        }
    }
    ::SetThreadDescription(::GetCurrentThread(), L"UI thread");
    MemorySteps steps;
    steps.note("the program's start");
    App::Lifecycle lifecycle;
    lifecycle.start = [&steps](App::ServiceList& services) {
        steps.note("COM and OLE");
        services.setStepObserver([&steps](const char* step) { noteService(steps, step); });
        App::startServices(services);
    };
    lifecycle.run = [&] {
        if (ownProject) {
            ensureMedia(folder / L"bench-media");
            steps.note("the media made or found");
        }
        runBenchmark(project, frames, keep, stages, steps);
    };
    lifecycle.stop = App::stopServices;
    return App::runApplication(lifecycle);
}
