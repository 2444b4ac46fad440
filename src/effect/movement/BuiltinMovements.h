#pragma once

#include "effect/movement/Easing.h"
#include "effect/movement/MovementBase.h"

#include <cstdint>
#include <memory>

// The nine built-in movements, named as the files store them.
namespace Effect {

// 移動無し: key value 0.
class NoMove : public MovementBase {
public:
    NoMove();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;

protected:
    NoMove(std::wstring name, Settings settings) : MovementBase(std::move(name), std::move(settings)) {}
};

// 再生範囲: a play range whose two values the media inputs read themselves.
class MovieRange : public NoMove {
public:
    MovieRange();
};

// 直線移動.
class LinearMove : public MovementBase {
public:
    LinearMove();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
};

// 直線移動(時間制御): straight lines at constant speed over the whole object.
class LinearSpeed : public MovementBase {
public:
    LinearSpeed();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
    int getSectionIndex(const EffectItemNumber& item, const Render::ObjectSection& section) const override;
    std::vector<double> getSectionPositions(const Edit::Object& object, const EffectItemNumber& item) const override;
};

// 補間移動: a spline through the key points.
class InterpolationMove : public MovementBase {
public:
    InterpolationMove();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
};

// 補間移動(時間制御): the spline at constant speed over the whole object.
class InterpolationSpeed : public MovementBase {
public:
    InterpolationSpeed();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
    int getSectionIndex(const EffectItemNumber& item, const Render::ObjectSection& section) const override;
    std::vector<double> getSectionPositions(const Edit::Object& object, const EffectItemNumber& item) const override;
};

// ランダム移動: a smooth random path between a lower and an upper bound, the same on every run.
class RandomMove : public MovementBase {
public:
    RandomMove();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
    bool hasMovePath() const override { return false; }

    // The generator: a number in [0, 1] for a seed and a step.
    static double random(int32_t seed, int32_t step);
    static double smooth(double a, double b, double c);
};

// 瞬間移動: each section holds its start value.
class TeleportationMove : public MovementBase {
public:
    TeleportationMove();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
    bool isPointEnabled(const EffectItemNumber& item, int index) const override;
};

// 移動量指定: a start value and a change per frame.
class SpeedMove : public MovementBase {
public:
    SpeedMove();
    double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                    const Render::RenderContext& context) const override;
    bool isPointEnabled(const EffectItemNumber& item, int index) const override;
};

// The nine built-ins in registration order.
std::vector<std::shared_ptr<MovementBase>> createBuiltinMovements();

// The point of key value i in the space of the item and its linked Y and Z items.
Point3 getKeyPoint(const EffectItemNumber& item, int index);

// Picks the segment that an object-wide ratio falls in when time is shared out by the
// segments' lengths; the parameter runs past 1 when the ratio overshoots.
struct SegmentChoice {
    int index;
    double t;
};
SegmentChoice chooseSegment(const std::vector<double>& lengths, double ratio);

// The straight segment from key k to k + 1, eased at the object's start or end by flags.
double linearSegment(const EffectItemNumber& item, int k, int count, double t);

} // namespace Effect
