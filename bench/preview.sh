#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times kaldofen-preview's drawing of a model beside kaldofen's own
# rescale of the same model, alternating in one run: the SVG of
# `kaldofen-preview --before A B` on two copies of the model, to the
# standard output (the null device) and with `-o` into a file, against
# `kaldofen B SA=1`. Two models of 32,767 points and no polygons: random
# points, uniform in a cube of side 200 (a fixed seed, so every run draws
# the same), and points that are all (1, 2, 3), bench/run.sh's. Public
# tools only: bash (5 or later, for EPOCHREALTIME), coreutils, awk, and
# Python 3 to write the random model; valgrind if present.
#
#   bench/preview.sh [path/to/build] [runs]
#
# Prints, for each model, the size of the SVG, its elements and its marks
# of points (a circle, or a run of dots along a row), the median
# wall times of the drawing, of the drawing into a file and of the rescale
# over the runs, the drawing's ratios to the rescale, and the instructions
# of each whole process (callgrind). Defaults: the build/ beside this
# script, 60 runs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
take_help_options "$0" "$@"
build=${1:-$here/../build}
runs=${2:-60}
bin=$build/kaldofen
preview=$build/kaldofen-preview
[ -x "$bin" ] && [ -x "$preview" ] || { echo "no kaldofen and kaldofen-preview in $build: build first" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 not found: it writes the random model" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The header (no polygons, 32,767 = ff 7f points), then each point record:
# x, y and z, and a 12-byte tail of zeros.
python3 - "$work" <<'PY'
import random, struct, sys
n = 32767
rng = random.Random(24)
with open(sys.argv[1] + '/random.bin', 'wb') as f:
    f.write(struct.pack('<hh', 0, n))
    for _ in range(n):
        f.write(struct.pack('<fff', *(rng.uniform(-100, 100) for _ in range(3))) + bytes(12))
with open(sys.argv[1] + '/equal.bin', 'wb') as f:
    f.write(struct.pack('<hh', 0, n) + (struct.pack('<fff', 1, 2, 3) + bytes(12)) * n)
PY

# The elements of an SVG, and its marks of points: a circle each, or a
# run of dots along a row of a path of points.
elements() { grep -o '<[a-z]' | wc -l; }
marks() { grep -o '<circle\|[Mm]-\{0,1\}[0-9]* -\{0,1\}[0-9]*h[0-9]' | wc -l; }

count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ { print $NF }'
}

echo "$runs runs each, the drawing, the drawing into a file and the rescale alternating"
for model in random equal; do
    before=$work/$model.bin
    after=$work/$model-after.bin
    cp "$before" "$after"
    svg=$work/$model.svg
    "$preview" --before "$before" "$after" -o "$svg"
    : >"$work/draw"
    : >"$work/file"
    : >"$work/rescale"
    for round in $(seq "$runs"); do
        if [ $((round % 2)) -eq 0 ]; then
            time_us "$preview" --before "$before" "$after" >>"$work/draw"
            time_us "$preview" --before "$before" "$after" -o "$svg" >>"$work/file"
            time_us "$bin" "$after" SA=1 >>"$work/rescale"
        else
            time_us "$bin" "$after" SA=1 >>"$work/rescale"
            time_us "$preview" --before "$before" "$after" -o "$svg" >>"$work/file"
            time_us "$preview" --before "$before" "$after" >>"$work/draw"
        fi
    done
    draw=$(median <"$work/draw")
    file=$(median <"$work/file")
    rescale=$(median <"$work/rescale")
    printf '%s: SVG %d bytes, %d elements, %d marks; median wall time: drawing %d us, into a file %d us, rescale %d us\n' \
        "$model" "$(stat -c %s "$svg")" "$(elements <"$svg")" "$(marks <"$svg")" "$draw" "$file" "$rescale"
    awk -v m="$model" -v d="$draw" -v f="$file" -v r="$rescale" \
        'BEGIN { printf "%s: drawing/rescale %.1f, into a file/rescale %.1f\n", m, d / r, f / r }'
    if command -v valgrind >/dev/null; then
        printf '%s: instructions: drawing %s, rescale %s\n' "$model" \
            "$(count "$preview" --before "$before" "$after")" "$(count "$bin" "$after" SA=1)"
    fi
done
