#pragma once

#include "effect/item/EffectItem.h"
#include "system/Flags.h"

#include <unordered_map>

namespace Anchor {
struct AnchorEvent;
}
namespace Edit {
class Object;
}
namespace Render {
struct ObjectSection;
struct RenderContext;
} // namespace Render

namespace Effect {

class EffectItemNumberGroup;
class MovementBase;

// A numeric track: one key value per key point of its object (start, each section boundary,
// end) in step units, and the movement that turns them into a value at any frame.
class EffectItemNumber : public EffectItem {
public:
    // Stored in the project as their sum.
    enum class Flag : int {
        accelerate = 1,
        decelerate = 2,
        // Two key values from the object's start to its end, whatever its sections.
        twoPoint = 4,
    };
    using Flags = System::Flags<Flag>;

    // A key value recorded before a section edit: the value in units and the key index it was
    // taken at (-1: none).
    struct RecordedValue {
        double value;
        int index;
    };
    using RecordedValues = std::unordered_map<const EffectItemNumber*, RecordedValue>;

    // Default, minimum and maximum are in units; step is a decimal power (1, 0.1, 0.01, ...).
    EffectItemNumber(ItemList& owner, std::wstring name, double defaultValue, double minimum, double maximum,
                     double step, uint8_t type = TypeNumber);

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(const std::string& text) override;
    // Only while visible.
    ControlPtr createControl(Window::WindowControlContainer& parent, std::shared_ptr<EffectBase>* effect) override;
    void fromLroParameter(const std::string& value, const std::wstring& key, const std::wstring& effectName,
                          bool isNumber) override;

    // 0 for index <= 0, the last index past the end; throws when the item holds no value.
    int clampValueIndex(int index) const;
    // Key value i in units, through clampValueIndex.
    double getKeyValue(int index) const;
    int getValueCount() const { return static_cast<int>(values.size()); }

    // Out-of-range indexes are ignored.
    void setValue(double value, int index);
    bool addValue(double delta, int index);

    // Cuts or fills the values to a movement's fixed count.
    // A preview drag on the anchor of one key point (the event's id), or of every point the
    // movement lets the user move (the all-sections id). addAnchorValue: whether anything changed.
    void setAnchorValue(const Anchor::AnchorEvent& event, double value);
    bool addAnchorValue(const Anchor::AnchorEvent& event, double delta);

    void setMovement(const MovementBase& newMovement);
    int resizeValueList(int count);
    // Brings flags, curve and parameters in line with a newly chosen movement.
    void updateMovement(const Edit::Object& object);
    std::vector<double> getMovementParams() const;

    void insertSectionValue(int index, const RecordedValues* recorded);
    void setSectionValue(int index, const RecordedValues* recorded);

    double getValue(const Render::RenderContext& context) const;
    double getValueAtFrame(const Render::RenderContext& context, int frame) const;
    double getValueAtTime(const Render::RenderContext& context, double time) const;
    // The section a movement is given for the item at a position of the context's object.
    Render::ObjectSection getSection(const Render::RenderContext& context, int frame, double time) const;

    double getPointPosition(const Edit::Object& object, int frame) const;
    bool isCurrentPointEditable(const Render::RenderContext& context) const;

    // The member k places after this item in its linked group when it moves the same way,
    // else this item.
    const EffectItemNumber& getLinkedItem(int k) const;
    double applyEasing(double ratio) const;
    int getRandomSeed() const;

    std::vector<int> values;
    int defaultValue;
    int minimum;
    int maximum;
    // Steps per unit.
    int scale;
    // A prototype held by the movement registry; never null.
    const MovementBase* movement = nullptr;
    std::vector<double> curve;
    std::vector<double> params;
    Flags flags;
    EffectItemNumberGroup* group = nullptr;
    bool visible = true;
    // Shown by the setting control in place of the number 0.
    const wchar_t* zeroText = nullptr;

protected:
    explicit EffectItemNumber(const EffectItemNumber* source);

private:
    friend class EffectItemNumberGroup;
    // The key index an anchor id edits, or -1 for none.
    int getAnchorValueIndex(int id, const Edit::Object& object) const;
    bool isCurrentPointEditable(const Render::RenderContext& context, int valueCount) const;
};

} // namespace Effect
