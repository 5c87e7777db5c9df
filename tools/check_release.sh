#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the artifacts that tools/release.sh left in dist/:
#
#  - the Debian package: lintian reports no error and no warning; it holds
#    /usr/bin/kaldofen and /usr/bin/kaldofen-preview, their gzipped manual
#    pages, the copyright, the changelog and the sample model; its
#    Description is packaging/description.txt's text and it carries the
#    version of project() in CMakeLists.txt; unpacked into a scratch root
#    (dpkg -x), its programs run here;
#  - each Linux tarball: the two programs (static, stripped, for the
#    machine its preset in CMakePresets.json names), their manual pages,
#    LICENSE, README and the sample, cube.bin; its programs run here,
#    directly or under the emulator its preset names (qemu-ARCH-static);
#  - the Windows zip: KALDOFEN.EXE and KALDOFEN-PREVIEW.EXE (for the
#    machine its preset names, stripped, no MinGW DLL), LICENSE.TXT, README.TXT, MANUAL.TXT and
#    MANUAL-PREVIEW.TXT with CR LF line ends, the manuals plain ASCII (no
#    overstrikes, no escape sequences), at most 80 columns wide and the
#    pages of this version, CUBE.BIN the sample, README.TXT's first
#    session run under wine cmd as it shows (tests/wine_readme.py), and
#    the page, the same bytes as dist/'s; the programs run under Wine;
#  - the page, kaldofen-VERSION-web.html: self-contained, loading nothing
#    (no http or https URL but an XML namespace's name, every src and href
#    a data: URL, no stylesheet or script of its own to fetch), with its
#    Content-Security-Policy in a meta tag ahead of its script and style,
#    default-src 'none' and no source but the page's own: the hashes of its
#    one inline script and style, which must be theirs, 'wasm-unsafe-eval',
#    a worker from a blob: URL (its own script) and data: images; its title
#    names this version;
#  - every archive (the Debian package's data too) lists its members in
#    name order, owned by root (tar) or with no owner fields (zip), as a
#    release that rebuilds to the same bytes makes them;
#  - SHA256SUMS names every artifact and each sum holds.
#
# Every kaldofen runs three times, each on its own copy of
# examples/cube.bin: with no arguments (the usage text), a report, and a
# rescale by SX=2 BZ=1. Standard output (CR LF read as LF for Windows),
# standard error, exit status and the rescaled file must be those of the
# x86-64 tarball's program, whose own report must show the version.
# Every kaldofen-preview runs three times too: --version, --fit 10 on the
# sample, and the drawing of the sample beside its rescaled copy. Its
# standard output is binary on Windows too, so every target's must be the
# same bytes as the x86-64 tarball's, whose word must be SA=5 (the cube's
# side is 2) and whose drawing the README's picture, docs/cube-sx2-bz1.svg.
#
#   tools/check_release.sh [--help]
#
# Works in build-release-check/ (Wine's prefix is kept there between
# runs). Needs lintian, dpkg-deb, readelf and objdump (binutils), unzip,
# qemu-user-static, Wine and python3. Prints one line a check, then
# "check_release: N passed, N failed"; the status is 1 if any failed.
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
root=$PWD
dist=$root/dist
version=$(sed -n 's/^project(kaldofen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in project() of CMakeLists.txt" >&2; exit 2; }
[ -d "$dist" ] || { echo "no dist/: run tools/release.sh first" >&2; exit 2; }
# The emulators that CMakePresets.json names (tools/targets.py).
for tool in lintian dpkg-deb readelf objdump unzip python3 $(tools/targets.py emulators); do
    command -v "$tool" >/dev/null || { echo "$tool not found" >&2; exit 2; }
done

scratch=$root/build-release-check
work=$scratch/run
rm -rf "$work"
mkdir -p "$work"

passed=0
failed=0
ok() { echo "ok   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL $1" >&2; failed=$((failed + 1)); }
# check NAME COMMAND...: one check, passed when the command succeeds.
check() {
    local name=$1
    shift
    if "$@"; then ok "$name"; else bad "$name"; fi
}

deb=kaldofen_${version}_$(dpkg --print-architecture).deb
# The release targets as CMakePresets.json marks them (tools/targets.py
# machines): a tarball for each linux-ARCH, the zip of windows-x86_64,
# each with the emulator its programs run under here (- for none) and the
# machine its programs' headers must name.
arches=()
declare -A machine_of emulator_of
while read -r name emulator machine; do
    case $name in
        linux-*) arches+=("${name#linux-}") ;;
        windows-x86_64) ;;
        *) echo "no check for the release target $name" >&2; exit 2 ;;
    esac
    machine_of[$name]=$machine
    emulator_of[$name]=${emulator#-}
done < <(tools/targets.py machines)
[ "${arches[0]}" = x86_64 ] || { echo "the first release target is not linux-x86_64, the reference" >&2; exit 2; }
zip=kaldofen-$version-windows-x86_64.zip
page=kaldofen-$version-web.html
artifacts=("$deb" "$zip" "$page")
for arch in "${arches[@]}"; do
    artifacts+=("kaldofen-$version-linux-$arch.tar.gz")
done

# --- running a program on the sample -------------------------------------

# run_in DIR NAME COMMAND...: runs COMMAND in DIR, leaving NAME.out,
# NAME.err and NAME.status there.
run_in() {
    local dir=$1 name=$2 status=0
    shift 2
    (cd "$dir" && "$@" >"$name.out" 2>"$name.err") || status=$?
    echo "$status" >"$dir/$name.status"
}

# same_as REFERENCE DIR WHOSE NAME...: each NAME.out, NAME.err and
# NAME.status in DIR is the reference's; WHOSE says whose they are.
same_as() {
    local ref=$1 dir=$2 whose=$3 run part
    shift 3
    for run in "$@"; do
        for part in out err status; do
            cmp -s "$ref/$run.$part" "$dir/$run.$part" || {
                echo "  $run.$part differs from the $whose:" >&2
                diff "$ref/$run.$part" "$dir/$run.$part" | head -n 20 >&2 || true
                return 1
            }
        done
    done
}

# sample_runs DIR COMMAND...: the three runs of one program in DIR, each
# leaving NAME.out, NAME.err, NAME.status and, for the report and the
# rescale, NAME.bin.
sample_runs() {
    local dir=$1
    shift
    mkdir -p "$dir"
    cp "$root/examples/cube.bin" "$dir/report.bin"
    cp "$root/examples/cube.bin" "$dir/rescale.bin"
    run_in "$dir" usage "$@"
    run_in "$dir" report "$@" report.bin
    run_in "$dir" rescale "$@" rescale.bin SX=2 BZ=1
}

# same_runs DIR: DIR's runs gave what the reference's gave.
same_runs() {
    same_as "$reference" "$1" "x86-64 program's" usage report rescale &&
        cmp "$reference/rescale.bin" "$1/rescale.bin" >&2
}

# preview_runs DIR COMMAND...: the three runs of one kaldofen-preview in
# DIR, each leaving NAME.out, NAME.err and NAME.status: its version, the
# word that fits the sample's largest axis to 10, and the README's picture
# drawn as its session draws it, from examples/cube.bin and cube.bin (the
# reference kaldofen's rescale of it), on the standard output.
preview_runs() {
    local dir=$1
    shift
    mkdir -p "$dir/examples"
    cp "$root/examples/cube.bin" "$dir/examples/cube.bin"
    cp "$reference/rescale.bin" "$dir/cube.bin"
    run_in "$dir" version "$@" --version
    run_in "$dir" fit "$@" --fit 10 examples/cube.bin
    run_in "$dir" svg "$@" --before examples/cube.bin cube.bin
}

# same_preview_runs DIR: DIR's preview runs gave the bytes the reference's
# gave.
same_preview_runs() {
    same_as "$reference_preview" "$1" "x86-64 preview's" version fit svg
}

# crlf_to_lf FILE...: Windows' text mode writes CR LF for each line feed.
crlf_to_lf() {
    local file
    for file in "$@"; do
        tr -d '\r' <"$file" >"$file.lf" && mv "$file.lf" "$file"
    done
}

# --- what a package must hold --------------------------------------------

# holds LISTING NAME...: LISTING (one path a line) has each NAME.
holds() {
    local listing=$1 name
    shift
    for name in "$@"; do
        grep -qxF -- "$name" "$listing" || { echo "  no $name" >&2; return 1; }
    done
}

# elf_static_stripped FILE MACHINE: an ELF program for MACHINE (readelf's
# "class, byte order, machine") with no program interpreter and no symbol
# table.
elf_static_stripped() {
    local file=$1 machine=$2 header found
    header=$(readelf -hlSW "$file") || return 1
    found=$(sed -n 's/^ *Class: *//p; s/^ *Data: *2.s complement, //p; s/^ *Machine: *//p' <<<"$header" |
        paste -sd, | sed 's/,/, /g')
    [ "$found" = "$machine" ] || { echo "  for $found, not $machine" >&2; return 1; }
    ! grep -q 'INTERP' <<<"$header" || { echo "  dynamically linked" >&2; return 1; }
    ! grep -q '\.symtab' <<<"$header" || { echo "  not stripped" >&2; return 1; }
}

# crlf_text FILE: a text whose every line feed follows a CR.
crlf_text() {
    local lines crlf
    lines=$(tr -cd '\n' <"$1" | wc -c)
    crlf=$(grep -c $'\r$' "$1" || true)
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ]
}

