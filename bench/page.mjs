#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Times the page (kaldofen-VERSION-web.html) in headless chromium against
// the native program: the page's load from disk (file://) until it is
// ready, both modules compiled; and a rescale by SA=1 of the largest legal
// model (32,767 polygons and 32,767 points, 2,752,432 bytes) in the page
// (the program's run alone, and the whole Rescale with the views before
// and after and the PLY) against the native program as a whole process on
// a copy of the same file, timed as bench/run.sh times it. Needs playwright-core in web/ (npm ci --prefix
// web) and chromium on the PATH.
//
//   node bench/page.mjs PAGE.html [path/to/kaldofen] [runs]
//
// Prints the page's size and the median and the range of each figure over
// the runs. Defaults: the build/kaldofen beside this script, 30 runs.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
if (args[0] === '-h' || args[0] === '--help' || args.length < 1 || args[0].startsWith('-')) {
    const help = spawnSync('sed', ['-n', '3,15s/^\\/\\/ \\{0,1\\}//p', fileURLToPath(import.meta.url)], { encoding: 'utf8' });
    (args[0] === '-h' || args[0] === '--help' ? process.stdout : process.stderr).write(help.stdout);
    process.exit(args[0] === '-h' || args[0] === '--help' ? 0 : 2);
}
const page = resolve(args[0]);
const native = resolve(args[1] || join(here, '..', 'build', 'kaldofen'));
const runs = Number(args[2] || 30);
const { chromium } = createRequire(join(here, '..', 'web', 'package.json'))('playwright-core');
const browserPath = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();

const work = mkdtempSync(join(tmpdir(), 'kaldofen-page-bench-'));
// The header (32767 twice), 32,767 polygon records of zeros, then 32,767
// point records of x 1.0, y 2.0, z 3.0 and a tail of zeros.
const largest = join(work, 'largest.bin');
{
    const bytes = Buffer.alloc(4 + 60 * 32767 + 24 * 32767);
    bytes.writeInt16LE(32767, 0);
    bytes.writeInt16LE(32767, 2);
    for (let i = 0, at = 4 + 60 * 32767; i < 32767; ++i, at += 24) {
        bytes.writeFloatLE(1, at);
        bytes.writeFloatLE(2, at + 4);
        bytes.writeFloatLE(3, at + 8);
    }
    writeFileSync(largest, bytes);
}

const median = xs => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const figure = (name, xs) => console.log(`  ${name.padEnd(34)} median ${median(xs).toFixed(1)} ms, ` +
    `${Math.min(...xs).toFixed(1)} to ${Math.max(...xs).toFixed(1)}`);

const browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
const url = pathToFileURL(page).href;
const load = [], loadSeen = [];
for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const tab = await context.newPage();
    const start = process.hrtime.bigint();
    await tab.goto(url, { waitUntil: 'commit' });
    await tab.waitForSelector('html[data-ready="yes"]');
    loadSeen.push(Number(process.hrtime.bigint() - start) / 1e6);
    // From the start of the navigation, by the page's own clock.
    load.push(await tab.evaluate(() => window.kaldofenReadyAt));
    await context.close();
}

const tab = await (await browser.newContext()).newPage();
await tab.goto(url);
await tab.waitForSelector('html[data-ready="yes"]');
await tab.getByLabel('Model file').setInputFiles([largest]);
await tab.locator('li.file .status').waitFor();
await tab.getByLabel('Words', { exact: true }).fill('SA=1');
const inPage = [], whole = [];
for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    await tab.getByRole('button', { name: 'Rescale' }).click();
    await tab.locator(`article[data-name="largest.bin"] a[download="largest.bin"]`).waitFor();
    whole.push(Number(process.hrtime.bigint() - start) / 1e6);
    inPage.push(Number(await tab.locator('article[data-name="largest.bin"]').getAttribute('data-run-ms')));
}
await browser.close();

// The native process timed as bench/run.sh times it: by bash's clock
// around the run (fork and exec included), the copy made outside it.
const timed = spawnSync('bash', ['-c', `
    for i in $(seq "$3"); do
        cp "$1" "$2"
        s=$EPOCHREALTIME
        "$4" "$2" SA=1 >/dev/null || exit 1
        e=$EPOCHREALTIME
        echo "$s $e"
    done`, 'bash', largest, join(work, 'copy.bin'), String(runs), native], { encoding: 'utf8' });
if (timed.status !== 0)
    throw new Error('the native rescale failed: ' + timed.stderr);
const process_ = timed.stdout.trim().split('\n').map(line => {
    const [s, e] = line.split(' ').map(t => Number(t.replace(',', '.')));
    return (e - s) * 1000;
});
rmSync(work, { recursive: true, force: true });

console.log(`page: ${statSync(page).size} bytes; model: 2752432 bytes; ${runs} runs each`);
figure('load to ready (page clock)', load);
figure('load to ready (seen by the driver)', loadSeen);
figure('rescale, the program in the page', inPage);
figure('Rescale, whole (views, PLY)', whole);
figure('rescale, native process (bash)', process_);
console.log(`  in page / native: ${(median(inPage) / median(process_)).toFixed(2)}`);
