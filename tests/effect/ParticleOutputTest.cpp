/*
 * Tests the particle output at three levels. First, the hash random generator's seeding and draws
 * are checked against fixed values. Second, emitParticle's single quad is checked for chosen item
 * values and ages. Third, whole frames are drawn through the OutputDrawTest fixture. emit hands
 * emitParticle a 4 x 2 source quad and an empty geometry list through the context. It reduces the
 * appended quad to centre, half width, first-corner offset and alpha, or reports that nothing was
 * appended.
 */
#include "effect/builtin/ParticleOutput.h"

#include "effect/EffectTestSupport.h"
#include "effect/HashRandom.h"
#include "effect/OutputDrawSupport.h"
#include "media/VertexList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OutputDrawSupport;

namespace {

TEST(HashRandomTest, SeedsAndDrawsFollowTheSequence)
{
    struct Case {
        int32_t seed, index;
        uint64_t state;
        float draws[3];
    };
    // Worked out independently with 64-bit wrapping arithmetic.
    const Case cases[] = {
        {0, 0, 0xe6664c4f32c445c6ull, {0.14401069283485413f, 0.5676467418670654f, 0.6132827401161194f}},
        {1, 2, 0x32f976452bafa366ull, {0.48409023880958557f, 0.5848584771156311f, 0.8168590068817139f}},
        {-5, 7, 0xde7c124f2fd838ddull, {0.8455957174301147f, 0.578472375869751f, 0.0884307473897934f}},
        {65536, 123456, 0xeb4b6966634dc3eull, {0.23233699798583984f, 0.6002312898635864f, 0.3364076614379883f}},
    };
    for (const Case& c : cases) {
        Effect::HashRandom random(c.seed, c.index);
        // State and the next three draws must match exactly, not nearly, since a seed and index
        // fix the whole sequence.
        EXPECT_EQ(random.state(), c.state) << c.seed << " " << c.index;
        for (const float expected : c.draws) {
            EXPECT_EQ(random.draw(), expected) << c.seed << " " << c.index;
        }
    }
    // Extreme seed and index must still give draws within 0 .. 1 over 10000 draws.
    Effect::HashRandom wide(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 10000; ++i) {
        const float r = wide.draw();
        ASSERT_TRUE(r >= 0.0f && r <= 1.0f) << i;
    }
}

Effect::EffectItemNumber& particleItem(Effect::EffectBase& effect, const std::wstring& name)
{
    return number(effect, name);
}

// Linear search by name. A reference dynamic_cast throws std::bad_cast if the item is not a check
// item, and an absent name throws out_of_range.
Effect::EffectItemCheck& check(Effect::EffectBase& effect, const std::wstring& name)
{
    for (Effect::EffectItem* entry : effect.items) {
        if (entry->name == name) {
            return dynamic_cast<Effect::EffectItemCheck&>(*entry);
        }
    }
    throw std::out_of_range("no item");
}

// The particle's appended quad: centre, half width (along its own x after turning) and alpha.
struct Emitted {
    // present is false when emitParticle appended no vertices, as the dead, faded-out and shrunk
    // cases expect.
    bool present;
    float x, y, halfWidth, cornerX, cornerY, alpha;
};

Emitted emit(Effect::ParticleOutput& output, int layer, int n, double frame, double age)
{
    auto object = EffectTest::makeObject(0, 100);
    Render::RenderContext context = EffectTest::makeContext(object, 0, layer);
    auto source = std::make_shared<Media::VertexListQuadPosUv>();
    // Corners (-2,-1), (2,-1), (2,1), (-2,1) in order: a 4 x 2 quad centred on the origin.
    source->vertices = {{-2, -1, 0, 0, 0, 1, 0}, {2, -1, 0, 1, 0, 1, 0}, {2, 1, 0, 1, 1, 1, 0}, {-2, 1, 0, 0, 1, 1, 0}};
    auto list = std::make_shared<Media::VertexListQuadPosUv>();
    // The list starts empty, so any vertices afterwards belong to this particle.
    context.geometry = list;
    output.emitParticle(context, source, n, frame, age);
    if (list->vertices.empty()) {
        return {false, 0, 0, 0, 0, 0, 0};
    }
    EXPECT_EQ(list->vertices.size(), 4u);
    const auto& v = list->vertices;
    // Centre comes from the diagonal v0–v2. Half width comes from the edge v0–v1, which stays the
    // quad's own x side after turning: unturned it is 4 / 2 = 2.
    const float cx = (v[0].x + v[2].x) / 2, cy = (v[0].y + v[2].y) / 2;
    const float half = std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) / 2;
    // v0's offset from the centre shows the turn: unturned it is (-2, -1), a quarter turn gives
    // (1, -2).
    return {true, cx, cy, half, v[0].x - cx, v[0].y - cy, v[0].alpha};
}

