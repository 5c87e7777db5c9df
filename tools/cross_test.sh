#!/usr/bin/env bash
# Cross-builds kaldofen and its tests for one target and runs the whole
# suite there: under qemu user-mode emulation (aarch64, s390x, riscv64,
# powerpc64le), directly (i686: the kernel runs 32-bit x86 programs), or
# under Wine (mingw64), with GoogleTest built for the target from the
# sources Debian ships in /usr/src/googletest.
#
#   tools/cross_test.sh TARGET [BUILD_TYPE]
#
# TARGET names a toolchain file in cmake/toolchains/. Builds in
# build-TARGET (build-TARGET-BUILD_TYPE for another type than the default).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: tools/cross_test.sh TARGET [BUILD_TYPE]}
type=${2:-RelWithDebInfo}
toolchain=cmake/toolchains/$target.cmake
[ -f "$toolchain" ] || { echo "no toolchain file $toolchain" >&2; exit 2; }
dir=build-$target
[ "$type" = RelWithDebInfo ] || dir=$dir-$type
gtest=${KALDOFEN_GTEST_SOURCE:-/usr/src/googletest}
jobs=$(nproc 2>/dev/null || echo 2)

if [ "$target" = mingw64 ]; then
    # One wineserver for the whole suite: starting one per run costs far
    # more than the runs. The prefix is made once, before anything runs.
    export WINEPREFIX=${WINEPREFIX:-$PWD/$dir/wineprefix}
    export WINEDEBUG=-all
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1
    trap 'wineserver -k || true' EXIT
    wineboot -i >/dev/null 2>&1 || true
fi

cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$type" \
    -DKALDOFEN_TESTS=ON -DKALDOFEN_GTEST_SOURCE="$gtest"
cmake --build "$dir" -j"$jobs"
ctest --test-dir "$dir" --output-on-failure -j"$jobs"
