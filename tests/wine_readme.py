#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
"""The first session of the Windows zip's README.TXT, run under `wine cmd`
as it is shown, against the Windows programs:

  wine_readme.py README KALDOFEN.EXE KALDOFEN-PREVIEW.EXE CUBE.BIN VERSION

README is packaging/README-windows.txt (or the zip's README.TXT, CR LF);
@VERSION@ in it reads as VERSION, as packing writes it. The programs and
the sample are copied into a scratch folder under the names they have in
the zip, the folder a reader opens a command prompt in.

A command is a line "    > COMMAND"; the lines under it, indented as it
is, or empty, are what it prints, up to the next command or the next line
of prose (empty lines before the prose are the text's, not the output's).
The lines indented under a paragraph that ends with "as NAME.CMD (...)"
or "as NAME.CMD:" are a batch file, written as NAME.CMD, with CR LF.

All the commands run in order in one batch file, so that files and
%ERRORLEVEL% carry over from one to the next, each after a mark line that
splits the output (echo leaves %ERRORLEVEL% as it was). What a reader
types at the prompt is written as a batch file has it: a loop's %f as
%%f, and a batch file started with call, so that it returns. Whatever a
command prints (CR LF read as LF) must be what README shows under it.
Needs wine (its prefix from WINEPREFIX).
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

MARK = '\036'
COMMAND = '    > '
INDENT = '    '


def walk_through(text):
    """(commands with what each prints, {batch file name: its lines})."""
    lines = text.replace('\r\n', '\n').split('\n')
    steps = []
    files = {}
    prose = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(COMMAND):
            steps.append((line[len(COMMAND):], []))
            i += 1
            while i < len(lines) and not lines[i].startswith(COMMAND) and (
                    lines[i] == '' or lines[i].startswith(INDENT)):
                steps[-1][1].append(lines[i][len(INDENT):])
                i += 1
            while steps[-1][1] and steps[-1][1][-1] == '':
                steps[-1][1].pop()
            continue
        named = re.search(r'as (\S+\.CMD)(?: \([^)]*\))?[^.]*:$', ' '.join(prose))
        if line.startswith(INDENT) and named and named.group(1) not in files:
            body = []
            while i < len(lines) and lines[i].startswith(INDENT):
                body.append(lines[i][len(INDENT):])
                i += 1
            files[named.group(1)] = body
            continue
        # The paragraph last read, kept across the empty lines after it.
        if line != '':
            prose = prose + [line] if i > 0 and lines[i - 1] != '' else [line]
        i += 1
    return steps, files


def as_in_a_batch(command, files):
    """The command as a batch file writes what is typed at the prompt."""
    command = re.sub(r'%([A-Za-z])\b(?!%)', r'%%\1', command)
    if command.split()[0].upper() in files:
        command = 'call ' + command
    return command


def run(readme, program, preview, sample, version):
    text = Path(readme).read_bytes().decode('ascii').replace('@VERSION@', version)
    steps, files = walk_through(text)
    if not steps or not any(command.startswith('KALDOFEN.EXE ') for command, _ in steps):
        return ['%s shows no session of KALDOFEN.EXE' % readme]
    if not files:
        return ['%s shows no batch file' % readme]
    scratch = Path(tempfile.mkdtemp(prefix='kaldofen-readme-'))
    try:
        for source, name in ((program, 'KALDOFEN.EXE'), (preview, 'KALDOFEN-PREVIEW.EXE'), (sample, 'CUBE.BIN')):
            shutil.copyfile(source, scratch / name)
        for name, body in files.items():
            (scratch / name).write_bytes(''.join(line + '\r\n' for line in body).encode('ascii'))
        script = ['@echo off']
        for command, _ in steps:
            script += ['echo ' + MARK, as_in_a_batch(command, files)]
        (scratch / 'SESSION.CMD').write_bytes(''.join(line + '\r\n' for line in script).encode('ascii'))
        done = subprocess.run(['wine', 'cmd', '/c', 'SESSION.CMD'], cwd=scratch, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        printed = done.stdout.decode('utf-8', 'replace').replace('\r\n', '\n').split(MARK + '\n')
    finally:
        shutil.rmtree(scratch)
    if printed[0] != '' or len(printed) != len(steps) + 1:
        return ['the session printed outside its commands:\n%r' % done.stdout]
    faults = []
    for (command, lines), out in zip(steps, printed[1:]):
        shown = ''.join(line + '\n' for line in lines)
        if out != shown:
            diff = difflib.unified_diff(shown.splitlines(True), out.splitlines(True), 'shown', 'printed')
            faults.append('> %s\n%s' % (command, ''.join(
                line if line.startswith(('---', '+++', '@@')) else repr(line)[1:-1] + '\n' for line in diff)))
    return faults


def check_reading():
    """The reading of the text itself: output, a batch file and prose kept
    apart."""
    steps, files = walk_through(
        'Run it:\n\n    > A.EXE\n\n    out\n\n    > echo %ERRORLEVEL%\n    0\n\nSave it as T.CMD:\n\n'
        '    @echo off\n    for %%f in (*) do echo %%f\n\nand run it:\n\n    > T.CMD\n    x\n\nThe end.\n')
    faults = []
    if steps != [('A.EXE', ['', 'out']), ('echo %ERRORLEVEL%', ['0']), ('T.CMD', ['x'])]:
        faults.append('read the commands as %r' % steps)
    if files != {'T.CMD': ['@echo off', 'for %%f in (*) do echo %%f']}:
        faults.append('read the batch files as %r' % files)
    if as_in_a_batch('for %f in (*.BIN) do @A.EXE %f & echo %ERRORLEVEL%', files) != \
            'for %%f in (*.BIN) do @A.EXE %%f & echo %ERRORLEVEL%' or as_in_a_batch('T.CMD', files) != 'call T.CMD':
        faults.append('wrote the prompt\'s commands wrongly for a batch file')
    return faults


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__.split('\n\n')[1])
    faults = check_reading() + run(*sys.argv[1:])
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