TEST(ParticleOutputTest, EachParticleFliesFallsTurnsGrowsAndFades)
{
    // From "flies down", the default flight is 400 per second straight down. "accelerates and
    // falls" adds 40·1²/2 = 20 and 100·1²/2 = 50. "grows" gives a scale of 2 + 1·1 = 3, so half
    // width 6. "fades" at age 2 gives y 800 and alpha 1 - (20 + 10·2)/100 = 0.6.
    struct Case {
        const char* name;
        std::vector<std::pair<const wchar_t*, double>> values;
        double age;
        Emitted expected;
    };
    // Spread 0 so that the direction is exact; the source quad is 4 x 2.
    const Case cases[] = {
        {"flies down", {}, 0.5, {true, 0, 200, 2, -2, -1, 1}},
        {"at birth", {}, 0, {true, 0, 0, 2, -2, -1, 1}},
        {"direction 90 flies left", {{L"出力方向", 90}}, 0.5, {true, -200, 0, 2, -2, -1, 1}},
        {"accelerates and falls",
         {{L"出力速度", 0}, {L"加速度", 40}, {L"重力", 100}},
         1,
         {true, 0, 20 + 50, 2, -2, -1, 1}},
        {"from the emitter", {{L"X", 30}, {L"Y", -10}, {L"出力速度", 0}}, 1, {true, 30, -10, 2, -2, -1, 1}},
        {"grows", {{L"拡大率", 200}, {L"拡大速度", 100}, {L"出力速度", 0}}, 1, {true, 0, 0, 6, -6, -3, 1}},
        {"shrinks away", {{L"拡大速度", -100}}, 1, {false}},
        {"turns a quarter", {{L"回転角", 90}, {L"出力速度", 0}}, 0, {true, 0, 0, 2, 1, -2, 1}},
        {"spins half a turn a second", {{L"回転速度", 0.5}, {L"出力速度", 0}}, 0.5, {true, 0, 0, 2, 1, -2, 1}},
        {"fades", {{L"透過率", 20}, {L"透過速度", 10}}, 2, {true, 0, 800, 2, -2, -1, 0.6f}},
        {"never above 1", {{L"透過速度", -50}}, 1, {true, 0, 400, 2, -2, -1, 1}},
        {"faded out", {{L"透過率", 90}, {L"透過速度", 10}}, 1, {false}},
        {"alive at its lifetime", {{L"生存時間", 1}, {L"出力速度", 0}}, 1, {true, 0, 0, 2, -2, -1, 1}},
        {"dead past it", {{L"生存時間", 1}}, 1.01, {false}},
    };
    for (const Case& c : cases) {
        Effect::ParticleOutput output;
        // Spread is set to 0 first; a case's own values may then override any item.
        particleItem(output, L"拡散角度").setValue(0, 0);
        for (const auto& [name, value] : c.values) {
            particleItem(output, name).setValue(value, 0);
        }
        // Layer 0, particle 3, frame 0, at the case's age.
        const Emitted got = emit(output, 0, 3, 0, c.age);
        // ASSERT_EQ returns at the first presence mismatch, so the field checks never read an
        // absent quad.
        ASSERT_EQ(got.present, c.expected.present) << c.name;
        if (!got.present) {
            continue;
        }
        EXPECT_NEAR(got.x, c.expected.x, 1e-3) << c.name;
        EXPECT_NEAR(got.y, c.expected.y, 1e-3) << c.name;
        EXPECT_NEAR(got.halfWidth, c.expected.halfWidth, 1e-3) << c.name;
        EXPECT_NEAR(got.cornerX, c.expected.cornerX, 1e-3) << c.name;
        EXPECT_NEAR(got.cornerY, c.expected.cornerY, 1e-3) << c.name;
        // EXPECT_FLOAT_EQ allows only a few ulps; "never above 1" checks that alpha is capped at
        // 1.
        EXPECT_FLOAT_EQ(got.alpha, c.expected.alpha) << c.name;
    }
}