# --- archives as a release that rebuilds to the same bytes makes them ----

# tar_as_released LISTING: LISTING (tar -tv --numeric-owner, as the archive
# has them) names its members in name order, each owned by 0/0.
tar_as_released() {
    awk '$2 != "0/0" { print "  " $6 " owned by " $2; bad = 1 } END { exit bad }' "$1" >&2 &&
        awk '{ print $6 }' "$1" | LC_ALL=C sort -c >&2
}

# zip_as_released ZIP: the members in name order, none with an extra
# field (where a zip keeps owners and further time stamps).
zip_as_released() {
    unzip -Z1 "$1" | LC_ALL=C sort -c >&2 || return 1
    ! zipinfo -v "$1" | grep 'length of extra field:' | grep -v ' 0 bytes$' >&2 ||
        { echo "  members with an extra field" >&2; return 1; }
}

# --- the x86-64 tarball: the reference -----------------------------------

unpack_tarball() {
    local arch=$1 dir=$work/$1
    local tarball=$dist/kaldofen-$version-linux-$arch.tar.gz
    mkdir -p "$dir"
    tar -xzf "$tarball" -C "$dir" &&
        tar -tzf "$tarball" | sort >"$dir/listing" &&
        tar -tvzf "$tarball" --numeric-owner >"$dir/members"
}

