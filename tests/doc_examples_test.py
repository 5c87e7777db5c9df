#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
"""The sample session of README.md and the EXAMPLES of kaldofen.1 and
kaldofen-preview.1, run as they are shown, against the built programs, in a scratch directory:

  doc_examples_test.py PATH/TO/kaldofen PATH/TO/kaldofen-preview [unittest options]

A session is a run of commands, each on a line that begins with "$ "
(and on the lines after it while a line ends with a backslash, as a shell
reads it), each followed by the lines it prints (standard output and standard error
as one terminal shows them). In README.md the sessions are the code blocks
fenced as ```console; in a manual page every no-fill block (.nf to .fi)
of the section EXAMPLES. The commands of one document run in order in one
shell, so that files and variables carry over from one to the next, with
the programs on PATH as kaldofen and kaldofen-preview and in the scratch
directory as build/kaldofen and build/kaldofen-preview, beside a copy of
examples/ and the tools. Whatever a
command prints must be what the document shows under it, byte for byte,
and a file a session writes under docs/ (the README's picture) must be the
tracked one. The manual pages, kaldofen's and the preview's, must also
render without a warning.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
README = ROOT / 'README.md'
MANUAL = ROOT / 'kaldofen.1'
PREVIEW_MANUAL = ROOT / 'kaldofen-preview.1'
PROGRAM = None   # from the command line
PREVIEW = None

PROMPT = '$ '

# GNU parallel's remote runs go through this stand-in for ssh (it honours
# PARALLEL_SSH), so that the examples that spread a batch over other
# machines send, run, bring back and remove the files for real, each
# "host" a folder in the scratch directory's home.
SSH_STAND_IN = ROOT / 'tests' / 'ssh_stand_in.sh'

# The escapes the page's examples may use, and what a reader copies for
# each. Any other escape in an example is an error, not a guess.
ROFF_ESCAPES = {'e': '\\', '-': '-', '(aq': "'", '(dq': '"', '&': ''}


def unescape_roff(line):
    out = []
    i = 0
    while i < len(line):
        if line[i] != '\\':
            out.append(line[i])
            i += 1
            continue
        for escape, text in ROFF_ESCAPES.items():
            if line.startswith(escape, i + 1):
                out.append(text)
                i += 1 + len(escape)
                break
        else:
            raise ValueError('an escape the examples may not use: %r' % line[i:i + 4])
    return ''.join(out)


def sessions_of(blocks, where):
    """(command, lines it prints) of each command in the blocks, in order.
    Output that follows no command of its own block is an error: it
    would otherwise be read as nothing, or as another block's."""
    steps = []
    for block in blocks:
        if block and not block[0].startswith(PROMPT):
            raise AssertionError('%s: output before any command: %r' % (where, block[0]))
        continued = False
        for line in block:
            if continued:
                steps[-1] = (steps[-1][0] + '\n' + line, [])
            elif line.startswith(PROMPT):
                steps.append((line[len(PROMPT):], []))
            else:
                steps[-1][1].append(line)
            continued = steps[-1][0].endswith('\\') and not steps[-1][1]
        if continued:
            raise AssertionError('%s: a command continued past its block: %r' % (where, steps[-1][0]))
    return steps


def readme_sessions(text=None):
    text = README.read_text() if text is None else text
    blocks = [m.group(1).split('\n') for m in re.finditer(r'^```console\n(.*?)\n```$', text, re.M | re.S)]
    return sessions_of(blocks, 'README.md')


def manual_sessions(text=None, page=MANUAL):
    text = page.read_text() if text is None else text
    match = re.search(r'^\.SH EXAMPLES\n(.*?)(?=^\.SH )', text, re.M | re.S)
    if match is None:
        raise AssertionError('%s has no EXAMPLES section' % page.name)
    blocks = []
    block = None
    for line in match.group(1).split('\n'):
        if line == '.nf':
            block = []
        elif line == '.fi':
            blocks.append(block)
            block = None
        elif block is not None and not line.startswith('.'):
            block.append(unescape_roff(line))
    return sessions_of(blocks, page.name)


MARK = '\036'


