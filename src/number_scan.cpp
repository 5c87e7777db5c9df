// SPDX-License-Identifier: MIT
// One small function per phase of reading a number: white space, sign,
// INF/NAN, digits, exponent (the grammar, read_number_text), then the
// digits that count, the extended value, the single value.

#include "number_scan.h"

#include <cstdint>

#include "console_text.h"
#include "float_bits.h"
#include "fp_check.h"

namespace {

constexpr int kept_digits_max = 18;

// A written exponent above this in magnitude makes an infinity or a zero
// without looking at the digits.
constexpr long exponent_limit = 4932;

// The exponent accumulator stops here, far above exponent_limit, so that a
// long run of exponent digits cannot overflow it.
constexpr long exponent_saturation = 1000000;

struct Digits {
    char kept[kept_digits_max];
    int nkept;      // significant digits taken, leading zeros not counted
    long shift;     // power of ten that the kept digits, as an integer, need
};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_space(const char* p)
{
    while (is_space(*p))
        ++p;
    return p;
}

// Returns true when a sign was written; *negative tells which.
bool read_sign(const char** p, bool* negative)
{
    *negative = **p == '-';
    if (**p == '+' || **p == '-') {
        ++*p;
        return true;
    }
    return false;
}

// INF and NAN count only in capitals and only right after a sign.
bool is_special(const char* p)
{
    return (p[0] == 'I' && p[1] == 'N' && p[2] == 'F') || (p[0] == 'N' && p[1] == 'A' && p[2] == 'N');
}

// The end of a run of digits with at most one full stop; *any says
// whether it holds a digit.
const char* digits_end(const char* p, bool* any)
{
    *any = false;
    bool after_stop = false;
    for (;; ++p) {
        if (*p == '.' && !after_stop) {
            after_stop = true;
            continue;
        }
        if (!is_digit(*p))
            return p;
        *any = true;
    }
}

// The digits that count, from a run that digits_end found. Digits past
// the eighteenth are dropped without rounding; those before the full stop
// still raise the power of ten, those after it do not lower it.
Digits kept_digits(const char* p, const char* end)
{
    Digits d;
    d.nkept = 0;
    d.shift = 0;
    bool after_stop = false;
    for (; p != end; ++p) {
        if (*p == '.') {
            after_stop = true;
            continue;
        }
        if (d.nkept == 0 && *p == '0') {
            if (after_stop && d.shift > -exponent_saturation)
                --d.shift;
        } else if (d.nkept < kept_digits_max) {
            d.kept[d.nkept++] = *p;
            if (after_stop)
                --d.shift;
        } else if (!after_stop && d.shift < exponent_saturation) {
            ++d.shift;
        }
    }
    return d;
}

// An optional exponent; an e (and a sign) that no digit follows is 0, and
// is read as part of the number. The value saturates at
// exponent_saturation; *end is the byte after the exponent.
long read_exponent(const char* p, const char** end)
{
    *end = p;
    if (*p != 'e' && *p != 'E')
        return 0;
    ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    long e = 0;
    for (; is_digit(*p); ++p)
        if (e < exponent_saturation)
            e = e * 10 + (*p - '0');
    *end = p;
    return negative ? -e : e;
}

// The kept digits as an integer, below 10^18.
std::uint64_t digits_value(const Digits& d)
{
    std::uint64_t v = 0;
    for (int i = 0; i < d.nkept; ++i)
        v = v * 10 + static_cast<std::uint64_t>(d.kept[i] - '0');
    return v;
}

// The extended-precision branch: the kept digits times ten to the power,
// rounded once to a 64-bit significand in exact integer arithmetic (beyond
// the extended range: "Overflow"), then to single precision by the
// reader's own rule, not a store's, which would overflow at 2^128 − 2^103
// and round up below 2^-149.
std::uint32_t single_bits(const Digits& d, long exponent)
{
    return extended_to_single_truncating(fp_decimal(digits_value(d), exponent + d.shift));
}

// Reads the number at p into *out as the header says and returns the byte
// after it; nullptr, leaving *out alone, when there is no number there.
const char* scan_number(const char* p, float* out)
{
    NumberText t;
    if (!read_number_text(p, &t))
        return nullptr;
    std::uint32_t bits;
    if (t.special != '\0')
        bits = t.special == 'I' ? fp_infinity_bits : fp_quiet_nan_bits;
    else if (t.exponent > exponent_limit)
        bits = fp_infinity_bits;
    else if (t.exponent < -exponent_limit)
        bits = 0;
    else
        bits = single_bits(kept_digits(t.digits, t.digits_end), t.exponent);
    *out = fp_from_bits(bits | (t.negative ? fp_sign_bit : 0u));
    return t.end;
}

} // namespace

bool read_number_text(const char* p, NumberText* out)
{
    p = skip_space(p);
    const bool sign = read_sign(&p, &out->negative);
    out->special = '\0';
    out->digits = p;
    if (sign && is_special(p)) {
        out->special = p[0];
        out->digits_end = p;
        out->exponent = 0;
        out->end = p + 3;
        return true;
    }
    bool any;
    out->digits_end = digits_end(p, &any);
    if (!any)
        return false;
    out->exponent = read_exponent(out->digits_end, &out->end);
    return true;
}

int scan_argument(const char* word, ArgWord* out)
{
    if (word[0] == '\0')
        return 0;
    out->operation = word[0];
    if (word[1] == '\0')
        return 1;
    out->axis = word[1];
    if (word[2] != '=')
        return 2;
    const char* end = scan_number(word + 3, &out->value);
    if (end == nullptr)
        return 2;
    out->length = static_cast<int>(end - word);
    return 3;
}
