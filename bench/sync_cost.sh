#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a rescale's wait for the disk costs: the rescale floor
# (kaldofen_floor FILE rescale, which waits as the tool does) against the
# same without the wait (kaldofen_floor FILE rescale unsynced), on a
# model of 32,767 points (786,412 bytes) and one of 40 points (964
# bytes), alone and as a batch of many small files on every
# processor at once (xargs -P). Run it once with the files on a disk
# and once on a tmpfs: the folder is mktemp's, so TMPDIR=/dev/shm puts
# them in memory. Public tools only: bash 5, coreutils, awk, xargs.
#
#   bench/sync_cost.sh [path/to/kaldofen_floor] [runs] [files]
#
# Prints the median wall time of each over the runs (the two alternating)
# and the batch's files per second each way. Defaults: the build's
# kaldofen_floor beside this script, 60 runs, 2000 files.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
take_help_options "$0" "$@"
floor=${1:-$here/../build/kaldofen_floor}
runs=${2:-60}
files=${3:-2000}
[ -x "$floor" ] || { echo "no floor program at $floor: build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count point records of x 1, y 2, z 3 and a zero tail, after a header of
# no polygons: printf repeats its format once per argument.
make_model() {
    local record='\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40'
    record+='\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00'"$(printf '\\x%02x\\x%02x' $(($2 & 255)) $(($2 >> 8)))" >"$1"
    # shellcheck disable=SC2046
    printf "$record%.0s" $(seq "$2") >>"$1"
}

one_file() {
    local name=$1 points=$2 round synced unsynced
    make_model "$work/$name.bin" "$points"
    : >"$work/synced"
    : >"$work/unsynced"
    for round in $(seq "$runs"); do
        if [ $((round % 2)) -eq 0 ]; then
            time_us "$floor" "$work/$name.bin" rescale >>"$work/synced"
            time_us "$floor" "$work/$name.bin" rescale unsynced >>"$work/unsynced"
        else
            time_us "$floor" "$work/$name.bin" rescale unsynced >>"$work/unsynced"
            time_us "$floor" "$work/$name.bin" rescale >>"$work/synced"
        fi
    done
    synced=$(median <"$work/synced")
    unsynced=$(median <"$work/unsynced")
    echo "$name ($(stat -c %s "$work/$name.bin") bytes): waits $synced us, without the wait $unsynced us," \
        "the wait $((synced - unsynced)) us"
}

batch() {
    local how=$1 t0 t1
    t0=${EPOCHREALTIME/./}
    find "$work/batch" -name '*.bin' -print0 | xargs -0 -P "$(nproc)" -I{} "$floor" {} rescale $how
    t1=${EPOCHREALTIME/./}
    echo $((files * 1000000 / (t1 - t0)))
}

echo "files in $work ($(df -T "$work" | awk 'NR == 2 { print $2 }'))"
one_file most_points 32767
one_file small 40
mkdir "$work/batch"
make_model "$work/batch/0.bin" 40
for i in $(seq 1 $((files - 1))); do cp "$work/batch/0.bin" "$work/batch/$i.bin"; done
echo "batch of $files small files, xargs -P $(nproc): waits $(batch '') files/s," \
    "without the wait $(batch unsynced) files/s"
