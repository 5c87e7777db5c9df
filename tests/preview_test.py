#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
"""tools/preview.py against the built program, on model files written byte
by byte by the test fixture's writer:

  preview_test.py PATH/TO/kaldofen PATH/TO/kaldofen_model [unittest options]

The program's own report is the oracle for the boxes and labels of the
SVG, its own messages for the refusals, and its rescale for the
proportions recipe of the manual page's examples, whose one-liner is run
as the page prints it.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from fractions import Fraction
from pathlib import Path

from doc_examples_test import manual_sessions

ROOT = Path(__file__).resolve().parent.parent
PREVIEW = ROOT / 'tools' / 'preview.py'
SVG = '{http://www.w3.org/2000/svg}'

INF = math.inf
QUIET_NAN_NEGATIVE = 0xffc00000   # bits: a coordinate given as an int is its bit pattern
QUIET_NAN = 0x7fc00000
SIGNALING_NAN = 0x7fa00001


# The program, and the fixture's writer of model files, from the command
# line: the models below are made as the module is read.
if __name__ == '__main__':
    if len(sys.argv) < 3:
        sys.exit('usage: preview_test.py PATH/TO/kaldofen PATH/TO/kaldofen_model [unittest options]')
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    WRITER = os.path.abspath(sys.argv.pop(1))


def coordinate(v):
    return struct.pack('<I', v) if isinstance(v, int) else struct.pack('<f', v)


def model_bytes(points, polycount=0, trailing=0):
    """A model file as the fixture writes it: polycount polygon records,
    the points (each coordinate a float, or its bits as an int), then
    `trailing` bytes."""
    lines = ''.join('%08x %08x %08x\n' % tuple(struct.unpack('<I', coordinate(v))[0] for v in p) for p in points)
    with tempfile.TemporaryDirectory(prefix='preview_test.') as d:
        path = os.path.join(d, 'model.bin')
        subprocess.run([WRITER, 'write', path, str(polycount), str(trailing)], input=lines.encode(), check=True)
        return Path(path).read_bytes()


def f32(value):
    """The single-precision value nearest to a double (one rounding)."""
    return struct.unpack('<f', struct.pack('<f', value))[0]


def f32_bits(value):
    return struct.unpack('<I', struct.pack('<f', value))[0]


def ulp(value):
    """The gap from a float's magnitude to the next one up, exactly."""
    bits = f32_bits(abs(value))
    return Fraction(struct.unpack('<f', struct.pack('<I', bits + 1))[0]) - Fraction(abs(value))


def points_of(data):
    """The x, y, z of every point record of a model file, as the fixture
    reads them."""
    with tempfile.TemporaryDirectory(prefix='preview_test.') as d:
        path = os.path.join(d, 'model.bin')
        Path(path).write_bytes(data)
        out = subprocess.run([WRITER, 'points', path], capture_output=True, check=True, text=True).stdout
    return [tuple(struct.unpack('<f', struct.pack('<I', int(w, 16)))[0] for w in line.split())
            for line in out.splitlines()]


CUBE = (ROOT / 'examples' / 'cube.bin').read_bytes()

# The models of the SVG table: the sample, a flattened axis (zeros of
# both signs), a mirrored object away from the origin behind polygon
# records and trailing bytes, infinite bounds, an axis whose bounds are
# the same infinity, a NaN bound of a single point, a NaN that the scan
# meets, no points, one point.
SVG_MODELS = {
    'cube': CUBE,
    'flat z': model_bytes([(-1.0, 2.0, -0.0), (3.0, 5.0, 0.0), (0.5, 2.5, 0.0)]),
    'mirror': model_bytes([(-7.0, -3.0, -0.5), (-2.0, -1.0, -0.25), (-4.5, -2.0, -0.375)],
                          polycount=3, trailing=3),
    'infinite x': model_bytes([(INF, 1.0, 2.0), (-1.0, -1.0, -2.0), (0.0, 0.5, 1.0)]),
    'both +INF z': model_bytes([(1.0, 2.0, INF), (2.0, 3.0, INF)]),
    'one NaN point': model_bytes([(QUIET_NAN_NEGATIVE, 2.0, -3.0)]),
    'NaN scanned': model_bytes([(1.0, 2.0, 3.0), (4.0, QUIET_NAN, 6.0)]),
    'empty': model_bytes([], polycount=2),
    'one point': model_bytes([(1.5, -2.0, 3.0)]),
}

