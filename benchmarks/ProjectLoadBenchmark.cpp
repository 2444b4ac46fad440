/*
 * Generates `.svp2` project files of many scene sections in the temporary folder and times
 * `Edit::Project::loadProjectFile` on each. Items processed are iterations times scenes, so the
 * reported rate is scenes per second. The file size and the process's peak working set are added
 * as counters.
 */
#include "edit/Project.h"

#include <benchmark/benchmark.h>

#include <windows.h>

#include <psapi.h>

#include <filesystem>
#include <fstream>
#include <string>

// Load time of project files with many scenes (10k, 20k, 40k): the time per scene must stay flat
// as the file grows, and the memory in proportion to the file.
namespace {

std::wstring writeProject(int scenes)
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"sorvel-bench-" + std::to_wstring(scenes) + L".svp2";
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    // Ten thousand scenes give the 10000 `[scene.N]` sections that follow this project header.
    out << "[project]\r\nversion=2001600\r\nfile=\r\ndisplay.scene=0\r\n";
    for (int i = 0; i < scenes; ++i) {
        out << "[scene." << i << "]\r\nscene=" << i << "\r\nname=Scene " << i
            << "\r\nvideo.width=1920\r\nvideo.height=1080\r\nvideo.rate=30\r\nvideo.scale=1\r\n";
    }
    return path;
}

size_t peakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

void loadScenes(benchmark::State& state)
{
    const int scenes = static_cast<int>(state.range(0));
    const std::wstring path = writeProject(scenes);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    for (auto _ : state) {
        // A fresh project each iteration, so both its load and its destruction are inside the
        // timed loop.
        Edit::Project project;
        project.loadProjectFile(path);
        benchmark::DoNotOptimize(project.getScenes().size());
    }
    ::DeleteFileW(path.c_str());
    state.SetItemsProcessed(state.iterations() * scenes);
    state.counters["file_MiB"] = data.nFileSizeLow / 1048576.0;
    // A process-wide high-water mark. The arguments run in increasing order, so each reading
    // covers this size and every smaller one before it.
    state.counters["peak_MiB"] = peakWorkingSet() / 1048576.0;
}

} // namespace

BENCHMARK(loadScenes)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
