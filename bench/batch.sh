#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
#
# Times a batch of small model files rescaled on all cores, the way the
# manual page's batch example runs it (find -print0 | xargs -0 -P N -I{}),
# against the same batch run with the floor program (bench/floor.cpp,
# built by CMake as kaldofen_floor, which reads, multiplies by 1 and
# writes each file's point block and does nothing else). For a small file
# a run is mostly the start and end of a process, so the floor shows what
# is left to kaldofen's own work. Public tools only: bash (5 or later, for
# EPOCHREALTIME), coreutils, findutils, awk.
#
#   bench/batch.sh [path/to/kaldofen] [files] [rounds]
#
# Defaults: the build/kaldofen beside this script, 10000 files, 5 rounds.
# Each round runs the kaldofen batch (SA=2) and the floor batch, the floor
# first every other round; prints the median files per second of each.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
take_help_options "$0" "$@"
bin=${1:-$here/../build/kaldofen}
files=${2:-10000}
rounds=${3:-5}
floor=$(dirname "$bin")/kaldofen_floor
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 2; }
[ -x "$floor" ] || { echo "no floor program at $floor: build first" >&2; exit 2; }
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One model of 2 polygon records (zeros) and 40 point records, x, y, z of
# 1, 2, 3 and 0.5, -4, 8 by turns, 12-byte tails of zeros: 1,084 bytes.
points=40
size=$((4 + 2 * 60 + points * 24))
make_template() {
    local a='\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40'
    local b='\x00\x00\x00\x3f\x00\x00\x80\xc0\x00\x00\x00\x41'
    local tail='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x02\x00\x28\x00' >"$work/template"
    head -c 120 /dev/zero >>"$work/template"
    # shellcheck disable=SC2046
    printf "$a$tail$b$tail%.0s" $(seq $((points / 2))) >>"$work/template"
    [ "$(stat -c %s "$work/template")" -eq "$size" ]
}

# The files, m00000.bin and on: the template doubled until there are
# enough copies, cut into files by one split.
make_files() {
    local copies=1
    cp "$work/template" "$work/copies"
    while [ "$copies" -lt "$files" ]; do
        cat "$work/copies" "$work/copies" >"$work/twice"
        mv "$work/twice" "$work/copies"
        copies=$((copies * 2))
    done
    mkdir "$work/models"
    head -c $((size * files)) "$work/copies" |
        split -b "$size" -d -a 6 --additional-suffix=.bin - "$work/models/m"
    rm "$work/copies"
    [ "$(find "$work/models" -name '*.bin' | wc -l)" -eq "$files" ]
}

# Files per second of one batch: PROGRAM WORD runs as PROGRAM FILE WORD
# on every file, all cores busy; any failing run fails the benchmark.
batch() {
    local t0 t1
    t0=${EPOCHREALTIME/./}
    find "$work/models" -name '*.bin' -print0 | xargs -0 -P "$jobs" -I{} "$1" {} "$2" >/dev/null
    t1=${EPOCHREALTIME/./}
    awk -v n="$files" -v us=$((t1 - t0)) 'BEGIN { printf "%.0f\n", n / (us / 1e6) }'
}

make_template
make_files
: >"$work/kaldofen"
: >"$work/floor"
for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 0 ]; then
        batch "$bin" SA=2 >>"$work/kaldofen"
        batch "$floor" rescale >>"$work/floor"
    else
        batch "$floor" rescale >>"$work/floor"
        batch "$bin" SA=2 >>"$work/kaldofen"
    fi
done

# Every file was scaled by 2 once a round: x runs from 2^rounds.
want=$(awk -v r="$rounds" 'BEGIN { printf "%.10f", 2 ^ r * 0.5 }')
"$bin" "$work/models/m000000.bin" | grep -q -- "$want <= x <=" ||
    { echo "the batch did not scale the files" >&2; exit 1; }

k=$(median <"$work/kaldofen")
f=$(median <"$work/floor")
echo "$files files of $points points ($size bytes), $rounds rounds, xargs -P $jobs -I{}"
echo "kaldofen SA=2: $k files/s (rounds: $(sort -n "$work/kaldofen" | paste -sd ' '))"
echo "floor rescale: $f files/s (rounds: $(sort -n "$work/floor" | paste -sd ' '))"
awk -v k="$k" -v f="$f" 'BEGIN { printf "kaldofen/floor time %.2f\n", f / k }'
