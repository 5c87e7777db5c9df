// SPDX-License-Identifier: MIT
#include "natural.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A result beyond the capacity: the bounds the callers rely on are wrong.
[[noreturn]] void beyond_capacity() { std::abort(); }

// Gives 32 for zero, when the probing bit is shifted out. The callers here pass a top limb that is
// not zero, so they get 0 to 31.
int leading_zeros(std::uint32_t v)
{
    int n = 0;
    for (std::uint32_t bit = 0x80000000u; bit != 0 && (v & bit) == 0; bit >>= 1)
        ++n;
    return n;
}

} // namespace

// Splits v into two limbs, low one first, and lets trim drop the empty ones: 5 ends with one limb,
// 0 with none.
Natural::Natural(std::uint64_t v)
{
    limb_[0] = static_cast<std::uint32_t>(v);
    limb_[1] = static_cast<std::uint32_t>(v >> 32);
    size_ = 2;
    trim();
}

// Copies only the limbs in use. Those above size_ hold no meaningful value, which is why grow_to
// has to clear them before they count.
Natural::Natural(const Natural& other) : size_(other.size_)
{
    std::copy(other.limb_, other.limb_ + size_, limb_);
}

Natural& Natural::operator=(const Natural& other)
{
    size_ = other.size_;
    std::copy(other.limb_, other.limb_ + size_, limb_);
    return *this;
}

// Restores the invariant that the top limb is not zero. compare and bit_length rely on it, so an
// operation that may leave zeros on top ends with this call.
void Natural::trim()
{
    while (size_ > 0 && limb_[size_ - 1] == 0)
        --size_;
}

// Never shrinks. The new top limb may be zero, so the caller must fill it or trim afterwards.
void Natural::grow_to(int size)
{
    if (size > capacity)
        beyond_capacity();
    for (int i = size_; i < size; ++i)
        limb_[i] = 0;
    if (size > size_)
        size_ = size;
}

int Natural::bit_length() const
{
    return size_ == 0 ? 0 : 32 * size_ - leading_zeros(limb_[size_ - 1]);
}

bool Natural::bit(int i) const
{
    return i >= 0 && i / 32 < size_ && (limb_[i / 32] >> (i % 32) & 1u) != 0;
}

// Checks the whole limbs below i, then the low bits of the limb that i falls in: for i = 40, all
// of limb 0 and the low 8 bits of limb 1. Positions beyond the number read as zero.
bool Natural::any_below(int i) const
{
    if (i <= 0)
        return false;
    int whole = std::min(i / 32, size_);
    for (int j = 0; j < whole; ++j)
        if (limb_[j] != 0)
            return true;
    int rest = i % 32;
    return whole == i / 32 && whole < size_ && rest != 0 && (limb_[whole] & ((1u << rest) - 1)) != 0;
}

std::uint64_t Natural::to_u64() const
{
    std::uint64_t v = size_ > 0 ? limb_[0] : 0;
    if (size_ > 1)
        v |= static_cast<std::uint64_t>(limb_[1]) << 32;
    return v;
}

// Steps by 10^9, the largest power of ten that fits a limb: 10^20 takes two such steps and two by
// 10.
Natural Natural::power_of_ten(int n)
{
    Natural p(1);
    for (; n >= 9; n -= 9)
        p.multiply_small(1000000000u);
    for (; n > 0; --n)
        p.multiply_small(10u);
    return p;
}

Natural Natural::power_of_two(int n) { return Natural(1) << n; }

Natural& Natural::operator+=(const Natural& b)
{
    int n = std::max(size_, b.size_);
    grow_to(n);
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(limb_[i]) + (i < b.size_ ? b.limb_[i] : 0u) + carry;
        limb_[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) {
        grow_to(n + 1);
        // Two limbs and a carry sum to less than 2^33, so the carry out is never more than 1.
        limb_[n] = 1;
    }
    return *this;
}

Natural& Natural::operator-=(const Natural& b)
{
    if (b.size_ > size_)
        std::abort();   // the callers subtract only what is there
    std::uint32_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
        // A negative difference wraps round in 64 bits and leaves the upper half nonzero, which is
        // the borrow for the next limb.
        std::uint64_t t = static_cast<std::uint64_t>(limb_[i]) - (i < b.size_ ? b.limb_[i] : 0u) - borrow;
        limb_[i] = static_cast<std::uint32_t>(t);
        borrow = (t >> 32) != 0 ? 1u : 0u;
        // Past the limbs of b with nothing borrowed, the remaining limbs stay as they are.
        if (borrow == 0 && i >= b.size_)
            break;
    }
    if (borrow != 0)
        std::abort();
    trim();
    return *this;
}