VIEWS = {'top': ('x', 'y'), 'front': ('x', 'z'), 'side': ('y', 'z')}
DIMENSION = {'x': 'width', 'y': 'depth', 'z': 'height'}


class Scratch(unittest.TestCase):
    """Each test in a directory of its own, which is also the working
    directory of every run: the tools run from anywhere and are given
    relative names."""

    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix='preview_test.'))
        self.addCleanup(shutil.rmtree, self.dir)

    def write(self, name, data):
        (self.dir / name).write_bytes(data)
        return name

    def run_program(self, *args):
        return subprocess.run([PROGRAM, *args], cwd=self.dir, capture_output=True, text=True)

    def run_preview(self, *args):
        return subprocess.run([sys.executable, str(PREVIEW), *args], cwd=self.dir, capture_output=True)

    def report(self, name):
        """The program's report: the point count and, per axis, the two
        bounds as printed; no bounds when the scan ends with a fault."""
        run = self.run_program(name)
        if run.returncode != 0:
            # the scan ends before the banner: the count is the header's
            self.assertEqual((run.stdout, run.stderr), ('', 'Floating point error: Domain.\n'))
            return struct.unpack_from('<h', (self.dir / name).read_bytes(), 2)[0], None
        count = int(re.search(r'\n(\d+) Points found', run.stdout).group(1))
        bounds = {}
        for lo, axis, hi in re.findall(r'\t *(\S+) <= ([xyz]) <= +(\S+)', run.stdout):
            bounds[axis] = (lo, hi)
        self.assertEqual(len(bounds), 3, run.stdout)
        return count, bounds


def finite(text):
    return 'INF' not in text and 'NAN' not in text


def polygon_box(view):
    box = view.find(SVG + 'polygon[@class="box"]')
    if box is None:
        return None
    corners = [tuple(map(float, c.split(','))) for c in box.get('points').split()]
    xs, ys = [c[0] for c in corners], [c[1] for c in corners]
    return box, (min(xs), max(xs), min(ys), max(ys))


