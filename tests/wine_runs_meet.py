#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: The kaldofen authors
"""The Windows program under Wine, started from a Unix parent as a shell
starts it: the standard streams are Unix descriptors that Wine hands on,
the lock is waited for behind a Unix holder, and Ctrl-C is a SIGINT.

  wine_runs_meet.py path/to/kaldofen.exe path/to/kaldofen_model.exe

The models are the test fixture's, made by its writer (kaldofen_model).

- 1<>f, >>f and 2>>f on the model file: status 1, the file as it was,
  said on the other stream; >out.txt and 2>err.txt: status 0, rescaled;
  >out.txt on another tmpfs, with the model's inode number: the same.
- SIGINT while the run waits for the lock: status 58 (STATUS_CONTROL_C_EXIT
  as a Unix parent sees it), the file as it was.
- SIGINT after the first write: status 0, the file wholly rescaled. The
  run is held at that write by strace, which delays the write's return
  until the signal is pending, then lets the run go.
- The holder replaces the name by a rename, removes it or puts a
  directory in its place, and lets go: the run rescales the new file, or
  says it can't open the name.

Each moment is known, never waited for by the clock: the run has begun
(its console handler is in place) once the model file is among its open
descriptors; it is at its first write once strace has printed the write.
Needs wine and strace; exits 77 (skipped) without strace, 1 if CI is set.
"""
import fcntl
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

DEADLINE = 60   # seconds for any one wait: an emulated start can be slow

failures = []


def check(what, got, want):
    if got == want:
        return
    if isinstance(got, bytes) and isinstance(want, bytes) and max(len(got), len(want)) > 80:
        at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        failures.append(f'{what}: {len(got)} bytes, want {len(want)}, first difference at byte {at}')
    else:
        failures.append(f'{what}: got {got!r}, want {want!r}')


def fixture(writer, work, *words, given=b''):
    """What the fixture's writer, a Windows program too, prints for these
    words, run in the work directory."""
    run = subprocess.run(['wine', writer, *words], cwd=work, input=given, capture_output=True,
                         timeout=DEADLINE)
    if run.returncode != 0:
        raise RuntimeError(f'kaldofen_model {words[0]}: status {run.returncode}: {run.stderr!r}')
    return run.stdout.decode('ascii').strip()


def model(writer, work, points, polycount=1):
    """A model file as the fixture writes it: polycount polygon records,
    then the points."""
    lines = ''.join('%08x %08x %08x\n' % tuple(struct.unpack('<I', struct.pack('<f', v))[0] for v in p)
                    for p in points)
    fixture(writer, work, 'write', 'made.bin', str(polycount), given=lines.encode())
    with open(os.path.join(work, 'made.bin'), 'rb') as f:
        return f.read()


def make_models(writer, work):
    """The models and texts of the cases, from the fixture: two points; two
    chunks of the point block and a part of a third, x = 1.5 + i (exact in
    float), and each twice and four times that."""
    global SMALL, SMALL_DOUBLED, SMALL_QUADRUPLED, ROW_POINTS, ROW, ROW_DOUBLED, BANNER
    SMALL = model(writer, work, [(1, 5, -2), (-3, 2, 7)])
    SMALL_DOUBLED = model(writer, work, [(2, 5, -2), (-6, 2, 7)])
    SMALL_QUADRUPLED = model(writer, work, [(4, 5, -2), (-12, 2, 7)])
    ROW_POINTS = int(fixture(writer, work, 'sizes').split()[1])
    ROW = model(writer, work, [(1.5 + i, -2, 0.25) for i in range(ROW_POINTS)], polycount=2)
    ROW_DOUBLED = model(writer, work, [(2 * (1.5 + i), -2, 0.25) for i in range(ROW_POINTS)], polycount=2)
    BANNER = b'\r\nKALDOFEN.EXE Version ' + fixture(writer, work, 'version').encode('ascii')


def wait_for(what, condition):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            raise TimeoutError(what)
        time.sleep(0.005)


def open_descriptors(pid):
    """The paths the process has open, as the kernel names them."""
    paths = set()
    fd_dir = f'/proc/{pid}/fd'
    for entry in os.listdir(fd_dir):
        try:
            paths.add(os.readlink(os.path.join(fd_dir, entry)))
        except OSError:
            pass
    return paths


def has_open(pid, path):
    try:
        return os.path.realpath(path) in open_descriptors(pid)
    except FileNotFoundError:
        return False


class Holder:
    """A Unix script's record lock on the whole file, as fcntl.lockf takes it."""

    def __init__(self, path, exclusive=True):
        self.fd = os.open(path, os.O_RDWR)
        fcntl.lockf(self.fd, fcntl.LOCK_EX if exclusive else fcntl.LOCK_SH)

    def release(self):
        os.close(self.fd)


