# SPDX-License-Identifier: MIT
# What the benchmark scripts share, sourced by them (bash 5 or later, for
# EPOCHREALTIME): their help and options, the wall time of one command,
# and a median.

# A script's help is its opening comment, without the licence and
# copyright lines and the blank ones after them.
script_help() {
    awk 'NR == 1 { next }
         !/^#/ { exit }
         /^# (SPDX-License-Identifier|Copyright)/ { next }
         { sub(/^# ?/, "") }
         !started && $0 == "" { next }
         { started = 1; print }' "$1"
}

# take_help_options SCRIPT "$@": -h or --help prints the script's help;
# any other first word that begins with a dash is refused with it, status 2.
take_help_options() {
    local script=$1
    shift
    case ${1:-} in
        -h | --help) script_help "$script"; exit 0 ;;
        -*) script_help "$script" >&2; exit 2 ;;
    esac
}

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