class SvgTest(Scratch):

    def views_of(self, column):
        views = {v.get('data-view'): v for v in column.iter(SVG + 'g') if v.get('class') == 'view'}
        self.assertEqual(set(views), set(VIEWS))
        return views

    def check_column(self, column, count, bounds):
        """The views of one model against its report; returns the drawn
        spans, (pixels, extent) per axis and view."""
        title = column.find(SVG + 'text[@class="title"]').text
        self.assertTrue(title.endswith(': %d point%s' % (count, '' if count == 1 else 's')), title)
        spans = []
        for name, view in self.views_of(column).items():
            axes = VIEWS[name]
            cannot = [t.text for t in view.iter(SVG + 'text') if t.get('class') == 'cannot']
            drawn = polygon_box(view)
            if bounds is None:
                self.assertIsNone(drawn)
                self.assertEqual(len(cannot), 1)
                self.assertIn('Floating point error: Domain.', cannot[0])
                continue
            if count == 0:
                self.assertIsNone(drawn)
                self.assertEqual(len(cannot), 1)
                self.assertIn('no points', cannot[0])
                continue
            bad = [a for a in axes if not (finite(bounds[a][0]) and finite(bounds[a][1]))]
            if bad:
                self.assertIsNone(drawn, name)
                self.assertEqual([t.split(' ')[0] for t in cannot], bad, name)
                for text in cannot:
                    self.assertTrue(text.endswith(': cannot draw'), text)
                continue
            self.assertEqual(cannot, [])
            spans += self.check_box(view, drawn, axes, bounds)
        return spans

    def check_box(self, view, drawn, axes, bounds):
        box, (x0, x1, y0, y1) = drawn
        frame = view.find(SVG + 'rect[@class="frame"]')
        left, top = float(frame.get('x')), float(frame.get('y'))
        self.assertTrue(left <= x0 and x1 <= left + float(frame.get('width')), 'box outside its view')
        self.assertTrue(top <= y0 and y1 <= top + float(frame.get('height')), 'box outside its view')
        for t in view.iter(SVG + 'text'):
            tx, ty = float(t.get('x')), float(t.get('y'))
            self.assertTrue(left <= tx <= left + float(frame.get('width')) and
                            top <= ty <= top + float(frame.get('height')), 'label outside its view')
        report_lines = ['%s <= %s <= %s' % (bounds[a][0], a, bounds[a][1]) for a in axes]
        self.assertEqual(box.find(SVG + 'title').text.split('\n'), report_lines)
        labels = {t.get('data-axis'): t.text for t in view.iter(SVG + 'text') if t.get('class') == 'extent'}
        self.assertEqual(set(labels), set(axes))
        extents = []
        for a in axes:
            word, number = labels[a].split(' ')
            self.assertEqual(word, DIMENSION[a])
            extent = float(bounds[a][1]) - float(bounds[a][0])
            self.assertAlmostEqual(float(number), extent, delta=1e-8 * extent + 1e-10)
            extents.append(extent)
        for c in view.iter(SVG + 'circle'):
            cx, cy = float(c.get('cx')), float(c.get('cy'))
            self.assertTrue(x0 - 0.01 <= cx <= x1 + 0.01 and y0 - 0.01 <= cy <= y1 + 0.01)
        self.assertTrue(any(True for _ in view.iter(SVG + 'circle')))
        return [(x1 - x0, extents[0]), (y1 - y0, extents[1])]

    def assert_one_scale(self, spans):
        """Every length is drawn at one scale, in pixels per unit, across
        views and models; the longest sets it. Returns the scale."""
        longest = max(spans, key=lambda s: s[1])
        if longest[1] == 0:
            self.assertTrue(all(p == 0 for p, _ in spans))
            return 0.0
        scale = longest[0] / longest[1]
        for pixels, extent in spans:
            self.assertAlmostEqual(pixels, scale * extent, delta=0.02)
        return scale

    def check_same_placing(self, columns, bounds, scale):
        """A point of space is at the same place in a view of the earlier
        copy as in the model's: the boxes' corners, each taken from the
        corner of its view, lie as far apart as their bounds."""
        views = [self.views_of(c) for c in columns]
        for name, (ha, va) in VIEWS.items():
            corners = []
            for model_views in views:
                frame = model_views[name].find(SVG + 'rect[@class="frame"]')
                x0, _, _, y1 = polygon_box(model_views[name])[1]
                corners.append((x0 - float(frame.get('x')), y1 - float(frame.get('y'))))
            (b, a) = bounds
            self.assertAlmostEqual(corners[1][0] - corners[0][0],
                                   (float(a[ha][0]) - float(b[ha][0])) * scale, delta=0.02)
            self.assertAlmostEqual(corners[1][1] - corners[0][1],
                                   -(float(a[va][0]) - float(b[va][0])) * scale, delta=0.02)

    def check_points(self, column, data, bounds, scale):
        """The dots of each drawn view where the points are, placed from the
        box's lower left corner, x and y to the right and up, z up: every
        dot on a point, every point within a pixel and a half of a dot (one
        dot stands for all points of its pixel)."""
        points = points_of(data)
        for name, view in self.views_of(column).items():
            drawn = polygon_box(view)
            if drawn is None:
                continue
            h, v = ('xyz'.index(a) for a in VIEWS[name])
            x0, _, _, y1 = drawn[1]
            lo_h, lo_v = (float(bounds[a][0]) for a in VIEWS[name])
            want = [(x0 + (p[h] - lo_h) * scale, y1 - (p[v] - lo_v) * scale) for p in points]
            dots = [(float(c.get('cx')), float(c.get('cy'))) for c in view.iter(SVG + 'circle')]
            for dot in dots:
                self.assertLess(min(math.dist(dot, w) for w in want), 0.02, (name, dot))
            for w in want:
                self.assertLess(min(math.dist(dot, w) for dot in dots), 1.5, (name, w))

    def test_views_match_the_report(self):
        for label, data in SVG_MODELS.items():
            with self.subTest(model=label):
                name = self.write('model.bin', data)
                count, bounds = self.report(name)
                run = self.run_preview(name, '-o', 'out.svg')
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual((self.dir / name).read_bytes(), data)
                svg = ET.parse(self.dir / 'out.svg').getroot()
                columns = [g for g in svg.iter(SVG + 'g') if g.get('class') == 'model']
                self.assertEqual(len(columns), 1)
                scale = self.assert_one_scale(self.check_column(columns[0], count, bounds) or [(0, 0)])
                if bounds:
                    self.check_points(columns[0], data, bounds, scale)

    def test_before_is_drawn_at_the_same_scale_and_place(self):
        # A model rescaled, and the factors of x, y and z as the drawn
        # spans must show them: a rescale that grows one axis and shrinks
        # another, one that leaves the earlier copy the larger, and one of
        # an object away from the origin, which moves towards it.
        mirrored = model_bytes(MIRRORED)
        for data, args, factors in ((CUBE, ['SX=2', 'BZ=1'], (2, 1, 0.5)),
                                    (CUBE, ['SA=0.25'], (0.25, 0.25, 0.25)),
                                    (mirrored, ['SA=0.5'], (0.5, 0.5, 0.5))):
            with self.subTest(args=args):
                before = self.write('before.bin', data)
                after = self.write('after.bin', data)
                self.assertEqual(self.run_program(after, *args).returncode, 0)
                run = self.run_preview('--before', before, after)
                self.assertEqual(run.returncode, 0, run.stderr)
                svg = ET.fromstring(run.stdout)
                columns = [g for g in svg.iter(SVG + 'g') if g.get('class') == 'model']
                self.assertEqual([c.get('data-role') for c in columns], ['before', 'model'])
                reports = [self.report(name) for name in (before, after)]
                spans = [self.check_column(column, *r) for column, r in zip(columns, reports)]
                scale = self.assert_one_scale(spans[0] + spans[1])
                for column, name, (_, bounds) in zip(columns, (before, after), reports):
                    self.check_points(column, (self.dir / name).read_bytes(), bounds, scale)
                self.check_same_placing(columns, [r[1] for r in reports], scale)
                fx, fy, fz = factors
                ratios = [a[0] / b[0] for a, b in zip(spans[1], spans[0])]
                for got, want in zip(ratios, [fx, fy, fx, fz, fy, fz]):   # top x y, front x z, side y z
                    self.assertAlmostEqual(got, want, delta=1e-3)


