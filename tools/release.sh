#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds every release artifact of kaldofen into dist/, each from a fresh
# build-release-TARGET directory, without the tests (CI runs those on the
# same sources), then writes dist/SHA256SUMS over them:
#
#   kaldofen_VERSION_ARCH.deb                the native build, linked to the
#                                            system's libraries, with
#                                            Debian's build flags
#   kaldofen-VERSION-linux-x86_64.tar.gz     static, like the five below
#   kaldofen-VERSION-linux-i686.tar.gz
#   kaldofen-VERSION-linux-aarch64.tar.gz
#   kaldofen-VERSION-linux-s390x.tar.gz
#   kaldofen-VERSION-linux-riscv64.tar.gz
#   kaldofen-VERSION-linux-powerpc64le.tar.gz
#   kaldofen-VERSION-windows-x86_64.zip      MinGW-w64, static
#
# The packages are CPack's (cmake/packaging.cmake); the cross targets use
# the toolchain files in cmake/toolchains/. tools/check_release.sh checks
# the result.
#
#   tools/release.sh [--help]
#
# JOBS sets the parallel build jobs (default: the number of processors).
# Needs cmake, dpkg-dev, the cross compilers (g++-TRIPLE, and
# g++-mingw-w64-x86-64) and the static C++ libraries they come with.
set -euo pipefail

usage() {
    # the comment block after the licence line
    awk 'NR > 2 && !/^#/ { exit } NR > 2 { sub(/^# ?/, ""); print }' "$0"
}
case ${1:-} in
    -h | --help) usage; exit 0 ;;
    "") ;;
    *) usage >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps gzip i686-linux-gnu-g++ aarch64-linux-gnu-g++ \
    s390x-linux-gnu-g++ riscv64-linux-gnu-g++ powerpc64le-linux-gnu-g++ x86_64-w64-mingw32-g++-posix; do
    command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 2; }
done
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
dist=$PWD/dist

# release_build NAME GENERATOR [CMAKE ARGUMENTS...]: configures and builds
# build-release-NAME from nothing, packs it with CPack's GENERATOR and
# moves the package into dist/.
release_build() {
    local name=$1 generator=$2
    shift 2
    local dir=build-release-$name
    local log=$dir/release.log
    echo "== $name ($generator)"
    rm -rf "$dir"
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDOFEN_TESTS=OFF "$@" >"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! configuring $name failed" >&2; return 1; }
    cmake --build "$dir" -j"$jobs" --target kaldofen >>"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! building $name failed" >&2; return 1; }
    (cd "$dir" && cpack -G "$generator" -B "$PWD/packages") >>"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! packing $name failed" >&2; return 1; }
    local package
    for package in "$dir"/packages/*.deb "$dir"/packages/*.tar.gz "$dir"/packages/*.zip; do
        [ -e "$package" ] || continue
        cp "$package" "$dist/"
        echo "   $(basename "$package")"
    done
}

rm -rf "$dist"
mkdir -p "$dist"

# The Debian package is built as Debian builds its own: with the flags
# dpkg-buildflags gives (fortified functions, stack protector, full RELRO).
# None of them changes the floating-point rules.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
release_build deb DEB \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
unset DEB_BUILD_MAINT_OPTIONS

release_build x86_64 TGZ -DCMAKE_EXE_LINKER_FLAGS=-static
for target in i686 aarch64 s390x riscv64 powerpc64le; do
    release_build "$target" TGZ -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$target.cmake
done
release_build mingw64 ZIP -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw64.cmake

# Every artifact once, and nothing else.
count=$(find "$dist" -maxdepth 1 -type f | wc -l)
if [ "$count" -ne 8 ]; then
    echo "!! expected 8 artifacts in dist/, found $count" >&2
    ls -l "$dist" >&2
    exit 1
fi
(cd "$dist" && sha256sum -- *.deb *.tar.gz *.zip >SHA256SUMS)
echo "== dist/"
ls -l "$dist"
