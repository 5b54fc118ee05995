// TSet<E>: a Pascal-style set of enumeration values 0..N-1, held in a bitset.
#pragma once

#include <bitset>
#include <initializer_list>

namespace vcl {

// Values whose index is N or more are ignored by Include and Exclude and never Contained; a
// negative enum value cast to size_t becomes huge and falls outside too.
template <class E, std::size_t N = 256>
class TSet {
public:
    constexpr TSet() = default;
    TSet(std::initializer_list<E> values) {
        for (E v : values) Include(v);
    }

    bool Contains(E v) const { return Index(v) < N && bits_.test(Index(v)); }
    TSet& Include(E v) { if (Index(v) < N) bits_.set(Index(v)); return *this; }
    TSet& Exclude(E v) { if (Index(v) < N) bits_.reset(Index(v)); return *this; }
    bool Empty() const { return bits_.none(); }
    void Clear() { bits_.reset(); }
    std::size_t Count() const { return bits_.count(); }

    // + is union, - difference, * intersection; each returns a new set and leaves both operands as
    // they were.
    TSet operator+(const TSet& o) const { TSet r; r.bits_ = bits_ | o.bits_; return r; }
    TSet operator-(const TSet& o) const { TSet r; r.bits_ = bits_ & ~o.bits_; return r; }
    TSet operator*(const TSet& o) const { TSet r; r.bits_ = bits_ & o.bits_; return r; }
    TSet& operator+=(const TSet& o) { bits_ |= o.bits_; return *this; }
    TSet& operator-=(const TSet& o) { bits_ &= ~o.bits_; return *this; }
    bool operator==(const TSet& o) const { return bits_ == o.bits_; }
    bool operator!=(const TSet& o) const { return bits_ != o.bits_; }

    // Bit i of the bitset stands for the enum value whose integer is i.
    const std::bitset<N>& Bits() const { return bits_; }
    std::bitset<N>& Bits() { return bits_; }

private:
    static std::size_t Index(E v) { return static_cast<std::size_t>(v); }
    std::bitset<N> bits_;
};

} // namespace vcl
