#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) The kaldofen authors
"""A look at a kaldofen model file, without changing it.

  preview.py [-o OUT] [--before EARLIER] MODEL
      an SVG of three orthographic views of the points (top: x-y, front:
      x-z, side: y-z), with the bounding box and its width, depth and
      height in each; with --before, the earlier copy is drawn beside it
      at the same scale, so that a rescale shows.
  preview.py --ply [--binary] [-o OUT] MODEL
      the points as a PLY point cloud, ASCII or binary little-endian.
  preview.py --fit W [--axis x|y|z|largest] MODEL
      prints the SA= word that makes the extent on that axis W, keeping
      the proportions.

The file is read with kaldofen's own rules and bounds: a malformed file is
refused with kaldofen's message (status 1), a file of two or more points
with a NaN coordinate has no bounds, a file of one point has its
coordinates as bounds, a file of none has zeros. A wrong option gets the
usage and status 2.

The views are at one scale, and with --before the origin (the red cross)
stands at the same place in each, so that a rescale shows as what it is,
about the origin. Where an axis of a view has an infinite or NaN bound the
view says so instead of drawing ("x extent infinite: cannot draw", "z
bounds both +INF: cannot draw", "x bound NaN: cannot draw"). Each box
carries the report's two lines for its axes as its tooltip.

The PLY has the header ply, format ascii 1.0 (or binary_little_endian
1.0), element vertex N, property float x, y, z, end_header, then the
points in file order: in ASCII with nine significant digits, which read
back as the same single-precision value (nan, inf, -inf where the file has
them); in binary the file's 12 bytes of each point.

--fit prints the SA= word whose factor is the single-precision number
nearest to W / extent, in nine significant digits, which kaldofen reads
back as the same factor; the extent is exact, not the report's rounded
bounds. Where no factor fits (an infinite or NaN bound, a flat axis, one
point or none, a factor beyond single precision) it says why on the
standard error, with status 1.
"""
import argparse
import math
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET
from fractions import Fraction

HEADER_SIZE = 4
POLYGON_RECORD_SIZE = 60
POINT_RECORD_SIZE = 24
AXES = 'xyz'
DIMENSION = {'x': 'width', 'y': 'depth', 'z': 'height'}
# name, horizontal axis, vertical axis
VIEWS = [('top', 0, 1), ('front', 0, 2), ('side', 1, 2)]

VIEW_WIDTH = 320
VIEW_HEIGHT = 240
VIEW_MARGIN = 40       # room for the labels around the largest box
COLUMN_HEADER = 44
GAP = 12
COLOURS = ['#8a8a8a', '#1f5fbf']   # an earlier copy, the model


def refuse(text):
    """Ends the run with status 1 and one line on the standard error; the
    text is turned back into the bytes of the command line, so a file name
    comes out as kaldofen prints it."""
    try:
        sys.stderr.buffer.write(os.fsencode(text) + b'\n')
        sys.stderr.flush()
    except OSError:
        pass
    sys.exit(1)


# The model file --------------------------------------------------------

def read_model(path):
    """The points of the file as (x, y, z) floats and their 12 raw bytes,
    with kaldofen's checks in kaldofen's order: no header, a negative
    count, shorter than its counts say."""
    try:
        f = open(path, 'rb')
    except OSError:
        refuse("can't open file '%s'" % path)
    try:
        with f:
            f.seek(0, os.SEEK_END)
            length = f.tell()
            if length < HEADER_SIZE:
                refuse("file '%s' has no model header" % path)
            f.seek(0)
            polycount, pointcount = struct.unpack('<hh', f.read(HEADER_SIZE))
            if polycount < 0 or pointcount < 0:
                refuse("file '%s' has a negative record count" % path)
            start = HEADER_SIZE + polycount * POLYGON_RECORD_SIZE
            if length < start + pointcount * POINT_RECORD_SIZE:
                refuse("file '%s' is shorter than its %d polygons and %d points need"
                       % (path, polycount, pointcount))
            f.seek(start)
            block = f.read(pointcount * POINT_RECORD_SIZE)
    except OSError:
        refuse("can't read file '%s'" % path)
    if len(block) != pointcount * POINT_RECORD_SIZE:
        refuse("can't read file '%s'" % path)
    raw = [block[i:i + 12] for i in range(0, len(block), POINT_RECORD_SIZE)]
    return [struct.unpack('<3f', r) for r in raw], raw


