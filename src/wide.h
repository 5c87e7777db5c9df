// SPDX-License-Identifier: MIT
// The project's one big-integer type: a non-negative integer of a fixed
// number of 32-bit limbs, and the few operations the exact steps need
// (extended.cpp, and the preview's drawing and fit). Only 32-bit limbs and
// 64-bit products are used, so the same code serves targets without a
// 128-bit integer (i686). A result is the caller's to keep inside its N
// limbs; what falls off the top is lost, which the assertions catch where
// it is cheap to tell.
#pragma once

#include <cassert>
#include <cstdint>

// A non-negative integer of up to N 32-bit limbs, least significant first.
template <int N> struct Wide {
    std::uint32_t limb[N] = {};
};

template <int N> inline Wide<N> wide_from(std::uint64_t v)
{
    Wide<N> w;
    w.limb[0] = static_cast<std::uint32_t>(v);
    w.limb[1] = static_cast<std::uint32_t>(v >> 32);
    return w;
}

template <int N> inline bool is_zero(const Wide<N>& w)
{
    for (std::uint32_t l : w.limb)
        if (l != 0)
            return false;
    return true;
}

template <int N> inline long bit_length(const Wide<N>& w)
{
    for (int i = N - 1; i >= 0; --i) {
        if (w.limb[i] == 0)
            continue;
        return 32L * i + 32 - __builtin_clz(w.limb[i]);
    }
    return 0;
}

template <int N> inline bool bit(const Wide<N>& w, long i)
{
    return i >= 0 && i < 32L * N && (w.limb[i / 32] >> (i % 32) & 1u) != 0;
}

// Whether any bit below position i is set.
template <int N> inline bool any_below(const Wide<N>& w, long i)
{
    long whole = i / 32;
    for (long j = 0; j < whole; ++j)
        if (w.limb[j] != 0)
            return true;
    int rest = static_cast<int>(i % 32);
    return rest != 0 && (w.limb[whole] & ((1u << rest) - 1)) != 0;
}

// The 64 bits from position p up.
template <int N> inline std::uint64_t bits_from(const Wide<N>& w, long p)
{
    assert(p >= 0);
    const long i = p / 32;
    const int shift = static_cast<int>(p % 32);
    auto limb = [&](long k) -> std::uint64_t { return k < N ? w.limb[k] : 0u; };
    std::uint64_t v = (limb(i) | limb(i + 1) << 32) >> shift;
    if (shift != 0)
        v |= limb(i + 2) << (64 - shift);
    return v;
}

// w × m, over the first `used` limbs (those above are zero); returns how
// many limbs are in use afterwards.
template <int N> inline int multiply_small(Wide<N>& w, std::uint32_t m, int used)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < used; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(w.limb[i]) * m + carry;
        w.limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    assert((carry == 0 || used < N) && "the product stays inside N limbs");
    if (carry != 0 && used < N)
        w.limb[used++] = static_cast<std::uint32_t>(carry);
    return used;
}

// w × 2^n; the caller keeps the result inside N limbs.
template <int N> inline Wide<N> shifted_left(const Wide<N>& w, long n)
{
    Wide<N> r;
    long limbs = n / 32;
    int bits = static_cast<int>(n % 32);
    for (long i = N - 1; i >= limbs; --i) {
        std::uint32_t v = w.limb[i - limbs] << bits;
        if (bits != 0 && i - limbs - 1 >= 0)
            v |= w.limb[i - limbs - 1] >> (32 - bits);
        r.limb[i] = v;
    }
    return r;
}

template <int N> inline int compare(const Wide<N>& a, const Wide<N>& b)
{
    for (int i = N - 1; i >= 0; --i)
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

template <int N> inline Wide<N> sum(const Wide<N>& a, const Wide<N>& b)
{
    Wide<N> r;
    std::uint64_t carry = 0;
    for (int i = 0; i < N; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(a.limb[i]) + b.limb[i] + carry;
        r.limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return r;
}

// a − b for a >= b.
template <int N> inline Wide<N> difference(const Wide<N>& a, const Wide<N>& b)
{
    Wide<N> r;
    std::uint32_t borrow = 0;
    for (int i = 0; i < N; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(a.limb[i]) - b.limb[i] - borrow;
        r.limb[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) != 0 ? 1u : 0u;
    }
    return r;
}

// w / 2, rounded down.
template <int N> inline void halve(Wide<N>& w)
{
    for (int i = 0; i < N; ++i)
        w.limb[i] = w.limb[i] >> 1 | (i + 1 < N ? w.limb[i + 1] << 31 : 0u);
}

// floor(num / den) for a quotient known to be below 2^qbits; returns
// whether a remainder is left.
template <int N> inline bool divide(Wide<N> num, const Wide<N>& den, int qbits, Wide<N>* q)
{
    *q = Wide<N>{};
    Wide<N> t = shifted_left(den, qbits - 1);   // den × 2^i, i from qbits - 1 down
    for (int i = qbits - 1; i >= 0; --i, halve(t)) {
        if (compare(num, t) >= 0) {
            num = difference(num, t);
            q->limb[i / 32] |= 1u << (i % 32);
        }
    }
    return !is_zero(num);
}


// The same integer in another number of limbs, which holds it.
template <int M, int N> inline Wide<M> narrowed(const Wide<N>& w)
{
    Wide<M> r;
    for (int i = 0; i < N; ++i) {
        assert((i < M || w.limb[i] == 0) && "the integer fits");
        if (i < M)
            r.limb[i] = w.limb[i];
    }
    return r;
}