def interrupt_at_default():
    # A shell's background job, which the suite may be, ignores SIGINT, and
    # a run keeps a signal it inherited as ignored.
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def start(exe, work, words, **streams):
    return subprocess.Popen(['wine', exe] + words, cwd=work, stdin=subprocess.DEVNULL,
                            stdout=streams.get('stdout', subprocess.PIPE),
                            stderr=streams.get('stderr', subprocess.PIPE), preexec_fn=interrupt_at_default)


def finish(run):
    out, err = run.communicate(timeout=DEADLINE)
    return run.returncode, out, err


def streams_on_the_model(exe, work):
    path = os.path.join(work, 'f.bin')
    for name, mode, stream in [('1<>f', 'r+b', 'stdout'), ('>>f', 'ab', 'stdout'), ('2>>f', 'ab', 'stderr')]:
        with open(path, 'wb') as f:
            f.write(SMALL)
        with open(path, mode) as f:
            status, out, err = finish(start(exe, work, ['f.bin', 'SX=2'], **{stream: f}))
        check(f'{name}: status', status, 1)
        check(f'{name}: file', open(path, 'rb').read(), SMALL)
        # said on the other stream, a pipe
        if stream == 'stdout':
            check(f'{name}: error', err, b"can't write standard output\r\n")
        else:
            check(f'{name}: output', out, b"\r\ncan't write standard error\r\n")
    for name, stream in [('>out.txt', 'stdout'), ('2>err.txt', 'stderr')]:
        with open(path, 'wb') as f:
            f.write(SMALL)
        with open(os.path.join(work, 'other.txt'), 'wb') as f:
            status, out, _ = finish(start(exe, work, ['f.bin', 'SX=2'], **{stream: f}))
        check(f'{name}: status', status, 0)
        check(f'{name}: file', open(path, 'rb').read(), SMALL_DOUBLED)
        if stream == 'stdout':
            check(f'{name}: output', open(os.path.join(work, 'other.txt'), 'rb').read(),
                  BANNER + b'\r\n2 Points found\r\n')


def same_id_on_two_file_systems(exe, work):
    """The model on one tmpfs, >out.txt on another, both files numbered
    alike (two fresh tmpfs mounts number their files the same): Wine gives
    the inherited handle no volume, and the ids alone would match. Another
    file all the same: status 0, rescaled, the report in out.txt."""
    if os.geteuid() != 0:
        if os.environ.get('CI'):
            failures.append('two tmpfs mounts need root, and CI is set: this case must run here')
        else:
            print('skip same_id_on_two_file_systems: not root')
        return
    mounts = [os.path.join(work, name) for name in ('fs-model', 'fs-out')]
    mounted = []
    try:
        for m in mounts:
            os.mkdir(m)
            subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', m], check=True)
            mounted.append(m)
        path = os.path.join(mounts[0], 'f.bin')
        with open(path, 'wb') as f:
            f.write(SMALL)
        inode = os.stat(path).st_ino
        out_path = None
        for i in range(64):   # a fresh tmpfs numbers its first files alike
            candidate = os.path.join(mounts[1], f'out{i}.txt')
            open(candidate, 'wb').close()
            if os.stat(candidate).st_ino == inode:
                out_path = candidate
                break
        if out_path is None:
            failures.append(f'no file on the second tmpfs has the model\'s inode number {inode}')
            return
        with open(out_path, 'wb') as f:
            status, _, err = finish(start(exe, mounts[0], ['f.bin', 'SX=2'], stdout=f))
        check('same id on another file system: status', status, 0)
        check('same id on another file system: error', err, b'')
        check('same id on another file system: file', open(path, 'rb').read(), SMALL_DOUBLED)
        check('same id on another file system: output', open(out_path, 'rb').read(),
              BANNER + b'\r\n2 Points found\r\n')
    finally:
        for m in reversed(mounted):
            subprocess.run(['umount', m], check=False)


def interrupt_while_waiting(exe, work):
    path = os.path.join(work, 'f.bin')
    for words in (['f.bin', 'SX=2'], ['f.bin']):
        with open(path, 'wb') as f:
            f.write(SMALL)
        holder = Holder(path)
        run = start(exe, work, words)
        wait_for('the run opens the model file', lambda: has_open(run.pid, path))
        run.send_signal(signal.SIGINT)
        status, out, _ = finish(run)
        holder.release()
        check(f'{words}: interrupted while waiting: status', status, 58)
        check(f'{words}: interrupted while waiting: output', out, b'')
        check(f'{words}: interrupted while waiting: file', open(path, 'rb').read(), SMALL)


