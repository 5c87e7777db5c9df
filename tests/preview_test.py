#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
"""kaldofen-preview against the built kaldofen, on model files written byte
by byte by the test fixture's writer:

  preview_test.py PATH/TO/kaldofen-preview PATH/TO/kaldofen PATH/TO/kaldofen_model [unittest options]

kaldofen's own report is the oracle for the boxes and labels of the SVG,
its own messages for the refusals, and its rescale for the proportions
recipe of the manual page's examples, whose one-liner is run as the page
prints it. The texts of the SVG are laid out for a monospace font, as
kaldofen-preview's manual page says: a character 0.625 em wide, a line
one em above its baseline and a quarter em below; the layout tests take
every text's box by that rule from the text's own place, anchor and turn,
and check that none of them overlaps another, the origin's cross, a
legend's sample or a drawn box.
"""
import math
import os
import random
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
SVG = '{http://www.w3.org/2000/svg}'

INF = math.inf
QUIET_NAN_NEGATIVE = 0xffc00000   # bits: a coordinate given as an int is its bit pattern
QUIET_NAN = 0x7fc00000
SIGNALING_NAN = 0x7fa00001


# The preview, the program, and the fixture's writer of model files, from
# the command line: the models below are made as the module is read.
if __name__ == '__main__':
    if len(sys.argv) < 4:
        sys.exit('usage: preview_test.py PATH/TO/kaldofen-preview PATH/TO/kaldofen PATH/TO/kaldofen_model'
                 ' [unittest options]')
    PREVIEW = os.path.abspath(sys.argv.pop(1))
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
        return subprocess.run([PREVIEW, *args], cwd=self.dir, capture_output=True)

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


DOT = 1.6   # the radius of a dot: the round cap of a stroke 3.2 wide


def dots_of(view):
    """The centres of the dots of a view, a pixel each: its one path of
    points, read as runs along the rows, each run placed from the end of
    the one before (the first from the origin) and drawn as a dot on every
    pixel it covers. The runs come row by row from the top, left to right,
    and never touch, so that no pixel is drawn twice."""
    paths = [p for p in view.iter(SVG + 'path') if p.get('class') == 'points']
    if not paths:
        return []
    assert len(paths) == 1, 'one path of points a view'
    path = paths[0]
    assert (path.get('fill'), path.get('stroke-width'), path.get('stroke-linecap')) == ('none', '3.2', 'round')
    d = path.get('d')
    assert re.fullmatch(r'M\d+ \d+h\d+(m-?\d+ -?\d+h\d+)*', d), d
    dots, x, y, last = [], 0, 0, None
    for dx, dy, n in re.findall(r'[Mm](-?\d+) (-?\d+)h(\d+)', d):
        x, y = x + int(dx), y + int(dy)
        assert last is None or y > last[1] or (y == last[1] and x > last[0] + 1), ('runs out of order', d)
        dots += [(float(x + k), float(y)) for k in range(int(n) + 1)]
        x += int(n)
        last = (x, y)
    return dots


def pixel(v):
    """The pixel of a place in hundredths: the nearest, a half up."""
    return math.floor(v + 0.5)


def frame_of(view):
    f = view.find(SVG + 'rect[@class="frame"]')
    x, y = float(f.get('x')), float(f.get('y'))
    return (x, y, x + float(f.get('width')), y + float(f.get('height')))


# ---- the layout rule: every text's box from its place, anchor and turn -----

CELL = 0.625     # of the font size: the width of a character
ASCENT = 1.0     # above the baseline
DESCENT = 0.25   # below it


def cells(text):
    """A character outside ASCII takes two cells."""
    return sum(1 if ord(c) < 0x80 else 2 for c in text)


