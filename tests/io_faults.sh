#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The kaldofen authors
#
# Five runs, each first made without a fault and held to the route its
# model's layout gives (reads, writes, status, standard error): a report
# of a model of two chunks of the point block and a part of a third (the
# chunk is the program's, as the fixture's writer says); two one-pass
# rescales of it, SA=2 and SX=-1 SZ=0; SX=2 on the same model with 2^127
# in its last record, whose checking pass reads every chunk, meets the
# overflow and writes nothing; SA=2 on one point with a quiet NaN, two
# checked passes, the first finding no fault. Then every call
# that strace -P ties to the model file in that run, each time it comes
# (on x86-64: openat, newfstatat, fcntl for the lock, lseek, read, write,
# fdatasync, close), fails in a run of its own (-e
# inject=CALL:error=E:when=N, ENOSPC for a write, EIO otherwise). Each
# such run must end with status 1 after a prefix of the normal output
# (both standard streams are pipes) and the can't-open, can't-read or
# can't-write text of the call (can't-write for any call after the first
# write), the file byte-identical if the call came before the first
# write; or absorb the fault with exactly the output, status and file of
# the run without it. A wrong result with status 0 is what this catches.
# The models are the test fixture's, made by its writer (kaldofen_model).
#
#   tests/io_faults.sh path/to/kaldofen path/to/kaldofen_model
#
# Exits 77 (skipped) where strace is absent or can't trace; 1 if CI is set.
set -euo pipefail

case ${1:-} in
    -h | --help)
        sed -n '5,27p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
esac
if [ $# -ne 2 ]; then
    echo "usage: tests/io_faults.sh path/to/kaldofen path/to/kaldofen_model" >&2
    exit 2
fi

skip() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $1, and CI is set: io_faults must run here"
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}

bin=$(realpath "$1")
writer=$(realpath "$2")
command -v strace >/dev/null || skip "strace not found, I/O faults not injected (apt-get install strace)"
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace processes here (ptrace not permitted)"

# LeakSanitizer cannot run under ptrace; a sanitized build still checks
# everything else.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
model=$work/model.bin

# The program's chunk of the point block in records, and the fixture's
# model of two chunks and a part: how many reads a pass makes.
read -r chunk points < <("$writer" sizes)
chunks=$(((points + chunk - 1) / chunk))

# The point x 1.5, y -2, z 0.25 as the bits of its coordinates, COUNT times.
# printf repeats its format once per argument; %.0s prints none of them.
points() {
    # shellcheck disable=SC2046
    printf '3fc00000 c0000000 3e800000\n%.0s' $(seq "$1")
}

# 2 polygons, the point records, then 5 trailing bytes.
# chunks: the model of two chunks and a part.
# fault-last: the same with x = 2^127 in the last record, which SX=2
# overflows.
# one-nan: one point whose x is the quiet NaN 0x7fc00000.
make_models() {
    points "$points" | "$writer" write "$work/chunks.bin" 2 5
    { points $((points - 1)); echo '7f000000 c0000000 3e800000'; } | "$writer" write "$work/fault-last.bin" 2 5
    echo '7fc00000 c0000000 3e800000' | "$writer" write "$work/one-nan.bin" 2 5
}

message_for() {
    case $1 in
        open | openat) echo "can't open" ;;
        write | pwrite64 | close) echo "can't write" ;;
        *) echo "can't read" ;;
    esac
}

errno_for() {
    case $1 in
        write | pwrite64) echo ENOSPC ;;
        *) echo EIO ;;
    esac
}

# piped OUT ERR COMMAND...: runs the command with its standard output and
# error each a pipe into a file, and returns its status. Pipes, so that the
# run can tell them from the model file even when its look-up of the
# model's own identity is the call that fails.
piped() {
    local out=$1 err=$2
    shift 2
    { "$@" 2>&1 1>&3 3>&- | cat >"$err"; exit "${PIPESTATUS[0]}"; } 3>&1 | cat >"$out"
}

failures=0
checked=0

fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# One model and words: the run without a fault must take its route (the
# reads and writes of the point block and the header, its status and
# standard error, worked out from the file's layout), then every call it
# makes on the file is failed in a run of its own.
check_runs() {
    local name=$1 words=$2 reads=$3 writes=$4 want_status=$5 want_err=$6
    local original=$work/$name.bin
    # The run without a fault, and the order of its calls on the file.
    cp "$original" "$model"
    local ref_status=0
    # shellcheck disable=SC2086
    piped "$work/ref.out" "$work/ref.err" strace -qq -P "$model" -o "$work/trace" "$bin" "$model" $words ||
        ref_status=$?
    cp "$model" "$work/ref.bin"
    grep -oE '^[a-z0-9_]+\(' "$work/trace" | tr -d '(' >"$work/calls"
    local got_reads got_writes
    got_reads=$(grep -cx read "$work/calls" || true)
    got_writes=$(grep -cxE 'write|pwrite64' "$work/calls" || true)
    if [ "$got_reads" != "$reads" ] || [ "$got_writes" != "$writes" ] || [ "$ref_status" != "$want_status" ] ||
        [ "$(cat "$work/ref.err")" != "$want_err" ]; then
        fail "$name '$words' without a fault: $got_reads reads, $got_writes writes, status $ref_status," \
            "stderr '$(cat "$work/ref.err")'; its route wants $reads, $writes, $want_status, '$want_err'"
        return
    fi
    local first_write
    first_write=$({ grep -nE '^(write|pwrite64)$' "$work/calls" || true; } | head -1 | cut -d: -f1)
    first_write=${first_write:-999999}

    local -A seen=()
    local index=0 call n status what expected msg prefix
    while read -r call; do
        index=$((index + 1))
        seen[$call]=$((${seen[$call]:-0} + 1))
        n=${seen[$call]}
        cp "$original" "$model"
        status=0
        # shellcheck disable=SC2086
        piped "$work/out" "$work/err" strace -qq -P "$model" -e trace="$call" \
            -e inject="$call:error=$(errno_for "$call"):when=$n" -o /dev/null "$bin" "$model" $words ||
            status=$?
        checked=$((checked + 1))
        what="$name '${words}': $call #$n (call $index on the file)"
        # A refusal is a prefix of the normal output, then the message.
        # Once the first write has come, every failure is "can't write":
        # the file may be partly rewritten.
        expected=$(message_for "$call")
        [ "$index" -le "$first_write" ] || expected="can't write"
        msg=$'\n'"$expected file '$model'"$'\n'
        printf '%s' "$msg" >"$work/msg"
        prefix=$(($(stat -c %s "$work/out") - ${#msg}))
        if [ "$status" -eq "$ref_status" ] && cmp -s "$work/out" "$work/ref.out" &&
            cmp -s "$model" "$work/ref.bin" && cmp -s "$work/err" "$work/ref.err"; then
            echo "absorbed: $what"
        elif [ "$status" -eq 1 ] && [ "$prefix" -ge 0 ] &&
            cmp -s <(tail -c "${#msg}" "$work/out") "$work/msg" &&
            cmp -s <(head -c "$prefix" "$work/out") <(head -c "$prefix" "$work/ref.out"); then
            if [ "$index" -lt "$first_write" ] && ! cmp -s "$model" "$original"; then
                fail "$what: file changed by a run that failed before its first write"
            else
                echo "refused: $what: status 1, $expected"
            fi
        else
            fail "$what: status $status, output:"
            sed 's/^/    /' "$work/out" "$work/err"
        fi
    done <"$work/calls"
}

make_models
# model, words; then the route of the run without a fault: reads (the
# header, then one a chunk and pass), writes (one a chunk), status, stderr
check_runs chunks "" $((1 + chunks)) 0 0 ""
check_runs chunks "SA=2" $((1 + 2 * chunks)) "$chunks" 0 ""
check_runs chunks "SX=-1 SZ=0" $((1 + 2 * chunks)) "$chunks" 0 ""
check_runs fault-last "SX=2" $((1 + 2 * chunks)) 0 1 "Floating point error: Overflow."
check_runs one-nan "SA=2" 4 1 0 ""

echo "$checked faulted runs, $failures failures"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