# Files the program refuses: every check, and the boundaries of the
# length check, by one byte.
MALFORMED = {
    'no bytes': b'',
    'three bytes': b'\x00\x00\x01',
    'negative polycount': struct.pack('<hh', -1, 0) + bytes(100),
    'negative pointcount': struct.pack('<hh', 0, -5) + bytes(100),
    'one byte short': model_bytes([(1.0, 2.0, 3.0)] * 2, polycount=1)[:-1],
    'no point records': struct.pack('<hh', 2, 1) + bytes(120),
}


class RefusalTest(Scratch):

    def test_malformed_files_are_refused_with_the_programs_message(self):
        for label, data in MALFORMED.items():
            for args in ([], ['--ply'], ['--fit', '1']):
                with self.subTest(model=label, args=args):
                    name = self.write('bad model.bin', data)
                    program = self.run_program(name)
                    self.assertEqual(program.returncode, 1)
                    run = self.run_preview(*args, name, *(['-o', 'out'] if '--fit' not in args else []))
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(run.stderr.decode().strip(), program.stdout.strip())
                    self.assertEqual(run.stdout, b'')
                    self.assertFalse((self.dir / 'out').exists())

    def test_missing_file(self):
        program = self.run_program('missing.bin')
        run = self.run_preview('missing.bin')
        self.assertEqual((program.returncode, run.returncode), (1, 1))
        self.assertEqual(run.stderr.decode().strip(), program.stdout.strip())

    def test_command_line(self):
        run = self.run_preview('--help')
        self.assertEqual(run.returncode, 0)
        self.assertIn(b'--fit', run.stdout)
        for args in (['--bogus', 'm.bin'], [], ['--binary', 'm.bin'], ['--fit', '2x', 'm.bin'],
                     ['--ply', '--fit', '1', 'm.bin']):
            with self.subTest(args=args):
                self.assertEqual(self.run_preview(*args).returncode, 2)
        self.assertTrue(os.access(PREVIEW, os.X_OK))


