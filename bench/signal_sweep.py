#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The kaldofen authors
"""Sends each signal at random moments to many rescales of the largest
model (32,767 points, SX=2) and counts the files each left: as they were,
wholly rescaled, or mixed. A mixed file is a broken promise; so is a
status 0 with the file as it was, or a status other than 0 with the file
changed.

  bench/signal_sweep.py [--rounds N] [--signals HUP,INT,32,...] [--emulator CMD] PROGRAM

PROGRAM is the built kaldofen; CMD, if given, starts it. Signals are
names or numbers: Python has no names for 32 and 33, which glibc keeps
for itself, and they are sent as they are, not reset in the child first
(glibc's sigaction refuses them). An i686 build runs best as it is, by
the kernel: qemu-i386 remaps those two signals. The moments are drawn
from the time a run takes without a signal, measured first, so that they
fall before, among and after the writes. A statistical sweep, not a
test: the suite's signal tests are deterministic. Exits 1 if any file
was mixed or any status broke the promise.
"""
import argparse
import os
import random
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

DEFAULT_SIGNALS = 'HUP,INT,QUIT,TERM,USR1,USR2,ALRM,VTALRM,PROF,XCPU,PWR,TSTP,PIPE,32,33'
POINTS = 32767


def model(scale):
    out = struct.pack('<hh', 0, POINTS)
    for i in range(POINTS):
        out += struct.pack('<fff', (1.5 + i) * scale, -2.0, 0.25) + b'tailtailtail'
    return out


def c_library_own(sig):
    """The signals between 31 and SIGRTMIN, which the C library keeps."""
    return 31 < sig < signal.SIGRTMIN


def signal_of(word):
    """A signal by its name (HUP) or its number (32), or None."""
    if word.isdigit():
        return int(word)
    return getattr(signal, 'SIG' + word, None)


def in_child(sig):
    """No core files, and the signal at its default even where the sweep
    was started with it ignored (a shell's background job ignores SIGINT
    and SIGQUIT), so that a run before its first write ends by it."""
    def set_up():
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if sig is not None and not c_library_own(sig):
            signal.signal(sig, signal.SIG_DFL)
    return set_up


def run_once(command, path, before, sig, delay):
    with open(path, 'wb') as f:
        f.write(before)
    run = subprocess.Popen(command + [path, 'SX=2'], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, preexec_fn=in_child(sig))
    if sig is not None:
        time.sleep(delay)
        try:
            os.kill(run.pid, sig)
        except ProcessLookupError:
            pass
        if sig == signal.SIGTSTP:
            # a run that stopped before its writes is let go on
            time.sleep(0.001)
            try:
                run.send_signal(signal.SIGCONT)
            except ProcessLookupError:
                pass
    run.wait()
    with open(path, 'rb') as f:
        return run.returncode, f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--rounds', type=int, default=200)
    parser.add_argument('--signals', default=DEFAULT_SIGNALS)
    parser.add_argument('--emulator', default='', help='the command that starts PROGRAM')
    parser.add_argument('program')
    args = parser.parse_args()
    command = args.emulator.split() + [os.path.realpath(args.program)]
    names = [n for n in args.signals.split(',') if signal_of(n) is not None]
    work = tempfile.mkdtemp(prefix='kaldofen-sweep-')
    path = os.path.join(work, 'model.bin')
    before, after = model(1), model(2)
    broken = 0
    try:
        start = time.monotonic()
        for _ in range(5):
            status, got = run_once(command, path, before, None, 0)
            if status != 0 or got != after:
                sys.exit('the run without a signal did not rescale the model')
        took = (time.monotonic() - start) / 5
        print(f'a run without a signal: {took * 1000:.1f} ms; moments drawn from 0 to {took * 1200:.1f} ms')
        print(f'{"signal":8} {"rounds":>6} {"as was":>7} {"rescaled":>8} {"mixed":>6} {"broken":>6}')
        for name in names:
            sig = signal_of(name)
            counts = {'as was': 0, 'rescaled': 0, 'mixed': 0, 'broken': 0}
            for _ in range(args.rounds):
                status, got = run_once(command, path, before, sig, random.uniform(0, took * 1.2))
                if got == before:
                    kind = 'as was'
                    promise = status != 0 or sig == signal.SIGTSTP
                elif got == after:
                    kind = 'rescaled'
                    promise = status == 0
                else:
                    kind = 'mixed'
                    promise = False
                counts[kind] += 1
                if not promise and kind != 'mixed':
                    counts['broken'] += 1
            broken += counts['mixed'] + counts['broken']
            print(f'{name:8} {args.rounds:6} {counts["as was"]:7} {counts["rescaled"]:8} {counts["mixed"]:6} '
                  f'{counts["broken"]:6}')
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if broken else 0)


if __name__ == '__main__':
    main()
