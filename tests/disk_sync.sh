#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The kaldofen authors
#
# A disk that fails after the writes: a status 0 must mean the points are
# on the disk. The model lies on a small ext4 file system in an image on
# a loop device, the image in a tmpfs of its own. Once the model is
# written and synced, its blocks are punched out of the image and the
# tmpfs is filled: the rescale's writes then land in the page cache as
# ever, but taking them down to the device fails (ENOSPC). A run that
# did not wait for the disk would end with 0 and leave the old points
# on the device; the run must end with status 1 and "can't write file".
# A report on the same file writes nothing, waits for nothing, and ends
# with 0. The model is the fixture's, made by its writer (kaldofen_model).
#
#   tests/disk_sync.sh path/to/kaldofen path/to/kaldofen_model
#
# Needs root, a loop device, mkfs.ext4, filefrag and fallocate. Exits 77
# (skipped) where one is missing; 1 if CI is set.
set -euo pipefail

case ${1:-} in
    -h | --help)
        sed -n '5,19p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
esac
if [ $# -ne 2 ]; then
    echo "usage: tests/disk_sync.sh path/to/kaldofen path/to/kaldofen_model" >&2
    exit 2
fi

skip() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $1, and CI is set: disk_sync must run here"
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}

bin=$(realpath "$1")
writer=$(realpath "$2")
[ "$(id -u)" -eq 0 ] || skip "not root: no file system can be mounted"
for tool in mkfs.ext4 filefrag fallocate losetup; do
    command -v $tool >/dev/null || skip "$tool not found (apt-get install e2fsprogs util-linux)"
done

work=$(mktemp -d)
dev=
cleanup() {
    mountpoint -q "$work/ext4" && umount "$work/ext4"
    [ -z "$dev" ] || losetup -d "$dev"
    mountpoint -q "$work/store" && umount "$work/store"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/store" "$work/ext4"
mount -t tmpfs -o size=4m tmpfs "$work/store" || skip "cannot mount a tmpfs"
truncate -s 32M "$work/store/image"
mkfs.ext4 -q -F "$work/store/image"
dev=$(losetup -f --show "$work/store/image") || skip "no loop device"
mount "$dev" "$work/ext4"

model=$work/ext4/model.bin
read -r _ points < <("$writer" sizes)
# x 1.5, y -2, z 0.25, as many times as the fixture's three chunks.
# shellcheck disable=SC2046
printf '3fc00000 c0000000 3e800000\n%.0s' $(seq "$points") | "$writer" write "$model" 2 5
cp "$model" "$work/before.bin"
sync "$model"

# Every block of the model, punched out of the image: the tmpfs gives the
# pages back, and the loop device needs new ones to write them again.
while read -r start end; do
    fallocate -p -o $((start * 4096)) -l $(((end - start + 1) * 4096)) "$work/store/image"
done < <(filefrag -v -b4096 "$model" | awk '/^ *[0-9]+:/ { gsub(/\.\./, " "); sub(/:$/, "", $5); print $4, $5 }')
dd if=/dev/zero of="$work/store/fill" bs=64k 2>/dev/null || true   # ends when the tmpfs is full

failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

status=0
"$bin" "$model" >"$work/report.out" 2>"$work/report.err" || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/report.err" ]; then
    fail "a report on the full device: status $status, stderr '$(cat "$work/report.err")'"
else
    echo "report: status 0, nothing to wait for"
fi

status=0
"$bin" "$model" SX=2 >"$work/out" 2>"$work/err" || status=$?
want=$'\n'"can't write file '$model'"
if [ "$status" -ne 1 ] || [ "$(tail -c $((${#want} + 1)) "$work/out")" != "$want" ] || [ -s "$work/err" ]; then
    fail "a rescale whose points could not reach the disk: status $status, output:"
    sed 's/^/    /' "$work/out" "$work/err"
else
    echo "rescale: status 1, can't write file"
fi

echo "$failures failures"
[ "$failures" -eq 0 ]
