#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The layering of src/, read from the sources:

  source_layers_test.py PATH/TO/src

- among the units (NAME.h with NAME.cpp), none includes, directly or
  through headers of their own, the header of a unit that comes back to
  its own: the lower units never depend on those that use them;
- the platform split is asked for in src/platform.cpp alone;
- the preview reaches no run of kaldofen: not its run record, nor the
  header that declares it.
"""
import re
import sys
import unittest
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def resolve(src, including, name):
    for base in (including.parent, src):
        path = (base / name).resolve()
        if path.exists():
            return path
    return None   # a generated header, which includes nothing of src/


def unit_headers_reached(src, units, files):
    """The headers of units that the files include, directly or through
    headers that are no unit's."""
    seen, reached, todo = set(), set(), list(files)
    while todo:
        f = todo.pop()
        for name in INCLUDE.findall(f.read_text(encoding='utf-8')):
            path = resolve(src, f, name)
            if path is None or path in seen:
                continue
            seen.add(path)
            (reached.add if path in units else todo.append)(path)
    return reached


class Layers(unittest.TestCase):
    def test_no_unit_comes_back_to_itself(self):
        units = {h.resolve(): [h.resolve(), h.with_suffix('.cpp').resolve()]
                 for h in SRC.rglob('*.h') if h.with_suffix('.cpp').exists()}
        self.assertIn((SRC / 'run_state.h').resolve(), units)
        uses = {u: unit_headers_reached(SRC, units, files) - {u} for u, files in units.items()}
        for unit in units:
            seen, todo = set(), list(uses[unit])
            while todo:
                other = todo.pop()
                self.assertNotEqual(other, unit, '%s comes back to itself' % unit.relative_to(SRC.resolve()))
                if other not in seen:
                    seen.add(other)
                    todo.extend(uses[other])

    def test_platform_split_in_the_platform_layer(self):
        for f in sorted(SRC.rglob('*')):
            if f.suffix in ('.h', '.cpp') and f.name != 'platform.cpp':
                self.assertFalse('_WIN32' in f.read_text(encoding='utf-8'), f)

    def test_preview_reaches_no_run(self):
        for f in sorted((SRC / 'preview').glob('*.[hc]*')):
            text = f.read_text(encoding='utf-8')
            self.assertIsNone(re.search(r'\bRS\b|run_state\.h', text), f)


if __name__ == '__main__':
    SRC = Path(sys.argv.pop(1))
    unittest.main()