def sign_bits(raw, axis):
    return raw[axis * 4 + 3] & 0x80 != 0


def scan_bounds(points, raw):
    """kaldofen's bounds: ([lo, lo, lo], [hi, hi, hi], None), or (None,
    None, reason) when the scan meets a NaN. The first point sets the
    bounds bit for bit; every later one is compared, and only a strictly
    smaller or larger value replaces a bound, so a zero bound keeps the
    sign of the first zero that set it. A NaN bound of a one-point file
    keeps its sign bit, which a float conversion may not keep, so the
    sign is carried beside it."""
    if not points:
        return [0.0] * 3, [0.0] * 3, None
    if len(points) > 1 and any(math.isnan(v) for p in points for v in p):
        return None, None, 'nan'
    lo, hi = list(points[0]), list(points[0])
    for p in points[1:]:
        for a in range(3):
            if lo[a] > p[a]:
                lo[a] = p[a]
            if hi[a] < p[a]:
                hi[a] = p[a]
    for a in range(3):
        if math.isnan(lo[a]):
            lo[a] = hi[a] = -math.nan if sign_bits(raw[0], a) else math.nan
    return lo, hi, None


def format_bound(v):
    """A bound as the report prints it, without its padding."""
    if math.isinf(v):
        return '-INF' if v < 0 else '+INF'
    if math.isnan(v):
        return '-NAN' if math.copysign(1.0, v) < 0 else '+NAN'
    return '%.10f' % v


def report_line(lo, hi, a):
    return '%s <= %s <= %s' % (format_bound(lo[a]), AXES[a], format_bound(hi[a]))


def axis_problem(lo, hi, a):
    """Why axis a has no drawable extent, or None when it has one."""
    name = AXES[a]
    if math.isnan(lo[a]) or math.isnan(hi[a]):
        return '%s bound NaN' % name
    if math.isinf(lo[a]) and lo[a] == hi[a]:
        return '%s bounds both %s' % (name, format_bound(lo[a]))
    if math.isinf(lo[a]) or math.isinf(hi[a]):
        return '%s extent infinite' % name
    return None


NAN_SCAN = 'a NaN coordinate: kaldofen finds no bounds (Floating point error: Domain.)'


# The SVG ---------------------------------------------------------------

class Model:
    """One file to draw: its name, points and bounds."""

    def __init__(self, path, label):
        self.path = path
        self.label = label
        self.points, self.raw = read_model(path)
        self.lo, self.hi, self.fault = scan_bounds(self.points, self.raw)


def view_problems(model, h, v):
    """The texts that stand in for a view that cannot be drawn."""
    if model.fault:
        return [NAN_SCAN]
    if not model.points:
        return ['no points: kaldofen reports 0 for every bound']
    return [p + ': cannot draw' for p in (axis_problem(model.lo, model.hi, h),
                                          axis_problem(model.lo, model.hi, v)) if p]


def drawable(model, h, v):
    return not view_problems(model, h, v)


def union(models, a):
    """The smallest and largest bound on axis a over the models."""
    return min(m.lo[a] for m in models), max(m.hi[a] for m in models)