for artifact in "${artifacts[@]}"; do
    check "dist/$artifact exists" test -f "$dist/$artifact"
done

unpack_tarball x86_64
reference=$work/x86_64/runs
top=kaldofen-$version-linux-x86_64
sample_runs "$reference" "$work/x86_64/$top/kaldofen"
reference_usage() {
    grep -qxF "$(printf '\tVersion: %s' "$version")" "$reference/usage.out" &&
        [ "$(cat "$reference/usage.status")" = 255 ]
}
reference_report() {
    grep -qxF "KALDOFEN.EXE Version $version" "$reference/report.out" &&
        grep -qxF "8 Points found" "$reference/report.out" &&
        [ "$(cat "$reference/report.status")" = 0 ] && [ ! -s "$reference/report.err" ]
}
reference_rescale() {
    ! cmp -s "$root/examples/cube.bin" "$reference/rescale.bin" &&
        [ "$(cat "$reference/rescale.status")" = 0 ] && [ ! -s "$reference/rescale.err" ]
}
check "x86-64: usage text shows version $version, status 255" reference_usage
check "x86-64: report shows the banner of version $version and 8 points, status 0" reference_report
check "x86-64: rescale changed the file, status 0" reference_rescale
reference_preview=$work/x86_64/preview-runs
preview_runs "$reference_preview" "$work/x86_64/$top/kaldofen-preview"
# ran_clean RUN: the reference preview's RUN ended with status 0 and
# printed nothing on the standard error.
ran_clean() { [ "$(cat "$reference_preview/$1.status")" = 0 ] && [ ! -s "$reference_preview/$1.err" ]; }
reference_preview_version() {
    ran_clean version && [ "$(cat "$reference_preview/version.out")" = "kaldofen-preview $version" ]
}
reference_preview_fit() { ran_clean fit && [ "$(cat "$reference_preview/fit.out")" = SA=5 ]; }
reference_preview_svg() { ran_clean svg && cmp "$root/docs/cube-sx2-bz1.svg" "$reference_preview/svg.out" >&2; }
check "x86-64: preview's --version shows version $version, status 0" reference_preview_version
check "x86-64: preview's --fit 10 on the sample prints SA=5, status 0" reference_preview_fit
check "x86-64: preview draws the sample beside its rescale as docs/cube-sx2-bz1.svg, status 0" \
    reference_preview_svg