def text_boxes(svg):
    """(x0, y0, x1, y1, what) of every line of text in the drawing: a text
    element's own, or each of its tspans, by the layout rule."""
    boxes = []

    def walk(node, size):
        size = float(node.get('font-size', size))
        if node.tag == SVG + 'text':
            lines = [t for t in node if t.tag == SVG + 'tspan'] or [node]
            for line in lines:
                text = line.text or ''
                x, y = float(line.get('x', node.get('x'))), float(line.get('y', node.get('y')))
                width = cells(text) * CELL * size
                anchor = node.get('text-anchor', 'start')
                start = {'start': 0, 'middle': -width / 2, 'end': -width}[anchor]
                transform = node.get('transform')
                if transform is None:
                    boxes.append((x + start, y - ASCENT * size, x + start + width, y + DESCENT * size, text))
                else:
                    m = re.fullmatch(r'rotate\(-90 (\S+) (\S+)\)', transform)
                    assert m and (float(m.group(1)), float(m.group(2))) == (x, y), transform
                    # a quarter turn to the left about the anchor: the line
                    # runs upwards, the letters to the left of the baseline
                    boxes.append((x - ASCENT * size, y - start - width, x + DESCENT * size, y - start, text))
            return
        for child in node:
            walk(child, size)

    walk(svg, 12)
    return boxes


def cross_box(path):
    m = re.fullmatch(r'M(\S+) (\S+)h10M(\S+) (\S+)v10', path.get('d'))
    x, y, cx, top = map(float, m.groups())
    assert abs(cx - (x + 5)) < 0.005 and abs(top - (y - 5)) < 0.005, path.get('d')
    return (x, y - 5, x + 10, y + 5, 'cross')


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def inside(a, outer):
    return outer[0] <= a[0] and a[2] <= outer[2] and outer[1] <= a[1] and a[3] <= outer[3]


