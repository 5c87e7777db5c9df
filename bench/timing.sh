# SPDX-License-Identifier: MIT
# What the benchmark scripts share, sourced by them (bash 5 or later, for
# EPOCHREALTIME): the wall time of one command, and a median.

# Wall time of one run in microseconds, from bash's own clock (no extra
# process around the command); its standard output goes nowhere.
time_us() {
    local t0 t1
    t0=${EPOCHREALTIME/./}
    "$@" >/dev/null
    t1=${EPOCHREALTIME/./}
    echo $((t1 - t0))
}

# The median of the numbers on the standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
