// SPDX-License-Identifier: MIT
// The arithmetic a run works in: whatever flush-to-zero modes start-up
// code has set (as the code that -ffast-math or -mdaz-ftz links in does),
// a run keeps denormal operands and results.

#include <cstdint>

#include <gtest/gtest.h>

#include "fixture.h"
#include "fp_check.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

// Sets the target's flush modes, as such start-up code does; returns
// whatever is needed to put things back afterwards.
std::uint64_t set_flush_modes()
{
#if defined(__SSE__) || defined(__x86_64__)
    unsigned before = _mm_getcsr();
    _mm_setcsr(before | 0x8000u | 0x0040u);   // flush to zero, denormals are zero
    return before;
#elif defined(__aarch64__)
    std::uint64_t before;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(before));
    __asm__ __volatile__("msr fpcr, %0" : : "r"(before | std::uint64_t{1} << 24));
    return before;
#else
    return 0;   // no such modes here: the policy has nothing to undo
#endif
}

void restore_modes(std::uint64_t before)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(static_cast<unsigned>(before));
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(before));
#else
    (void)before;
#endif
}

TEST(FpPolicy, KeepsDenormalsWhateverStartUpSet)
{
    std::uint64_t before = set_flush_modes();
    fp_policy_in_force();
    volatile float tiny = float_of(0x00000003u);   // 3 × 2^-149
    volatile float factor = 1.5f;
    float product = tiny * factor;                 // 4.5 × 2^-149, to even: 4 × 2^-149
    std::uint32_t bits = bits_of(product);
    restore_modes(before);
    EXPECT_EQ(bits, 0x00000004u);
    EXPECT_EQ(fp_plain_product(0x80000003u, 1.5f), 0x80000004u);
}

} // namespace