def view_mappings(models):
    """One scale, pixels per unit, for every view of every model, as in a
    drawing: a length on the x axis is as long in the top view as in the
    front view, and as long in the earlier copy as in the model. Each view
    centres the boxes of all models drawn there, so a rescale about the
    origin shows as one."""
    room_w = VIEW_WIDTH - 2 * VIEW_MARGIN
    room_h = VIEW_HEIGHT - 2 * VIEW_MARGIN
    scale = math.inf
    centres = {}
    for name, h, v in VIEWS:
        shown = [m for m in models if drawable(m, h, v)]
        if not shown:
            continue
        (h0, h1), (v0, v1) = union(shown, h), union(shown, v)
        centres[name] = ((h0 + h1) / 2, (v0 + v1) / 2)
        if h1 > h0:
            scale = min(scale, room_w / (h1 - h0))
        if v1 > v0:
            scale = min(scale, room_h / (v1 - v0))
    if math.isinf(scale):
        scale = 1.0   # every box is a point: any scale draws it
    return scale, centres


def px(value):
    return '%.2f' % value


def add_text(parent, x, y, text, cls, **extra):
    node = ET.SubElement(parent, 'text', {'x': px(x), 'y': px(y), 'class': cls, **extra})
    node.text = text
    return node


def draw_box(group, model, h, v, to_px, colour):
    x0, y0 = to_px(model.lo[h], model.lo[v])
    x1, y1 = to_px(model.hi[h], model.hi[v])
    corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    box = ET.SubElement(group, 'polygon', {
        'class': 'box', 'fill': 'none', 'stroke': colour, 'stroke-width': '1.5',
        'points': ' '.join('%s,%s' % (px(a), px(b)) for a, b in corners)})
    ET.SubElement(box, 'title').text = '\n'.join(report_line(model.lo, model.hi, a) for a in (h, v))
    width = model.hi[h] - model.lo[h]
    height = model.hi[v] - model.lo[v]
    add_text(group, (x0 + x1) / 2, max(y0, y1) + 16, '%s %.9g' % (DIMENSION[AXES[h]], width),
             'extent', **{'text-anchor': 'middle', 'data-axis': AXES[h]})
    lx, ly = min(x0, x1) - 8, (y0 + y1) / 2
    add_text(group, lx, ly, '%s %.9g' % (DIMENSION[AXES[v]], height), 'extent',
             **{'text-anchor': 'middle', 'data-axis': AXES[v],
                'transform': 'rotate(-90 %s %s)' % (px(lx), px(ly))})


def draw_points(group, model, h, v, to_px, colour):
    """One dot per pixel: a dense model draws as it looks, without a
    circle for each of its 32,767 points."""
    dots = ET.SubElement(group, 'g', {'class': 'points', 'fill': colour})
    seen = set()
    for p in model.points:
        x, y = to_px(p[h], p[v])
        key = (round(x), round(y))
        if key in seen:
            continue
        seen.add(key)
        ET.SubElement(dots, 'circle', {'cx': px(x), 'cy': px(y), 'r': '1.6'})


def draw_origin(group, to_px, left, top):
    x, y = to_px(0.0, 0.0)
    if left <= x <= left + VIEW_WIDTH and top <= y <= top + VIEW_HEIGHT:
        ET.SubElement(group, 'path', {'class': 'origin', 'stroke': '#c04040', 'fill': 'none',
                                      'd': 'M%s %sh10M%s %sv10' % (px(x - 5), px(y), px(x), px(y - 5))})