# --- the Linux tarballs ----------------------------------------------------

for arch in "${arches[@]}"; do
    top=kaldofen-$version-linux-$arch
    [ "$arch" = x86_64 ] || unpack_tarball "$arch"
    check "$arch tarball: programs, manual pages, LICENSE, README, the sample in $top/" \
        holds "$work/$arch/listing" "$top/kaldofen" "$top/kaldofen.1" "$top/kaldofen-preview" \
        "$top/kaldofen-preview.1" "$top/LICENSE" "$top/README" "$top/cube.bin"
    check "$arch tarball: cube.bin the bytes of examples/cube.bin" cmp "$root/examples/cube.bin" "$work/$arch/$top/cube.bin"
    for program in kaldofen kaldofen-preview; do
        check "$arch tarball: $program static and stripped, for ${machine_of[linux-$arch]}" \
            elf_static_stripped "$work/$arch/$top/$program" "${machine_of[linux-$arch]}"
    done
    check "$arch tarball: members in name order, owned by 0/0" tar_as_released "$work/$arch/members"
    [ "$arch" = x86_64 ] && continue
    emulator=${emulator_of[linux-$arch]}
    # shellcheck disable=SC2086 # no emulator: the kernel runs it
    sample_runs "$work/$arch/runs" $emulator "$work/$arch/$top/kaldofen"
    check "$arch tarball: usage, report and rescale as on x86-64" same_runs "$work/$arch/runs"
    # shellcheck disable=SC2086
    preview_runs "$work/$arch/preview-runs" $emulator "$work/$arch/$top/kaldofen-preview"
    check "$arch tarball: preview's version, word and drawing the bytes of x86-64's" \
        same_preview_runs "$work/$arch/preview-runs"
done

# --- the Debian package ----------------------------------------------------

lintian_out=$scratch/lintian.txt
lintian_status=0
lintian --fail-on error,warning "$dist/$deb" >"$lintian_out" 2>&1 || lintian_status=$?
# lintian says, on the standard error, that it runs as root; only tags count
sed -i '/^running with root privileges is not recommended!$/d' "$lintian_out"
cat "$lintian_out"
lintian_clean() { [ "$lintian_status" = 0 ] && ! grep -q '^[EW]: ' "$lintian_out"; }
check "deb: lintian reports no error and no warning" lintian_clean

dpkg-deb -c "$dist/$deb" | awk '{ print $6 }' | sort >"$work/deb-listing"
check "deb: /usr/bin/kaldofen, kaldofen-preview, their pages gzipped, copyright, changelog, the sample" \
    holds "$work/deb-listing" ./usr/bin/kaldofen ./usr/bin/kaldofen-preview \
    ./usr/share/man/man1/kaldofen.1.gz ./usr/share/man/man1/kaldofen-preview.1.gz \
    ./usr/share/doc/kaldofen/copyright ./usr/share/doc/kaldofen/changelog.gz \
    ./usr/share/doc/kaldofen/examples/cube.bin