TEST(ParticleOutputTest, TheSpreadIsRandomPerParticleLayerAndStart)
{
    Effect::ParticleOutput output;
    particleItem(output, L"拡散角度").setValue(360, 0);
    const Emitted first = emit(output, 0, 5, 0, 1);
    // Identical arguments must give an identical position, so no hidden state advances between
    // emits.
    const Emitted again = emit(output, 0, 5, 0, 1);
    EXPECT_EQ(first.x, again.x);
    EXPECT_EQ(first.y, again.y);
    // The direction is 360 · (r1 - 0.5) degrees with r1 the first draw of the particle's seed.
    const double theta = 360.0 * (Effect::HashRandom(0, 5).draw() - 0.5) * 0.017453292;
    // At age 1 and default speed the particle is 400 away; direction θ maps to (-sin θ, cos θ), so
    // θ = 0 points straight down.
    EXPECT_NEAR(first.x, -std::sin(theta) * 400, 0.01);
    EXPECT_NEAR(first.y, std::cos(theta) * 400, 0.01);
    // Changing only the layer, or only the particle number, must move the particle, so both feed
    // its random direction.
    EXPECT_NE(emit(output, 1, 5, 0, 1).x, first.x);
    EXPECT_NE(emit(output, 0, 6, 0, 1).x, first.x);
}

TEST(ParticleOutputTest, AStillEmitterWithMovementDirectionKeepsItsParticles)
{
    Effect::ParticleOutput output;
    // With movement as the direction's reference and an emitter that never moved, only gravity
    // moves the particle: 10 · 2² / 2 = 20 down.
    check(output, L"出力方向の基準を移動方向にする").value = true;
    particleItem(output, L"重力").setValue(10, 0);
    const Emitted got = emit(output, 0, 2, 0, 2);
    ASSERT_TRUE(got.present);
    EXPECT_NEAR(got.x, 0, 1e-4);
    EXPECT_NEAR(got.y, 20, 1e-4);
}

class ParticleDrawTest : public OutputDrawTest {};

TEST_F(ParticleDrawTest, LivingParticlesAreDrawnWhereTheyFlew)
{
    const Pixel white = {1, 1, 1, 1};
    struct Case {
        double rate;
        int frame;
        // Rows of the particles' centres below the frame centre.
        std::vector<int> rows;
    };
    // One particle a second at 30 frames a second, 6 pixels a second straight down.
    const Case cases[] = {{1, 0, {0}}, {1, 45, {3, 9}}, {1, 60, {0, 6, 12}}, {0, 60, {}}};
    // Frame 45 is 1.5 s: particles born at 0 s and 1 s are 1.5 s and 0.5 s old, 9 and 3 rows down.
    // Frame 60 adds one just born at row 0. Rate 0 emits none.
    for (const Case& c : cases) {
        // Each case places a fresh 2 x 2 white picture through the fixture.
        auto& output = place<Effect::ParticleOutput>(2, 2, std::vector<Pixel>(4, white));
        number(output, L"出力頻度").setValue(c.rate, 0);
        number(output, L"出力速度").setValue(6, 0);
        number(output, L"拡散角度").setValue(0, 0);
        Render::RenderContext drawn = context();
        drawn.frame = c.frame;
        drawn.time = c.frame;
        Render::ObjectSection::set(drawn.section, *object, c.frame, c.frame);
        const std::vector<Pixel> pixels = render(drawn);
        for (int py = 0; py < int(frameHeight); ++py) {
            for (int px = 0; px < int(frameWidth); ++px) {
                bool inside = false;
                for (const int row : c.rows) {
                    // A 2 x 2 square centred on the frame centre moved down by row (half-pixel
                    // rows give their pixel halves).
                    const float top = frameHeight / 2.0f + row - 1;
                    inside |=
                        px >= int(frameWidth / 2) - 1 && px < int(frameWidth / 2) + 1 && py >= top && py < top + 2;
                }
                const Pixel& got = pixels[py * frameWidth + px];
                // Every pixel outside all the squares must show the backdrop; 0.004 allows for
                // half-float rounding.
                ASSERT_TRUE(closeTo(got, inside ? white : backdrop, 0.004f))
                    << "rate " << c.rate << " frame " << c.frame << " at " << px << "," << py << ": " << describe(got);
            }
        }
    }
}

} // namespace
