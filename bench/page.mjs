#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Times the page (kaldofen-VERSION-web.html) in headless chromium: its
// load from disk (file://) until it is ready; on two of the largest legal
// models (32,767 polygons and 32,767 points, 2,752,432 bytes), one with
// the points all equal and one with random points, the update as the
// words change (the program's run in the worker, the result's numbers on
// screen, the views drawn and decoded); and a 1 GB model (a valid header,
// 32,767 random points, a long tail): the time until it is shown and until
// its rescale is offered, the growth of the renderers' resident memory
// over its level before the file was chosen, and the longest task on the
// page's own thread. Needs playwright-core in web/ (npm ci --prefix web)
// and chromium on the PATH.
//
//   node bench/page.mjs PAGE.html [runs]
//
// Prints the median and the range of each figure over the runs (default 30).
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
if (args[0] === '-h' || args[0] === '--help' || args.length < 1 || args[0].startsWith('-')) {
    const help = spawnSync('sed', ['-n', '3,17s/^\\/\\/ \\{0,1\\}//p', fileURLToPath(import.meta.url)], { encoding: 'utf8' });
    (args[0] === '-h' || args[0] === '--help' ? process.stdout : process.stderr).write(help.stdout);
    process.exit(args[0] === '-h' || args[0] === '--help' ? 0 : 2);
}
const page = resolve(args[0]);
const runs = Number(args[1] || 30);
const { chromium } = createRequire(join(here, '..', 'web', 'package.json'))('playwright-core');
const browserPath = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();

const work = mkdtempSync(join(tmpdir(), 'kaldofen-page-bench-'));
// The header (32767 twice), 32,767 polygon records of zeros, then 32,767
// point records, each point from point(i), and a tail of zeros.
function largest(name, point) {
    const path = join(work, name);
    const bytes = Buffer.alloc(4 + 60 * 32767 + 24 * 32767);
    bytes.writeInt16LE(32767, 0);
    bytes.writeInt16LE(32767, 2);
    for (let i = 0, at = 4 + 60 * 32767; i < 32767; ++i, at += 24)
        point(i).forEach((v, k) => bytes.writeFloatLE(v, at + 4 * k));
    writeFileSync(path, bytes);
    return path;
}
let seed = 1;
const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648 * 200 - 100;
const models = {
    'all equal': largest('equal.bin', () => [1, 2, 3]),
    random: largest('random.bin', () => [random(), random(), random()]),
};
const gigabyte = join(work, 'gigabyte.bin');
writeFileSync(gigabyte, readFileSync(models.random));
truncateSync(gigabyte, 2 ** 30);

const median = xs => {
    const s = [...xs].sort((a, b) => a - b);
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const figure = (name, xs, unit = 'ms') => console.log(`  ${name.padEnd(44)} median ${median(xs).toFixed(1)} ${unit}, ` +
    `${Math.min(...xs).toFixed(1)} to ${Math.max(...xs).toFixed(1)}`);

const browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
});
const url = pathToFileURL(page).href;

