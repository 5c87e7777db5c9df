#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
#
# Times the manual page's batch over other machines, GNU parallel with
# --trc, through the suite's stand-in for ssh (tests/ssh_stand_in.sh, in
# which every host is a folder of this machine), beside the same batch run
# here, to show what bounds it: the files' way there and back, not the
# program. Three batches of the same files, each on fresh copies:
#   here        parallel -j JOBS kaldofen {} SA=2
#   remote      parallel -S JOBS/host1,JOBS/host2 --rsync-opts=-rlDzRI --trc {} kaldofen {} SA=2
#   transfer    the same with true for kaldofen: sent, brought back
#               (unchanged, so rsync sends next to nothing back), removed
# The stand-in has no network: what it measures is parallel's logins and
# rsync's copies on one disk, a floor for a real remote batch.
#
#   bench/remote_batch.sh [path/to/kaldofen] [files] [jobs]
#
# Defaults: the build/kaldofen beside this script, 100 files of the
# largest model (2,752,432 bytes, points not all alike, so that rsync's
# compression does not make them nothing), 4 jobs a host. Needs parallel,
# rsync, python3 and bash 5 (EPOCHREALTIME).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/timing.sh
source "$here/timing.sh"
take_help_options "$0" "$@"
bin=$(realpath "${1:-$here/../build/kaldofen}")
files=${2:-100}
jobs=${3:-4}
stand_in=$here/../tests/ssh_stand_in.sh
[ -x "$bin" ] || { echo "no executable at $bin: build first" >&2; exit 2; }
for tool in parallel rsync python3; do
    command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home"
ln -s "$bin" "$work/bin/kaldofen"
export PATH=$work/bin:$PATH HOME=$work/home PARALLEL_SSH=$stand_in

# The largest legal model: 32,767 polygon records of zeros, 32,767 points
# with coordinates that differ from point to point.
python3 - "$work/model" <<'PY'
import struct, sys
count = 32767
with open(sys.argv[1], 'wb') as f:
    f.write(struct.pack('<hh', count, count) + bytes(60 * count))
    for i in range(count):
        f.write(struct.pack('<fff', i * 0.001, (i % 97) - 48.5, (i * 7919 % 1000) / 3.0) + bytes(12))
PY

# fresh: the batch folder with FILES copies of the model.
fresh() {
    rm -rf "$work/batch" && mkdir "$work/batch"
    local i
    for ((i = 0; i < files; i++)); do
        cp "$work/model" "$work/batch/m$(printf '%05d' "$i").bin"
    done
}

# timed NAME COMMAND...: COMMAND run in the batch folder on fresh copies;
# prints its wall time.
timed() {
    local name=$1 start end
    shift
    fresh
    start=$EPOCHREALTIME
    (cd "$work/batch" && "$@" >/dev/null)
    end=$EPOCHREALTIME
    awk -v n="$name" -v s="$start" -v e="$end" -v f="$files" \
        'BEGIN { printf "  %-9s %7.2f s  %6.1f files/s\n", n, e - s, f / (e - s) }'
}

remote=(parallel -S "$jobs/host1,$jobs/host2" --rsync-opts=-rlDzRI --trc {})
echo "$files files of $(stat -c %s "$work/model") bytes, $jobs jobs a host, 2 hosts"
timed here bash -c 'ls m*.bin | parallel -j "$0" kaldofen {} SA=2' "$((2 * jobs))"
timed remote bash -c 'ls m*.bin | "$@" kaldofen {} SA=2' _ "${remote[@]}"
timed transfer bash -c 'ls m*.bin | "$@" true' _ "${remote[@]}"
# Every file came back rescaled once and no host kept a copy.
left=$(find "$work/home/hosts" -type f | wc -l)
echo "  files left on the hosts: $left"
