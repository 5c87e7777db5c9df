#include "fp_check.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "console_text.h"
#include "run_state.h"

// Extended precision here is the x87 format of x86-64 long double: a 64-bit
// significand and a 15-bit exponent. The bound quotient depends on it.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "long double must be the x87 extended format");
static_assert(FLT_MANT_DIG == 24 && DBL_MANT_DIG == 53,
              "float and double must be IEEE 754 binary32 and binary64");

// Fast-math builds drop the NaN and infinity checks below and may flush
// denormals, which the rules keep.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "kaldofen must not be built with -ffast-math, -Ofast or -ffinite-math-only"
#endif

void fp_fault(const char* kind)
{
    end_run(1, stderr, text::fp_error, kind);
}

bool fp_is_signaling(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return std::isnan(v) && (bits & 0x00400000u) == 0;
}

bool fp_less(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        fp_fault(text::fp_domain);
    return a < b;
}

float fp_mul(float a, float b)
{
    if (fp_is_signaling(a) || fp_is_signaling(b))
        fp_fault(text::fp_domain);
    if (std::isnan(a))
        return a;
    if (std::isnan(b))
        return b;
    if ((std::isinf(a) && b == 0) || (a == 0 && std::isinf(b)))
        fp_fault(text::fp_domain);
    // Two 24-bit significands make at most 48 bits, so the double product
    // is exact and the store below is the one rounding.
    double p = static_cast<double>(a) * static_cast<double>(b);
    float r = static_cast<float>(p);
    if (std::isinf(r) && std::isfinite(p))
        fp_fault(text::fp_overflow);
    return r;
}

long double fp_extent(float hi, float lo)
{
    if (fp_is_signaling(hi) || fp_is_signaling(lo))
        fp_fault(text::fp_domain);
    if (std::isinf(hi) && std::isinf(lo) && std::signbit(hi) == std::signbit(lo))
        fp_fault(text::fp_domain);
    return static_cast<long double>(hi) - static_cast<long double>(lo);
}

long double fp_quotient(long double n, long double d)
{
    if (std::isnan(n) || std::isnan(d))
        return n + d;   // quiet NaN, no fault
    if (d == 0) {
        if (n == 0)
            fp_fault(text::fp_domain);
        if (!std::isinf(n))
            fp_fault(text::fp_divide_by_zero);
    }
    if (std::isinf(n) && std::isinf(d))
        fp_fault(text::fp_domain);
    return n / d;
}

float fp_to_single(long double v)
{
    float r = static_cast<float>(v);
    if (std::isinf(r) && std::isfinite(v))
        fp_fault(text::fp_overflow);
    return r;
}