class SvgChecks(Scratch):
    """The checks of a drawing, shared by the tests of views and layout."""

    def views_of(self, column):
        views = {v.get('data-view'): v for v in column.iter(SVG + 'g') if v.get('class') == 'view'}
        self.assertEqual(set(views), set(VIEWS))
        return views

    def check_column(self, column, count, bounds):
        """The views of one model against its report; returns the drawn
        spans, (pixels, extent) per axis and view."""
        title = column.find(SVG + 'text[@class="title"]').text
        self.assertEqual(title, '%s: %d point%s' % (column.get('data-role'), count, '' if count == 1 else 's'))
        spans = []
        for name, view in self.views_of(column).items():
            axes = VIEWS[name]
            cannot = [' '.join(t.itertext()) for t in view.iter(SVG + 'text') if t.get('class') == 'cannot']
            cannot = [' '.join(t.split()) for t in cannot]   # the lines of a wrapped text, joined
            drawn = polygon_box(view)
            if bounds is None:
                self.assertIsNone(drawn)
                self.assertEqual(cannot, ['a NaN coordinate: kaldofen finds no bounds (Floating point error: Domain.)'])
                continue
            if count == 0:
                self.assertIsNone(drawn)
                self.assertEqual(cannot, ['no points: kaldofen reports 0 for every bound'])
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
        self.assertTrue(inside((x0, y0, x1, y1), frame_of(view)), 'box outside its view')
        report_lines = ['%s <= %s <= %s' % (bounds[a][0], a, bounds[a][1]) for a in axes]
        self.assertEqual(box.find(SVG + 'title').text.split('\n'), report_lines)
        labels = {t.get('data-axis'): t.text for t in view.iter(SVG + 'text') if t.get('class') == 'extent'}
        self.assertEqual(set(labels), set(axes))
        extents = []
        for a in axes:
            word, number = labels[a].split(' ')
            self.assertEqual(word, DIMENSION[a])
            extent = Fraction(float(bounds[a][1])) - Fraction(float(bounds[a][0]))
            self.assertEqual(number, '%.9g' % extent)   # the test's extents are exact in a double
            extents.append(float(extent))
        dots = dots_of(view)
        for cx, cy in dots:   # each in a pixel of the box
            self.assertTrue(pixel(x0) <= cx <= pixel(x1) and pixel(y0) <= cy <= pixel(y1), (cx, cy))
        self.assertTrue(dots)
        return [(x1 - x0, extents[0]), (y1 - y0, extents[1])]

    def check_layout(self, svg):
        """No two texts, crosses or legend samples overlap; each view's
        texts and cross lie inside its frame, its texts clear of its box
        and of the dots on the box's edges; the legend lies below every
        frame and everything inside the drawing."""
        canvas = (0, 0, float(svg.get('width')), float(svg.get('height')))
        things = text_boxes(svg)
        for p in svg.iter(SVG + 'path'):
            if p.get('class') == 'origin':
                things.append(cross_box(p))
        for r in svg.iter(SVG + 'rect'):
            if r.get('class') == 'swatch':
                x, y = float(r.get('x')), float(r.get('y'))
                things.append((x, y, x + float(r.get('width')), y + float(r.get('height')), 'swatch'))
        for i, a in enumerate(things):
            self.assertTrue(inside(a, canvas), a)
            for b in things[i + 1:]:
                self.assertFalse(overlap(a, b), (a, b))
        frames = []
        for view in svg.iter(SVG + 'g'):
            if view.get('class') != 'view':
                continue
            frame = frame_of(view)
            frames.append(frame)
            mine = text_boxes(view) + [cross_box(p) for p in view.iter(SVG + 'path') if p.get('class') == 'origin']
            for t in mine:
                self.assertTrue(inside(t, frame), ('outside its view', t))
            drawn = polygon_box(view)
            if drawn:
                x0, x1, y0, y1 = drawn[1]
                dots = (pixel(x0) - DOT, pixel(y0) - DOT, pixel(x1) + DOT, pixel(y1) + DOT)
                for t in text_boxes(view):
                    self.assertFalse(overlap(t, dots), ('over the box', t))
        legend = [g for g in svg.iter(SVG + 'g') if g.get('class') == 'legend']
        self.assertEqual(len(legend), 1)
        lowest = max(f[3] for f in frames)
        for t in text_boxes(legend[0]):
            self.assertGreaterEqual(t[1], lowest, t)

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
                frame = frame_of(model_views[name])
                x0, _, _, y1 = polygon_box(model_views[name])[1]
                corners.append((x0 - frame[0], y1 - frame[1]))
            (b, a) = bounds
            self.assertAlmostEqual(corners[1][0] - corners[0][0],
                                   (float(a[ha][0]) - float(b[ha][0])) * scale, delta=0.02)
            self.assertAlmostEqual(corners[1][1] - corners[0][1],
                                   -(float(a[va][0]) - float(b[va][0])) * scale, delta=0.02)

    def check_points(self, column, data, bounds, scale):
        """The dots of each drawn view where the points are, placed from the
        box's lower left corner, x and y to the right and up, z up: every
        dot in the pixel of a point, every point in the pixel of a dot (one
        dot stands for all points of its pixel): half a pixel from it across
        and up, and the test's places within 0.02 of the drawing's."""
        points = points_of(data)
        for name, view in self.views_of(column).items():
            drawn = polygon_box(view)
            if drawn is None:
                continue
            h, v = ('xyz'.index(a) for a in VIEWS[name])
            x0, _, _, y1 = drawn[1]
            lo_h, lo_v = (float(bounds[a][0]) for a in VIEWS[name])
            want = [(x0 + (p[h] - lo_h) * scale, y1 - (p[v] - lo_v) * scale) for p in points]
            dots = dots_of(view)

            def apart(a, b):
                return max(abs(a[0] - b[0]), abs(a[1] - b[1]))
            for dot in dots:
                self.assertLessEqual(min(apart(dot, w) for w in want), 0.52, (name, dot))
            for w in want:
                self.assertLessEqual(min(apart(dot, w) for dot in dots), 0.52, (name, w))

