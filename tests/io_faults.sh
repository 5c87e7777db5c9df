#!/usr/bin/env bash
# Fails each system call that a report and a rescale make on the model
# file, one at a time, with strace's fault injection, and checks every run:
# either it ended with status 1 and the can't-open, can't-read or
# can't-write text that matches the failed call (can't-write for any call
# after the first write), after a prefix of the normal output; or the
# fault was absorbed below the program and the run's output, status and
# file are exactly those of a run without the fault.
# Whenever the fault came before the first write, the file must be
# byte-identical. A wrong result with status 0 is what this catches.
#
#   tests/io_faults.sh path/to/kaldofen
#
# Exits 77 (skipped) when strace is absent or cannot trace here.
set -uo pipefail

bin=$(realpath "$1")
if ! command -v strace >/dev/null; then
    echo "SKIP: strace not found, I/O faults not injected (apt-get install strace)"
    exit 77
fi
if ! strace -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace cannot trace processes here (ptrace not permitted)"
    exit 77
fi

# LeakSanitizer cannot run under ptrace; a sanitized build still checks
# everything else.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
original=$work/original.bin
model=$work/model.bin

# 2 polygons and 6,000 points (three chunks of the point block), each
# point x 1.5, y -2, z 0.25 with a tail, then 5 trailing bytes.
# printf repeats its format once per argument; %.0s prints none of them.
make_model() {
    printf '\x02\x00\x70\x17' >"$original"
    # shellcheck disable=SC2046
    printf 'polygon-%02d' $(seq 12) >>"$original"
    # shellcheck disable=SC2046
    printf '\x00\x00\xc0\x3f\x00\x00\x00\xc0\x00\x00\x80\x3etailtailtail%.0s' $(seq 6000) >>"$original"
    printf 'END!!' >>"$original"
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

make_model
failures=0
checked=0

for words in "" "SA=2" "SX=-1 SZ=0"; do
    # The run without a fault, and the order of its calls on the file.
    cp "$original" "$model"
    # shellcheck disable=SC2086
    strace -qq -P "$model" -o "$work/trace" "$bin" "$model" $words >"$work/ref.out" 2>"$work/ref.err"
    ref_status=$?
    cp "$model" "$work/ref.bin"
    grep -oE '^[a-z0-9_]+\(' "$work/trace" | tr -d '(' >"$work/calls"
    first_write=$(grep -nE '^(write|pwrite64)$' "$work/calls" | head -1 | cut -d: -f1)
    first_write=${first_write:-999999}

    declare -A seen=()
    index=0
    while read -r call; do
        index=$((index + 1))
        seen[$call]=$((${seen[$call]:-0} + 1))
        n=${seen[$call]}
        cp "$original" "$model"
        # shellcheck disable=SC2086
        strace -qq -P "$model" -e trace="$call" -e inject="$call:error=$(errno_for "$call"):when=$n" \
            -o /dev/null "$bin" "$model" $words >"$work/out" 2>"$work/err"
        status=$?
        checked=$((checked + 1))
        what="args '${words}': $call #$n (call $index on the file)"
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
                echo "FAIL: $what: file changed by a run that failed before its first write"
                failures=$((failures + 1))
            else
                echo "refused: $what: status 1, $expected"
            fi
        else
            echo "FAIL: $what: status $status, output:"
            sed 's/^/    /' "$work/out" "$work/err"
            failures=$((failures + 1))
        fi
    done <"$work/calls"
    unset seen
done

echo "$checked faulted runs, $failures failures"
[ "$checked" -gt 0 ] && [ "$failures" -eq 0 ]
