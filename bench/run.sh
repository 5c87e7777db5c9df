#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times kaldofen on the largest legal model file (32,767 polygons and
# 32,767 points, 2,752,432 bytes) against the floor of each job: the
# program bench/floor.cpp (built by CMake as kaldofen_floor), which reads
# the header and the point block once and, for a rescale, multiplies and
# writes it once, with nothing else; and dd reading and writing the whole
# file. Public tools only: bash (5 or later, for EPOCHREALTIME), coreutils,
# awk; strace and valgrind if present.
#
#   bench/run.sh [path/to/kaldofen] [runs]
#
# Prints the median wall time of each command over the runs (each job
# alternating with its floor, so that both see the same machine), the
# ratios to the floors, the instructions of the whole process (callgrind)
# and the system calls of one rescale by kind. Defaults: the
# build/kaldofen beside this script, 60 runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
take_help_options "$0" "$@"
bin=${1:-$here/../build/kaldofen}
runs=${2:-60}
floor=$(dirname "$bin")/kaldofen_floor
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 2; }
[ -x "$floor" ] || { echo "no floor program at $floor: build first" >&2; exit 2; }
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

make_largest
echo "file: $(stat -c %s "$file") bytes, $runs runs each"
run_one() {
    case $1 in
        report) time_us "$bin" "$file" ;;
        read_floor) time_us "$floor" "$file" ;;
        rescale) time_us "$bin" "$file" SA=1 ;;
        rescale_floor) time_us "$floor" "$file" rescale ;;
        dd) time_us dd if="$file" of="$file" bs=1M conv=notrunc status=none ;;
    esac
}
# Each job alternates with its own floor, which comes first every other
# round; dd, which leaves 2.7 MB of dirty pages behind, runs on its own.
alternate() {
    local a=$1 b=$2 round
    : >"$work/$a"
    : >"$work/$b"
    for round in $(seq "$runs"); do
        if [ $((round % 2)) -eq 0 ]; then
            run_one "$a" >>"$work/$a"
            run_one "$b" >>"$work/$b"
        else
            run_one "$b" >>"$work/$b"
            run_one "$a" >>"$work/$a"
        fi
    done
}
alternate report read_floor
alternate rescale rescale_floor
: >"$work/dd"
for _ in $(seq "$runs"); do run_one dd >>"$work/dd"; done
for name in report read_floor rescale rescale_floor dd; do
    declare "$name=$(median <"$work/$name")"
done
printf 'median wall time: report %d us, rescale %d us, read floor %d us, rescale floor %d us, dd %d us\n' \
    "$report" "$rescale" "$read_floor" "$rescale_floor" "$dd"
awk -v r="$report" -v s="$rescale" -v rf="$read_floor" -v sf="$rescale_floor" \
    'BEGIN { printf "rescale/floor %.2f, report/read floor %.2f\n", s / sf, r / rf }'

if command -v valgrind >/dev/null; then
    count() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            awk '/Collected/ { print $NF }'
    }
    printf 'instructions: report %s, rescale %s, read floor %s, rescale floor %s\n' \
        "$(count "$bin" "$file")" "$(count "$bin" "$file" SA=1)" \
        "$(count "$floor" "$file")" "$(count "$floor" "$file" rescale)"
else
    echo "valgrind not found: instructions not counted"
fi

if command -v strace >/dev/null; then
    strace -f -c -o "$work/calls" "$bin" "$file" SA=1 >/dev/null
    echo "system calls of one rescale (SA=1):"
    awk 'NR > 2 && $0 !~ /^-/ { printf "  %-16s %s\n", $NF, $4 }' "$work/calls"
else
    echo "strace not found: system calls not counted"
fi
