// SPDX-License-Identifier: MIT
// The arithmetic a run works in: whatever flush-to-zero modes start-up
// code has set (as the code that -ffast-math or -mdaz-ftz links in does),
// a run keeps denormal operands and results; whatever x87 precision it
// set (-mpc32), a product is rounded once.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "fp_check.h"
#include "in_process.h"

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

#if defined(__i386__) || defined(__x86_64__)

// The x87 control word that -mpc32's start-up code leaves: a 24-bit
// significand, round to nearest, exceptions masked.
constexpr unsigned short x87_single_precision = 0x007f;
constexpr unsigned short x87_default = 0x037f;

void set_x87_control(unsigned short cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw)); }

// x = 2^-14 × (1 + 8191 × 2^-23) times 2^-126 × (1 + 2^-23) is, on the
// 2^-149 grid of the denormals, 512 + 1/2 + 8191 × 2^-37: once rounded,
// 513 (0x201). Rounded to 24 bits in an x87 register first, it is
// 512 + 1/2 exactly, which the store then takes to even, 512 (0x200).
TEST(FpPolicy, ProductRoundedOnceWhateverX87PrecisionStartUpSet)
{
    const std::string before = model_bytes(0, {PointBits{0x38801fffu, bits_of(1.0f), bits_of(1.0f)}});
    const std::string after = model_bytes(0, {PointBits{0x00000201u, bits_of(1.0f), bits_of(1.0f)}});
    TempFile f(before);
    Words words({"kaldofen", f.path, "SX=1.1754944909521339e-38"});
    Captured c{};
    {
        InProcess run;
        set_x87_control(x87_single_precision);
        c = capture_run([&] { return whole_run(words); });
        set_x87_control(x87_default);
    }
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(point_in(f.contents(), 0, 0).x, 0x00000201u);
    EXPECT_EQ(f.contents(), after);
}

#endif

} // namespace
