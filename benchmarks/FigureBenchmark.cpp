/*
 * Times three ways of producing a figure texture: each benchmark takes the shared
 * BenchmarkServices singleton, holds the Direct3D context lock for its whole loop and calls
 * finish() after every draw, so that the GPU work is counted in that iteration. The circle and
 * plain SVG cases draw each time, while the kept case primes createFileFigure once before the loop
 * so that every timed call is served from its cache.
 */
#include "BenchmarkServices.h"
#include "media/SvgDocument.h"
#include "resource/FigureList.h"

#include <benchmark/benchmark.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

// Figures drawn into new textures, past the figure cache: the filled circle "円" and its outline
// (argument 1), and an SVG figure with a stroked ring and a clipped ellipse, at square sizes; and
// that SVG figure as every frame after the first has it, from the figure cache.
//   tools/wine-run --prefix build/wine-bench build/bin/figure_benchmark.exe
namespace {

constexpr int circle = 1;

void circleFigure(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    const auto size = static_cast<uint32_t>(state.range(0));
    // A nonzero second argument gives a line width of 8; zero passes 65536. For example, Args
    // {256, 1} draws a 256×256 outline with width 8.
    const float line = state.range(1) != 0 ? 8.0f : 65536.0f;
    // The entry is found once, outside the loop, so the lookup is not timed, and entry 1 must
    // exist in the figure list.
    const Resource::Figure& entry = *s.resources->figures.find(circle);
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        auto figure =
            Resource::FigureList::drawFigure(entry, nullptr, size, size, D2D1::ColorF(1, 0, 0, 1), line, false, 0);
        s.direct3D->context->finish();
        benchmark::DoNotOptimize(figure);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("figures");
}

// Rewrites the same temp file on every call. The temporary ofstream is flushed and closed at the
// end of its statement, so the file is complete before the path is returned.
std::filesystem::path ringFile()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::filesystem::path path = std::filesystem::path(folder) / L"figure-benchmark-ring.svg";
    std::ofstream(path, std::ios::binary)
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
           "<clipPath id=\"c\"><ellipse cx=\"32\" cy=\"40\" rx=\"26\" ry=\"14\"/></clipPath>"
           "<circle cx=\"32\" cy=\"24\" r=\"18\" fill=\"none\" stroke=\"#1e90ff\" stroke-width=\"5\"/>"
           "<rect x=\"0\" y=\"26\" width=\"64\" height=\"38\" fill=\"#ff8000\" clip-path=\"url(#c)\"/></svg>";
    return path;
}

void svgFigure(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    const auto size = static_cast<uint32_t>(state.range(0));
    const std::filesystem::path path = ringFile();
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        // path.wstring() is built inside the loop, so that conversion is part of each timed draw.
        auto figure = Media::SvgDocument::drawToBuffer(path.wstring(), size, size, D2D1::ColorF(1, 0, 0, 1), 0);
        s.direct3D->context->finish();
        benchmark::DoNotOptimize(figure);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("figures");
}

void svgFigureKept(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    const auto size = static_cast<uint32_t>(state.range(0));
    // Converted once, so the priming call and every timed call pass the same path string.
    const std::wstring path = ringFile().wstring();
    const auto lock = s.direct3D->context->lock();
    // The first frame's drawing, which keeps it.
    s.resources->figures.createFileFigure(path, size, size, D2D1::ColorF(1, 0, 0, 1));
    for (auto _ : state) {
        auto figure = s.resources->figures.createFileFigure(path, size, size, D2D1::ColorF(1, 0, 0, 1));
        s.direct3D->context->finish();
        benchmark::DoNotOptimize(figure);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("figures");
}

} // namespace

// ArgsProduct yields 8 cases (4 sizes × 2 line settings). UseRealTime reports wall time, which
// includes the wait in finish().
BENCHMARK(circleFigure)->ArgsProduct({{64, 256, 1024, 2048}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(svgFigure)->Arg(64)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(svgFigureKept)->Arg(64)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
