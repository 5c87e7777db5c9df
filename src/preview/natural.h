// SPDX-License-Identifier: MIT
// Non-negative integers of up to 2,048 bits, for the preview's exact
// arithmetic: the place of every point in a view, the decimal texts of
// bounds, extents and factors, and the factor that fits a width.
//
// The limbs live in the object (no heap, no exceptions) and every
// operation costs in proportion to the limbs in use, so the millions of
// small steps of a large model stay cheap. The callers keep within the
// capacity by the bounds of what they compute (single-precision values
// span 2^-149 to 2^128); going beyond it is a fault of the program and
// aborts it rather than giving a wrong picture.
#pragma once

#include <cstdint>
#include <string>

class Natural {
public:
    static constexpr int capacity = 64;   // limbs of 32 bits

    Natural() = default;
    explicit Natural(std::uint64_t v);
    Natural(const Natural& other);
    Natural& operator=(const Natural& other);

    bool is_zero() const { return size_ == 0; }
    int bit_length() const;
    // Whether bit i (from 0, the least significant) is set.
    bool bit(int i) const;
    // Whether any bit below position i is set.
    bool any_below(int i) const;
    // The value, for one known to be below 2^64.
    std::uint64_t to_u64() const;

    static Natural power_of_ten(int n);
    static Natural power_of_two(int n);

    Natural& operator+=(const Natural& b);
    Natural& operator-=(const Natural& b);   // b must not exceed *this
    Natural& operator<<=(int bits);
    Natural& operator>>=(int bits);          // rounded down
    Natural& multiply_small(std::uint32_t m);
    Natural& add_small(std::uint32_t a);
    // Divides by d (not 0) and returns the remainder.
    std::uint32_t divide_small(std::uint32_t d);

    friend Natural operator*(const Natural& a, const Natural& b);
    friend Natural operator+(Natural a, const Natural& b) { return a += b; }
    friend Natural operator-(Natural a, const Natural& b) { return a -= b; }
    friend Natural operator<<(Natural a, int bits) { return a <<= bits; }
    friend Natural operator>>(Natural a, int bits) { return a >>= bits; }

    // -1, 0 or 1 as a is below, equal to or above b.
    static int compare(const Natural& a, const Natural& b);
    friend bool operator==(const Natural& a, const Natural& b) { return compare(a, b) == 0; }
    friend bool operator!=(const Natural& a, const Natural& b) { return compare(a, b) != 0; }
    friend bool operator<(const Natural& a, const Natural& b) { return compare(a, b) < 0; }
    friend bool operator<=(const Natural& a, const Natural& b) { return compare(a, b) <= 0; }
    friend bool operator>(const Natural& a, const Natural& b) { return compare(a, b) > 0; }
    friend bool operator>=(const Natural& a, const Natural& b) { return compare(a, b) >= 0; }

    // n = q × d + r with r < d; d must not be 0.
    static void divide(const Natural& n, const Natural& d, Natural* q, Natural* r);

    // The decimal digits, without leading zeros ("0" for zero).
    std::string decimal() const;

private:
    void trim();
    void grow_to(int size);

    std::uint32_t limb_[capacity];
    int size_ = 0;   // limbs in use; the top one is not zero
};

// n / d rounded to the nearest integer, ties to even, for d not 0.
Natural rounded_quotient(const Natural& n, const Natural& d);