// The resident memory of the browser's renderers (the processes below
// this one started with --type=renderer), in MiB.
function renderersMiB() {
    const browserPid = process.pid;
    const parents = new Map(), kinds = new Map();
    for (const pid of readdirSync('/proc').filter(p => /^\d+$/.test(p))) {
        try {
            parents.set(pid, readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
            kinds.set(pid, readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
        } catch {
            // gone meanwhile
        }
    }
    const under = pid => {
        for (let p = pid; p !== undefined && p !== '0'; p = parents.get(p))
            if (p === String(browserPid))
                return true;
        return false;
    };
    let kib = 0;
    for (const [pid, cmdline] of kinds) {
        if (!cmdline.includes('--type=renderer') || !under(pid))
            continue;
        try {
            kib += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
        } catch {
            // gone meanwhile
        }
    }
    return kib / 1024;
}

const load = [];
for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();
    const tab = await context.newPage();
    await tab.goto(url, { waitUntil: 'commit' });
    await tab.waitForSelector('html[data-ready="yes"]');
    // From the start of the navigation, by the page's own clock.
    load.push(await tab.evaluate(() => window.kaldofenReadyAt));
    await context.close();
}

// Words typed into the field, as the page sees them, until the result of
// exactly those words is on screen: its numbers, then its views decoded.
async function update(tab, words) {
    return tab.evaluate(async words => {
        const start = performance.now();
        const field = document.getElementById('words');
        field.value = words;
        field.dispatchEvent(new Event('input', { bubbles: true }));
        document.getElementById('rescale').click();
        const mine = () => {
            const a = document.querySelector('article.result');
            return a !== null && a.querySelector('.command code').textContent.endsWith(' ' + words) ? a : null;
        };
        const seen = {};
        await new Promise(done => {
            const look = () => {
                const a = mine();
                if (a !== null && seen.numbers === undefined && a.querySelector('.bounds-pair') !== null) {
                    seen.numbers = performance.now() - start;
                    seen.run = Number(a.dataset.runMs);
                    seen.worker = Number(a.dataset.workerMs);
                }
                if (a !== null && a.querySelector('img.views') !== null)
                    return done();
                setTimeout(look, 0);
            };
            look();
        });
        await mine().querySelector('img.views').decode();
        seen.views = performance.now() - start;
        return seen;
    }, words);
}

const updates = {};
for (const [name, path] of Object.entries(models)) {
    const tab = await (await browser.newContext()).newPage();
    await tab.goto(url);
    await tab.waitForSelector('html[data-ready="yes"]');
    await tab.getByLabel('Model file').setInputFiles([path]);
    await tab.waitForSelector('html[data-busy="no"][data-pending="no"]');
    const r = { worker: [], run: [], numbers: [], views: [] };
    for (let i = 0; i < runs; ++i) {
        const seen = await update(tab, 'SA=' + (i % 2 ? 1 : 2));
        for (const k of Object.keys(r))
            r[k].push(seen[k]);
    }
    updates[name] = r;
    await tab.context().close();
}

// The 1 GB model, each time in a fresh tab.
const big = { shown: [], rescaled: [], memory: [], task: [] };
for (let i = 0; i < Math.min(runs, 5); ++i) {
    const tab = await (await browser.newContext()).newPage();
    await tab.goto(url);
    await tab.waitForSelector('html[data-ready="yes"]');
    await tab.evaluate(() => {
        window.longestTask = 0;
        new PerformanceObserver(list => {
            for (const e of list.getEntries())
                window.longestTask = Math.max(window.longestTask, e.duration);
        }).observe({ type: 'longtask' });
    });
    const before = renderersMiB();
    let most = before;
    const sampler = setInterval(() => { most = Math.max(most, renderersMiB()); }, 20);
    let start = process.hrtime.bigint();
    await tab.getByLabel('Model file').setInputFiles([gigabyte]);
    await tab.locator('li.file .status').waitFor();
    big.shown.push(Number(process.hrtime.bigint() - start) / 1e6);
    await tab.waitForSelector('html[data-busy="no"][data-pending="no"]');
    start = process.hrtime.bigint();
    await tab.getByLabel('Words', { exact: true }).fill('SA=2');
    await tab.getByRole('button', { name: 'Rescale' }).click();
    await tab.locator('article[data-name="gigabyte.bin"] a[download="gigabyte.bin"]').waitFor();
    big.rescaled.push(Number(process.hrtime.bigint() - start) / 1e6);
    await tab.waitForSelector('html[data-busy="no"][data-pending="no"]');
    clearInterval(sampler);
    most = Math.max(most, renderersMiB());
    big.memory.push(most - before);
    // Tasks shorter than 50 ms are not reported: 0 is "none longer".
    big.task.push(await tab.evaluate(() => window.longestTask));
    await tab.context().close();
}
await browser.close();
rmSync(work, { recursive: true, force: true });

console.log(`page: ${statSync(page).size} bytes; models: 2752432 bytes and 1 GiB; ${runs} runs (1 GiB: ${big.shown.length})`);
figure('load to ready (page clock)', load);
for (const [name, r] of Object.entries(updates)) {
    figure(`${name}: the program's run in the worker`, r.worker);
    figure(`${name}: the run seen from the page`, r.run);
    figure(`${name}: update, the numbers shown`, r.numbers);
    figure(`${name}: update, the views decoded`, r.views);
}
figure('1 GiB: shown (its report)', big.shown);
figure('1 GiB: rescaled, the download offered', big.rescaled);
figure('1 GiB: renderers\' resident memory growth', big.memory, 'MiB');
figure('1 GiB: longest main-thread task (0: none >= 50)', big.task);
