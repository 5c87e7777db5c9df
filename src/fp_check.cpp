// SPDX-License-Identifier: MIT
#include "fp_check.h"

#include <cassert>
#include <cfenv>
#include <cfloat>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "console_text.h"
#include "run_state.h"

static_assert(FLT_MANT_DIG == 24 && FLT_MAX_EXP == 128 && FLT_RADIX == 2,
              "float must be IEEE 754 binary32");

// A product of two floats has at most 48 significant bits, so it is exact
// in float's own evaluation with no excess precision (FLT_EVAL_METHOD 0),
// in double (1) and in the x87 registers (2); the one rounding is the
// store to a float, which fp_scale_bits makes explicit by taking the bits.
static_assert(FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1 || FLT_EVAL_METHOD == 2,
              "float products must be evaluated in float, double or x87 extended precision");

namespace {

bool is_infinite(std::uint32_t bits) { return (bits & fp_magnitude_mask) == fp_infinity_bits; }
bool is_zero(std::uint32_t bits) { return (bits & fp_magnitude_mask) == 0; }

} // namespace

void fp_policy_in_force()
{
    // Linking with -ffast-math, -Ofast or -mdaz-ftz adds start-up code
    // that sets the flush modes before main, whatever the units were
    // compiled with, and -mpc32 start-up code narrows the x87 registers to
    // a 24-bit significand, which rounds a product twice (once in the
    // register, once in the store to a float). fesetenv(FE_DFL_ENV) leaves
    // all of these as they are, so each is set here: round to nearest,
    // every exception masked (faults are found by explicit checks), no
    // flushing, and on x87 the 64-bit significand. On x86 and AArch64 the
    // control registers are set by hand, which also saves loading the
    // maths library for fesetround: a tenth of a report's system calls.
#if defined(__i386__) || defined(__x86_64__)
    const unsigned short x87_extended_nearest_masked = 0x037f;
    __asm__ __volatile__("fldcw %0" : : "m"(x87_extended_nearest_masked));
#endif
#if defined(__SSE__) || defined(__x86_64__)
    const unsigned flush_to_zero = 0x8000, denormals_are_zero = 0x0040;
    const unsigned rounding = 0x6000, exception_masks = 0x1f80;
    _mm_setcsr((_mm_getcsr() & ~(flush_to_zero | denormals_are_zero | rounding)) | exception_masks);
#elif defined(__aarch64__)
    const std::uint64_t flush_to_zero = std::uint64_t{1} << 24;
    const std::uint64_t rounding = std::uint64_t{3} << 22;
    const std::uint64_t trap_enables = 0x9f00;   // IOE DZE OFE UFE IXE and IDE
    std::uint64_t fpcr;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr & ~(flush_to_zero | rounding | trap_enables)));
#endif
#if !defined(__i386__) && !defined(__x86_64__) && !defined(__aarch64__)
    // Cannot fail: FE_TONEAREST is defined, so the target has it.
    (void)std::fesetround(FE_TONEAREST);
#endif
}

void fp_fault(const char* kind)
{
    end_run(1, stderr, text::fp_error, kind);
}

bool fp_is_nan(std::uint32_t bits) { return (bits & fp_magnitude_mask) > fp_infinity_bits; }

// A NaN whose quiet bit is clear.
static bool fp_is_signaling(std::uint32_t bits) { return fp_is_nan(bits) && (bits & fp_quiet_bit) == 0; }

std::uint32_t fp_scale_bits(std::uint32_t a, float b)
{
    assert(!fp_is_nan(fp_bits(b)));
    if (fp_is_signaling(a))
        fp_fault(text::fp_domain);
    if (fp_is_nan(a))
        return a;
    std::uint32_t b_bits = fp_bits(b);
    if ((is_infinite(a) && is_zero(b_bits)) || (is_zero(a) && is_infinite(b_bits)))
        fp_fault(text::fp_domain);
    float r = fp_from_bits(a) * b;
    std::uint32_t bits = fp_bits(r);
    if (is_infinite(bits) && !is_infinite(a) && !is_infinite(b_bits))
        fp_fault(text::fp_overflow);
    return bits;
}

float fp_mul(float a, float b)
{
    if (b != b)
        return b;
    return fp_from_bits(fp_scale_bits(fp_bits(a), b));
}

bool fp_scale_is_plain(const AxisSummary& axis, float factor)
{
    assert(!fp_is_nan(fp_bits(factor)));
    if (axis.nan)   // a NaN keeps its bits only through fp_scale_bits
        return false;
    std::uint32_t f = fp_bits(factor);
    if (is_infinite(f))
        return !axis.zero;
    if (is_zero(f))
        return !axis.infinity;
    return !is_infinite(fp_plain_product(axis.finite_max, fp_from_bits(f & fp_magnitude_mask)));
}

Extended fp_extent(const float& hi, const float& lo)
{
    std::uint32_t h = fp_bits(hi), l = fp_bits(lo);
    if (fp_is_signaling(h) || fp_is_signaling(l))
        fp_fault(text::fp_domain);
    if (fp_is_nan(h) || fp_is_nan(l))
        return {Extended::nan, false, 0, 0};
    if (is_infinite(h) && h == l)
        fp_fault(text::fp_domain);
    return extended_difference(extended_from_bits(h), extended_from_bits(l));
}

Extended fp_quotient(const Extended& n, const Extended& d)
{
    if (n.kind == Extended::nan || d.kind == Extended::nan)
        return {Extended::nan, false, 0, 0};
    bool negative = n.negative != d.negative;
    if (d.kind == Extended::zero) {
        if (n.kind == Extended::zero)
            fp_fault(text::fp_domain);
        if (n.kind != Extended::infinite)
            fp_fault(text::fp_divide_by_zero);
        return {Extended::infinite, negative, 0, 0};
    }
    if (n.kind == Extended::infinite && d.kind == Extended::infinite)
        fp_fault(text::fp_domain);
    if (n.kind == Extended::infinite)
        return {Extended::infinite, negative, 0, 0};
    if (n.kind == Extended::zero || d.kind == Extended::infinite)
        return {Extended::zero, negative, 0, 0};
    return extended_quotient(n, d);
}

float fp_to_single(const Extended& v)
{
    bool overflow;
    std::uint32_t bits = extended_to_single(v, &overflow);
    if (overflow)
        fp_fault(text::fp_overflow);
    return fp_from_bits(bits);
}

Extended fp_decimal(std::uint64_t digits, long e10)
{
    Extended v;
    if (!extended_from_decimal(digits, e10, &v))
        fp_fault(text::fp_overflow);
    return v;
}
