#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The targets of kaldofen, as CMakePresets.json states them once:

  tools/targets.py ci        the workflow presets CI runs after its own
                             phases, one a line, in the file's order
  tools/targets.py release   each release target: its preset, its release
                             name (linux-ARCH, windows-x86_64), its
                             toolchain file (or -) and its triple (or -)
  tools/targets.py triples   the triples of the Linux cross compilers that
                             the ci and release presets need, each once
  tools/targets.py machines  each release target: its release name, its
                             emulator (or -), and the rest of the line its
                             machine as its programs' headers name it
  tools/targets.py emulators the emulators that the ci and release presets
                             run their programs under, each once

A preset is marked by its own vendor field, "kaldofen": {"ci": true},
"release": NAME and, for a release target, "machine": MACHINE (never
inherited); the toolchain file, the triple (KALDOFEN_TRIPLE) and the
emulator (CMAKE_CROSSCOMPILING_EMULATOR, which the tests run under too)
are the preset's own or those it inherits. The release name is the
package's platform, CMake's system name and processor in lower case, as
the package files carry it. The machine is readelf's "class, byte order,
machine" of an ELF program ("ELF64, little endian, AArch64") and
objdump's file format of a Windows one ("pei-x86-64").
"""
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def presets():
    with open(ROOT / 'CMakePresets.json', encoding='utf-8') as f:
        listed = json.load(f)['configurePresets']
    return listed, {p['name']: p for p in listed}


def inherited(preset, by_name, key):
    """The preset's own value of key (a field, or a cache variable when key
    is one), else the first of those it inherits."""
    own = preset.get(key, preset.get('cacheVariables', {}).get(key))
    if own is not None:
        return own
    parents = preset.get('inherits', [])
    for parent in [parents] if isinstance(parents, str) else parents:
        value = inherited(by_name[parent], by_name, key)
        if value is not None:
            return value
    return None


def mark(preset):
    return preset.get('vendor', {}).get('kaldofen', {})


def main(argv):
    commands = ('ci', 'release', 'triples', 'machines', 'emulators')
    if len(argv) != 2 or argv[1] not in commands:
        sys.exit(__doc__.strip() if len(argv) == 2 and argv[1] in ('-h', '--help')
                 else 'usage: tools/targets.py ' + ' | '.join(commands))
    listed, by_name = presets()
    chosen = [p for p in listed if not p.get('hidden')]
    if argv[1] == 'ci':
        print('\n'.join(p['name'] for p in chosen if mark(p).get('ci')))
    elif argv[1] == 'release':
        for p in chosen:
            if 'release' in mark(p):
                toolchain = inherited(p, by_name, 'toolchainFile')
                toolchain = toolchain.replace('${sourceDir}/', '') if toolchain else '-'
                print(p['name'], mark(p)['release'], toolchain, inherited(p, by_name, 'KALDOFEN_TRIPLE') or '-')
    elif argv[1] == 'machines':
        for p in chosen:
            if 'release' in mark(p):
                emulator = inherited(p, by_name, 'CMAKE_CROSSCOMPILING_EMULATOR') or '-'
                print(mark(p)['release'], emulator, mark(p)['machine'])
    else:
        key = 'KALDOFEN_TRIPLE' if argv[1] == 'triples' else 'CMAKE_CROSSCOMPILING_EMULATOR'
        found = []
        for p in chosen:
            value = inherited(p, by_name, key)
            if (mark(p).get('ci') or 'release' in mark(p)) and value and value not in found:
                found.append(value)
        print('\n'.join(found))


if __name__ == '__main__':
    main(sys.argv)