dpkg-deb --fsys-tarfile "$dist/$deb" | tar -tv --numeric-owner >"$work/deb-members"
check "deb: data members in name order, owned by 0/0" tar_as_released "$work/deb-members"

field() { dpkg-deb -f "$dist/$deb" "$1"; }
deb_fields() {
    [ "$(field Package)" = kaldofen ] && [ "$(field Version)" = "$version" ] &&
        [ "$(field Section)" = graphics ] && [ -n "$(field Depends)" ] && [ -n "$(field Maintainer)" ]
}
check "deb: package kaldofen, version $version, section graphics, Depends, Maintainer" deb_fields
# The long description as packaging/description.txt has it, character for
# character: nothing escaped on the way (an apostrophe once came out as
# &apos;).
deb_description() {
    diff <(field Description | tail -n +2) <(sed 's/^/ /' packaging/description.txt) >&2
}
check "deb: Description the text of packaging/description.txt" deb_description

deb_root=$work/deb-root
dpkg-deb -x "$dist/$deb" "$deb_root"
deb_copyright() {
    local copyright=$deb_root/usr/share/doc/kaldofen/copyright
    head -n 1 "$copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -qxF 'License: Expat' "$copyright"
}
deb_documents_version() {
    local page
    for page in kaldofen kaldofen-preview; do
        gzip -cd "$deb_root/usr/share/man/man1/$page.1.gz" | grep -m 1 "^\.TH" | grep -qF "\"kaldofen $version\"" ||
            { echo "  $page.1.gz" >&2; return 1; }
    done
    gzip -cd "$deb_root/usr/share/doc/kaldofen/changelog.gz" | head -n 1 | grep -qF "kaldofen ($version) "
}
check "deb: copyright is machine-readable (DEP-5), MIT (Expat)" deb_copyright
check "deb: manual pages and changelog are of version $version" deb_documents_version
check "deb: examples/cube.bin the bytes of the source's" \
    cmp "$root/examples/cube.bin" "$deb_root/usr/share/doc/kaldofen/examples/cube.bin"
sample_runs "$work/deb-runs" "$deb_root/usr/bin/kaldofen"
check "deb: the installed program's usage, report and rescale as the x86-64 tarball's" \
    same_runs "$work/deb-runs"
preview_runs "$work/deb-preview-runs" "$deb_root/usr/bin/kaldofen-preview"
check "deb: the installed preview's version, word and drawing the bytes of the x86-64 tarball's" \
    same_preview_runs "$work/deb-preview-runs"

# --- the Windows zip ---------------------------------------------------------

top=kaldofen-$version-windows-x86_64
windows=$work/windows
mkdir -p "$windows"
unzip -q "$dist/$zip" -d "$windows"
unzip -Z1 "$dist/$zip" | sort >"$windows/listing"
check "zip: KALDOFEN.EXE, KALDOFEN-PREVIEW.EXE, LICENSE.TXT, README.TXT, MANUAL.TXT, MANUAL-PREVIEW.TXT, CUBE.BIN, $page in $top/" \
    holds "$windows/listing" "$top/KALDOFEN.EXE" "$top/KALDOFEN-PREVIEW.EXE" "$top/LICENSE.TXT" \
    "$top/README.TXT" "$top/MANUAL.TXT" "$top/MANUAL-PREVIEW.TXT" "$top/CUBE.BIN" "$top/$page"
