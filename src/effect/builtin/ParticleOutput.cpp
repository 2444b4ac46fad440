/*
 * Builds every living particle of the current frame from scratch, with nothing kept from earlier
 * frames. outputVideo turns the object's elapsed time and the rate into a count of emitted
 * particles and walks back from the newest one, at most maxParticles of them, handing each one's
 * emission frame and age to emitParticle. emitParticle samples the settings at that emission frame
 * and seeds HashRandom with the layer, the object start and the particle number, so a given
 * particle comes out the same on every frame. It then builds a row-vector matrix (scale, spin,
 * alignment, travel) and appends an instance of the source geometry with it. The instances go into
 * a fresh list in context.geometry, which is drawn once.
 */
#include "effect/builtin/ParticleOutput.h"

#include "edit/Object.h"
#include "edit/Scene.h"
#include "effect/EffectService.h"
#include "effect/HashRandom.h"
#include "effect/builtin/BuiltinTables.h"
#include "media/ResourceBuffer.h"
#include "media/VertexList.h"
#include "render/context/RenderContext.h"
#include "system/Exception.h"

#include <algorithm>
#include <cmath>

namespace Effect {

namespace {

// Degrees-to-radians factor, π/180.
constexpr double degrees = 0.017453292;

using Matrix = Anchor::Matrix4;

struct Vec3 {
    double x, y, z;
};

// A zero vector stays zero instead of dividing by zero.
Vec3 normalise(const Vec3& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{0, 0, 0};
}

bool isZero(const Vec3& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Row-vector rotation about a unit axis.
Matrix rotationAbout(const Vec3& a, double angle)
{
    // Rodrigues' rotation written for row vectors, so m = m * rotationAbout(...) applies the
    // rotation after what m already holds.
    const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    Matrix m = Matrix::identity();
    m.m[0] = {float(c + a.x * a.x * k), float(a.x * a.y * k + a.z * s), float(a.x * a.z * k - a.y * s), 0};
    m.m[1] = {float(a.x * a.y * k - a.z * s), float(c + a.y * a.y * k), float(a.y * a.z * k + a.x * s), 0};
    m.m[2] = {float(a.x * a.z * k + a.y * s), float(a.y * a.z * k - a.x * s), float(c + a.z * a.z * k), 0};
    return m;
}

// A quad of the image's size centred on the origin.
std::shared_ptr<::Media::VertexList> imageQuad(const ::Media::ResourceBuffer& image)
{
    // For example, a 100×60 image gives corners at ±50, ±30, with UVs running from 0 to 1.
    const float w = static_cast<float>(image.width) * 0.5f, h = static_cast<float>(image.height) * 0.5f;
    auto quad = std::make_shared<::Media::VertexListQuadPosUv>();
    quad->vertices = {{-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
    return quad;
}

} // namespace

ParticleOutput::ParticleOutput()
    : MoveEffect(effectName, KindOutput, MediaVideo), blend(items, L"合成モード", &BuiltinTables::blendModeList(), 0)
{
    // The X/Y/Z group is what anchor drags edit.
    target = MediaVideo;
    positionGroup = &position;
}

EffectDefine* ParticleOutput::getInputEffect() const
{
    EffectService* registry = System::Singleton<EffectService>::find();
    if (!registry) {
        return nullptr;
    }
    try {
        // findEffect throws when the name is unknown; that case and a missing registry both return
        // null.
        return &registry->findEffect(L"図形");
    } catch (const System::Exception&) {
        return nullptr;
    }
}

OutputView ParticleOutput::getOutputView(const Render::RenderContext& context) const
{
    OutputView view = context.view;
    view.x += static_cast<float>(x.getValue(context));
    view.y += static_cast<float>(y.getValue(context));
    view.z += static_cast<float>(z.getValue(context));
    // A blend of 0 keeps the inherited blend; any other value is clamped to the 24 entries from 0
    // to 23.
    if (blend.value != 0) {
        view.blend = std::clamp(blend.value, 0, 23);
    }
    // Just below 1, so that the renderer treats the particles as translucent.
    if (transparency.getValue(context) > 0.0) {
        view.alpha *= 0.999999f;
    }
    return view;
}

void ParticleOutput::outputVideo(Render::RenderContext& context, ::Media::RenderBuffer* frame, ImagePtr image)
{
    // Set before any early return.
    context.dirty = true;
    const double perSecond = rate.getValue(context);
    // The negated test also rejects a NaN rate.
    if (!(perSecond > 0.0) || !frame || !context.object || !context.scene) {
        return;
    }
    std::shared_ptr<::Media::VertexList> source = context.geometry;
    if (!source) {
        if (!image) {
            return;
        }
        source = imageQuad(*image);
    }
    // A fresh instance list of the source shape; emitParticle appends to it.
    context.geometry = source->createInstance();

    const Edit::Scene& scene = *context.scene;
    if (scene.videoRate <= 0 || scene.videoScale <= 0) {
        return;
    }
    const double secondsPerFrame = double(scene.videoScale) / double(scene.videoRate);
    const double start = context.object->start;
    // For example, 45 frames after the start at 30 fps and 20 per second gives 1.5 s × 20 = 30.
    const double emitted = (context.time - start) * secondsPerFrame * perSecond;
    if (!(emitted >= 0.0) || !std::isfinite(emitted)) {
        return;
    }
    // Capped before the cast so that the int cannot overflow.
    const double newest = std::floor(std::min(emitted, double(INT32_MAX)));
    const auto last = static_cast<int>(newest);
    // For example, emitted = 30.5 gives newest = 30 with an age of 0.5 / 20 = 0.025 s.
    const double newestAge = (emitted - newest) / perSecond;
    for (int i = 0; i < maxParticles && last - i >= 0; ++i) {
        const int n = last - i;
        // Particle n was born n / rate seconds after the start. For example, n = 30 at 20 per
        // second and 1/30 s per frame is born at start + 45 frames; each older one is 1 / rate
        // seconds older.
        emitParticle(context, source, n, n / perSecond / secondsPerFrame + start, i / perSecond + newestAge);
    }
    if (context.geometry->isEmpty()) {
        return;
    }
    // The instances carry the emitter's position already.
    const float offset[3] = {static_cast<float>(x.getValue(context)), static_cast<float>(y.getValue(context)),
                             static_cast<float>(z.getValue(context))};
    // getOutputView added X/Y/Z to the view, and the instance matrices hold the position too, so
    // it is taken out while drawing and put back after.
    const OutputView kept = context.view;
    context.view.x -= offset[0];
    context.view.y -= offset[1];
    context.view.z -= offset[2];
    drawObject(context, *frame, image.get());
    context.view.x = kept.x;
    context.view.y = kept.y;
    context.view.z = kept.z;
}

void ParticleOutput::emitParticle(Render::RenderContext& context, const std::shared_ptr<::Media::VertexList>& source,
                                  int n, double emissionFrame, double age) const
{
    // Each setting is read at the particle's birth, so later keyframes do not alter particles
    // already in flight.
    const auto at = [&](const EffectItemNumber& item) { return item.getValueAtTime(context, emissionFrame); };
    const double life = at(lifetime);
    // A lifetime of 0 keeps the particle forever.
    if (life > 0.0 && age > life) {
        return;
    }
    const Edit::Object& object = *context.object;
    HashRandom random(
        static_cast<int32_t>((static_cast<uint32_t>(context.layer) << 16) ^ static_cast<uint32_t>(object.start)), n);
    const double size = at(zoom) + at(zoomSpeed) * age;
    if (size <= 0.0) {
        return;
    }
    const double fade = at(transparency) + at(transparencySpeed) * age;
    if (fade >= 100.0) {
        return;
    }
    // A negative fade clamps to full opacity.
    const float alpha = static_cast<float>(std::clamp(1.0 - fade * 0.01, 0.0, 1.0));
    const double distance = at(speed) * age + at(acceleration) * 0.5 * age * age;
    const double fall = at(gravity) * 0.5 * age * age;
    // For example, a direction of 0 and a spread of 30 turn the particle by 30 × (draw − 0.5)
    // degrees.
    const double theta = (at(direction) + at(spread) * (random.draw() - 0.5)) * degrees;
    const double turns = at(spin);
    // For example, a spin of 0.5 turns per second at age 2 s adds 360°.
    const double spinAngle = at(angle) + turns * 360.0 * age;

    double positionFrame = emissionFrame;
    if (randomOrigin.value) {
        const float r = random.draw();
        // Samples the emitter's position at a random frame of the object's span instead of at the
        // birth frame.
        positionFrame = static_cast<float>(object.start) + static_cast<float>(object.end - object.start) * r;
    }
    const Vec3 p = {x.getValueAtTime(context, positionFrame), y.getValueAtTime(context, positionFrame),
                    z.getValueAtTime(context, positionFrame)};
    Vec3 backward{0, 0, 0};
    Vec3 axis{0, 0, 0};
    if (directionFromMovement.value || angleFromMovement.value) {
        const Vec3 next = {x.getValueAtTime(context, positionFrame + 1), y.getValueAtTime(context, positionFrame + 1),
                           z.getValueAtTime(context, positionFrame + 1)};
        // Points from the position one frame later back to the current one; it is zero when the
        // emitter does not move.
        backward = normalise({p.x - next.x, p.y - next.y, p.z - next.z});
        // backward x (0, 1, 0)
        axis = normalise({-backward.z, 0, backward.x});
    }

    const float scale = static_cast<float>(size * 0.01);
    Matrix m = Matrix::scaling(scale, scale, scale);
    if (randomRotation3D.value) {
        const double ra = random.draw(), rb = random.draw(), rc = random.draw(), rd = random.draw();
        // A random z and a random longitude give a random point on the unit sphere as the axis.
        const double cz = 2 * rc - 1;
        const double phi = (2 * rd - 1) * 3.14159265358979;
        const double r = std::sqrt(std::max(0.0, 1 - cz * cz));
        const Vec3 randomAxis = normalise({std::cos(phi) * r, std::sin(phi) * r, cz});
        // A random starting angle plus a random fraction of the spin speed.
        m = m * rotationAbout(randomAxis, (360.0 * ra + 360.0 * turns * age * rb) * degrees);
    } else {
        m = m * Matrix::rotationZ(static_cast<float>(spinAngle * degrees));
    }
    if (angleFromMovement.value && !isZero(axis)) {
        // Turns by the angle between backward and the y axis; the clamp keeps rounding from
        // pushing acos outside its domain.
        m = m * rotationAbout(axis, -std::acos(std::clamp(backward.y, -1.0, 1.0)));
    }
    if (directionFromMovement.value) {
        m = m * Matrix::translation(static_cast<float>(distance * backward.x),
                                    static_cast<float>(distance * backward.y),
                                    static_cast<float>(distance * backward.z));
        if (!isZero(axis)) {
            // The fall is added after this rotation, so gravity always acts along y.
            m = m * rotationAbout(axis, axis.z < 0 ? -theta : theta);
        }
        m = m * Matrix::translation(static_cast<float>(p.x), static_cast<float>(p.y + fall), static_cast<float>(p.z));
    } else {
        // For example, theta = 90° moves the particle by −distance in x, and theta = 0 moves it by
        // +distance in y.
        m = m * Matrix::translation(static_cast<float>(p.x - std::sin(theta) * distance),
                                    static_cast<float>(p.y + fall + std::cos(theta) * distance),
                                    static_cast<float>(p.z));
    }
    context.geometry->append(source, m.m, alpha);
}

} // namespace Effect