def draw_view(parent, model, view, left, top, scale, centres, colour):
    name, h, v = view
    group = ET.SubElement(parent, 'g', {'class': 'view', 'data-view': name,
                                        'data-axes': AXES[h] + AXES[v]})
    ET.SubElement(group, 'rect', {'class': 'frame', 'x': px(left), 'y': px(top),
                                  'width': px(VIEW_WIDTH), 'height': px(VIEW_HEIGHT),
                                  'fill': 'none', 'stroke': '#d0d0d0'})
    add_text(group, left + 6, top + 14, '%s (%s-%s)' % (name, AXES[h], AXES[v]), 'caption')
    problems = view_problems(model, h, v)
    for i, text in enumerate(problems):
        add_text(group, left + VIEW_WIDTH / 2, top + VIEW_HEIGHT / 2 + 16 * i, text, 'cannot',
                 **{'text-anchor': 'middle'})
    if problems:
        return
    ch, cv = centres[name]
    mid_x, mid_y = left + VIEW_WIDTH / 2, top + VIEW_HEIGHT / 2

    def to_px(a, b):
        return mid_x + (a - ch) * scale, mid_y - (b - cv) * scale

    draw_points(group, model, h, v, to_px, colour)
    draw_box(group, model, h, v, to_px, colour)
    draw_origin(group, to_px, left, top)   # over the points, which would hide it


def display_name(path):
    return os.fsencode(path).decode('utf-8', 'replace')


def column_title(model):
    count = len(model.points)
    text = '%s: %d point%s' % (display_name(model.path), count, '' if count == 1 else 's')
    return model.label + text if model.label else text


def render_svg(models):
    scale, centres = view_mappings(models)
    width = len(models) * (VIEW_WIDTH + GAP) + GAP
    height = COLUMN_HEADER + len(VIEWS) * (VIEW_HEIGHT + GAP) + GAP
    svg = ET.Element('svg', {'xmlns': 'http://www.w3.org/2000/svg', 'width': str(width),
                             'height': str(height), 'viewBox': '0 0 %d %d' % (width, height),
                             'font-family': 'sans-serif', 'font-size': '12'})
    ET.SubElement(svg, 'rect', {'width': str(width), 'height': str(height), 'fill': 'white'})
    for i, model in enumerate(models):
        left = GAP + i * (VIEW_WIDTH + GAP)
        column = ET.SubElement(svg, 'g', {'class': 'model', 'data-role': 'before' if model.label else 'model'})
        add_text(column, left, 28, column_title(model), 'title', **{'font-size': '14'})
        for j, view in enumerate(VIEWS):
            top = COLUMN_HEADER + j * (VIEW_HEIGHT + GAP)
            draw_view(column, model, view, left, top, scale, centres,
                      COLOURS[0] if model.label else COLOURS[1])
    return ET.tostring(svg, encoding='utf-8', xml_declaration=True) + b'\n'


# PLY -------------------------------------------------------------------

def render_ply(raw, binary):
    """The points as a PLY point cloud. The binary form carries the bytes
    of the file, NaN payloads included; the ASCII form prints nine
    significant digits, enough to read back the same single-precision
    value."""
    header = ['ply', 'format %s 1.0' % ('binary_little_endian' if binary else 'ascii'),
              'element vertex %d' % len(raw),
              'property float x', 'property float y', 'property float z', 'end_header']
    out = ('\n'.join(header) + '\n').encode('ascii')
    if binary:
        return out + b''.join(raw)
    lines = ['%.9g %.9g %.9g' % struct.unpack('<3f', r) for r in raw]
    return out + ''.join(line + '\n' for line in lines).encode('ascii')


# Keep proportions ------------------------------------------------------

DECIMAL = re.compile(r'[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?')


def float32_bits(value):
    return struct.unpack('<I', struct.pack('<f', value))[0]


def float32_from_bits(bits):
    return struct.unpack('<f', struct.pack('<I', bits))[0]


def nearest_float32(q):
    """The single-precision value nearest to the fraction q, ties to even:
    a conversion through a double can round twice, so the neighbours of
    its result are weighed against q exactly. Raises OverflowError beyond
    the single-precision range."""
    guess = float32_bits(float(q))
    finite = [b for b in (guess - 1, guess, guess + 1) if b >= 0 and b & 0x7fffffff < 0x7f800000]
    return min(finite, key=lambda b: (abs(Fraction(float32_from_bits(b)) - q), b & 1))


