// SPDX-License-Identifier: MIT
// The WASI modules' texts of the bounds agree: each drawn box's tooltip in
// kaldofen-preview.wasm's SVG is the report of kaldofen.wasm for the same
// file, line for line, both run under node by wasi_runner.mjs:
//
//   node wasi_preview_test.mjs RUNNER KALDOFEN.wasm KALDOFEN-PREVIEW.wasm WORKDIR
//
// On models written here: the sample's cube, and points whose bounds are
// the largest float, the least denormal, a negative zero and values whose
// tenth decimal is a tie.

import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [runner, program, preview, work] = process.argv.slice(2);
if (work === undefined) {
    process.stderr.write('usage: node wasi_preview_test.mjs RUNNER KALDOFEN.wasm KALDOFEN-PREVIEW.wasm WORKDIR\n');
    process.exit(2);
}
mkdirSync(work, { recursive: true });

// A model of no polygons and the points, each coordinate given by its bits.
function model(points) {
    const b = Buffer.alloc(4 + 24 * points.length);
    b.writeInt16LE(0, 0);
    b.writeInt16LE(points.length, 2);
    points.forEach((p, i) => p.forEach((bits, a) => b.writeUInt32LE(bits, 4 + 24 * i + 4 * a)));
    return b;
}

const one = 0x3f800000, minusOne = 0xbf800000;
const models = {
    cube: model([[minusOne, minusOne, minusOne], [one, one, one], [one, minusOne, one]]),
    edges: model([[0xff7fffff, 0x00000001, 0x80000000], [0x3a000000, 0x7f7fffff, 0x3ac00000]]),
    ties: model([[0xc2f6e979, 0x3eaaaaab, 0x38d1b717], [0x3dcccccd, 0x4e6e6b27, 0x38800000]]),
};

function run(module, words) {
    const r = spawnSync(process.execPath, ['--experimental-wasi-unstable-preview1', runner, module, ...words],
        { encoding: 'utf8' });
    if (r.status !== 0)
        throw new Error(`${module} ${words.join(' ')}: status ${r.status}: ${r.stderr}`);
    return r.stdout;
}

let failures = 0;
for (const [name, bytes] of Object.entries(models)) {
    const file = join(work, `${name}.bin`);
    writeFileSync(file, bytes);
    const report = run(program, [file]).split('\n\t').slice(1).map((l) => l.trim().replace(/ +/g, ' '));
    const svg = run(preview, [file]);
    const titles = [...svg.matchAll(/<polygon class="box"[^>]*><title>([^<]*)<\/title>/g)]
        .map((m) => m[1].replaceAll('&lt;', '<').split('\n'));
    const shown = new Set(titles.flat());
    const expected = new Set(report.map((l) => l.replace(/\n$/, '')));
    if (titles.length !== 3 || [...shown].some((l) => !expected.has(l)) || shown.size !== 3) {
        failures += 1;
        process.stderr.write(`${name}: the report says\n  ${[...expected].join('\n  ')}\nthe views say\n  ${
            [...shown].join('\n  ')}\n`);
    }
}
if (failures > 0)
    process.exit(1);
process.stdout.write(`the views' bounds are the report's on ${Object.keys(models).length} models\n`);
