#pragma once

#include <initializer_list>
#include <type_traits>

namespace System {

// A set of the bits an enum class names, in place of a mask summed by hand: only flags of the
// same enum combine, and a number becomes a set only through `fromBits`, where a file, a plug-in
// or a script hands one over (and `bits` gives it back there).
template <typename Enum> class Flags {
    static_assert(std::is_enum_v<Enum>);

public:
    using Bits = std::underlying_type_t<Enum>;

    constexpr Flags() = default;
    constexpr Flags(Enum flag) : bits_(static_cast<Bits>(flag)) {}
    constexpr Flags(std::initializer_list<Enum> flags)
    {
        for (const Enum flag : flags) {
            bits_ |= static_cast<Bits>(flag);
        }
    }

    static constexpr Flags fromBits(Bits bits)
    {
        Flags flags;
        flags.bits_ = bits;
        return flags;
    }
    constexpr Bits bits() const { return bits_; }

    // Every bit of the flag is set.
    constexpr bool test(Enum flag) const
    {
        const auto bits = static_cast<Bits>(flag);
        return (bits_ & bits) == bits;
    }
    constexpr bool testAny(Flags flags) const { return (bits_ & flags.bits_) != 0; }
    constexpr bool none() const { return bits_ == 0; }
    constexpr bool any() const { return bits_ != 0; }

    constexpr Flags& set(Flags flags)
    {
        bits_ |= flags.bits_;
        return *this;
    }
    constexpr Flags& set(Flags flags, bool on) { return on ? set(flags) : clear(flags); }
    constexpr Flags& clear(Flags flags)
    {
        bits_ &= static_cast<Bits>(~flags.bits_);
        return *this;
    }

    constexpr Flags& operator|=(Flags other) { return set(other); }
    constexpr Flags& operator&=(Flags other)
    {
        bits_ &= other.bits_;
        return *this;
    }
    friend constexpr Flags operator|(Flags a, Flags b) { return a.set(b); }
    friend constexpr Flags operator&(Flags a, Flags b) { return a &= b; }
    friend constexpr bool operator==(const Flags&, const Flags&) = default;

private:
    Bits bits_ = 0;
};

} // namespace System
