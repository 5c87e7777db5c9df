#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
"""tools/preview.py [OPTIONS] MODEL: runs kaldofen-preview with the same words.

The views, the PLY and the proportional fit are kaldofen-preview's, a
program built beside kaldofen (build/kaldofen-preview); this script only
finds it and hands it the words, so that the commands written for it go
on working:

  the program named by the environment variable KALDOFEN_PREVIEW, else
  build/kaldofen-preview of this tree, else kaldofen-preview on the PATH.

`kaldofen-preview --help` (or this script's --help) lists the options; its
manual page is kaldofen-preview.1.
"""
import os
import shutil
import sys
from pathlib import Path


def program():
    named = os.environ.get('KALDOFEN_PREVIEW')
    if named:
        return named
    built = Path(__file__).resolve().parent.parent / 'build' / 'kaldofen-preview'
    if built.exists():
        return str(built)
    return shutil.which('kaldofen-preview')


def main():
    found = program()
    if found is None:
        sys.exit('tools/preview.py: kaldofen-preview not found: build it (cmake --build build) '
                 'or name it in KALDOFEN_PREVIEW')
    if sys.argv[1:] in (['-h'], ['--help']):
        print(__doc__.strip() + '\n', flush=True)
    os.execv(found, [found] + sys.argv[1:])


if __name__ == '__main__':
    main()
