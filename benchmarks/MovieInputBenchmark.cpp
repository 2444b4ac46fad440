#include "BenchmarkServices.h"
#include "gpu/Context.h"
#include "media/ImageBuffer.h"
#include "media/ResourceBuffer.h"
#include "media/YUVformat.h"
#include "plugin/input/AviFileReader.h"
#include "plugin/input/ReadBuffers.h"
#include "resource/ShaderList.h"
#include "system/IniFile.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

// A 1080p movie frame's way from the file's rows to the working format, by stage (wall time: the
// GPU work runs in the software driver's threads; the CPU time is the whole process's):
//   tools/wine-run --prefix build/wine-bench build/bin/movie_input_benchmark.exe
// The argument is the frame's bits per pixel: 24 (BGR rows bottom-up), 32 (BGRA) or 16 (YUY2).
namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

DXGI_FORMAT imageFormat(int bits)
{
    return bits == 24 ? DXGI_FORMAT_B8G8R8X8_UNORM : bits == 32 ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_YUY2;
}

struct Dib {
    explicit Dib(int bits)
    {
        Media::ImageBuffer::getBitmapInfoHeader(header, imageFormat(bits), width, height);
        rows.resize(header.biSizeImage);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i] = uint8_t(i * 7 + i / 4096);
        }
    }
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> rows;
};

std::filesystem::path programFolder()
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path();
}

// The YUV tables of the system.conf beside the program, which start-up reads.
void loadColorTables()
{
    static const bool loaded = [] {
        System::IniFile conf;
        conf.loadFile((programFolder() / L"system.conf").wstring());
        Media::YUVformat::InitializeColorTable(conf);
        return true;
    }();
    benchmark::DoNotOptimize(loaded);
}

std::shared_ptr<Media::ImageBuffer> decoded(int bits)
{
    const Dib dib(bits);
    auto image = Media::ImageBuffer::create(imageFormat(bits), width, height);
    image->convertFrom(dib.header, dib.rows.data());
    return image;
}

// The file's rows into a kept picture, as the reader does on its loading thread.
void decode(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const Dib dib(bits);
    auto image = Media::ImageBuffer::create(imageFormat(bits), width, height);
    for (auto _ : state) {
        image->convertFrom(dib.header, dib.rows.data());
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// The same into a new picture each frame, as a cache that keeps its frames makes them: the cost of
// memory touched for the first time.
void decodeFresh(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const Dib dib(bits);
    std::vector<std::shared_ptr<Media::ImageBuffer>> kept;
    for (auto _ : state) {
        auto image = Media::ImageBuffer::create(imageFormat(bits), width, height);
        image->convertFrom(dib.header, dib.rows.data());
        // Kept, as the cache keeps them: a freed block would serve the next frame.
        kept.push_back(std::move(image));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// Frames of the export benchmark's 1080p BGR24 movie read in order through the AVI reader, each
// dropped before the next as an export's cache drops them.
void readFrames(benchmark::State& state)
{
    const std::filesystem::path path = programFolder() / L"bench-media" / L"composition.avi";
    Cache::VideoReadBuffer readBuffer;
    Plugin::AviFileReader reader;
    const std::shared_ptr<Plugin::InputFile> file =
        std::filesystem::exists(path) ? reader.open(path.wstring(), 0) : nullptr;
    if (!file) {
        state.SkipWithError("run export_benchmark first: it makes bench-media/composition.avi");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file->readVideo(frame));
        frame = (frame + 1) % file->frameNum;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// The picture uploaded and converted to the working format, as the movie input does under the GPU
// lock, waited for.
void upload(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    loadColorTables();
    const std::shared_ptr<Media::ImageBuffer> image = decoded(int(state.range(0)));
    const int yuv[2] = {0, 0};
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        Media::ResourceBuffer frame(*image, yuv);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// The upload alone, in the picture's own format.
void uploadOnly(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    const std::shared_ptr<Media::ImageBuffer> image = decoded(int(state.range(0)));
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        Media::ResourceBuffer frame;
        frame.createFromImageBuffer(*image);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

// The stages of the picture's way to the working format, each alone and waited for:
//   clear: the zero fill a pooled or new 1080p target of the working format gets on first use;
//   drawOnly: the conversion draw from a kept uploaded texture into a kept target (BGRX: the
//     opaque copy, BGRA: premultiply, YUY2: the colour matrix).
void clear(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    Media::ResourceBuffer target(width, height);
    const float zero[4] = {};
    const auto lock = s.direct3D->context->lock();
    for (auto _ : state) {
        s.direct3D->context->clearRenderTarget(target.createUnorderedAccessView(), zero);
        s.direct3D->context->finish();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

void drawOnly(benchmark::State& state)
{
    BenchmarkServices& s = BenchmarkServices::get();
    loadColorTables();
    const int bits = int(state.range(0));
    const std::shared_ptr<Media::ImageBuffer> image = decoded(bits);
    const auto lock = s.direct3D->context->lock();
    Media::ResourceBuffer source;
    source.createFromImageBuffer(*image);
    Media::ResourceBuffer target(width, height);
    const auto& table = Media::YUVformat::decodingTable();
    const Media::YUVformat::Matrix matrix = table[Media::YUVformat::selectColorTable(table, 0, int(height))].limited;
    std::unique_ptr<Gpu::Buffer> constants;
    Media::ConstantBufferCommon::create(constants, &matrix, sizeof(matrix));
    Resource::ShaderList& shaders = s.resources->shaders;
    Media::PixelShader& shader = shaders.general(bits == 24   ? Resource::ShaderList::OpaqueCopy
                                                 : bits == 32 ? Resource::ShaderList::Premultiply
                                                              : Resource::ShaderList::YuvToRgb);
    s.direct3D->context->finish();
    for (auto _ : state) {
        shader.draw(target, source, bits == 16 ? constants.get() : nullptr, nullptr);
        s.direct3D->context->finish();
    }
    s.direct3D->context->setConstantBuffer(Gpu::ShaderStage::Pixel, 0, nullptr);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
}

} // namespace

BENCHMARK(clear)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(drawOnly)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(decode)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(decodeFresh)->Arg(24)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(readFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(uploadOnly)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(upload)->Arg(24)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

BENCHMARK_MAIN();
