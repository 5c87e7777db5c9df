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

struct Lanes {
    Floats lo, hi, least_magnitude;
    Ints nan;
};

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
// here, and ends the run after the chunk), so the order of the records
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

// The scan of one file, handed each chunk in record order: its working
// values for each axis, and the summaries, which it keeps in RS.
class BoundsScan {
public:
    BoundsScan();
    void take(std::uint32_t* words, int n);
    void finish();

private:
    struct AxisScan {
        float lo, hi;
        std::uint32_t first_zero;   // the bits of the first zero, once the summary has a zero
    };

    static AxisSummary& summary_of(int a);
    void merge_chunk(const std::uint32_t* words, const Lanes& l, int n);
    void single_point(const std::uint32_t* words);
    // A bound that is a zero has the sign of the first zero that set it:
    // the bound took the first zero's bits and no later zero compared
    // below or above it.
    float bound_value(int a, float v) const { return v == 0 ? fp_from_bits(axes_[a].first_zero) : v; }

    AxisScan axes_[coordinate_words];
};

AxisSummary& BoundsScan::summary_of(int a)
{
    AxisSummary* summaries[coordinate_words] = {&RS.xSummary, &RS.ySummary, &RS.zSummary};
    return *summaries[a];
}

BoundsScan::BoundsScan()
{
    for (int a = 0; a < coordinate_words; ++a) {
        axes_[a] = AxisScan{fp_from_bits(fp_infinity_bits), fp_from_bits(fp_infinity_bits | fp_sign_bit), 0};
        summary_of(a) = AxisSummary{0, false, false, false};
    }
    RS.Xmin = RS.Ymin = RS.Zmin = RS.Xmax = RS.Ymax = RS.Zmax = 0;
}

void BoundsScan::merge_chunk(const std::uint32_t* words, const Lanes& l, int n)
{
    for (int a = 0; a < coordinate_words; ++a) {
        AxisScan& s = axes_[a];
        AxisSummary& summary = summary_of(a);
        float lo = l.lo[a], hi = l.hi[a], least = l.least_magnitude[a];
        summary.nan = summary.nan || l.nan[a] != 0;
        if (summary.nan)
            continue;   // the run ends at the end of this chunk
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
}

// A file of one point compares nothing: its bounds are its coordinates,
// bit for bit, whatever they are.
void BoundsScan::single_point(const std::uint32_t* words)
{
    float* lo[coordinate_words] = {&RS.Xmin, &RS.Ymin, &RS.Zmin};
    float* hi[coordinate_words] = {&RS.Xmax, &RS.Ymax, &RS.Zmax};
    for (int a = 0; a < coordinate_words; ++a) {
        std::uint32_t w = words[a];
        std::memcpy(lo[a], &w, sizeof w);
        std::memcpy(hi[a], &w, sizeof w);
        std::uint32_t m = w & fp_magnitude_mask;
        summary_of(a) = AxisSummary{m < fp_infinity_bits ? m : 0u, m == 0, m == fp_infinity_bits,
                                    m > fp_infinity_bits};
    }
}

void BoundsScan::take(std::uint32_t* words, int n)
{
    assert(n > 0);
    if (RS.pointcount == 1) {
        single_point(words);
        return;
    }
    Lanes l;
    scan_lanes(words, n, l);
    merge_chunk(words, l, n);
    if (RS.xSummary.nan || RS.ySummary.nan || RS.zSummary.nan)
        fp_fault(text::fp_domain);
}

void BoundsScan::finish()
{
    if (RS.pointcount < 2)
        return;   // the bounds are 0, or those of the one point
    RS.Xmin = bound_value(0, axes_[0].lo);
    RS.Ymin = bound_value(1, axes_[1].lo);
    RS.Zmin = bound_value(2, axes_[2].lo);
    RS.Xmax = bound_value(0, axes_[0].hi);
    RS.Ymax = bound_value(1, axes_[1].hi);
    RS.Zmax = bound_value(2, axes_[2].hi);
}

} // namespace

void get_dimensions()
{
    read_header();
    BoundsScan scan;
    if (RS.pointcount > 0)
        each_chunk(work_of(scan), Pass::read_only);
    scan.finish();
}

// The records as one chunk: what the scan finds does not depend on where
// the chunks end.
void scan_point_records(std::uint32_t* words)
{
    BoundsScan scan;
    if (RS.pointcount > 0)
        scan.take(words, RS.pointcount);
    scan.finish();
}
