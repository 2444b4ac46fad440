/*
 * Measures how many barriers, render passes and pipeline creations the GPU context records for
 * short sequences of clears, draws, copies, uploads and readbacks. The fixture makes three
 * renderable textures, clears them and waits, so each measured sequence starts with no pending
 * work. measure takes the counter differences around the sequence plus a finish. A table pairs
 * each sequence with its expected counts, and a separate test checks that repeated uploads reuse
 * upload memory.
 */
#include "support/GpuFixture.h"

#include "gpu/StagingTexture.h"

#include <functional>
#include <initializer_list>
#include <memory>

namespace {

// Textures that can be both sampled and drawn into.
constexpr uint32_t renderable = Gpu::BindShaderResource | Gpu::BindRenderTarget;

// Counter differences for one sequence. The defaulted == and the operator<< below let EXPECT_EQ
// compare rows and print them.
struct Counts {
    uint64_t barriers;
    uint64_t renderPasses;
    uint64_t pipelinesCreated;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& counts)
{
    return out << "{barriers " << counts.barriers << ", passes " << counts.renderPasses << ", pipelines "
               << counts.pipelinesCreated << "}";
}

// Each row starts from textures that were made and initialised before it, with nothing pending, so
// the counts are those of the sequence alone.
class ContextStatisticsTest : public GpuTest {
protected:
    void SetUp() override
    {
        // Clearing each texture once and finishing leaves it initialised, so no row pays for first
        // use.
        const float zero[4] = {};
        for (auto& texture : textures) {
            texture = makeTexture(4, 4, Gpu::Format::R8G8B8A8_UNORM, renderable | Gpu::BindUnorderedAccess);
            context().clearRenderTarget(*texture, zero);
        }
        context().finish();
    }

    Counts measure(const std::function<void()>& sequence)
    {
        const Gpu::ContextStatistics before = context().statistics();
        sequence();
        // The finish falls inside the measured span, so work still pending when the sequence
        // returns is counted.
        context().finish();
        // after is a reference into the context's statistics and is read only after the finish.
        const Gpu::ContextStatistics& after = context().statistics();
        return {after.barriers - before.barriers, after.renderPasses - before.renderPasses,
                after.pipelinesCreated - before.pipelinesCreated};
    }

    void clear(Gpu::Texture& texture)
    {
        const float color[4] = {0.5f, 0.25f, 0.0f, 1.0f};
        context().clearRenderTarget(texture, color);
    }

    void drawInto(Gpu::Texture& target, const Gpu::Texture* source)
    {
        context().setShaderResource(Gpu::ShaderStage::Pixel, 0, source);
        // source is bound to pixel slot 0 only for the draw and unbound after it, so later steps
        // start with nothing bound.
        drawQuad(*sampling, target);
        context().setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
    }

    static void SetUpTestSuite()
    {
        GpuTest::SetUpTestSuite();
        // Compiled once per suite, so every row shares this one pixel shader and its pipeline
        // already exists once the warm-up draw has run.
        sampling = Gpu::PixelShader::compile(*sharedDevice, "statistics.hlsl", R"(
            Texture2D<float4> texture0 : register(t0);
            float4 main(float4 pos : SV_Position) : SV_Target {
                return texture0.Load(int3(pos.xy, 0)) * 0.5 + 0.25;
            })",
                                             "main");
    }
    static void TearDownTestSuite() { sampling.reset(); }

    static inline std::unique_ptr<Gpu::PixelShader> sampling;
    std::unique_ptr<Gpu::Texture> textures[3];
    Gpu::Texture& a() { return *textures[0]; }
    Gpu::Texture& b() { return *textures[1]; }
    Gpu::Texture& c() { return *textures[2]; }
};