class SvgTest(SvgChecks):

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
                self.assertEqual(columns[0].get('data-role'), 'model')
                scale = self.assert_one_scale(self.check_column(columns[0], count, bounds) or [(0, 0)])
                if bounds:
                    self.check_points(columns[0], data, bounds, scale)
                self.check_layout(svg)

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
                self.assertEqual([c.get('data-role') for c in columns], ['before', 'after'])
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
                self.check_layout(svg)

    def test_legend(self):
        # The legend names the cross and each column's colour, and its
        # samples are drawn as the views draw them: the cross in the
        # origin's stroke, a swatch in the colour of the column's box and
        # dots.
        before = self.write('before.bin', CUBE)
        after = self.write('after.bin', CUBE)
        self.assertEqual(self.run_program(after, 'SA=0.5').returncode, 0)
        for args, roles in ((['after.bin'], ['model']), (['--before', before, after], ['before', 'after'])):
            with self.subTest(roles=roles):
                run = self.run_preview(*args)
                self.assertEqual(run.returncode, 0, run.stderr)
                svg = ET.fromstring(run.stdout)
                legend = [g for g in svg.iter(SVG + 'g') if g.get('class') == 'legend'][0]
                texts = [t.text for t in legend.iter(SVG + 'text')]
                self.assertEqual(texts, ['origin'] + roles)
                crosses = [p for p in svg.iter(SVG + 'path') if p.get('class') == 'origin']
                self.assertGreater(len(crosses), 1)
                self.assertEqual({p.get('stroke') for p in crosses}, {'#c04040'})
                sample = [p for p in legend.iter(SVG + 'path')]
                self.assertEqual([p.get('class') for p in sample], ['origin'])
                swatches = {r.get('data-role'): r.get('fill') for r in legend.iter(SVG + 'rect')}
                self.assertEqual(list(swatches), roles)
                for column in svg.iter(SVG + 'g'):
                    if column.get('class') != 'model':
                        continue
                    colour = swatches[column.get('data-role')]
                    self.assertEqual({b.get('stroke') for b in column.iter(SVG + 'polygon')}, {colour})
                    self.assertEqual({p.get('stroke') for p in column.iter(SVG + 'path') if p.get('class') == 'points'},
                                     {colour})
                self.assertEqual(len(set(swatches.values())), len(roles))   # before and after told apart
                self.check_layout(svg)


def helix(width, depth, height, turns=2, n=200):
    """A helix about the z axis from z = 0 up, of that width, depth and
    height."""
    return [(width / 2 * math.cos(2 * math.pi * turns * i / n), depth / 2 * math.sin(2 * math.pi * turns * i / n),
             height * i / n) for i in range(n + 1)]


# Shapes whose labels meet: the helix of 5 × 6 × 5, whose origin sits on
# its box's lower edge in the front and side views; boxes that are thin,
# flat, a line or a point; the origin on a corner, just outside the box
# and in the caption's corner; bounds so large that the labels are long.
LAYOUT_MODELS = {
    'helix 5x6x5': helix(5, 6, 5),
    'thin': [(-500.0, 0.0, 0.0), (500.0, 0.001, 1.0)],
    'flat z': [(-1.0, -1.0, 0.0), (1.0, 1.0, 0.0)],
    'line on x': [(0.0, 0.0, 0.0), (3.0, 0.0, 0.0)],
    'one point at the origin': [(0.0, 0.0, 0.0)],
    'one point away': [(7.0, -3.0, 2.0)],
    'origin on a corner': [(0.0, 0.0, 0.0), (2.0, 3.0, 1.0)],
    'origin below the left corner': [(0.1, 0.1, 0.1), (6.0, 6.0, 6.0)],
    'origin in the caption corner': [(1.0, -7.0, -7.0), (7.0, -1.0, -1.0)],
    'huge': [(-3.0e38, -1.0e38, 0.0), (3.0e38, 1.5e-45, 2.5e38)],
}


