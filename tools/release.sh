#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds every release artifact of kaldofen into dist/, each from a fresh
# build-release-TARGET directory, without the tests (CI runs those on the
# same sources), then writes dist/SHA256SUMS over them. Each package holds
# both programs, kaldofen and kaldofen-preview, with their manual pages:
#
#   kaldofen_VERSION_ARCH.deb                the native build, linked to the
#                                            system's libraries, with
#                                            Debian's build flags
#   kaldofen-VERSION-linux-ARCH.tar.gz       static, for each linux-ARCH
#                                            that CMakePresets.json marks
#                                            for release (tools/targets.py
#                                            release: x86_64 natively, the
#                                            others cross-built)
#   kaldofen-VERSION-windows-x86_64.zip      MinGW-w64, static, with the
#                                            manual pages as MANUAL.TXT
#                                            and MANUAL-PREVIEW.TXT, and
#                                            the page below
#   kaldofen-VERSION-web.html                the page: both programs as
#                                            WebAssembly (WASI) in one
#                                            self-contained HTML file
#
# The packages are CPack's (cmake/packaging.cmake); the cross targets use
# the toolchain files in cmake/toolchains/; the page is the WASI build's
# (cmake/page.cmake), made first, since the zip carries it.
# tools/check_release.sh checks the result.
#
# The same commit rebuilds to the same bytes, wherever it is checked out:
# every time stamp (archive members, the Windows program's header) is
# SOURCE_DATE_EPOCH, by default the commit's time (outside a git checkout,
# that of packaging/changelog's first entry); the build paths are mapped
# to "." in what the compiler writes; every package lists its members in
# name order, with modes that no umask changes, owned by root (0:0) in the
# tarballs and the Debian package, with no owner in the zip.
#
#   tools/release.sh [--help]
#
# JOBS sets the parallel build jobs (default: the number of processors).
# Needs cmake, dpkg and dpkg-dev, GNU tar, gzip, zip, unzip, groff and col
# (groff-base, bsdextrautils), the cross compilers (g++-TRIPLE, and
# g++-mingw-w64-x86-64) and the static C++ libraries they come with, and
# for the page clang-14 and lld-14 with the wasm32 libraries (wasi-libc,
# libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32) and node.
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
# The release targets as CMakePresets.json marks them (tools/targets.py):
# each line a preset, its release name, its toolchain file and its triple.
targets=$(tools/targets.py release)
triples=$(tools/targets.py triples)
compilers=()
for triple in $triples; do
    compilers+=("$triple-g++")
done
for tool in cmake cpack dpkg-buildflags dpkg-parsechangelog dpkg-shlibdeps tar gzip zip unzip groff col \
    "${compilers[@]}" x86_64-w64-mingw32-g++-posix clang++-14 wasm-ld-14 node; do
    command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 2; }
done
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
root=$PWD
dist=$root/dist

# The one time of the release. The linker and strip put it into the
# Windows program's header, CPack into the members of its archives.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
        SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
    fi
fi
export SOURCE_DATE_EPOCH
echo "== time stamp $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'))"
# No build path in the objects: the source and build directories are
# "." and ./build-release-TARGET in the debugging information (and so in
# the build ID that the linker computes over it) and in __FILE__.
map_paths="-ffile-prefix-map=$root=."

# normalise_package PACKAGE SCRATCH: PACKAGE written again from what it
# holds (unpacked in SCRATCH), in the one form that the same sources give
# wherever and by whomever they are built: the members in name order,
# each of the time SOURCE_DATE_EPOCH, with the modes u=rwX,go=rX whatever
# the umask, owned by root (tar, deb) or with no owner or extra time field
# (zip -X). CPack's own archives take their members in the order the file
# system lists them, owned by whoever builds, and its Debian package's
# Installed-Size adds up the sizes the file system gives its directories;
# here that is counted as dpkg-gencontrol does (each file's size in KiB
# rounded up, 1 for anything else) and dpkg-deb writes the package.
normalise_package() {
    local package=$1 scratch=$2
    # (called as a condition, so no command's failure ends it by itself)
    rm -rf "$scratch" && mkdir -p "$scratch" || return 1
    case $package in
        *.deb) dpkg-deb -R "$package" "$scratch" ;;
        *.tar.gz) tar -xzf "$package" -C "$scratch" ;;
        *.zip) unzip -q "$package" -d "$scratch" ;;
    esac || return 1
    chmod -R u=rwX,go=rX "$scratch" &&
        find "$scratch" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} + &&
        rm -f "$package" || return 1
    case $package in
        *.deb)
            local size
            size=$(find "$scratch" -path "$scratch/DEBIAN" -prune -o -printf '%y %s\n' |
                awk '{ n += $1 == "f" || $1 == "l" ? int(($2 + 1023) / 1024) : 1 } END { print n }') &&
                sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$scratch/DEBIAN/control" &&
                dpkg-deb --root-owner-group -Zxz --build "$scratch" "$package"
            ;;
        *.tar.gz)
            (cd "$scratch" && find . -mindepth 1 -type f -printf '%P\0' | LC_ALL=C sort -z |
                tar --null --no-recursion -T - -cf - --format=gnu --owner=0 --group=0 --numeric-owner) |
                gzip -9n >"$package"
            ;;
        *.zip)
            (cd "$scratch" && find . -mindepth 1 -type f -printf '%P\n' | LC_ALL=C sort |
                TZ=UTC0 zip -q -X -D -9 "$package" -@)
            ;;
    esac
}

