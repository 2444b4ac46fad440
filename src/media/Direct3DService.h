#pragma once

#include "gpu/Context.h"
#include "gpu/Device.h"
#include "gpu/QuadGeometry.h"
#include "setting/Defaults.h"
#include "system/Config.h"
#include "system/IniFile.h"
#include "system/Seam.h"
#include "system/Singleton.h"

#include <dxgiformat.h>
#include <wincodec.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Media {

struct SampleDesc {
    unsigned count = 1;
    unsigned quality = 0;
};

// The process-wide owner of the GPU: the device with its immediate context, the texture formats
// and shadow-map size of the renderer, the "Direct3D" settings and the binding cache. Created on
// the UI thread at start-up; the context and the binding cache belong to the render threads.
class Direct3DService {
public:
    // Values of system.conf [Config]; shadowBufferSize has no default.
    struct SystemConfig {
        // DXGI_FORMAT numbers, as system.conf gives them.
        int pixelFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
        int maskFormat = DXGI_FORMAT_A8_UNORM;
        std::optional<int> shadowBufferSize;
        // system.conf, whose YUV tables are read at start; none leaves the tables empty.
        const System::IniFile* systemConf = nullptr;

        // An absent "ShadowBufferSize" stays unset; text that is not a number throws.
        static SystemConfig read(const System::IniFile::SectionRef& section);
    };
    // Shows the start-up warning. Without one (tests, headless runs) the warning is only logged.
    using WarningHandler = std::function<void(const std::wstring& text)>;

    // The start-up holder's: system.conf [Config] and the main store of the setting service, and
    // the handler installed below (the UI layer shows the box; media does not know dialogs).
    Direct3DService();
    // "Direct3D" is loaded from mainStore now and written back to it when the service goes.
    Direct3DService(const SystemConfig& config, System::IniFile& mainStore, WarningHandler warning = {});
    ~Direct3DService();
    Direct3DService(const Direct3DService&) = delete;
    Direct3DService& operator=(const Direct3DService&) = delete;

    // The start-up holder's handler, installed by start-up before the service is built.
    static System::Seam<WarningHandler>& startUpWarning();
    std::unique_ptr<Gpu::Device> device;
    Gpu::Context* context = nullptr;
    // Whether this thread holds the context's lock, as passes and filters require.
    bool lockedByThisThread() const { return context->lockedByThisThread(); }
    int pixelFormat = DXGI_FORMAT_R16G16B16A16_FLOAT;
    int maskFormat = DXGI_FORMAT_A8_UNORM;
    SampleDesc sampleDesc;
    int shadowBufferSize = 0;

    // The "Direct3D" settings section: read at start, written back at exit by its binding.
    int multiSampleCount = 8;
    int maxAnisotropy = 16;
    int highDpiMode = Setting::Defaults::highDpiMode;
    std::wstring outputYuvColorSpace;
    int outputYuvColorRange = 0;

private:
    // Declared after the fields they bind: the binding loads them as it is built.
    System::Config::Section section_{"Direct3D"};
    System::Config::Int multiSampleCountParameter_{section_, "MultiSampleCount", &multiSampleCount};
    System::Config::Int maxAnisotropyParameter_{section_, "MaxAnisotropy", &maxAnisotropy};
    System::Config::Int highDpiModeParameter_{section_, "HighDpiMode", &highDpiMode};
    System::Config::String outputYuvColorSpaceParameter_{section_, "OutputYUVColorSpace", &outputYuvColorSpace};
    System::Config::Int outputYuvColorRangeParameter_{section_, "OutputYUVColorRange", &outputYuvColorRange};
    System::Config::Binding binding_;

public:
    // The binding cache: what was last bound (no ownership).
    const Gpu::VertexShader* currentVertexShader = nullptr;
    const Gpu::PixelShader* currentPixelShader = nullptr;
    const Gpu::ComputeShader* currentComputeShader = nullptr;
    const Gpu::BlendState* currentBlendState = nullptr;
    const Gpu::RasterizerState* currentRasterizerState = nullptr;
    const Gpu::SamplerState* currentSampler = nullptr;

    // Binders through the cache: each issues the context call only when the object differs from
    // the cached one (a blend state also when a blend factor is given).
    void bindVertexShader(const Gpu::VertexShader* shader);
    void bindPixelShader(const Gpu::PixelShader* shader);
    void bindComputeShader(const Gpu::ComputeShader* shader);
    void bindBlendState(const Gpu::BlendState* state, const float* blendFactor);
    void bindRasterizerState(const Gpu::RasterizerState* state);
    void bindSampler0(const Gpu::SamplerState* sampler);

    void setRenderTarget(Gpu::Texture& target);
    // Target in slot 0 and count views from unordered-access slot 1.
    void setRenderTargetAndUnorderedAccessViews(Gpu::Texture& target, unsigned count, Gpu::Texture* const* views);
    void setComputeUnorderedAccessView(unsigned slot, Gpu::Texture& buffer);
    void drawVertexBuffer(const Gpu::Buffer& buffer, unsigned stride, unsigned count, Gpu::Topology topology);
    // One triangle of three 28-byte vertices (x, y, z, r, g, b, a); shaders and target bound by the caller.
    void drawTriangle(const void* vertices);
    // The full-target quad a pixel shader's signature asks for (none: nothing drawn).
    void drawQuad(const Gpu::PixelShader& shader, const Gpu::RasterizerState* rasterizer, const Gpu::BlendState* blend,
                  const float* blendFactor);

    const Gpu::QuadGeometry& quads() const { return *quadGeometry; }

    void uploadBitmap(IWICBitmapSource* bitmap, Gpu::Texture& texture);

private:
    std::unique_ptr<Gpu::QuadGeometry> quadGeometry;
};

} // namespace Media
