#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The kaldofen authors
"""Runs the Windows program's plain report many times under Wine, both
standard streams pipes, with every processor kept busy meanwhile, and
counts the runs that end with a status other than 0 and not a word on
either stream: a status 1 must always say why. A sweep, not a test.

  bench/wine_quiet_ends.py [--runs N] [--jobs J] [--busy B] KALDOFEN_EXE MODEL

KALDOFEN_EXE is the mingw64 build's kaldofen.exe, MODEL a model file to
report on (examples/cube.bin). J runs at a time (default 4), B busy
loops beside them (default: the number of processors). WINEPREFIX and
WINEDEBUG are taken from the environment; the wine server is started
first and kept running. Exits 1 if any run ended without a word.
"""
import argparse
import concurrent.futures
import multiprocessing
import os
import subprocess
import sys


def busy():
    while True:
        pass


def one_run(exe, model):
    try:
        run = subprocess.run(['wine', exe, model], stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, b'', b''
    return run.returncode, run.stdout, run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--runs', type=int, default=400)
    parser.add_argument('--jobs', type=int, default=4)
    parser.add_argument('--busy', type=int, default=os.cpu_count())
    parser.add_argument('exe')
    parser.add_argument('model')
    args = parser.parse_args()
    exe, model = os.path.realpath(args.exe), os.path.realpath(args.model)
    # The first run makes the prefix; then one server for every run, as a
    # session's would be, which goes away at the end with wineserver -k.
    status, want, _ = one_run(exe, model)
    if status != 0:
        sys.exit(f'the report without load ended with {status}')
    subprocess.run(['wineserver', '--persistent'], check=True)
    loops = [multiprocessing.Process(target=busy, daemon=True) for _ in range(args.busy)]
    for p in loops:
        p.start()
    counts = {'as expected': 0, 'other output': 0, 'quiet end': 0, 'hung': 0}
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for status, out, err in pool.map(lambda _: one_run(exe, model), range(args.runs)):
                if status is None:
                    counts['hung'] += 1
                    print('a run took more than 120 s and was left')
                elif status == 0 and out == want and not err:
                    counts['as expected'] += 1
                elif status != 0 and not out and not err:
                    counts['quiet end'] += 1
                    print(f'quiet end: status {status}')
                else:
                    counts['other output'] += 1
                    print(f'status {status}, stdout {out[:200]!r}, stderr {err[:200]!r}')
    finally:
        for p in loops:
            p.terminate()
        subprocess.run(['wineserver', '-k'], check=False)
    print(f'{args.runs} reports under load ({args.busy} busy loops, {args.jobs} at a time): '
          + ', '.join(f'{v} {k}' for k, v in counts.items()))
    sys.exit(1 if counts['quiet end'] else 0)


if __name__ == '__main__':
    main()