# release_build NAME GENERATOR CXXFLAGS [CMAKE ARGUMENTS...]: configures
# and builds build-release-NAME from nothing with the compiler flags
# CXXFLAGS, packs it with CPack's GENERATOR and moves the package into
# dist/.
release_build() {
    local name=$1 generator=$2 flags=$3
    shift 3
    local dir=build-release-$name
    local log=$dir/release.log
    echo "== $name ($generator)"
    rm -rf "$dir"
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALDOFEN_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$map_paths${flags:+ $flags}" "$@" >"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! configuring $name failed" >&2; return 1; }
    cmake --build "$dir" -j"$jobs" --target kaldofen kaldofen-preview >>"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! building $name failed" >&2; return 1; }
    (cd "$dir" && cpack -G "$generator" -B "$PWD/packages") >>"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! packing $name failed" >&2; return 1; }
    local package
    for package in "$dir"/packages/*.deb "$dir"/packages/*.tar.gz "$dir"/packages/*.zip; do
        [ -e "$package" ] || continue
        normalise_package "$root/$package" "$dir/normalised" >>"$log" 2>&1 ||
            { cat "$log" >&2; echo "!! writing $(basename "$package") again failed" >&2; return 1; }
        cp "$package" "$dist/"
        echo "   $(basename "$package")"
    done
}

# release_page: the page from a WASI build in build-release-wasm, into
# dist/. The build type is the wasm preset's, so the page is the one that
# its build makes and its test drives. The build maps its own paths out
# of the modules (CMakeLists.txt) and its link optimises nothing, so that
# the page is the same whether binaryen is installed or not.
release_page() {
    local dir=build-release-wasm
    local log=$dir/release.log
    echo "== wasm (the page)"
    rm -rf "$dir"
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake \
        -DCMAKE_BUILD_TYPE=Release -DKALDOFEN_TESTS=OFF >"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! configuring wasm failed" >&2; return 1; }
    cmake --build "$dir" -j"$jobs" --target kaldofen_page >>"$log" 2>&1 ||
        { cat "$log" >&2; echo "!! building the page failed" >&2; return 1; }
    page=$(echo "$dir"/kaldofen-*-web.html)
    [ -f "$page" ] || { echo "!! the wasm build made no page" >&2; return 1; }
    cp "$page" "$dist/"
    page=$dist/$(basename "$page")
    echo "   $(basename "$page")"
}

rm -rf "$dist"
mkdir -p "$dist"

release_page

# The Debian package is built as Debian builds its own: with the flags
# dpkg-buildflags gives (fortified functions, stack protector, full RELRO).
# None of them changes the floating-point rules.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
release_build deb DEB "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
unset DEB_BUILD_MAINT_OPTIONS

# Static programs in every tarball and the zip; the zip carries the page.
# (The list on its own descriptor: the builds keep the standard input.)
while read -r -u 3 preset name toolchain triple; do
    case $name in
        linux-x86_64) release_build "$preset" TGZ "" -DCMAKE_EXE_LINKER_FLAGS=-static ;;
        linux-*) release_build "$preset" TGZ "" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKALDOFEN_TRIPLE="$triple" ;;
        windows-*) release_build "$preset" ZIP "" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKALDOFEN_WEB_PAGE="$page" ;;
        *) echo "!! no way to release $name" >&2; exit 1 ;;
    esac
done 3<<<"$targets"

# Every artifact once, and nothing else: the Debian package, the page, and
# one package for each release target.
count=$(find "$dist" -maxdepth 1 -type f | wc -l)
expected=$(($(wc -l <<<"$targets") + 2))
if [ "$count" -ne "$expected" ]; then
    echo "!! expected $expected artifacts in dist/, found $count" >&2
    ls -l "$dist" >&2
    exit 1
fi
(cd "$dist" && sha256sum -- *.deb *.tar.gz *.zip *.html >SHA256SUMS)
echo "== dist/"
ls -l "$dist"
