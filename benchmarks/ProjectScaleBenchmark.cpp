#include "app/Application.h"
#include "edit/EditService.h"
#include "edit/Scene.h"
#include "edit/UpdateSection.h"
#include "gpu/ContextLock.h"
#include "media/Direct3DService.h"
#include "media/RenderBuffer.h"
#include "render/RenderService.h"
#include "system/Singleton.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// How the program copes with large projects, through the running program's services:
// - load time of generated projects of 1, 2, 4 and 8 MB of objects (text objects with their
//   drawing sections), and of one object with that many effects: the time per MB must stay flat
//   as the file grows;
// - a project whose one text object holds 100 MB of text: its load and its first frame;
// - 1,000, 5,000 and 10,000 figure objects all on the first frame: the time of that frame per
//   object must stay flat, and an edit while it is drawn waits for one object, not the frame.
//   tools/wine-run --prefix build/wine-bench build/bin/project_scale_benchmark.exe
namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path tempFile(const std::string& name)
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    return std::filesystem::path(folder) / ("sorvel-scale-" + name + ".svp2");
}

void writeHeader(std::ofstream& out)
{
    out << "[project]\r\nversion=2001600\r\nfile=\r\ndisplay.scene=0\r\n"
           "[scene.0]\r\nscene=0\r\nname=Scale\r\nvideo.width=1920\r\nvideo.height=1080\r\nvideo.rate=30\r\n"
           "video.scale=1\r\naudio.rate=48000\r\n";
}

// Object i on layer i % 100, one second long, one after another on its layer.
void writeObject(std::ofstream& out, int i, int start, int end, const char* input, const std::string& items)
{
    out << "[" << i << "]\r\nlayer=" << i % 100 << "\r\nframe=" << start << "," << end << "\r\n";
    out << "[" << i << ".0]\r\neffect.name=" << input << "\r\n" << items;
    out << "[" << i << ".1]\r\neffect.name=標準描画\r\nX=" << (i % 40) * 40 - 800
        << "\r\nY=" << (i / 40 % 25) * 40 - 500 << "\r\n";
}

