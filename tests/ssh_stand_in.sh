#!/bin/sh
# SPDX-License-Identifier: MIT
# A stand-in for ssh, for GNU parallel's remote runs in the tests: every
# host is this machine, each with a login folder of its own,
# ~/hosts/HOST, where the command runs as ssh's remote shell would run it
# (and rsync, which parallel transfers with over the same command). Each
# command is logged to ~/ssh.log, a line each, after its host's name.
# Both are found from HOME, as ssh finds its own files: parallel runs
# some of its ssh commands with no other variable set.
#
#   ssh_stand_in.sh [SSH OPTIONS] HOST [--] COMMAND...
set -eu
while [ $# -gt 0 ]; do
    case $1 in
        --) shift; break ;;
        # the options of ssh that take a value
        -[BbcDEeFIiJLlmOopQRSWw]) shift 2 ;;
        -*) shift ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "ssh_stand_in.sh: no host" >&2; exit 255; }
host=$1
shift
[ "${1:-}" != -- ] || shift
printf '%s: %s\n' "$host" "$*" >>"$HOME/ssh.log"
mkdir -p "$HOME/hosts/$host"
cd "$HOME/hosts/$host"
# ssh joins the words into one command line for the remote shell, and
# sets SHELL for it to the login's shell: parallel's remote worker runs
# the job with $SHELL and, without one, runs nothing and still ends 0.
SHELL=/bin/sh
export SHELL
exec sh -c "$*"
