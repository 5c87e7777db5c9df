#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes examples/cube.bin: a cube of side 2 centred on the origin.

Six polygon records (kaldofen never reads them; here each holds its four
corner indices as 16-bit numbers, the rest zero) and eight point records
whose first 12 bytes are float x, y, z and whose other 12 bytes are zero.
"""
import argparse
import os
import struct

corners = [(x, y, z) for x in (-1.0, 1.0) for y in (-1.0, 1.0) for z in (-1.0, 1.0)]
faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]

out = bytearray(struct.pack('<hh', len(faces), len(corners)))
for face in faces:
    out += struct.pack('<4h', *face).ljust(60, b'\0')
for corner in corners:
    out += struct.pack('<3f', *corner).ljust(24, b'\0')

# The repository's sample, wherever the script is started from.
sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'examples', 'cube.bin')

parser = argparse.ArgumentParser(description='Writes a model file of a cube of side 2 centred on the origin.')
parser.add_argument('path', nargs='?', default=os.path.normpath(sample),
                    help='the file to write (default: examples/cube.bin of the repository)')
path = parser.parse_args().path
with open(path, 'wb') as f:
    f.write(out)