def pick_axis(model, axis):
    """The axis whose extent is to be fitted, and that extent, exactly."""
    if model.fault:
        refuse("file '%s' has %s" % (model.path, NAN_SCAN))
    names = AXES if axis == 'largest' else axis
    best = None
    for name in names:
        a = AXES.index(name)
        problem = axis_problem(model.lo, model.hi, a)
        if problem:
            refuse('%s: no factor fits it' % problem)
        extent = Fraction(model.hi[a]) - Fraction(model.lo[a])
        if best is None or extent > best[1]:
            best = (name, extent)
    return best


def fit_word(model, width_text, axis):
    """The SA= word that makes the extent on the axis the width: the
    nearest single-precision factor to width / extent, printed with nine
    significant digits, which kaldofen's reader (decimal to a 64-bit
    significand, then to single precision) takes back to the same float:
    nine digits are within 5e-9 of it, relatively, and the nearest point
    where a rounding could turn is 3e-8 away."""
    width = Fraction(width_text)
    name, extent = pick_axis(model, axis)
    if extent == 0:
        refuse('%s extent is 0: no factor makes it %s' % (name, width_text))
    try:
        factor = float32_from_bits(nearest_float32(width / extent))
    except OverflowError:
        refuse('%s / %s extent is too large a factor for single precision' % (width_text, name))
    if factor == 0 and width != 0:
        refuse('%s / %s extent rounds to a factor of 0' % (width_text, name))
    return 'SA=%.9g' % factor


# The command line ------------------------------------------------------

def width_argument(text):
    if not DECIMAL.fullmatch(text):
        raise argparse.ArgumentTypeError('not a decimal number: %r' % text)
    return text


def parse_arguments():
    parser = argparse.ArgumentParser(
        description='A look at a kaldofen model file: an SVG of three views with the bounding box, '
                    'a PLY point cloud, or the SA= word that keeps the proportions. '
                    'The file is never changed.')
    parser.add_argument('model', help='the model file')
    parser.add_argument('-o', '--output', metavar='OUT', help='write the SVG or PLY here (default: standard output)')
    parser.add_argument('--before', metavar='EARLIER', help='draw an earlier copy of the model beside it')
    parser.add_argument('--ply', action='store_true', help='write the points as a PLY point cloud')
    parser.add_argument('--binary', action='store_true', help='with --ply: binary little-endian, not ASCII')
    parser.add_argument('--fit', metavar='W', type=width_argument,
                        help='print the SA= word that makes the extent on --axis W')
    parser.add_argument('--axis', choices=['x', 'y', 'z', 'largest'], default='largest',
                        help='with --fit: the axis to fit (default: largest)')
    args = parser.parse_args()
    if args.ply and args.fit is not None:
        parser.error('--ply and --fit are two jobs: give one')
    if args.before and (args.ply or args.fit is not None):
        parser.error('--before goes with the SVG only')
    if args.binary and not args.ply:
        parser.error('--binary goes with --ply')
    if args.fit is not None and args.output:
        parser.error('--fit prints its word: no --output')
    if args.fit is None and args.axis != 'largest':
        parser.error('--axis goes with --fit')
    return args


def write_output(data, path):
    try:
        if path is None:
            sys.stdout.buffer.write(data)
            sys.stdout.flush()
        else:
            with open(path, 'wb') as f:
                f.write(data)
    except OSError:
        refuse("can't write '%s'" % (path or 'standard output'))


def main():
    args = parse_arguments()
    if args.fit is not None:
        model = Model(args.model, '')
        write_output((fit_word(model, args.fit, args.axis) + '\n').encode('ascii'), None)
        return
    if args.ply:
        _, raw = read_model(args.model)
        write_output(render_ply(raw, args.binary), args.output)
        return
    models = [Model(args.model, '')]
    if args.before:
        models.insert(0, Model(args.before, 'before: '))
    write_output(render_svg(models), args.output)


if __name__ == '__main__':
    main()
