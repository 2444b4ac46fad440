#pragma once

namespace Edit {
class Object;
}

namespace Render {

// Where a frame lies inside the sections of an object; what every movement reads.
struct ObjectSection {
    // Fills the record for the object at an integer frame (which picks the section) and a
    // position (which gives the offset; a time control may make it fractional).
    static void set(ObjectSection& section, const Edit::Object& object, int frame, double time);
    // The object taken as one section from its start to its end (two-point items).
    static ObjectSection wholeObject(const Edit::Object& object, double time);

    int index = 0;
    int count = 1;
    double offset = 0.0;
    // Never below 1.
    int length = 1;
    // (time - start) / max(end - start, 1).
    double ratio = 0.0;
};

} // namespace Render