Natural& Natural::operator<<=(int bits)
{
    if (size_ == 0 || bits == 0)
        return *this;
    int limbs = bits / 32, rest = bits % 32;
    int old = size_;
    // The extra limb for bits pushed over the top counts against the capacity even when it ends up
    // zero.
    grow_to(old + limbs + 1);
    // Runs from the top down, since each limb is built from lower ones that must not be
    // overwritten yet. For 1 << 33, limbs = 1 and rest = 1: limb 1 becomes 2 and limb 0 is
    // cleared, giving 2 × 2^32.
    for (int i = old + limbs; i >= limbs; --i) {
        std::uint32_t v = i - limbs < old ? limb_[i - limbs] << rest : 0u;
        // With rest = 0 the shift by 32 - rest would be by the full width of a limb, which is
        // undefined in C++.
        if (rest != 0 && i - limbs - 1 >= 0 && i - limbs - 1 < old)
            v |= limb_[i - limbs - 1] >> (32 - rest);
        limb_[i] = v;
    }
    for (int i = 0; i < limbs; ++i)
        limb_[i] = 0;
    trim();
    return *this;
}

Natural& Natural::operator>>=(int bits)
{
    int limbs = bits / 32, rest = bits % 32;
    if (limbs >= size_) {
        size_ = 0;
        return *this;
    }
    int n = size_ - limbs;
    // Runs upwards, the reverse of the left shift, because each limb now takes its bits from
    // higher ones.
    for (int i = 0; i < n; ++i) {
        std::uint32_t v = limb_[i + limbs] >> rest;
        if (rest != 0 && i + limbs + 1 < size_)
            v |= limb_[i + limbs + 1] << (32 - rest);
        limb_[i] = v;
    }
    size_ = n;
    trim();
    return *this;
}

Natural& Natural::multiply_small(std::uint32_t m)
{
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(limb_[i]) * m + carry;
        limb_[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) {
        grow_to(size_ + 1);
        limb_[size_ - 1] = static_cast<std::uint32_t>(carry);
    }
    trim();
    return *this;
}

Natural& Natural::add_small(std::uint32_t a) { return *this += Natural(a); }

