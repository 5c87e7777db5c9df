// SPDX-License-Identifier: MIT
#include "model_file/bounds_scan.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "console_text.h"
#include "fp_check.h"
#include "model_file/file.h"
#include "model_file/layout.h"
#include "model_file/point_block.h"
#include "run_state.h"

namespace {

// The scan's vector lanes are the first four words of a record.
static_assert(words_per_record >= 4 && coordinate_words == 3, "x, y, z and a word of the tail");

// The first four words of each record, x, y, z and a word of the tail,
// as one vector of four lanes, and lane-wise min and max, which GCC and
// Clang make vector instructions where the target has them and plain ones
// where it has not. The tail lane's results are never used. Vectors are
// only ever locals, never passed by value through a function's interface
// (whose layout would then depend on the target's vector extension).
typedef float Floats __attribute__((vector_size(16)));
typedef std::int32_t Ints __attribute__((vector_size(16)));

} // namespace

struct BoundsScan::Lanes {
    Floats lo, hi, least_magnitude;
    Ints nan;
};

namespace {

using Lanes = BoundsScan::Lanes;

// Values that every lane's first coordinate replaces.
void start_lanes(Lanes& a)
{
    const float inf = fp_from_bits(fp_infinity_bits);
    const float minus_inf = fp_from_bits(fp_infinity_bits | fp_sign_bit);
    a.lo = Floats{inf, inf, inf, inf};
    a.hi = Floats{minus_inf, minus_inf, minus_inf, minus_inf};
    a.least_magnitude = a.lo;
    a.nan = Ints{0, 0, 0, 0};
}

// Ordered comparisons of values that are no NaN (a NaN is only flagged
// here, and the caller told of it), so the order of the records
// does not change the values found; only the sign of a zero bound depends
// on it, and first_zero settles that. Accumulator first: lo < v ? lo : v
// is one minps into lo; it differs from v < lo ? v : lo only for a NaN
// and in which of two equal zeros it keeps.
inline void widen(Lanes& a, const std::uint32_t* record)
{
    const std::int32_t mask = static_cast<std::int32_t>(fp_magnitude_mask);
    const std::int32_t inf = static_cast<std::int32_t>(fp_infinity_bits);
    const Ints magnitude_bits = {mask, mask, mask, mask};
    const Ints infinity = {inf, inf, inf, inf};
    Ints bits;
    std::memcpy(&bits, record, sizeof bits);
    Floats v = (Floats)bits;
    a.lo = a.lo < v ? a.lo : v;
    a.hi = a.hi > v ? a.hi : v;
    Ints m = bits & magnitude_bits;
    Floats mv = (Floats)m;
    a.least_magnitude = a.least_magnitude < mv ? a.least_magnitude : mv;
    a.nan |= m > infinity;
}

// Two sets of accumulators, for even and odd records, so that each
// min and max waits on the one before it half as often; joined at the end
// (the values are the same whichever set found them).
void scan_lanes(const std::uint32_t* words, int n, Lanes& out)
{
    Lanes a, b;   // locals, so that they stay in registers
    start_lanes(a);
    start_lanes(b);
    int r = 0;
    for (; r + 1 < n; r += 2) {
        widen(a, words + r * words_per_record);
        widen(b, words + (r + 1) * words_per_record);
    }
    if (r < n)
        widen(a, words + r * words_per_record);
    out.lo = a.lo < b.lo ? a.lo : b.lo;
    out.hi = a.hi > b.hi ? a.hi : b.hi;
    out.least_magnitude = a.least_magnitude < b.least_magnitude ? a.least_magnitude : b.least_magnitude;
    out.nan = a.nan | b.nan;
}

// The first zero on axis a in the chunk, in record order.
std::uint32_t first_zero_in_chunk(const std::uint32_t* words, int a, int n)
{
    for (int r = 0; r < n; ++r) {
        std::uint32_t w = words[r * words_per_record + a];
        if ((w & fp_magnitude_mask) == 0)
            return w;
    }
    assert(false && "the lanes saw a zero on this axis");
    return 0;
}

// The largest finite magnitude on axis a in the chunk, given the
// magnitudes of its bounds there: looked at record by record only when an
// infinity hides it.
std::uint32_t finite_max_in_chunk(const std::uint32_t* words, int a, int n, std::uint32_t lo, std::uint32_t hi)
{
    if (lo != fp_infinity_bits && hi != fp_infinity_bits)
        return std::max(lo, hi);
    std::uint32_t most = 0;
    for (int r = 0; r < n; ++r) {
        std::uint32_t m = words[r * words_per_record + a] & fp_magnitude_mask;
        if (m < fp_infinity_bits)
            most = std::max(most, m);
    }
    return most;
}

} // namespace