check "zip: CUBE.BIN the bytes of examples/cube.bin" cmp "$root/examples/cube.bin" "$windows/$top/CUBE.BIN"
check "zip: $page the same bytes as dist/$page" cmp "$dist/$page" "$windows/$top/$page"
zip_texts() {
    local text
    for text in LICENSE.TXT README.TXT MANUAL.TXT MANUAL-PREVIEW.TXT; do
        crlf_text "$windows/$top/$text" || { echo "  $text" >&2; return 1; }
    done
}
# zip_manual TEXT PAGE: the manual page PAGE (its name in capitals) as
# text: printable ASCII and spaces only, so no backspace of an overstrike,
# no escape sequence and no tab; its header names the page and its footer
# this version, as the page's title line.
zip_manual() {
    local manual=$windows/$top/$1 page=$2
    local text=$work/$1.lf
    sed 's/\r$//' "$manual" >"$text"
    if LC_ALL=C grep -n -m 3 '[^ -~]' "$text" | cat -A >&2; then
        echo "  $1 holds more than printable ASCII and spaces (above)" >&2
        return 1
    fi
    # Read in Notepad or by type and more in an 80-column console.
    if awk 'length > 80 { print "  line " NR ", " length " columns: " substr($0, 1, 60) "..."; wide = 1 }
            END { exit !wide }' "$text" >&2; then
        return 1
    fi
    head -n 1 "$text" | grep -q "^$page(1) .* $page(1)\$" &&
        grep -q "^kaldofen $version .* $page(1)\$" "$text" && grep -qx 'SYNOPSIS' "$text"
}
# windows_program EXE: a program for the Windows release target's machine
# (objdump's file format), static (no DLL of the MinGW runtime) and
# stripped (no symbol table).
windows_program() {
    local headers
    headers=$(objdump -p "$1") || return 1
    grep -qF "file format ${machine_of[windows-x86_64]}" <<<"$headers" &&
        ! grep -qiE 'DLL Name: *(libstdc|libgcc|libwinpthread)' <<<"$headers" &&
        objdump -t "$1" | grep -qxF 'no symbols'
}
check "zip: LICENSE.TXT, README.TXT, MANUAL.TXT and MANUAL-PREVIEW.TXT have CR LF line ends" zip_texts
check "zip: MANUAL.TXT is kaldofen's manual page of version $version in plain ASCII, no overstrikes, 80 columns" \
    zip_manual MANUAL.TXT KALDOFEN
check "zip: MANUAL-PREVIEW.TXT is kaldofen-preview's manual page of version $version in plain ASCII, no overstrikes, 80 columns" \
    zip_manual MANUAL-PREVIEW.TXT KALDOFEN-PREVIEW
exe=$windows/$top/KALDOFEN.EXE
preview_exe=$windows/$top/KALDOFEN-PREVIEW.EXE
check "zip: KALDOFEN.EXE is ${machine_of[windows-x86_64]}, stripped, needs no MinGW DLL" windows_program "$exe"
check "zip: KALDOFEN-PREVIEW.EXE is ${machine_of[windows-x86_64]}, stripped, needs no MinGW DLL" \
    windows_program "$preview_exe"
check "zip: members in name order, none with an owner or extra time field" zip_as_released "$dist/$zip"