def threads_traced(pid):
    for task in os.listdir(f'/proc/{pid}/task'):
        with open(f'/proc/{pid}/task/{task}/status') as f:
            if '\nTracerPid:\t0\n' in f.read():
                return False
    return True


def signal_pending(pid, sig):
    with open(f'/proc/{pid}/status') as f:
        fields = dict(line.split(':\t', 1) for line in f.read().splitlines() if ':\t' in line)
    pending = int(fields['ShdPnd'], 16) | int(fields['SigPnd'], 16)
    return pending >> (sig - 1) & 1 == 1


def interrupt_after_first_write(exe, work):
    path = os.path.join(work, 'f.bin')
    trace = os.path.join(work, 'trace.txt')
    with open(path, 'wb') as f:
        f.write(ROW)
    holder = Holder(path)   # so that strace is in place before any write
    run = start(exe, work, ['f.bin', 'SX=2'])
    wait_for('the run opens the model file', lambda: has_open(run.pid, path))
    calls = 'write,pwrite64,writev,pwritev'
    tracer = subprocess.Popen(['strace', '-f', '-qq', '-o', trace, '-P', os.path.realpath(path),
                               '-e', f'trace={calls}', '-e', f'inject={calls}:delay_exit=600000000:when=1',
                               '-p', str(run.pid)], stdin=subprocess.DEVNULL)
    try:
        wait_for('strace traces every thread', lambda: threads_traced(run.pid))
        holder.release()
        wait_for('the run writes the first chunk',
                 lambda: os.path.exists(trace) and 'DELAYED' in open(trace).read())
        run.send_signal(signal.SIGINT)
        wait_for('the interrupt is pending', lambda: signal_pending(run.pid, signal.SIGINT))
        check('the first chunk was written, not the rest', open(path, 'rb').read() not in (ROW, ROW_DOUBLED), True)
    finally:
        tracer.terminate()   # strace lets the run go on as it detaches
        tracer.wait(timeout=DEADLINE)
    status, out, _ = finish(run)
    check('interrupted after the first write: status', status, 0)
    check('interrupted after the first write: output', out, BANNER + b'\r\n%d Points found\r\n' % ROW_POINTS)
    check('interrupted after the first write: file', open(path, 'rb').read(), ROW_DOUBLED)


def name_changed_while_waiting(exe, work):
    path = os.path.join(work, 'f.bin')
    kept = os.path.join(work, 'f.old')
    for how in ('replaced', 'removed', 'a directory'):
        removes = how != 'replaced'
        if os.path.isdir(path):
            os.rmdir(path)
        for p in (path, kept):
            if os.path.exists(p):
                os.unlink(p)
        with open(path, 'wb') as f:
            f.write(SMALL)
        holder = Holder(path)
        run = start(exe, work, ['f.bin', 'SX=2'])
        wait_for('the run opens the model file', lambda: has_open(run.pid, path))
        os.link(path, kept)
        if removes:
            os.unlink(path)
            if how == 'a directory':
                os.mkdir(path)
        else:
            with open(path + '.new', 'wb') as f:
                f.write(SMALL_DOUBLED)
            os.rename(path + '.new', path)
        holder.release()
        status, out, _ = finish(run)
        what = 'name ' + how
        check(f'{what}: the old file', open(kept, 'rb').read(), SMALL)
        if removes:
            check(f'{what}: status', status, 1)
            check(f'{what}: output', out, b"\r\ncan't open file 'f.bin'\r\n")
            check(f'{what}: nothing made under the name', os.path.isfile(path), False)
        else:
            check(f'{what}: status', status, 0)
            check(f'{what}: the new file', open(path, 'rb').read(), SMALL_QUADRUPLED)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: wine_runs_meet.py path/to/kaldofen.exe path/to/kaldofen_model.exe')
    exe = os.path.realpath(sys.argv[1])
    writer = os.path.realpath(sys.argv[2])
    for tool in ('wine', 'strace'):
        if shutil.which(tool) is None:
            if os.environ.get('CI'):
                sys.exit(f'FAIL: {tool} not found, and CI is set: this test must run here')
            print(f'SKIP: {tool} not found')
            sys.exit(77)
    work = tempfile.mkdtemp(prefix='kaldofen-wine-')
    try:
        make_models(writer, work)
        for case in (streams_on_the_model, same_id_on_two_file_systems, interrupt_while_waiting,
                     interrupt_after_first_write, name_changed_while_waiting):
            before = len(failures)
            case(exe, work)
            print(('ok   ' if len(failures) == before else 'FAIL ') + case.__name__)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print('FAIL:', f)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