class PlyTest(Scratch):
    # Every kind of coordinate a PLY must carry: zeros of both signs, the
    # least denormal, the largest float, a third, infinities, NaNs (a
    # signaling one with a payload).
    POINTS = [(0.0, -0.0, 1.0), (1e-45, -3.4028234663852886e38, 1 / 3), (INF, -INF, 2.5),
              (QUIET_NAN, -7.0, SIGNALING_NAN)]

    def ply(self, *args):
        name = self.write('m.bin', model_bytes(self.POINTS, polycount=2, trailing=3))
        run = self.run_preview('--ply', *args, name)
        self.assertEqual(run.returncode, 0, run.stderr)
        head, body = run.stdout.split(b'end_header\n', 1)
        return head.decode('ascii').split('\n'), body

    def expected_header(self, form):
        return ['ply', 'format %s 1.0' % form, 'element vertex %d' % len(self.POINTS),
                'property float x', 'property float y', 'property float z', '']

    def test_ascii(self):
        header, body = self.ply()
        self.assertEqual(header, self.expected_header('ascii'))
        rows = body.decode('ascii').splitlines()
        self.assertEqual(len(rows), len(self.POINTS))
        for row, point in zip(rows, self.POINTS):
            for text, v in zip(row.split(' '), point):
                written = struct.unpack('<f', coordinate(v))[0]
                if math.isnan(written):
                    self.assertTrue(math.isnan(float(text)), text)
                else:
                    self.assertEqual(f32_bits(float(text)), struct.unpack('<I', coordinate(v))[0], text)

    def test_binary_little_endian(self):
        header, body = self.ply('--binary')
        self.assertEqual(header, self.expected_header('binary_little_endian'))
        self.assertEqual(body, b''.join(coordinate(v) for p in self.POINTS for v in p))


def manual_one_liner():
    """The shell recipe of the manual page's examples that keeps the
    proportions: its one command that runs awk over the <= x <= line."""
    lines = [command for command, _ in manual_sessions() if 'awk' in command]
    if len(lines) != 1 or '<= x <=' not in lines[0]:
        raise AssertionError('the manual page shows no one-liner over the <= x <= lines')
    return lines[0]


# Models, a width, the --axis given and the axis it fits: an object away
# from the origin (its bounds far larger than its extent), a mirrored one,
# a third that no float holds, a negative width (which mirrors).
BOX = [(100.0, -3.0, 0.0), (101.0, 7.0, 0.5), (100.25, 0.0, 0.125)]
MIRRORED = [(-7.0, -3.0, -0.5), (-2.0, -1.0, -0.25), (-4.5, -2.0, -0.375)]
THIRDS = [(1 / 3, 0.1, -0.7), (2.0, 1.1, 0.3), (-1.0, 0.6, 0.05)]
FITS = [
    ('cube', CUBE, '10', 'largest', 'x'),
    ('box', model_bytes(BOX, polycount=1), '4', 'x', 'x'),
    ('box', model_bytes(BOX, polycount=1), '1', 'y', 'y'),
    ('box', model_bytes(BOX, polycount=1), '10', 'z', 'z'),
    ('box', model_bytes(BOX, polycount=1), '25.5', 'largest', 'y'),
    ('mirrored', model_bytes(MIRRORED), '3', 'largest', 'x'),
    ('thirds', model_bytes(THIRDS), '1', 'x', 'x'),
    ('thirds', model_bytes(THIRDS), '7.25', 'z', 'z'),
    ('thirds', model_bytes(THIRDS), '-2', 'y', 'y'),
]

# Models where no factor fits the axis: both the recipe and --fit must
# leave the file alone.
UNFIT = [
    ('flat x', model_bytes([(1.0, 2.0, 3.0), (1.0, 5.0, 4.0)]), 'x'),
    ('infinite x', model_bytes([(1.0, 2.0, 3.0), (INF, 5.0, 4.0)]), 'x'),
    ('infinite z, largest', model_bytes([(1.0, 2.0, 3.0), (0.0, 5.0, -INF)]), 'largest'),
    ('NaN scanned', model_bytes([(1.0, 2.0, 3.0), (0.0, QUIET_NAN, 4.0)]), 'x'),
    ('one point', model_bytes([(1.0, 2.0, 3.0)]), 'y'),
    ('empty', model_bytes([]), 'z'),
]


