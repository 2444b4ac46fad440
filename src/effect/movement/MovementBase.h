#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Edit {
class Object;
}
namespace Render {
struct ObjectSection;
struct RenderContext;
} // namespace Render

namespace Effect {

class EffectItemNumber;

// How a movement treats one of a number item's flags (加速, 減速, 中間点無視): whether the item's
// menu offers it, and whether choosing the movement sets it.
enum class FlagOption { NotOffered, OfferedOff, OfferedOn, AlwaysOn };

constexpr bool isOffered(FlagOption option)
{
    return option == FlagOption::OfferedOff || option == FlagOption::OfferedOn;
}
constexpr bool isOnWhenChosen(FlagOption option)
{
    return option == FlagOption::OfferedOn || option == FlagOption::AlwaysOn;
}

// A movement turns the key values of a number item into its value at any frame. One prototype
// serves every item, also from several render workers at once: after registration its settings
// never change and getValue writes nothing but locals.
class MovementBase {
public:
    virtual ~MovementBase() = default;
    MovementBase(const MovementBase&) = delete;
    MovementBase& operator=(const MovementBase&) = delete;

    // The value in units.
    virtual double getValue(const EffectItemNumber& item, const Render::ObjectSection& section,
                            const Render::RenderContext& context) const;
    // The key-value segment in use, or -1 for the section's own index.
    virtual int getSectionIndex(const EffectItemNumber& item, const Render::ObjectSection& section) const;
    // Where the inner key points are reached, as fractions of the object's length.
    virtual std::vector<double> getSectionPositions(const Edit::Object& object, const EffectItemNumber& item) const;
    virtual bool isPointEnabled(const EffectItemNumber& item, int index) const;
    virtual bool hasMovePath() const { return true; }

    // The registry key, also written into number item texts.
    std::wstring name;
    // Fixed number of key values, or -1 for one per key point.
    int valueCount;
    std::vector<double> defaultCurve;
    std::vector<double> defaultParams;
    // Item flag bit 0.
    FlagOption acceleration;
    // Item flag bit 1.
    FlagOption deceleration;
    // Item flag bit 2: two key values over the whole object.
    FlagOption twoPoint;
    bool outlineAtAnyFrame;
    bool inMenu;
    // Time runs through the item's time-control curve.
    bool timeControl;

protected:
    struct Settings {
        int valueCount = -1;
        FlagOption acceleration = FlagOption::NotOffered;
        FlagOption deceleration = FlagOption::NotOffered;
        FlagOption twoPoint = FlagOption::OfferedOff;
        bool outlineAtAnyFrame = true;
        bool inMenu = true;
        bool timeControl = false;
        std::vector<double> defaultParams;
    };
    MovementBase(std::wstring name, Settings settings);
};

} // namespace Effect