TEST_F(ContextStatisticsTest, BarriersPassesAndPipelinesFollowTheOperations)
{
    // The first draw makes the shader's pipeline; the rows after it find it in the cache.
    measure([&] { drawInto(c(), &a()); });
    // Each row holds a description printed on failure, the sequence, and its expected barriers,
    // passes and pipelines.
    const struct {
        const char* name;
        std::function<void()> sequence;
        Counts expected;
    } cases[] = {
        {"two clears of one texture before its use make one clear, which the draw reading it waits for",
         [this] {
             clear(a());
             clear(a());
             drawInto(c(), &a());
         },
         {1, 1, 0}},
        {"clears of two textures then draws into each need none",
         [this] {
             clear(a());
             clear(b());
             drawInto(a(), &c());
             drawInto(b(), &c());
         },
         {0, 2, 0}},
        {"a clear of the target drawn into next is its pass's load: no barrier",
         [this] {
             clear(c());
             drawInto(c(), &a());
         },
         {0, 1, 0}},
        {"two draws into one target stay in one pass",
         [this] {
             drawInto(c(), &a());
             drawInto(c(), &a());
         },
         {0, 1, 0}},
        {"a draw that samples what the one before drew waits for it",
         [this] {
             drawInto(b(), &a());
             drawInto(c(), &b());
         },
         {1, 2, 0}},
        {"a clear of a sampled texture waits for the draw that read it, a draw from it for the clear",
         [this] {
             drawInto(c(), &a());
             clear(a());
             drawInto(b(), &a());
         },
         {2, 2, 0}},
        {"a copy chain waits for its middle link",
         [this] {
             context().copyResource(b(), a());
             context().copyResource(c(), b());
         },
         {1, 0, 0}},
        {"reading back what was drawn waits for the draw",
         [this] {
             drawInto(c(), &a());
             Gpu::StagingTexture staging(device(), 4, 4, Gpu::Format::R8G8B8A8_UNORM);
             context().copyResource(staging, c());
             context().map(staging);
         },
         {1, 1, 0}},
        // Written in place where the texture's rows are mapped unpadded: no command to wait for.
        {"an upload then a draw from it",
         [this] {
             const uint8_t pixels[4 * 4 * 4] = {};
             // When texelsInPlace gives a pointer, the bytes are written directly and the draw
             // waits on nothing. Otherwise the upload is a command, and the draw reading a needs
             // one barrier.
             context().updateTexture(a(), pixels, 0);
             drawInto(c(), &a());
         },
         {a().texelsInPlace() != nullptr ? 0u : 1u, 1, 0}},
        {"a new blend state makes one pipeline, which the next draw with it finds",
         [this] {
             // Static so the state outlives the row. The first draw with it creates one pipeline
             // and the second finds it.
             static const Gpu::BlendState additive(Gpu::BlendDesc{1, Gpu::Blend::One, Gpu::Blend::One});
             context().setShaderResource(Gpu::ShaderStage::Pixel, 0, &a());
             drawQuad(*sampling, c(), &additive);
             drawQuad(*sampling, c(), &additive);
             context().setShaderResource(Gpu::ShaderStage::Pixel, 0, nullptr);
         },
         {0, 1, 1}},
    };
    // Rows run in order on the same textures and each is measured on its own. The row name is
    // printed on a mismatch.
    for (const auto& row : cases) {
        EXPECT_EQ(measure([&] { row.sequence(); }), row.expected) << row.name;
    }
}

} // namespace

// Frames that each upload a movie frame's bytes keep reusing the memory of earlier frames, even
// when larger uploads of a size no longer used filled what is kept before them.
TEST_F(GpuTest, UploadMemoryOfTheSizeInUseIsKept)
{
    // 20 MB and 9 MB of texture bytes, each larger than an ordinary upload block.
    auto large = makeTexture(2560, 2048, Gpu::Format::R8G8B8A8_UNORM, renderable);
    // large is 2560 x 2048 x 4 = 20,971,520 bytes and movie is 1536 x 1536 x 4 = 9,437,184, so one
    // source vector sized for large serves both.
    auto movie = makeTexture(1536, 1536, Gpu::Format::R8G8B8A8_UNORM, renderable);
    const std::vector<uint8_t> bytes(size_t(2560) * 2048 * 4, 0x40);
    Gpu::Context& c = context();
    const auto frame = [&](std::initializer_list<Gpu::Texture*> uploads) {
        for (Gpu::Texture* texture : uploads) {
            c.updateTexture(*texture, bytes.data(), 0);
        }
        c.finish();
    };
    // Two large uploads in one frame, then one movie frame, set up the kept memory before the
    // count is taken.
    frame({large.get(), large.get()});
    frame({movie.get()});
    // Taken after the first movie frame, so the six further movie frames must create no new upload
    // chunks.
    const uint64_t before = c.statistics().uploadChunksCreated;
    for (int i = 0; i < 6; ++i) {
        frame({movie.get()});
    }
    EXPECT_EQ(c.statistics().uploadChunksCreated, before);
}