# One wineserver for all the runs, in a prefix of its own.
export WINEPREFIX=$scratch/wineprefix WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot -i >/dev/null 2>&1 || true
sample_runs "$windows/runs" "${emulator_of[windows-x86_64]}" "$exe"
crlf_to_lf "$windows/runs"/*.out "$windows/runs"/*.err
check "zip: KALDOFEN.EXE's usage, report and rescale under Wine as on x86-64" same_runs "$windows/runs"
# Its standard output binary, the preview's bytes are compared as they are.
preview_runs "$windows/preview-runs" "${emulator_of[windows-x86_64]}" "$preview_exe"
check "zip: KALDOFEN-PREVIEW.EXE's version, word and drawing under Wine the bytes of x86-64's" \
    same_preview_runs "$windows/preview-runs"
check "zip: README.TXT's first session, run under wine cmd, prints what it shows" \
    python3 tests/wine_readme.py "$windows/$top/README.TXT" "$exe" "$preview_exe" "$windows/$top/CUBE.BIN" "$version"

# --- the page ------------------------------------------------------------------

# page_self_contained PAGE VERSION: what the page loads and allows, read
# from its markup as a browser reads it; each finding on the standard
# error.
page_self_contained() {
    python3 - "$@" <<'PY'
import base64, hashlib, html.parser, re, sys

path, version = sys.argv[1], sys.argv[2]
text = open(path, encoding='utf-8').read()
faults = []
# The names of XML namespaces are URLs that nothing fetches.
namespaces = {'http://www.w3.org/2000/svg', 'http://www.w3.org/1999/xhtml', 'http://www.w3.org/1999/xlink'}
for url in sorted(set(re.findall(r"(?i)https?://[^\s\"'<>)]*", text)) - namespaces):
    faults.append('a URL: ' + url)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.policies, self.scripts, self.styles, self.order, self.title = [], [], [], [], ''
        self.within = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ('src', 'href', 'srcset', 'action', 'poster', 'data'):
            value = (attrs.get(name) or '').strip()
            if name in attrs and not value.startswith(('data:', '#')):
                faults.append(f'<{tag} {name}="{value}">')
        if tag == 'link' and 'icon' not in (attrs.get('rel') or '').split():
            faults.append(f'<link rel="{attrs.get("rel")}">')
        if tag == 'meta' and (attrs.get('http-equiv') or '').lower() == 'content-security-policy':
            self.policies.append(attrs.get('content') or '')
            self.order.append('policy')
        if tag in ('script', 'style', 'title'):
            self.within = tag
            if tag != 'title':
                self.order.append(tag)
                (self.scripts if tag == 'script' else self.styles).append('')

    def handle_endtag(self, tag):
        self.within = None

    def handle_data(self, data):
        if self.within == 'script':
            self.scripts[-1] += data
        elif self.within == 'style':
            self.styles[-1] += data
        elif self.within == 'title':
            self.title += data


page = Page()
page.feed(text)
page.close()
if len(page.scripts) != 1 or len(page.styles) != 1:
    faults.append(f'{len(page.scripts)} scripts and {len(page.styles)} styles, not one of each')
for style in page.styles:
    for found in re.findall(r'(?i)@import|url\(\s*["\']?(?!data:)[^)]*\)', style):
        faults.append('the style loads: ' + found)
if len(page.policies) != 1:
    faults.append(f'{len(page.policies)} Content-Security-Policy meta tags, not one')
elif page.order[0] != 'policy':
    faults.append('the Content-Security-Policy comes after the ' + page.order[0])
else:
    def digest(body):
        return "'sha256-" + base64.b64encode(hashlib.sha256(body.encode('utf-8')).digest()).decode() + "'"
    allowed = {
        'default-src': ["'none'"],
        'script-src': [digest(b) for b in page.scripts] + ["'wasm-unsafe-eval'"],
        'style-src': [digest(b) for b in page.styles],
        'worker-src': ['blob:'],
        'img-src': ['data:'],
        'base-uri': ["'none'"],
        'form-action': ["'none'"],
    }
    directives = {}
    for directive in filter(None, (d.strip() for d in page.policies[0].split(';'))):
        name, *sources = directive.split()
        directives[name] = sources
    if directives.get('default-src') != ["'none'"]:
        faults.append(f"default-src is {directives.get('default-src')}, not 'none'")
    for name, sources in directives.items():
        if name not in allowed:
            faults.append(f'the policy has {name}')
        elif sorted(sources) != sorted(allowed[name]):
            faults.append(f'{name} allows {sources}, not {allowed[name]}')
if f'kaldofen {version}' not in page.title:
    faults.append(f'its title, {page.title!r}, names no version {version}')
for fault in faults:
    print('  ' + fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
}
check "page: self-contained, nothing to load, its policy allowing its own script and style and nothing else" \
    page_self_contained "$dist/$page" "$version"

# --- the sums ----------------------------------------------------------------

sums_hold() { (cd "$dist" && sha256sum --strict --quiet -c SHA256SUMS); }
sums_name_all() {
    local summed present expected
    summed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)
    present=$(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)
    expected=$(printf '%s\n' "${artifacts[@]}" | sort)
    if [ "$summed" != "$present" ] || [ "$summed" != "$expected" ]; then
        printf '  summed:\n%s\n  in dist/:\n%s\n' "$summed" "$present" >&2
        return 1
    fi
}
check "SHA256SUMS: every sum holds" sums_hold
check "SHA256SUMS: names every artifact of the release and nothing else" sums_name_all

echo "check_release: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