std::filesystem::path writeTextProject(size_t bytes)
{
    const auto path = tempFile(std::to_string(bytes >> 20) + "MB");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    writeHeader(out);
    for (int i = 0; static_cast<size_t>(out.tellp()) < bytes; ++i) {
        const int start = i / 100 * 30;
        writeObject(out, i, start, start + 29, "テキスト", "テキスト=Line " + std::to_string(i) + "\\nsecond line\r\n");
    }
    return path;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

size_t peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// The frame a load asks for is drawn before the next load starts: a load waits for the frame
// in progress, which would count the previous project's drawing as this one's loading.
void waitForFrames()
{
    System::Singleton<Render::RenderService>::get().getVideoWorker().getFrameWorker().waitIdle();
}

bool load(const std::filesystem::path& path)
{
    waitForFrames();
    return System::Singleton<Edit::EditService>::get().getProjectCommands().loadProject(path.wstring());
}

// The time the frame the load asked for takes to draw.
double secondsToDrawLoaded()
{
    const auto start = Clock::now();
    waitForFrames();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The first frame rendered once and read back; false when nothing came back.
bool renderFirstFrame()
{
    auto& render = System::Singleton<Render::RenderService>::get();
    bool delivered = false;
    render.getVideoWorker().requestRenderingFrame(
        Render::RenderTaskType::OneShot, 0, [&](int, Media::RenderBuffer& buffer, Anchor::AnchorList&) {
            const Gpu::ContextLock lock(*System::Singleton<Media::Direct3DService>::get().context);
            delivered = buffer.createImageBuffer(87, false) != nullptr;
        });
    render.getVideoWorker().getFrameWorker().waitIdle();
    return delivered;
}

// How long an edit scope waits for the lock while the first frame is being drawn: the frame gives
// way at its next object and is drawn again after the edit.
double secondsAnEditWaits()
{
    auto& video = System::Singleton<Render::RenderService>::get().getVideoWorker();
    video.requestRenderingFrame(Render::RenderTaskType::Preview, 0, {});
    // Taken off the queue: the frame task has started.
    while (video.getFrameWorker().getQueuedCount() != 0) {
        ::SwitchToThread();
    }
    const auto start = Clock::now();
    {
        const Edit::UpdateSection section = System::Singleton<Edit::EditService>::get().createUpdateSection();
    }
    const double seconds = secondsSince(start);
    waitForFrames();
    return seconds;
}

void loadSizes()
{
    for (const size_t megabytes : {1, 2, 4, 8}) {
        const auto path = writeTextProject(megabytes << 20);
        const auto start = Clock::now();
        const bool loaded = load(path);
        const double seconds = secondsSince(start);
        const double drawn = secondsToDrawLoaded();
        std::printf("%zu MB of text objects: %s in %.3f s (%.3f s per MB), its frame drawn in %.3f s\n", megabytes,
                    loaded ? "loaded" : "NOT loaded", seconds, seconds / static_cast<double>(megabytes), drawn);
        std::fflush(stdout);
        std::filesystem::remove(path);
    }
}

// One object of figure, drawing and then "ぼかし" effects up to the size: the structure of one object.
// The blurs are switched off: tens of thousands of 1080p blurs would measure the GPU, not the reader.
std::filesystem::path writeEffectProject(size_t bytes)
{
    const auto path = tempFile(std::to_string(bytes >> 20) + "MB-effects");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    writeHeader(out);
    writeObject(out, 0, 0, 29, "図形", "");
    for (int j = 2; static_cast<size_t>(out.tellp()) < bytes; ++j) {
        out << "[0." << j << "]\r\neffect.name=ぼかし\r\neffect.disable=1\r\n範囲=" << j % 50 << "\r\n";
    }
    return path;
}

void loadEffectSizes()
{
    for (const size_t megabytes : {1, 2, 4, 8}) {
        const auto path = writeEffectProject(megabytes << 20);
        const auto start = Clock::now();
        const bool loaded = load(path);
        const double seconds = secondsSince(start);
        const double drawn = secondsToDrawLoaded();
        std::printf("%zu MB of one object's effects: %s in %.3f s (%.3f s per MB), its frame drawn in %.3f s\n",
                    megabytes, loaded ? "loaded" : "NOT loaded", seconds, seconds / static_cast<double>(megabytes),
                    drawn);
        std::fflush(stdout);
        std::filesystem::remove(path);
    }
}

void loadHugeText()
{
    const auto path = tempFile("100MB-text");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        writeHeader(out);
        const std::string line = std::string(98, 'x') + "\\n";
        std::string text;
        text.reserve(100u << 20);
        while (text.size() < (100u << 20)) {
            text += line;
        }
        writeObject(out, 0, 0, 29, "テキスト", "テキスト=" + text + "\r\n");
    }
    auto start = Clock::now();
    const bool loaded = load(path);
    const double seconds = secondsSince(start);
    std::printf("one 100 MB text: %s in %.3f s, its frame drawn in %.3f s\n", loaded ? "loaded" : "NOT loaded", seconds,
                secondsToDrawLoaded());
    std::fflush(stdout);
    start = Clock::now();
    const bool drawn = renderFirstFrame();
    std::printf("one 100 MB text: first frame %s in %.3f s\n", drawn ? "read back" : "NOT read back",
                secondsSince(start));
    std::fflush(stdout);
    System::Singleton<Edit::EditService>::get().clearProject();
    std::filesystem::remove(path);
}

void drawManyObjects()
{
    for (const int count : {1000, 5000, 10000}) {
        const auto path = tempFile(std::to_string(count) + "-objects");
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            writeHeader(out);
            for (int i = 0; i < count; ++i) {
                // All on frame 0, one per layer.
                out << "[" << i << "]\r\nlayer=" << i << "\r\nframe=0,0\r\n";
                out << "[" << i << ".0]\r\neffect.name=図形\r\nサイズ=20\r\n";
                out << "[" << i << ".1]\r\neffect.name=標準描画\r\nX=" << (i % 40) * 40 - 800
                    << "\r\nY=" << (i / 40 % 25) * 40 - 500 << "\r\n";
            }
        }
        auto start = Clock::now();
        const bool loaded = load(path);
        const double loadSeconds = secondsSince(start);
        const double firstDrawn = secondsToDrawLoaded();
        const auto& scene = *System::Singleton<Edit::EditService>::get().getCurrentScene();
        int placed = 0;
        for (int layer = 0; layer <= scene.getLastLayer(); ++layer) {
            placed += static_cast<int>(scene.getLayer(layer).objects.size());
        }
        start = Clock::now();
        const bool drawn = loaded && renderFirstFrame();
        const double seconds = secondsSince(start);
        const double editWait = secondsAnEditWaits();
        std::printf("%d figure objects on frame 0 (%d placed): loaded in %.3f s, its frame drawn in %.3f s "
                    "(%.1f us per object), drawn again and %s in %.3f s; an edit meanwhile waited %.3f s\n",
                    count, placed, loadSeconds, firstDrawn, firstDrawn * 1e6 / count,
                    drawn ? "read back" : "NOT read back", seconds, editWait);
        std::fflush(stdout);
        System::Singleton<Edit::EditService>::get().clearProject();
        std::filesystem::remove(path);
    }
}

} // namespace

int main()
{
    App::Lifecycle lifecycle;
    lifecycle.start = App::startServices;
    lifecycle.run = [] {
        loadSizes();
        loadEffectSizes();
        loadHugeText();
        drawManyObjects();
        std::printf("peak working set: %.1f MB\n", static_cast<double>(peakWorkingSet()) / (1024.0 * 1024.0));
        std::fflush(stdout);
    };
    lifecycle.stop = App::stopServices;
    return App::runApplication(lifecycle);
}