class ProportionsTest(Scratch):

    def setUp(self):
        super().setUp()
        # the recipe calls the program by its installed name
        bindir = self.dir / 'bin'
        bindir.mkdir()
        (bindir / 'kaldofen').symlink_to(Path(PROGRAM).resolve())
        self.path = '%s%s%s' % (bindir, os.pathsep, os.environ['PATH'])

    def run_recipe(self, name, width, axis):
        line = manual_one_liner().replace('<= x <=', '<= %s <=' % axis)
        env = dict(os.environ, PATH=self.path, F=name, W=width)
        return subprocess.run(['sh', '-c', line], cwd=self.dir, env=env, capture_output=True, text=True)

    def common_factor(self, old, new):
        """The one single-precision factor that gives every new coordinate
        as the product of the old one, rounded once; None if there is
        none."""
        pivot = max(range(len(old) * 3), key=lambda i: abs(old[i // 3][i % 3]))
        q = new[pivot // 3][pivot % 3] / old[pivot // 3][pivot % 3]
        bits = f32_bits(q)
        for b in range(bits - 3, bits + 4):
            f = struct.unpack('<f', struct.pack('<I', b))[0]
            if all(f32_bits(o * f) == f32_bits(n) for po, pn in zip(old, new) for o, n in zip(po, pn)):
                return f
        return None

    def exact_factor(self, data, width, axis):
        a = 'xyz'.index(axis)
        values = [Fraction(p[a]) for p in points_of(data)]
        return Fraction(width) / (max(values) - min(values))

    def check_fit(self, data, name, width, axis):
        """The file after the rescale: one factor on all three axes, and
        the extent on the axis |width| to within the roundings: the factor's
        (half a unit in the last place of the width, and 5e-9 of it from a
        printed factor of nine digits) and each of the two coordinates'
        (half a unit in their last places)."""
        old, new = points_of(data), points_of((self.dir / name).read_bytes())
        factor = self.common_factor(old, new)
        self.assertIsNotNone(factor, 'the three axes were not scaled by one factor')
        a = 'xyz'.index(axis)
        lo, hi = min(p[a] for p in new), max(p[a] for p in new)
        w = abs(float(width))
        self.assertAlmostEqual(hi - lo, w, delta=2.0 ** -23 * (w + abs(lo) + abs(hi)))
        return factor

    def test_fit_and_recipe_keep_proportions(self):
        for label, data, width, axis_option, axis in FITS:
            with self.subTest(model=label, width=width, axis=axis_option):
                name = self.write('m.bin', data)
                run = self.run_preview('--fit', width, '--axis', axis_option, name)
                self.assertEqual(run.returncode, 0, run.stderr)
                word = run.stdout.decode().strip()
                self.assertRegex(word, r'^SA=\S+$')
                self.assertEqual(self.run_program(name, word).returncode, 0)
                factor = self.check_fit(data, name, width, axis)
                self.assertLessEqual(abs(Fraction(factor) - self.exact_factor(data, width, axis)),
                                     ulp(factor) / 2, 'not the nearest factor')

                name = self.write('m.bin', data)
                recipe = self.run_recipe(name, width, axis)
                self.assertEqual(recipe.returncode, 0, recipe.stderr)
                factor = self.check_fit(data, name, width, axis)
                self.assertLessEqual(abs(Fraction(factor) - self.exact_factor(data, width, axis)), ulp(factor))

    def test_no_factor_fits(self):
        for label, data, axis in UNFIT:
            with self.subTest(model=label):
                name = self.write('m.bin', data)
                run = self.run_preview('--fit', '10', '--axis', axis, name)
                self.assertEqual((run.returncode, run.stdout), (1, b''))
                self.assertNotEqual(run.stderr, b'')
                if axis != 'largest':
                    self.assertNotEqual(self.run_recipe(name, '10', axis).returncode, 0)
                self.assertEqual((self.dir / name).read_bytes(), data)


if __name__ == '__main__':
    unittest.main()
