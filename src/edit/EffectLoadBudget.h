#pragma once

#include "system/IniFile.h"

#include <string>

namespace Edit {

class Object;

// Bounds the key values one object may hold while its effects are read from a file, so that
// memory stays in proportion to the file: a crafted object with thousands of points and
// thousands of one-line effect sections would otherwise spread every number item over every
// point. The budget is a floor, 16 values per point and 8 values per byte of the object's
// sections; a file we wrote always fits, since it spells out every key value. The first effect
// is always kept (an object needs one). Reading thread only.
class EffectLoadBudget {
public:
    EffectLoadBudget(const Object& object, const System::IniFile::SectionRef& objectSection);
    // For effects added to an object that exists already (an effect alias): what it holds stays.
    explicit EffectLoadBudget(const Object& object);

    // Widens the budget by an effect section about to be read.
    void addSection(const System::IniFile::SectionRef& effectSection);
    // The key values of every number item of the object's effects.
    static size_t countKeyValues(const Object& object);
    // Whether the object's key values, with the effect just read, still fit. An effect appended
    // to the ones already counted is counted alone, so that an object of many effects loads in
    // linear time; any other change is counted whole.
    bool holds(const Object& object);
    // The effect sections "<objectSection>.<first>" on are dropped: logs them once (how many,
    // from which section on) and returns how many.
    static int reportDropped(const System::IniFile& file, const std::string& objectSection, int first);

private:
    size_t budget_;
    size_t used_ = 0;
    size_t countedEffects_ = 0;
};

} // namespace Edit
