#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzers' seed corpora under fuzz/corpus/.

number/: argument words, one per file. run/: a word count byte, the words
each ended by a NUL, then a model file. preview/: a byte of choices (the
fit's axis in its two low bits, two models in the third, the fit's width
above), then a model file or two.
"""
import argparse
import os
import struct

argparse.ArgumentParser(description='Writes the fuzzers\' seed corpora under fuzz/corpus/.').parse_args()

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fuzz', 'corpus')

words = ['SX=2', 'SA=0.5', 'BZ=10', 'sx=-1', 'SX=1e', 'SX=.5', 'SX=5.', 'SX=2,5', 'SX=+INF',
         'SX=-NAN', 'SX=1e40', 'SX=1e-50', 'SX=2e4932', 'SX=1e4933', 'SX=3.4028236e38',
         'SX=1.4e-45', 'SX=828838767483830452e-20', 'SX=16777217.00000000001',
         'SX= \t12.5e+3', 'SQ=1', 'SX2', '']


def model(polys, points, trailing=b''):
    out = bytearray(struct.pack('<hh', polys, len(points)))
    out += bytes(60 * polys)
    for p in points:
        out += struct.pack('<3f', *p).ljust(24, b'\x07')
    return bytes(out) + trailing


def bits(*points):
    """A model of points given by the bits of their coordinates."""
    out = bytearray(struct.pack('<hh', 0, len(points)))
    for p in points:
        out += struct.pack('<3I', *p).ljust(24, b'\0')
    return bytes(out)


def run(words, file):
    return bytes([len(words)]) + b''.join(w.encode() + b'\0' for w in words) + file


example = model(0, [(1, 5, -2), (-3, 2, 7), (4, -1, 0)])
cube = model(2, [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], b'tail')
runs = {
    'report': run([], example),
    'scale': run(['SA=0.5', 'BZ=10'], example),
    'cube': run(['sx=-1', 'BY=4'], cube),
    'zero': run(['SZ=0'], model(1, [(0, float('inf'), 1), (2, 3, 4)])),
    'nan': run(['SX=2'], model(0, [(float('nan'), 1, 2)])),
    'flat': run(['BX=1'], model(0, [(1, 2, 3)])),
    'short': run(['SX=2'], example[:40]),
    'bad': run(['SQ=2', 'SX=3'], example),
}

before = model(0, [(0, 0, 0), (1, 2, 3), (-1, 0.5, 2)])
after = model(0, [(0, 0, 0), (2, 4, 6), (-2, 1, 4)])
previews = {
    'cube': bytes([0x08]) + cube,
    'before-after': bytes([0x05]) + before + after,
    'denormal': bytes([0x21]) + bits((0, 0, 0), (1, 0, 0)),
    'nan': bytes([0x02]) + bits((0x3f800000, 0, 0), (0x7fc00000, 0, 0)),
    'infinity': bytes([0x03]) + model(0, [(float('inf'), 2, 3)]),
    'short': bytes([0x00]) + example[:40],
}

for sub in ('number', 'run', 'preview'):
    os.makedirs(os.path.join(here, sub), exist_ok=True)
for i, w in enumerate(words):
    with open(os.path.join(here, 'number', 'word%02d' % i), 'wb') as f:
        f.write(w.encode())
for name, data in runs.items():
    with open(os.path.join(here, 'run', name), 'wb') as f:
        f.write(data)
for name, data in previews.items():
    with open(os.path.join(here, 'preview', name), 'wb') as f:
        f.write(data)