class LayoutTest(SvgChecks):

    def layout_of(self, *args):
        run = self.run_preview(*args)
        self.assertEqual(run.returncode, 0, run.stderr)
        svg = ET.fromstring(run.stdout)
        self.check_layout(svg)
        return svg

    def test_no_two_labels_overlap(self):
        for label, points in LAYOUT_MODELS.items():
            with self.subTest(model=label):
                self.write('m.bin', model_bytes(points))
                self.layout_of('m.bin')
                # with an earlier copy, the smaller one drawn at the
                # larger one's scale: a box of a few pixels
                for factor in ('SA=0.02',) + (() if label == 'huge' else ('SA=50',)):
                    after = self.write('after.bin', model_bytes(points))
                    self.assertEqual(self.run_program(after, factor).returncode, 0)
                    self.layout_of('--before', 'm.bin', after)

    def test_no_two_labels_overlap_on_generated_boxes(self):
        # Boxes of every proportion, from a point to a thin line, anywhere
        # about the origin, each beside a rescaled copy of itself.
        rng = random.Random(20)
        for i in range(40):
            lo = [rng.choice([0.0, rng.uniform(-10, 10)]) for _ in range(3)]
            size = [rng.choice([0.0, 0.001, rng.uniform(0, 1), rng.uniform(0, 20)]) for _ in range(3)]
            points = [tuple(lo), tuple(a + s for a, s in zip(lo, size)), tuple(a + s / 3 for a, s in zip(lo, size))]
            factors = ['SX=%g' % rng.choice([0.01, 0.5, 1, 3, 80]), 'SY=%g' % rng.choice([0.1, 1, -2]),
                       'SZ=%g' % rng.choice([0, 1, 10])]
            with self.subTest(points=points, factors=factors):
                before = self.write('before.bin', model_bytes(points))
                after = self.write('after.bin', model_bytes(points))
                self.assertEqual(self.run_program(after, *factors).returncode, 0)
                self.layout_of(after)
                self.layout_of('--before', before, after)

    def test_long_and_odd_names(self):
        # A name longer than its column is cut in the middle, the whole of
        # it in the text's tooltip; bytes that are no UTF-8, and control
        # characters, become U+FFFD, so that the SVG stays well-formed.
        for name, shown in (('m' * 30 + '-' + 'n' * 30 + '.bin', 'm' * 20 + '\u2026' + 'n' * 16 + '.bin'),
                            ('\u6a21\u578b' * 15 + '.bin', None),
                            (b'bad\xff\x01name.bin', 'bad\ufffd\ufffdname.bin')):
            with self.subTest(name=name):
                os_name = os.fsdecode(name) if isinstance(name, bytes) else name
                self.write(os_name, CUBE)
                svg = self.layout_of('--before', os_name, os_name)   # beside itself: two columns of names
                texts = [t for t in svg.iter(SVG + 'text') if t.get('class') == 'name']
                self.assertEqual(len(texts), 2)
                for t in texts:
                    if shown is not None:
                        self.assertEqual(t.text, shown)
                    self.assertLessEqual(cells(t.text), 42)
                    tip = t.find(SVG + 'title')
                    if cells(os_name) > 42:
                        self.assertEqual(tip.text, os_name)
                    else:
                        self.assertIsNone(tip)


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
        self.assertEqual((run.returncode, run.stderr), (0, b''))
        self.assertIn(b'--fit', run.stdout)
        run = self.run_preview('--version')
        version = subprocess.run([WRITER, 'version'], capture_output=True, check=True).stdout
        self.assertEqual((run.returncode, run.stdout), (0, b'kaldofen-preview ' + version))
        # Mistakes: the usage and one line on the standard error, status
        # 2, nothing on the standard output and no output file.
        self.write('m.bin', CUBE)
        # A width that kaldofen's reader does not take whole as a finite
        # number: none, only its start (2 of 2,5, 0 of 0x10), an INF.
        for args in (['--bogus', 'm.bin'], [], ['--binary', 'm.bin'], ['--fit', '2x', 'm.bin'],
                     ['--fit', '2,5', 'm.bin'], ['--fit', '0x10', 'm.bin'], ['--fit', '', 'm.bin'],
                     ['--fit', '+INF', 'm.bin'], ['--fit', '.', 'm.bin'], ['--ply', '--fit', '1', 'm.bin'],
                     ['--before', 'm.bin', '--ply', 'm.bin'], ['--fit', '1', '-o', 'out', 'm.bin'],
                     ['--axis', 'x', 'm.bin'], ['--fit', '1', '--axis', 'w', 'm.bin'], ['m.bin', 'm.bin'],
                     ['-o'], ['--ply=yes', 'm.bin'], ['--fit']):
            with self.subTest(args=args):
                run = self.run_preview(*args)
                self.assertEqual((run.returncode, run.stdout), (2, b''))
                lines = run.stderr.decode().splitlines()
                self.assertTrue(lines[0].startswith('usage: kaldofen-preview '), lines)
                self.assertTrue(lines[-1].startswith('kaldofen-preview: '), lines)
                self.assertFalse((self.dir / 'out').exists())
        run = self.run_preview('--fit', '2,5', 'm.bin')
        self.assertTrue(run.stderr.endswith(b"kaldofen-preview: not a decimal number that kaldofen reads whole: '2,5'\n"))
        # The spellings of the options, and a model whose name begins with
        # a minus after "--".
        self.write('-m.bin', CUBE)
        # (10e: an exponent that no digit follows is 0, as kaldofen reads it.)
        for args in (['--fit=10', 'm.bin'], ['m.bin', '--fit', '10', '--axis=largest'], ['--fit', '10', '--', '-m.bin'],
                     ['--fit', '10e', 'm.bin']):
            with self.subTest(args=args):
                self.assertEqual(self.run_preview(*args).stdout, b'SA=5\n')
        for args in (['-oout', 'm.bin'], ['--output=out', 'm.bin'], ['m.bin', '-o', 'out']):
            with self.subTest(args=args):
                (self.dir / 'out').unlink(missing_ok=True)
                self.assertEqual(self.run_preview(*args).returncode, 0)
                self.assertEqual((self.dir / 'out').read_bytes(), self.run_preview('m.bin').stdout)
        self.assertTrue(os.access(PREVIEW, os.X_OK))

    def test_words(self):
        # How kaldofen reads each word, worked out by hand: the items, the
        # part read, the rest; a word beyond the extended range ends the
        # run with kaldofen's own fault.
        run = self.run_preview('--words', 'SX=2.5', 'SX=2,5', 'sz=1e', 'SX=0x10', 'BY=2 5', 'SX=', 'S', '', '--fit')
        self.assertEqual((run.returncode, run.stderr), (0, b''))
        self.assertEqual(run.stdout, b'3\tSX=2.5\t\n3\tSX=2\t,5\n3\tsz=1e\t\n3\tSX=0\tx10\n3\tBY=2\t 5\n'
                                     b'2\tSX\t=\n1\tS\t\n0\t\t\n2\t--\tfit\n')
        self.assertEqual(self.run_preview('--words').stdout, b'')
        run = self.run_preview('--words', 'SX=1', 'SX=2e4932')
        self.assertEqual((run.returncode, run.stdout, run.stderr), (1, b'', b'Floating point error: Overflow.\n'))
        run = self.run_preview('m.bin', '--words', 'SX=1')
        self.assertEqual((run.returncode, run.stdout), (2, b''))
        self.assertTrue(run.stderr.endswith(b'kaldofen-preview: --words goes first, and the words follow it\n'))

    def test_unwritable_output(self):
        self.write('m.bin', CUBE)
        run = self.run_preview('m.bin', '-o', 'no such directory/out.svg')
        self.assertEqual((run.returncode, run.stdout), (1, b''))
        self.assertEqual(run.stderr, b"can't write 'no such directory/out.svg'\n")

    def test_directory_is_no_model(self):
        (self.dir / 'folder.bin').mkdir()
        program = self.run_program('folder.bin')
        run = self.run_preview('folder.bin')
        self.assertEqual((program.returncode, run.returncode), (1, 1))
        self.assertEqual(run.stderr.decode().strip(), program.stdout.strip())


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

    def test_exact_words(self):
        # Extents 1, 10 and 0.5; the words worked out by hand: 0.1 and 2.55
        # are no floats, their nearest are 0x3dcccccd and 0x40233333;
        # 2^128 - 2^103 is halfway from the largest float to 2^128 and one
        # below it rounds down to the largest; 2^-150 is halfway from 0 to
        # the least denormal, 2^-149, and anything above it, however far
        # down its digits go, rounds up, to a word that kaldofen reads back
        # as 2^-149 (its nine digits, 1.40129846e-45, lie below 2^-149,
        # which the reader makes 0: the word's are those of 2^-149 × (1 +
        # 2^-24)).
        data = model_bytes([(0.0, 0.0, 0.0), (1.0, 10.0, 0.5)])
        half_least = '0.' + '0' * (150 - len(str(5 ** 150))) + str(5 ** 150)   # 2^-150, exactly
        self.assertEqual(Fraction(half_least), Fraction(1, 2 ** 150))
        below_max = str(2 ** 128 - 2 ** 103 - 1)
        halfway_max = str(2 ** 128 - 2 ** 103)
        rows = [
            ('4', 'x', 'SA=4'), ('1', 'y', 'SA=0.100000001'), ('10', 'z', 'SA=20'),
            ('25.5', 'largest', 'SA=2.54999995'), ('-3', 'x', 'SA=-3'), ('0', 'x', 'SA=0'), ('-0', 'y', 'SA=0'),
            ('.5e1', 'x', 'SA=5'), ('+50E-1', 'x', 'SA=5'), ('0.000', 'z', 'SA=0'),
            # 0.05's nearest float is 0x3d4ccccd; 2e4932 lies beyond the
            # extended range, where kaldofen's reading of it would end in
            # "Overflow": as a width it is read, and too large.
            ('1e', 'x', 'SA=1'), ('+.5', 'y', 'SA=0.0500000007'), ('1e-50', 'x', 0), ('2e4932', 'x', None),
            (below_max, 'x', 'SA=3.40282347e+38'),
            (halfway_max, 'x', None), ('1e39', 'x', None), ('1e400', 'x', None), ('1e99999999999999', 'x', None),
            (half_least + '1', 'x', 'SA=1.40129855e-45'),
            (half_least + '0' * 400 + '1', 'x', 'SA=1.40129855e-45'),
            ('-' + half_least + '0' * 400 + '1', 'x', 'SA=-1.40129855e-45'),
            (half_least, 'x', 0), (half_least + '0' * 400, 'x', 0), ('1e-400', 'x', 0),
            ('1e-99999999999999', 'x', 0),
        ]
        name = self.write('m.bin', data)
        for width, axis, word in rows:
            with self.subTest(width=width[:60], axis=axis):
                run = self.run_preview('--fit', width, '--axis', axis, name)
                if isinstance(word, str):
                    self.assertEqual((run.returncode, run.stdout, run.stderr), (0, (word + '\n').encode(), b''))
                    continue
                what = 'is too large a factor for single precision' if word is None else 'rounds to a factor of 0'
                self.assertEqual((run.returncode, run.stdout), (1, b''))
                self.assertEqual(run.stderr.decode(), '%s / %s extent %s\n' % (width, axis, what))
        # And why no factor fits, word for word.
        for data, width, axis, text in (
                (model_bytes([(1.0, 2.0, 3.0), (1.0, 5.0, 4.0)]), '10', 'x', 'x extent is 0: no factor makes it 10'),
                (model_bytes([]), '-2', 'largest', 'x extent is 0: no factor makes it -2'),
                (model_bytes([(1.0, 2.0, 3.0), (INF, 5.0, 4.0)]), '1', 'x', 'x extent infinite: no factor fits it'),
                (model_bytes([(1.0, 2.0, -INF), (3.0, 5.0, -INF)]), '1', 'largest',
                 'z bounds both -INF: no factor fits it'),
                (model_bytes([(QUIET_NAN_NEGATIVE, 2.0, 3.0)]), '1', 'x', 'x bound NaN: no factor fits it'),
                (model_bytes([(1.0, 2.0, 3.0), (0.0, QUIET_NAN, 4.0)]), '1', 'z',
                 "file 'm.bin' has a NaN coordinate: kaldofen finds no bounds (Floating point error: Domain.)")):
            with self.subTest(text=text):
                name = self.write('m.bin', data)
                run = self.run_preview('--fit', width, '--axis', axis, name)
                self.assertEqual((run.returncode, run.stdout, run.stderr.decode()), (1, b'', text + '\n'))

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