BoundsScan::BoundsScan(std::int16_t pointcount) : pointcount_(pointcount), taken_(0), axes_{}, found_{}
{
    for (AxisScan& s : axes_)
        s = AxisScan{fp_from_bits(fp_infinity_bits), fp_from_bits(fp_infinity_bits | fp_sign_bit), 0};
}

void BoundsScan::merge_chunk(const std::uint32_t* words, const Lanes& l, int n)
{
    for (int a = 0; a < coordinate_words; ++a) {
        AxisScan& s = axes_[a];
        AxisSummary& summary = found_.summary[a];
        float lo = l.lo[a], hi = l.hi[a], least = l.least_magnitude[a];
        summary.nan = summary.nan || l.nan[a] != 0;
        if (summary.nan)
            continue;   // no bounds on this axis: the caller is told
        s.lo = lo < s.lo ? lo : s.lo;
        s.hi = hi > s.hi ? hi : s.hi;
        if (least == 0 && !summary.zero) {
            summary.zero = true;
            s.first_zero = first_zero_in_chunk(words, a, n);
        }
        std::uint32_t lo_bits = fp_bits(lo) & fp_magnitude_mask, hi_bits = fp_bits(hi) & fp_magnitude_mask;
        summary.infinity = summary.infinity || lo_bits == fp_infinity_bits || hi_bits == fp_infinity_bits;
        summary.finite_max = std::max(summary.finite_max, finite_max_in_chunk(words, a, n, lo_bits, hi_bits));
    }
    found_.nan_met = found_.summary[0].nan || found_.summary[1].nan || found_.summary[2].nan;
}

// A file of one point compares nothing: its bounds are its coordinates,
// bit for bit, whatever they are.
void BoundsScan::single_point(const std::uint32_t* words)
{
    for (int a = 0; a < coordinate_words; ++a) {
        std::uint32_t w = words[a];
        found_.lo[a] = found_.hi[a] = w;
        std::uint32_t m = w & fp_magnitude_mask;
        found_.summary[a] = AxisSummary{m < fp_infinity_bits ? m : 0u, m == 0, m == fp_infinity_bits,
                                        m > fp_infinity_bits};
    }
}

void BoundsScan::take(const std::uint32_t* words, int n)
{
    assert(n > 0 && taken_ + n <= pointcount_);
    taken_ += n;
    if (pointcount_ == 1) {
        single_point(words);
        return;
    }
    Lanes l;
    scan_lanes(words, n, l);
    merge_chunk(words, l, n);
}

ScanFindings BoundsScan::finish()
{
    assert(taken_ == pointcount_ || nan_met());
    if (pointcount_ < 2)
        return found_;   // the bounds are 0, or those of the one point
    for (int a = 0; a < coordinate_words; ++a) {
        // A bound that is a zero has the sign of the first zero that set
        // it: the bound took the first zero's bits and no later zero
        // compared below or above it.
        const AxisScan& s = axes_[a];
        found_.lo[a] = s.lo == 0 ? s.first_zero : fp_bits(s.lo);
        found_.hi[a] = s.hi == 0 ? s.first_zero : fp_bits(s.hi);
    }
    return found_;
}

namespace {

// The run's use of the scan: a NaN met is the fault at the end of its
// chunk, before the next is read.
struct RunScan {
    BoundsScan scan;
    void take(std::uint32_t* words, int n)
    {
        scan.take(words, n);
        if (scan.nan_met())
            fp_fault(text::fp_domain);
    }
};

void store_bound(float* to, std::uint32_t bits) { std::memcpy(to, &bits, sizeof bits); }

} // namespace

void get_dimensions()
{
    read_header();
    RunScan run{BoundsScan(RS.pointcount)};
    if (RS.pointcount > 0)
        each_chunk(work_of(run), Pass::read_only);
    const ScanFindings found = run.scan.finish();
    float* lo[coordinate_words] = {&RS.Xmin, &RS.Ymin, &RS.Zmin};
    float* hi[coordinate_words] = {&RS.Xmax, &RS.Ymax, &RS.Zmax};
    AxisSummary* summary[coordinate_words] = {&RS.xSummary, &RS.ySummary, &RS.zSummary};
    for (int a = 0; a < coordinate_words; ++a) {
        store_bound(lo[a], found.lo[a]);
        store_bound(hi[a], found.hi[a]);
        *summary[a] = found.summary[a];
    }
}