std::uint32_t Natural::divide_small(std::uint32_t d)
{
    std::uint64_t rest = 0;
    for (int i = size_ - 1; i >= 0; --i) {
        // rest is below d, so t / d fits in one limb. Dividing 2^32 by 10 leaves rest 1 from the
        // top limb, then gives 429496729 with remainder 6.
        std::uint64_t t = rest << 32 | limb_[i];
        limb_[i] = static_cast<std::uint32_t>(t / d);
        rest = t % d;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
}

Natural operator*(const Natural& a, const Natural& b)
{
    Natural r;
    if (a.size_ == 0 || b.size_ == 0)
        return r;
    // The product needs at most the sum of both sizes, and that sum must stay within the capacity
    // even if the top limb turns out zero.
    r.grow_to(a.size_ + b.size_);
    for (int i = 0; i < a.size_; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < b.size_; ++j) {
            // Cannot overflow: (2^32 - 1)^2 plus two limbs of at most 2^32 - 1 is exactly 2^64 -
            // 1.
            std::uint64_t t = static_cast<std::uint64_t>(a.limb_[i]) * b.limb_[j] + r.limb_[i + j] + carry;
            r.limb_[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        r.limb_[i + b.size_] = static_cast<std::uint32_t>(carry);
    }
    r.trim();
    return r;
}

int Natural::compare(const Natural& a, const Natural& b)
{
    // Sizes decide first, which is valid only because both numbers are trimmed.
    if (a.size_ != b.size_)
        return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
        if (a.limb_[i] != b.limb_[i])
            return a.limb_[i] < b.limb_[i] ? -1 : 1;
    return 0;
}

// Long division by limbs, with the estimate of each quotient limb from the
// top two limbs of the remainder and the divisor normalised so that its
// top bit is set (at most two corrections, then an add-back).
void Natural::divide(const Natural& n, const Natural& d, Natural* q, Natural* r)
{
    if (d.size_ == 0)
        std::abort();
    if (compare(n, d) < 0) {
        *r = n;
        *q = Natural();
        return;
    }
    // The general case reads the divisor's top two limbs, so a divisor of one limb is handled
    // apart.
    if (d.size_ == 1) {
        Natural quotient = n;
        std::uint32_t rest = quotient.divide_small(d.limb_[0]);
        *q = quotient;
        *r = Natural(rest);
        return;
    }
    const std::uint64_t base = std::uint64_t{1} << 32;
    const int m = n.size_, k = d.size_;
    const int s = leading_zeros(d.limb_[k - 1]);
    // The shifted dividend can need one limb more than n has, hence capacity + 1.
    std::uint32_t vn[capacity], un[capacity + 1];
    // The shift by 32 - s is done in 64 bits, so that s = 0 gives a shift by 32 that is defined
    // and yields 0.
    for (int i = k - 1; i > 0; --i)
        vn[i] = d.limb_[i] << s | static_cast<std::uint32_t>(static_cast<std::uint64_t>(d.limb_[i - 1]) >> (32 - s));
    vn[0] = d.limb_[0] << s;
    un[m] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n.limb_[m - 1]) >> (32 - s));
    for (int i = m - 1; i > 0; --i)
        un[i] = n.limb_[i] << s | static_cast<std::uint32_t>(static_cast<std::uint64_t>(n.limb_[i - 1]) >> (32 - s));
    un[0] = n.limb_[0] << s;

    Natural quotient;
    quotient.grow_to(m - k + 1);
    for (int j = m - k; j >= 0; --j) {
        std::uint64_t top = static_cast<std::uint64_t>(un[j + k]) << 32 | un[j + k - 1];
        std::uint64_t qhat = top / vn[k - 1];
        std::uint64_t rhat = top % vn[k - 1];
        // Lowers an estimate that is a full limb or too big for the next digit as well. Once rhat
        // reaches 2^32 the test can no longer succeed, and rhat << 32 would lose bits.
        while (qhat >= base || qhat * vn[k - 2] > (rhat << 32 | un[j + k - 2])) {
            --qhat;
            rhat += vn[k - 1];
            if (rhat >= base)
                break;
        }
        std::int64_t borrow = 0, t;
        for (int i = 0; i < k; ++i) {
            std::uint64_t p = qhat * vn[i];
            t = static_cast<std::int64_t>(un[i + j]) - borrow - static_cast<std::int64_t>(p & 0xffffffffu);
            un[i + j] = static_cast<std::uint32_t>(t);
            // Relies on the right shift of a negative t keeping its sign: t = -1 gives -1, which
            // adds 1 to the borrow.
            borrow = static_cast<std::int64_t>(p >> 32) - (t >> 32);
        }
        t = static_cast<std::int64_t>(un[j + k]) - borrow;
        un[j + k] = static_cast<std::uint32_t>(t);
        // The estimate was still one too high, so the divisor is added back once. The carry out of
        // the top limb cancels the borrow and is dropped.
        if (t < 0) {
            --qhat;
            std::uint64_t carry = 0;
            for (int i = 0; i < k; ++i) {
                std::uint64_t sum = static_cast<std::uint64_t>(un[i + j]) + vn[i] + carry;
                un[i + j] = static_cast<std::uint32_t>(sum);
                carry = sum >> 32;
            }
            un[j + k] = static_cast<std::uint32_t>(un[j + k] + carry);
        }
        quotient.limb_[j] = static_cast<std::uint32_t>(qhat);
    }
    quotient.trim();
    *q = quotient;

    // The remainder sits in the low k limbs of un, still scaled by 2^s, and is shifted back here.
    Natural rest;
    rest.grow_to(k);
    for (int i = 0; i < k - 1; ++i)
        rest.limb_[i] = un[i] >> s | static_cast<std::uint32_t>(static_cast<std::uint64_t>(un[i + 1]) << (32 - s));
    rest.limb_[k - 1] = un[k - 1] >> s;
    rest.trim();
    *r = rest;
}

std::string Natural::decimal() const
{
    if (size_ == 0)
        return "0";
    std::string digits;
    Natural rest = *this;
    // Each division yields nine digits, lowest first, with their zeros kept: 1000000005 gives
    // "500000000" then "100000000". Dropping the end zeros and reversing restores the number.
    while (!rest.is_zero()) {
        std::uint32_t chunk = rest.divide_small(1000000000u);
        for (int i = 0; i < 9; ++i) {
            digits += static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::reverse(digits.begin(), digits.end());
    return digits;
}

Natural rounded_quotient(const Natural& n, const Natural& d)
{
    Natural q, r;
    Natural::divide(n, d, &q, &r);
    Natural twice = r << 1;
    // Comparing twice the remainder with d finds the half without fractions. 7 / 2 has q = 3 at a
    // tie and goes up to 4; 5 / 2 has q = 2, already even, and stays.
    int c = Natural::compare(twice, d);
    if (c > 0 || (c == 0 && q.bit(0)))
        q.add_small(1);
    return q;
}