def run_session(steps, scratch):
    """What each command printed, run one after the other in one shell.
    Before each command the shell prints a mark and sets $? back to the
    status of the command before, so that a shown `echo $?` sees it."""
    script = ['status=0']
    for command, _ in steps:
        script.append("printf '%s'; (exit $status); %s\nstatus=$?" % (MARK, command))
    bindir = scratch / 'bin'
    env = dict(os.environ, PATH='%s%s%s' % (bindir, os.pathsep, os.environ['PATH']), LC_ALL='C',
               HOME=str(scratch / 'home'), PARALLEL_SSH=str(SSH_STAND_IN))
    done = subprocess.run(['sh', '-c', '\n'.join(script)], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    printed = done.stdout.decode('utf-8', 'replace').split(MARK)
    if printed[0] != '' or len(printed) != len(steps) + 1:
        raise AssertionError('the session printed outside its commands:\n%s' % done.stdout)
    return printed[1:]


class Session(unittest.TestCase):

    def setUp(self):
        self.scratch = Path(tempfile.mkdtemp(prefix='kaldofen-doc-'))
        self.addCleanup(shutil.rmtree, self.scratch)
        (self.scratch / 'home').mkdir()
        for folder in ('bin', 'build'):
            (self.scratch / folder).mkdir()
            (self.scratch / folder / 'kaldofen').symlink_to(Path(PROGRAM).resolve())
            (self.scratch / folder / 'kaldofen-preview').symlink_to(Path(PREVIEW).resolve())
        shutil.copytree(ROOT / 'examples', self.scratch / 'examples')
        (self.scratch / 'tools').symlink_to(ROOT / 'tools')
        (self.scratch / 'docs').mkdir()

    def check(self, steps, where):
        self.assertTrue(steps, '%s shows no session' % where)
        self.assertTrue(any(re.match(r'(build/)?kaldofen ', c) for c, _ in steps),
                        '%s shows no run of the program' % where)
        for (command, lines), printed in zip(steps, run_session(steps, self.scratch)):
            shown = ''.join(line + '\n' for line in lines)
            if printed != shown:
                diff = difflib.unified_diff(shown.splitlines(True), printed.splitlines(True),
                                            'shown in ' + where, 'printed')
                self.fail('%s: $ %s\n%s' % (where, command, ''.join(map(repr_line, diff))))
        # A file a session makes under docs/ is the one the document shows.
        for made in sorted((self.scratch / 'docs').iterdir()):
            self.assertEqual(made.read_bytes(), (ROOT / 'docs' / made.name).read_bytes(),
                             '%s: docs/%s is not what its session makes' % (where, made.name))

    def test_readme_session(self):
        self.check(readme_sessions(), 'README.md')

    def test_manual_examples(self):
        self.check(manual_sessions(), 'kaldofen.1')
        # The batch spread over other machines: every file went to a host
        # and came back (the local copies are rescaled: the session shows
        # one), and no host keeps a copy.
        log = (self.scratch / 'home' / 'ssh.log').read_text()
        self.assertRegex(log, r'(?m)^host[12]: .*rsync --server (?!--sender).* \./\.$')
        for name in ('c.bin', 'd.bin'):
            with self.subTest(file=name):
                self.assertRegex(log, r'(?m)^host[12]: .*rsync --server --sender .* \./%s$' % re.escape(name))
                self.assertRegex(log, r'(?m)^host[12]: .*rm -f \./%s\b' % re.escape(name))
        left = [str(f.relative_to(self.scratch)) for f in (self.scratch / 'home' / 'hosts').rglob('*') if f.is_file()]
        self.assertEqual(left, [])

    def test_preview_manual_examples(self):
        self.check(manual_sessions(page=PREVIEW_MANUAL), 'kaldofen-preview.1')


def repr_line(line):
    # Tabs and trailing blanks matter: show them.
    return line if line.startswith(('---', '+++', '@@')) else repr(line)[1:-1] + '\n'


class Extraction(unittest.TestCase):
    """The reading of the documents themselves: a session that would be
    read wrongly must not pass as an empty one."""

    def test_output_before_any_command(self):
        with self.assertRaises(AssertionError):
            readme_sessions('```console\nKALDOFEN.EXE Version 1.10\n```\n')
        with self.assertRaises(AssertionError):
            manual_sessions('.SH EXAMPLES\n.nf\n$ kaldofen m.bin\n.fi\n.nf\n2 Points found\n.fi\n.SH SEE ALSO\n')
        with self.assertRaises(AssertionError):
            manual_sessions('.SH EXAMPLES\n.nf\n$ kaldofen m.bin \\e\n.fi\n.SH SEE ALSO\n')

    def test_continued_command(self):
        # The line after a backslash is the command's, not its output.
        self.assertEqual(readme_sessions('```console\n$ a \\\n  b \\\n  c\nout\n$ d\n```\n'),
                         [('a \\\n  b \\\n  c', ['out']), ('d', [])])

    def test_roff_escapes(self):
        self.assertEqual(unescape_roff(r"printf \(aq\e0\en\(aq \-x \(dqa\&\(dq"), "printf '\\0\\n' -x \"a\"")
        with self.assertRaises(ValueError):
            unescape_roff(r'\fBkaldofen\fP')


class ManualRenders(unittest.TestCase):

    # Each page as man shows it in a UTF-8 terminal, and as the Windows zip
    # carries it, rendered by packaging/stage.cmake for groff's ascii device,
    # where a character it has no glyph for is a warning and fails the release.
    def test_no_warnings(self):
        for page in (MANUAL, PREVIEW_MANUAL):
            for device in ('utf8', 'ascii'):
                with self.subTest(page=page.name, device=device):
                    done = subprocess.run(['groff', '-Kutf-8', '-t', '-man', '-T' + device, '-ww', str(page)],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                    self.assertEqual((done.returncode, done.stderr), (0, ''))

    # The zip's manuals are read in Notepad and by type and more in an
    # 80-column console, and the release refuses a wider line: an example
    # too long for that is broken across lines in the page's source.
    def test_eighty_columns(self):
        for page in (MANUAL, PREVIEW_MANUAL):
            with self.subTest(page=page.name):
                done = subprocess.run(['groff', '-Kutf-8', '-t', '-man', '-Tascii', '-P-cbou', str(page)],
                                      stdout=subprocess.PIPE, check=True, text=True)
                wide = [line for line in done.stdout.splitlines() if len(line) > 80]
                self.assertEqual(wide, [])


if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit('usage: doc_examples_test.py PATH/TO/kaldofen PATH/TO/kaldofen-preview [unittest options]')
    PROGRAM = sys.argv.pop(1)
    PREVIEW = sys.argv.pop(1)
    unittest.main()
