#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The kaldofen authors
#
# Cross-builds kaldofen and its tests for one target and runs the whole
# suite there, through the target's workflow preset in CMakePresets.json:
# under qemu user-mode emulation (aarch64, s390x, riscv64, powerpc64le),
# directly (i686: the kernel runs 32-bit x86 programs), or under Wine
# (mingw64, with one wineserver for the suite, started and stopped by
# CTest), with GoogleTest built for the target from the sources Debian
# ships in /usr/src/googletest.
#
#   tools/cross_test.sh TARGET
#
# TARGET is aarch64, s390x, riscv64, powerpc64le, i686, i686-debug (i686
# without optimisation) or mingw64. Builds in build-TARGET with
# cmake/toolchains/linux.cmake, given the target's triple (aarch64-linux-gnu,
# i686-linux-gnu for both i686 builds, ...), or cmake/toolchains/mingw64.cmake;
# the same as `cmake --workflow --preset TARGET`.
set -euo pipefail

usage() {
    sed -n '5,19p' "$0" | sed 's/^# \{0,1\}//'
}

case ${1:-} in
    -h | --help)
        usage
        exit 0
        ;;
    aarch64 | s390x | riscv64 | powerpc64le | i686 | i686-debug | mingw64) ;;
    *)
        usage >&2
        exit 2
        ;;
esac
cd "$(dirname "$0")/.."
exec cmake --workflow --preset "$1"
