#!/usr/bin/env bash
# Times kaldofen on the largest legal model file (32,767 polygons and
# 32,767 points, 2,752,432 bytes) against the floor of reading and writing
# that file once with dd. Public tools only: bash (5 or later, for
# EPOCHREALTIME), coreutils, awk, strace if present.
#
#   bench/run.sh [path/to/kaldofen] [runs]
#
# Prints the median wall time of each command over the runs (alternating,
# so that all three see the same machine), the ratios to dd, and the
# system calls of one rescale by kind.
set -euo pipefail

bin=${1:-build/kaldofen}
runs=${2:-21}
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/largest.bin

# The header (32767 = ff 7f, twice), 32,767 polygon records of zeros, then
# 32,767 point records of x 1.0, y 2.0, z 3.0 and a 12-byte tail.
# printf repeats its format once per argument; %.0s prints none of them.
make_largest() {
    local record='\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40'
    record+='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\xff\x7f\xff\x7f' >"$file"
    head -c $((60 * 32767)) /dev/zero >>"$file"
    # shellcheck disable=SC2046
    printf "$record%.0s" $(seq 32767) >>"$file"
}

# Wall time of one run in microseconds, from bash's own clock (no extra
# process around the command).
time_us() {
    local t0 t1
    t0=${EPOCHREALTIME/./}
    "$@" >/dev/null
    t1=${EPOCHREALTIME/./}
    echo $((t1 - t0))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

make_largest
echo "file: $(stat -c %s "$file") bytes, $runs runs each"
: >"$work/report" >"$work/rescale" >"$work/dd"
for _ in $(seq "$runs"); do
    time_us "$bin" "$file" >>"$work/report"
    time_us "$bin" "$file" SA=1 >>"$work/rescale"
    time_us dd if="$file" of="$file" bs=1M conv=notrunc status=none >>"$work/dd"
done
report=$(median <"$work/report")
rescale=$(median <"$work/rescale")
floor=$(median <"$work/dd")
printf 'median wall time: report %d us, rescale %d us, dd %d us\n' "$report" "$rescale" "$floor"
awk -v r="$report" -v s="$rescale" -v d="$floor" \
    'BEGIN { printf "rescale/dd %.2f, report/dd %.2f\n", s / d, r / d }'

if command -v strace >/dev/null; then
    strace -f -c -o "$work/calls" "$bin" "$file" SA=1 >/dev/null
    echo "system calls of one rescale (SA=1):"
    awk 'NR > 2 && $0 !~ /^-/ { printf "  %-16s %s\n", $NF, $4 }' "$work/calls"
else
    echo "strace not found: system calls not counted"
fi
