/*
 * Tests System::Flags, a typed set of bits of one enum. Only values of the same enum combine, no
 * integer converts into it implicitly, and set, clear and test work on the enum's underlying type.
 * fromBits takes raw bits, including bits no enumerator names, and keeps them.
 */
#include "system/Flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

// high uses the top bit, to show that nothing is lost to sign or width.
enum class Side : uint32_t { left = 0x1, right = 0x2, top = 0x4, bottom = 0x8, high = 0x80000000u };
// both covers two bits, to show that test needs every bit of a flag while testAny needs only one.
enum class Pair : uint8_t { first = 0x1, both = 0x3 };

using Sides = System::Flags<Side>;

// The concept is true only when a | b compiles, so static_assert can show which mixes are
// rejected.
template <typename A, typename B>
concept Combinable = requires(A a, B b)
{
    a | b;
};

} // namespace

TEST(Flags, OnlyFlagsOfTheSameEnumCombine)
{
    static_assert(Combinable<Sides, Side>);
    static_assert(Combinable<Side, Sides>);
    static_assert(!Combinable<Sides, System::Flags<Pair>>);
    static_assert(!Combinable<Sides, int>);
    static_assert(!std::is_convertible_v<uint32_t, Sides>);
    static_assert(std::is_same_v<Sides::Bits, uint32_t>);
}

TEST(Flags, SetClearAndTestWorkBitByBit)
{
    struct Case {
        Sides start;
        Sides set;
        Sides clear;
        uint32_t bits;
    };
    // {left, top} is 0x5; setting bottom gives 0xD, and clearing right, which was never set,
    // changes nothing. Clearing high and left from all ones leaves 0x7FFFFFFE.
    const Case cases[] = {
        {{}, {}, {}, 0},
        {{}, Side::left, {}, 0x1},
        {Side::left, Side::right, Side::left, 0x2},
        {{Side::left, Side::top}, Side::bottom, Side::right, 0xD},
        {{}, Side::high, {}, 0x80000000u},
        {Sides::fromBits(0xFFFFFFFFu), {}, {Side::high, Side::left}, 0x7FFFFFFEu},
        {Sides::fromBits(0x30), Side::left, {}, 0x31}, // bits without a name stay as they came
    };
    for (const Case& c : cases) {
        Sides flags = c.start;
        flags.set(c.set).clear(c.clear);
        EXPECT_EQ(flags.bits(), c.bits);
        EXPECT_EQ(flags, Sides::fromBits(c.bits));
        EXPECT_EQ(flags.none(), c.bits == 0);
    }

    const Sides corner{Side::left, Side::top};
    EXPECT_TRUE(corner.test(Side::left));
    EXPECT_TRUE(corner.test(Side::top));
    EXPECT_FALSE(corner.test(Side::right));
    EXPECT_TRUE(corner.testAny({Side::right, Side::top}));
    EXPECT_FALSE(corner.testAny({Side::right, Side::bottom}));
    // An empty set never matches in testAny.
    EXPECT_FALSE(corner.testAny({}));
    EXPECT_EQ(corner | Side::right, Sides::fromBits(0x7));
    EXPECT_EQ((corner & Sides{Side::top, Side::bottom}), Sides(Side::top));
}

TEST(Flags, AFlagOfSeveralBitsIsSetOnlyWhenAllAre)
{
    using Pairs = System::Flags<Pair>;
    EXPECT_FALSE(Pairs(Pair::first).test(Pair::both));
    EXPECT_TRUE(Pairs(Pair::first).testAny(Pair::both));
    EXPECT_TRUE(Pairs(Pair::both).test(Pair::first));
    EXPECT_EQ(Pairs(Pair::both).clear(Pair::first).bits(), 0x2);
    // set(flag, true) sets both bits (0x3); set(first, false) then clears bit 0x1, leaving 0x2.
    EXPECT_EQ(Pairs().set(Pair::both, true).set(Pair::first, false).bits(), 0x2);
}
