/*
 * Computes and checks how many key values an object may hold while its effects are read. The
 * budget starts from a floor plus a share per point, and each added section raises it by a share
 * per byte. holds compares the number-item values the object now carries against it, and counts
 * only the newest effect when exactly one was appended since the last check. reportDropped walks
 * the consecutive effect sections that were not read, then logs and returns how many there are.
 */
#include "edit/EffectLoadBudget.h"

#include "edit/Object.h"
#include "effect/EffectBase.h"
#include "effect/item/EffectItemNumber.h"
#include "system/Log.h"

namespace Edit {

namespace {

constexpr size_t floorValues = 4096;
constexpr size_t valuesPerPoint = 16;
constexpr size_t valuesPerByte = 8;

// Approximates the section's size in the file: the name plus 4, and each entry's key and value
// text plus 3. A section named "a" with one entry of key "x" and text "12" gives 1+4+1+2+3 = 11
// bytes, which adds 88 values.
size_t sectionBytes(const System::IniFile::SectionRef& section)
{
    size_t bytes = section.getName().size() + 4;
    for (const auto& entry : section.getValues()) {
        bytes += entry.key.size() + entry.value.text.size() + 3;
    }
    return bytes;
}

} // namespace

namespace {

size_t countEffectKeyValues(const Effect::EffectBase& effect)
{
    size_t values = 0;
    for (const Effect::EffectItem* item : effect.items) {
        if (const auto* number = dynamic_cast<const Effect::EffectItemNumber*>(item)) {
            values += number->values.size();
        }
    }
    return values;
}

} // namespace

size_t EffectLoadBudget::countKeyValues(const Object& object)
{
    size_t values = 0;
    for (const auto& effect : object.effects) {
        values += countEffectKeyValues(*effect);
    }
    return values;
}

// With 0 points and a 10-byte object section, the budget is 4096 + 16*2 + 8*10 = 4208 values.
EffectLoadBudget::EffectLoadBudget(const Object& object, const System::IniFile::SectionRef& objectSection)
    : budget_(floorValues + valuesPerPoint * (object.points.size() + 2) + valuesPerByte * sectionBytes(objectSection))
{
}

// Adding what the object already holds to the budget means its existing effects never push a new
// one over.
EffectLoadBudget::EffectLoadBudget(const Object& object)
    : budget_(countKeyValues(object) + floorValues + valuesPerPoint * (object.points.size() + 2))
{
}

void EffectLoadBudget::addSection(const System::IniFile::SectionRef& effectSection)
{
    budget_ += valuesPerByte * sectionBytes(effectSection);
}

bool EffectLoadBudget::holds(const Object& object)
{
    // The countedEffects_ > 0 test keeps the first call off the incremental path, since nothing
    // has been counted yet and used_ is still 0.
    if (countedEffects_ > 0 && object.effects.size() == countedEffects_ + 1) {
        used_ += countEffectKeyValues(*object.effects.back());
    } else {
        used_ = countKeyValues(object);
    }
    countedEffects_ = object.effects.size();
    return used_ <= budget_;
}

// Scans upward from first until a section is missing or has no values. With sections 3, 4 and 5
// present, 6 absent and first = 3, it logs and returns 3.
int EffectLoadBudget::reportDropped(const System::IniFile& file, const std::string& objectSection, int first)
{
    int end = first;
    for (;; ++end) {
        const auto section = file.getSection(Object::getEffectSectionName(objectSection, end));
        if (!section.exists() || section.getValues().empty()) {
            break;
        }
    }
    System::Log::warn("Edit::EffectLoadBudget", "too many key values, %d effects dropped: section=%s and after",
                      end - first, Object::getEffectSectionName(objectSection, first).c_str());
    return end - first;
}

} // namespace Edit
