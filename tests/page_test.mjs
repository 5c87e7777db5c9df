#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// The page (kaldofen-VERSION-web.html) in Debian's chromium, headless,
// driven by playwright-core: every run in the page against the native
// program's run on the same file and words (its standard output, standard
// error, status and the file it leaves), the controls against the words
// worked out by hand, no request leaving the page from file:// or from a
// server on 127.0.0.1, the keyboard alone, and 360 px without sideways
// scrolling. Saves screenshots of the page beside the build.
//
//   node tests/page_test.mjs --page PAGE.html --kaldofen NATIVE --preview NATIVE_PREVIEW
//       --model KALDOFEN_MODEL --out DIR
//
// NATIVE and NATIVE_PREVIEW are the native kaldofen and kaldofen-preview,
// KALDOFEN_MODEL the fixture's model writer (tests/model_writer.cpp).
// Prints each case and a closing "N passed, N failed"; exits 1 if any
// failed, 2 on wrong words or no chromium.
import { execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { closeSync, copyFileSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, statSync, truncateSync,
    utimesSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const options = {};
{
    const argv = process.argv.slice(2);
    for (let i = 0; i + 1 < argv.length; i += 2)
        options[argv[i].replace(/^--/, '')] = argv[i + 1];
    if (!options.page || !options.kaldofen || !options.preview || !options.model || !options.out) {
        process.stderr.write('usage: page_test.mjs --page PAGE --kaldofen NATIVE --preview NATIVE_PREVIEW ' +
            '--model KALDOFEN_MODEL --out DIR\n');
        process.exit(2);
    }
}
// playwright-core from web/ (npm ci there), driving the system's browser.
let chromium;
try {
    ({ chromium } = createRequire(join(here, '..', 'web', 'package.json'))('playwright-core'));
} catch (e) {
    process.stderr.write('page_test: no playwright-core in web/ (npm ci --prefix web): ' + e.message + '\n');
    process.exit(2);
}
const browserPath = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();
if (browserPath === '') {
    process.stderr.write('page_test: no chromium on the PATH (apt-get install chromium)\n');
    process.exit(2);
}

const work = mkdtempSync(join(tmpdir(), 'kaldofen-page-'));
const pagePath = resolve(options.page);
const pageName = basename(pagePath);

// --- the models -----------------------------------------------------------

const floatBits = v => {
    const b = new DataView(new ArrayBuffer(4));
    b.setFloat32(0, v);
    return b.getUint32(0).toString(16).padStart(8, '0');
};

// A model through the fixture's writer: points as [x, y, z] numbers, each
// a float exactly.
function model(name, points, polycount = 0, trailing = 0) {
    const path = join(work, 'models', name);
    const lines = points.map(p => p.map(floatBits).join(' ') + '\n').join('');
    execFileSync(resolve(options.model), ['write', path, String(polycount), String(trailing)], { input: lines });
    return path;
}

execFileSync('mkdir', ['-p', join(work, 'models'), join(work, 'runs')]);
const models = {};
// A valid header and points, then a long tail of zeros, a hole on disk.
function longModel(name, size) {
    const path = model(name, [[-1, -2, -3], [4, 5, 6], [0.5, 0.25, 0.125]], 2);
    truncateSync(path, size);
    return path;
}
models.cube = join(work, 'models', 'cube.bin');
copyFileSync(join(here, '..', 'examples', 'cube.bin'), models.cube);
// 32,767 points, the most a header can count, in a grid of steps that are
// exact in binary, behind 3 polygon records, with 5 bytes after them.
models.large = model('large.bin', Array.from({ length: 32767 }, (_, i) =>
    [(i % 181) * 0.5 - 45, Math.floor(i / 181) * 0.25 - 20, ((i * 7) % 64) * 0.125]), 3, 5);
// Largest extent 4 (on y): keep proportions to 10 is SA=2.5.
models.box = model('box.bin', [[-1, -2, 0], [1, 2, 0.5], [0.5, 0, 1]]);
// Flat in z: a fit on z divides by a zero extent.
models.flat = model('flat.bin', [[0, 0, 3], [1, 2, 3]]);
// One point: every extent is 0.
models.point = model('point.bin', [[1, 2, 3]]);
// Not models: cut in the header, a negative count, shorter than its counts.
const bytesFile = (name, bytes) => {
    const path = join(work, 'models', name);
    writeFileSync(path, Buffer.from(bytes));
    return path;
};
models.stub = bytesFile('stub.bin', [0x01, 0x00, 0x02]);
models.negative = bytesFile('negative.bin', [0x00, 0x00, 0xff, 0xff]);
models.cut = bytesFile('cut.bin', [0x00, 0x00, 0x02, 0x00, 0, 0, 0x80, 0x3f, 0, 0, 0, 0]);

// --- the native program ---------------------------------------------------

// The native run on a copy of the file, under the same name in a folder
// of its own, as the page's run sees it.
let runCount = 0;
function native(path, words) {
    const dir = join(work, 'runs', String(runCount++));
    execFileSync('mkdir', ['-p', dir]);
    const name = basename(path);
    // Sparse as the original: the models past 2 and 4 GiB are mostly a hole.
    execFileSync('cp', ['--sparse=always', path, join(dir, name)]);
    const r = spawnSync(resolve(options.kaldofen), [name, ...words], { cwd: dir, maxBuffer: 1 << 28 });
    const big = statSync(join(dir, name)).size > 1 << 28;
    return { status: r.status, stdout: r.stdout.toString('utf8'), stderr: r.stderr.toString('utf8'),
        bytes: big ? null : readFileSync(join(dir, name)), path: join(dir, name) };
}

// The native kaldofen-preview's drawing, in a folder holding the files
// (name -> path) under the names the page gives them.
function nativeViews(args, files) {
    const dir = join(work, 'runs', String(runCount++));
    execFileSync('mkdir', ['-p', join(dir, 'before')]);
    for (const [name, path] of Object.entries(files))
        copyFileSync(path, join(dir, name));
    const r = spawnSync(resolve(options.preview), args, { cwd: dir, maxBuffer: 1 << 28 });
    equal(r.status, 0, 'native kaldofen-preview ' + args.join(' '));
    return r.stdout.toString('utf8');
}

// How the native kaldofen-preview reads each word: [items, read, rest].
function nativeWords(words) {
    const r = spawnSync(resolve(options.preview), ['--words', ...words], { encoding: 'utf8' });
    equal(r.status, 0, 'native kaldofen-preview --words ' + words.join(' '));
    return r.stdout.split('\n').filter(l => l !== '').map(l => l.split('\t'));
}

// The SA= word the native kaldofen-preview fits to the file as the native
// kaldofen leaves it after the words.
function nativeFit(path, words, width) {
    const after = join(work, 'models', 'fit-' + runCount + '-' + basename(path));
    writeFileSync(after, words.length ? native(path, words).bytes : readFileSync(path));
    const r = spawnSync(resolve(options.preview), ['--fit', width, after], { encoding: 'utf8' });
    equal(r.status, 0, 'native kaldofen-preview --fit ' + width);
    return r.stdout.trim();
}

// The SVG an image of the page shows.
async function drawn(img) {
    const src = await img.getAttribute('src');
    const prefix = 'data:image/svg+xml;base64,';
    equal(src.startsWith(prefix), true, 'an SVG of the page itself');
    return Buffer.from(src.slice(prefix.length), 'base64').toString('utf8');
}

// --- the checks -----------------------------------------------------------

let passed = 0, failed = 0;
const pageErrors = [];
async function check(name, body) {
    try {
        pageErrors.length = 0;
        const start = Date.now();
        await body();
        equal(pageErrors.join(' | '), '', 'uncaught page errors');
        ++passed;
        console.log('ok   ' + name + ' (' + (Date.now() - start) + ' ms)');
    } catch (e) {
        ++failed;
        console.log('FAIL ' + name + '\n     ' + String(e && e.stack || e).split('\n').slice(0, 6).join('\n     '));
    }
}

function equal(actual, expected, what) {
    if (actual !== expected)
        throw new Error(what + ': expected ' + JSON.stringify(expected) + ', got ' + JSON.stringify(actual));
}

// Two files of any size, the same bytes, read a piece at a time.
function sameFiles(actual, expected, what) {
    equal(statSync(actual).size, statSync(expected).size, what + ' size');
    const [a, b] = [openSync(actual, 'r'), openSync(expected, 'r')];
    const [x, y] = [Buffer.alloc(1 << 24), Buffer.alloc(1 << 24)];
    try {
        for (let at = 0, n; (n = readSync(a, x, 0, x.length, at)) > 0; at += n) {
            equal(readSync(b, y, 0, n, at), n, what + ' read at ' + at);
            if (x.subarray(0, n).compare(y.subarray(0, n)) !== 0)
                throw new Error(what + ': the bytes differ in the 16 MiB from ' + at);
        }
    } finally {
        closeSync(a);
        closeSync(b);
    }
}

function sameBytes(actual, expected, what) {
    if (Buffer.compare(Buffer.from(actual), Buffer.from(expected)) !== 0)
        throw new Error(what + ': ' + actual.length + ' bytes differ from the expected ' + expected.length);
}

// --- the browser ----------------------------------------------------------

const profile = join(work, 'profile');
const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    // Playwright itself passes --no-sandbox unless the sandbox is asked
    // for: root has none.
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    viewport: { width: 1000, height: 900 },
    acceptDownloads: true,
});

// Every request the browser makes for the page is recorded; any but the
// page's own is refused.
const requests = [], routed = [];
let pageUrl = null;
await context.route('**/*', route => {
    const url = route.request().url();
    requests.push(url);
    routed.push(url);
    return url === pageUrl ? route.continue() : route.abort();
});
context.on('request', request => {
    if (!requests.includes(request.url()))
        requests.push(request.url());
});
// Every module the page's own thread instantiates is counted: the
// programs run in the worker.
await context.addInitScript(() => {
    const Instance = WebAssembly.Instance;
    window.instancesOnPage = 0;
    WebAssembly.Instance = function (...args) {
        ++window.instancesOnPage;
        return new Instance(...args);
    };
});
const consoleErrors = [];
const page = context.pages()[0] || await context.newPage();
page.on('console', m => {
    if (m.type() === 'error' || m.type() === 'warning')
        consoleErrors.push(m.text());
});
page.on('pageerror', e => {
    consoleErrors.push(String(e));
    pageErrors.push(String(e));
});

async function open(url) {
    pageUrl = url;
    await page.goto(url);
    await page.waitForSelector('html[data-ready="yes"]', { timeout: 20000 });
}

const fileUrl = pathToFileURL(pagePath).href;
const card = name => page.locator(`li.file[data-name="${name}"]`);
const result = name => page.getByRole('region', { name: 'Output' }).locator(`article[data-name="${name}"]`);

// Until the page's programs have finished what the last action started.
async function settled() {
    await page.waitForSelector('html[data-busy="no"][data-pending="no"]', { timeout: 60000 });
}

// Presses the button as a user does, and waits for what it started.
async function press(name) {
    await page.getByRole('button', { name, exact: true }).click();
    await settled();
}

// Chooses the files anew (a fresh page) and waits for their reports.
async function choose(paths) {
    await open(fileUrl);
    await page.getByLabel('Model file').setInputFiles(paths);
    for (const p of paths)
        await card(basename(p)).locator('.status').waitFor();
    await settled();
}

// What the page shows for a run: its status, its two streams.
async function shown(where) {
    const status = await where.locator('.status').first().textContent();
    const stdout = await where.locator('pre.stdout').first().textContent();
    const stderr = await where.locator('pre.stderr').count() ? await where.locator('pre.stderr').first().textContent() : '';
    return { status, stdout, stderr };
}

function sameRun(got, want, what) {
    equal(got.status, 'status ' + want.status, what + ' status');
    equal(got.stdout, want.stdout, what + ' standard output');
    equal(got.stderr, want.stderr, what + ' standard error');
}

async function downloaded(link) {
    const [d] = await Promise.all([page.waitForEvent('download'), link.click()]);
    return readFileSync(await d.path());
}

// Rescales the chosen files with the words and compares each with the
// native run: output, status, the downloaded file (on 0) or no download.
async function rescaleMatches(paths, words, own = {}) {
    await page.getByLabel('Words', { exact: true }).fill(words.join(' '));
    for (const [name, w] of Object.entries(own))
        await page.getByLabel('Own words for ' + name).fill(w.join(' '));
    await press('Rescale');
    for (const p of paths) {
        const name = basename(p);
        const want = native(p, [...words, ...(own[name] || [])]);
        const r = result(name);
        sameRun(await shown(r), want, name);
        const links = r.locator('a[download]');
        if (want.status !== 0 || words.length + (own[name] || []).length === 0) {
            // A report changes nothing: there is nothing to download.
            equal(await links.count(), 0, name + ' downloads after status ' + want.status);
            continue;
        }
        const file = r.locator(`a[download="${name}"]`);
        equal(await file.count(), 1, name + ' download under its name');
        sameBytes(await downloaded(file), want.bytes, name + ' downloaded bytes');
    }
}

await check('report on arrival: the native report, the bounds table, the native preview\'s views', async () => {
    await choose([models.cube, models.large]);
    for (const p of [models.cube, models.large]) {
        const name = basename(p);
        sameRun(await shown(card(name)), native(p, []), name + ' report');
        equal(await card(name).locator('img.views').count(), 1, name + ' views');
    }
    equal(await drawn(card('large.bin').locator('img.views')),
        nativeViews(['large.bin'], { 'large.bin': models.large }), 'large.bin views as the native preview draws them');
    const cells = await card('cube.bin').locator('table.bounds tbody td').allTextContents();
    equal(cells.join(' '), '-1.0000000000 1.0000000000 '.repeat(3).trim(), 'cube bounds table');
    const large = await card('large.bin').locator('table.bounds tbody tr').allInnerTexts();
    equal(large.map(r => r.replace(/\s+/g, ' ').trim()).join('; '),
        'x -45.0000000000 45.0000000000; y -20.0000000000 25.2500000000; z 0.0000000000 7.8750000000', 'large bounds table');
});

await check('a dropped file is reported as a chosen one', async () => {
    await open(fileUrl);
    const bytes = [...readFileSync(models.box)];
    const dropped = await page.evaluateHandle(bytes => {
        const t = new DataTransfer();
        t.items.add(new File([new Uint8Array(bytes)], 'box.bin'));
        return t;
    }, bytes);
    await page.dispatchEvent('#drop', 'dragover', { dataTransfer: dropped });
    await page.dispatchEvent('#drop', 'drop', { dataTransfer: dropped });
    await card('box.bin').locator('.status').waitFor();
    sameRun(await shown(card('box.bin')), native(models.box, []), 'box.bin report');
});

await check('keep proportions where no factor fits: the reason, no word', async () => {
    await choose([models.point]);
    await page.getByLabel('Value').fill('10');
    await press('Keep proportions: fit the largest axis to W');
    equal(await page.getByLabel('Words', { exact: true }).inputValue(), '', 'words');
    equal(await page.locator('#controls-note').textContent(), 'point.bin: x extent is 0: no factor makes it 10',
        'the reason');
});

await check('rescale of the sample and of 32,767 points, a mirror, a fit', async () => {
    await choose([models.cube]);
    await rescaleMatches([models.cube], ['SX=2', 'BZ=1']);
    await choose([models.large]);
    await rescaleMatches([models.large], ['SA=0.5']);
    await rescaleMatches([models.large], ['sx=-1']);
    await rescaleMatches([models.large], ['BX=10', 'bz=-3']);
});

await check('no words is a report, with nothing to download', async () => {
    await choose([models.cube]);
    await rescaleMatches([models.cube], []);
    await page.getByLabel('Words', { exact: true }).fill(' \t ');
    await rescaleMatches([models.cube], []);
});

await check('words split at runs of blanks, as a shell splits them', async () => {
    await choose([models.cube]);
    await page.getByLabel('Words', { exact: true }).fill('  SX=2 \t  SY=3  ');
    await press('Rescale');
    equal(await result('cube.bin').locator('.command code').textContent(), 'kaldofen cube.bin SX=2 SY=3', 'command line');
    sameRun(await shown(result('cube.bin')), native(models.cube, ['SX=2', 'SY=3']), 'cube.bin');
});

await check('usage: status 255, the usage text, no download', async () => {
    await choose([models.cube]);
    await rescaleMatches([models.cube], ['SQ=2', 'SX=2', 'foo']);
});

await check('each fault message, and nothing to download', async () => {
    await choose([models.cube, models.flat]);
    for (const words of [['SX=+NAN'], ['SA=1e30', 'SA=1e30'], ['SX=2e4932']])
        await rescaleMatches([models.cube], words);
    await choose([models.flat]);
    await rescaleMatches([models.flat], ['BZ=1']);
    await rescaleMatches([models.flat], ['BZ=0']);
});

await check('malformed files: the program\'s message, no views, no download', async () => {
    const bad = [models.stub, models.negative, models.cut];
    await choose(bad);
    for (const p of bad) {
        const want = native(p, []);
        equal(want.status, 1, basename(p) + ' native status');
        sameRun(await shown(card(basename(p))), want, basename(p) + ' report');
        equal(await card(basename(p)).locator('img.views').count(), 0, basename(p) + ' views');
    }
    await rescaleMatches(bad, ['SX=2']);
});

await check('three files at once, each with its own words', async () => {
    const three = [models.cube, models.large, models.box];
    await choose(three);
    await rescaleMatches(three, ['SY=3'], { 'box.bin': ['BX=7'], 'large.bin': ['SZ=-2'] });
});

await check('the controls write the expected words', async () => {
    await choose([models.cube]);
    const words = page.getByLabel('Words', { exact: true });
    await page.getByLabel('Axis').selectOption('Y');
    await page.getByLabel('Value').fill('3');
    await press('Multiply');
    await press('Fit to width');
    await page.getByLabel('Axis').selectOption('A');
    await press('Mirror');
    equal(await words.inputValue(), 'SY=3 BY=3 SA=-1', 'words');
    await press('Clear words');
    equal(await words.inputValue(), '', 'words cleared');
    // The cube's largest extent is 2: fitting it to 10 is SA=5.
    await page.getByLabel('Value').fill('10');
    await press('Keep proportions: fit the largest axis to W');
    equal(await words.inputValue(), 'SA=5', 'proportional fit word');
    await rescaleMatches([models.cube], ['SA=5']);
});

await check('keep proportions with several files: each file\'s own word beside it', async () => {
    await choose([models.cube, models.box]);
    await page.getByLabel('Value').fill('10');
    await press('Keep proportions: fit the largest axis to W');
    equal(await page.getByLabel('Words', { exact: true }).inputValue(), '', 'shared words');
    equal(await page.getByLabel('Own words for cube.bin').inputValue(), 'SA=5', 'cube own words');
    equal(await page.getByLabel('Own words for box.bin').inputValue(), 'SA=2.5', 'box own words');
    equal(await card('box.bin').locator('.command code').textContent(), 'kaldofen box.bin SA=2.5', 'box command line');
    await rescaleMatches([models.cube, models.box], [], { 'cube.bin': ['SA=5'], 'box.bin': ['SA=2.5'] });
    // The rescaled box: its largest extent is 10 (y from -5 to 5).
    const after = await shown(result('box.bin'));
    equal(after.status, 'status 0', 'box status');
    await page.getByLabel('Words', { exact: true }).fill('');
});

await check('a rescale shows the views before and after as the native preview draws them, and the points as a PLY', async () => {
    await choose([models.cube]);
    await page.getByLabel('Words', { exact: true }).fill('SX=2 BZ=1');
    await press('Rescale');
    const r = result('cube.bin');
    const rescaled = join(work, 'models', 'rescaled.bin');
    writeFileSync(rescaled, native(models.cube, ['SX=2', 'BZ=1']).bytes);
    equal(await drawn(r.locator('img.views')),
        nativeViews(['--before', 'before/cube.bin', 'cube.bin'], { 'before/cube.bin': models.cube, 'cube.bin': rescaled }),
        'views before and after as the native preview draws them');
    const ply = await downloaded(r.locator('a[download="cube.ply"]'));
    // The points of the native rescale, by the fixture's reader, each
    // coordinate as the four bytes of its bits, little-endian.
    const bits = execFileSync(resolve(options.model), ['points', rescaled], { encoding: 'utf8' }).trim().split(/\s+/);
    const header = 'ply\nformat binary_little_endian 1.0\nelement vertex 8\nproperty float x\nproperty float y\n' +
        'property float z\nend_header\n';
    const points = Buffer.alloc(4 * bits.length);
    bits.forEach((b, i) => points.writeUInt32LE(parseInt(b, 16), 4 * i));
    equal(bits.length, 24, 'coordinates of the cube');
    sameBytes(ply, Buffer.concat([Buffer.from(header), points]), 'PLY');
});


// A real drop, as the browser gets one from the desktop: the files and
// folders by their paths, through the DevTools protocol.
async function dropPaths(paths) {
    const box = await page.locator('#drop').boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const cdp = await context.newCDPSession(page);
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop'])
        await cdp.send('Input.dispatchDragEvent', { type, ...at, data });
    await cdp.detach();
}

const picked = () => page.$eval('#model-file', i => [...i.files].map(f => f.name).join(' '));
const words = () => page.getByLabel('Words', { exact: true });

await check('a folder dropped with two model files: a card each, the folder saying why', async () => {
    await open(fileUrl);
    const folder = join(work, 'models', 'a folder');
    execFileSync('mkdir', ['-p', folder]);
    await dropPaths([folder, models.cube, models.box]);
    await card('box.bin').locator('.status').waitFor();
    equal(await card('a folder').locator('.problem').textContent(),
        'A folder, not a model file: choose or drop the model files in it.', 'the folder\'s card');
    for (const p of [models.cube, models.box])
        sameRun(await shown(card(basename(p))), native(p, []), basename(p) + ' report');
    equal(await page.locator('#state').textContent(), '2 files; 1 could not be read.', 'the status line');
    equal(await picked(), 'cube.bin box.bin', 'the picker names the files loaded');
});

await check('a Value kaldofen would not read whole is refused beside it; a typed word read in part is flagged', async () => {
    await choose([models.cube]);
    const note = page.locator('#value-note');
    // What the native reader takes of each; "write" is what to write instead.
    for (const [v, write] of [['2,5', 'write 2.5'], ['0x10', null], ['2 5', null], ['2x', null], ['-1,25', 'write -1.25']]) {
        await page.getByLabel('Value').fill(v);
        for (const button of ['Multiply', 'Fit to width', 'Keep proportions: fit the largest axis to W']) {
            await note.evaluate(n => { n.textContent = ''; });
            await press(button);
            const [[items, read]] = nativeWords(['SX=' + v]);
            equal(items, '3', v + ' has a number');
            await page.waitForFunction(() => document.getElementById('value-note').textContent !== '');
            equal(await note.textContent(), '\u201c' + v + '\u201d is not a number kaldofen reads whole (kaldofen reads it as ' +
                read.slice(3) + '): ' + (write || 'write a decimal number with a full stop, such as 2.5') + '.', v + ' ' + button);
            equal(await words().inputValue(), '', v + ' ' + button + ': no word written');
        }
        equal(await page.getByLabel('Value').getAttribute('aria-invalid'), 'true', v + ' marked invalid');
    }
    await page.getByLabel('Value').fill('');
    await press('Multiply');
    await page.waitForFunction(() => document.getElementById('value-note').textContent !== '');
    equal(await note.textContent(), 'Write a number first, such as 2 or 0.5.', 'an empty Value');
    // 1e is read whole, as 1: it may stay.
    await page.getByLabel('Value').fill('1e');
    await press('Multiply');
    await page.waitForFunction(() => document.getElementById('words').value !== '');
    equal(await words().inputValue(), 'SX=1e', '1e written');
    equal(await note.textContent(), '', 'no note for 1e');
    // Typed words go as typed, each flagged as the native reader reads it.
    const typed = ['SX=2,5', 'SY=3', 'SZ=0x10', 'SA=', 'sx=1e'];
    await words().fill(typed.join(' '));
    const want = nativeWords(typed).map(([items, read, rest], i) => items !== '3'
        ? '\u201c' + typed[i] + '\u201d is read without a number: kaldofen rejects it'
        : rest !== '' ? '\u201c' + typed[i] + '\u201d is read as \u201c' + read + '\u201d' : null).filter(t => t !== null);
    equal(want.length, 3, 'words the native reader reads in part or without a number');
    await page.waitForFunction(() => document.getElementById('words-note').textContent !== '');
    equal(await page.locator('#words-note').textContent(), want.join('; '), 'the flags');
    await press('Rescale');
    await result('cube.bin').waitFor();
    sameRun(await shown(result('cube.bin')), native(models.cube, typed), 'the typed words as typed');
});

await check('keep proportions fits the result of the words before it', async () => {
    await choose([models.cube]);
    await page.getByLabel('Value').fill('2');
    await press('Multiply');
    await page.getByLabel('Value').fill('10');
    await press('Keep proportions: fit the largest axis to W');
    // After SX=2 the cube's largest extent is 4: SA=2.5 makes it 10.
    const fit = nativeFit(models.cube, ['SX=2'], '10');
    equal(fit, 'SA=2.5', 'the native fit');
    await page.waitForFunction(() => document.getElementById('words').value.includes(' '));
    equal(await words().inputValue(), 'SX=2 ' + fit, 'words');
    await rescaleMatches([models.cube], ['SX=2', fit]);
    // With several files, each fits what its own words make of it.
    await choose([models.cube, models.box]);
    await words().fill('SZ=4');
    await page.getByLabel('Own words for box.bin').fill('SX=3');
    await page.getByLabel('Value').fill('10');
    await press('Keep proportions: fit the largest axis to W');
    await page.waitForFunction(() => document.querySelectorAll('.own-words')[1].value.includes(' '));
    equal(await page.getByLabel('Own words for cube.bin').inputValue(), nativeFit(models.cube, ['SZ=4'], '10'), 'cube');
    equal(await page.getByLabel('Own words for box.bin').inputValue(), 'SX=3 ' + nativeFit(models.box, ['SZ=4', 'SX=3'], '10'), 'box');
});

// The report of the native rescale's file, as the page shows its bounds.
function nativeAfterBounds(path, words) {
    const after = join(work, 'models', 'after-' + runCount + '-' + basename(path));
    writeFileSync(after, native(path, words).bytes);
    return native(after, []).stdout.split('\n').filter(l => /<=/.test(l)).map(l => l.trim().split(/\s+/))
        .map(([min, , axis, , max]) => axis + ' ' + min + ' ' + max).join('; ');
}

const rows = async table => (await table.locator('tbody tr').allInnerTexts()).map(r => r.replace(/\s+/g, ' ').trim()).join('; ');

await check('the result as you type: the bounds before and after, marked out of date until the new one is there', async () => {
    await choose([models.box]);
    await words().click();
    await page.keyboard.type('SX=2');
    await settled();
    sameRun(await shown(result('box.bin')), native(models.box, ['SX=2']), 'box.bin as typed');
    const tables = result('box.bin').locator('table.bounds');
    equal(await tables.locator('caption').allTextContents().then(c => c.join(', ')), 'Before: box.bin, After: box.bin', 'captions');
    equal(await rows(tables.nth(0)), nativeAfterBounds(models.box, []), 'bounds before');
    equal(await rows(tables.nth(1)), nativeAfterBounds(models.box, ['SX=2']), 'bounds after');
    sameBytes(await downloaded(result('box.bin').locator('a[download="box.bin"]')), native(models.box, ['SX=2']).bytes,
        'the download as typed');
    // A change marks the result out of date at once; then the new one.
    await words().focus();
    await page.keyboard.press('End');
    await page.keyboard.type(' BZ=1');
    const marked = await result('box.bin').locator('.stale-note').count();
    const command = await result('box.bin').locator('.command code').textContent();
    equal(marked === 1 || command === 'kaldofen box.bin SX=2 BZ=1', true, 'out of date, or already the new result');
    await settled();
    sameRun(await shown(result('box.bin')), native(models.box, ['SX=2', 'BZ=1']), 'box.bin after more words');
    equal(await result('box.bin').locator('.stale-note').count(), 0, 'the new result is not out of date');
    await press('Clear words');
    equal(await page.getByRole('region', { name: 'Output' }).locator('article').count(), 0, 'no words, no result');
});

await check('removing files removes their results and counts; the focus and the picker follow', async () => {
    await choose([models.cube, models.box]);
    await words().fill('SX=2');
    await press('Rescale');
    await result('box.bin').waitFor();
    await press('Remove cube.bin');
    equal(await result('cube.bin').count(), 0, 'cube result removed');
    equal(await page.locator('#state').textContent(), '1 file', 'status after one removal');
    equal(await picked(), 'box.bin', 'the picker after one removal');
    equal(await page.evaluate(() => document.activeElement.textContent), 'Remove box.bin', 'focus on the next card');
    await press('Remove box.bin');
    equal(await page.getByRole('region', { name: 'Output' }).locator('article').count(), 0, 'no results left');
    equal(await page.locator('#state').textContent(), 'Ready: no file yet.', 'status with no file');
    equal(await picked(), '', 'the picker with no file');
    equal(await page.evaluate(() => document.activeElement.id), 'model-file', 'focus back on the picker');
});

await check('the programs in a worker of the page\'s own script; models past 2 and 4 GiB read by slices', async () => {
    const three = longModel('three.bin', 3 * 2 ** 30), four = longModel('four.bin', 2 ** 32 + 100);
    await choose([three, four]);
    const workers = page.workers();
    equal(workers.length, 1, 'one worker');
    equal(workers[0].url().startsWith('blob:'), true, 'a worker from a blob: URL');
    for (const p of [three, four])
        sameRun(await shown(card(basename(p))), native(p, []), basename(p) + ' report');
    equal(await card('three.bin').locator('.size').textContent(), 3 * 2 ** 30 + ' bytes', 'the size shown');
    await page.getByLabel('Own words for four.bin').fill('SZ=-1');
    await words().fill('SX=2');
    await press('Rescale');
    for (const [p, w] of [[three, ['SX=2']], [four, ['SX=2', 'SZ=-1']]]) {
        const want = native(p, w);
        sameRun(await shown(result(basename(p))), want, basename(p) + ' rescale');
        if (p === three) {
            const [d] = await Promise.all([page.waitForEvent('download'),
                result('three.bin').locator('a[download="three.bin"]').click()]);
            sameFiles(await d.path(), want.path, 'three.bin downloaded');
            await d.delete();
        }
    }
    equal(await page.evaluate(() => window.instancesOnPage), 0, 'modules instantiated on the page\'s thread');
});

await check('while the programs work: aria-busy, the controls that start a run disabled; Cancel stops them', async () => {
    // Eight copies of the 32,767 points: a run long enough to cancel.
    const copies = Array.from({ length: 8 }, (_, i) => {
        const path = join(work, 'models', 'copy-' + i + '.bin');
        copyFileSync(models.large, path);
        return path;
    });
    await choose(copies);
    await page.evaluate(() => {
        window.busyStates = [];
        new MutationObserver(() => window.busyStates.push([document.getElementById('output').getAttribute('aria-busy'),
            ...['rescale', 'multiply', 'fit', 'proportional', 'model-file'].map(id => document.getElementById(id).disabled)]
            .join(' '))).observe(document.getElementById('output'), { attributes: true, attributeFilter: ['aria-busy'] });
    });
    // Cancel is pressed the moment the progress shows, in the same task
    // (a mutation observer's microtask): no message of the worker can end
    // the run in between, however fast the machine runs it.
    await page.evaluate(() => {
        window.cancelledWhile = null;
        const working = document.getElementById('working');
        new MutationObserver((_, observer) => {
            if (working.hidden)
                return;
            observer.disconnect();
            window.cancelledWhile = document.getElementById('working-what').textContent;
            document.getElementById('cancel').click();
        }).observe(working, { attributes: true, attributeFilter: ['hidden'] });
    });
    // The words alone start the run, as they are typed.
    await words().fill('SA=0.5');
    await page.waitForFunction(() => window.cancelledWhile !== null);
    equal(await page.evaluate(() => window.cancelledWhile) !== '', true, 'what runs is shown');
    await settled();
    equal(await page.locator('#output-state').textContent(), 'Cancelled: nothing was run to the end.', 'after Cancel');
    equal(await page.getByRole('region', { name: 'Output' }).locator('article').count(), 0, 'no results');
    equal((await page.evaluate(() => window.busyStates)).join(', '),
        'true true true true true true, false false false false false false', 'busy, then not');
    // A new worker takes the programs: the next run goes to the end.
    await press('Rescale');
    sameRun(await shown(result('copy-7.bin')), native(copies[7], ['SA=0.5']), 'copy-7.bin after Cancel');
});

await check('a file changed on disk after it was chosen: a message, not a broken download', async () => {
    const path = join(work, 'models', 'changing.bin');
    copyFileSync(models.cube, path);
    await choose([path]);
    await words().fill('SX=2');
    await press('Rescale');
    writeFileSync(path, readFileSync(models.box));
    utimesSync(path, new Date(2020, 0, 1), new Date(2020, 0, 1));
    await result('changing.bin').locator('a[download="changing.bin"]').click();
    await result('changing.bin').locator('.problem').waitFor();
    equal(await result('changing.bin').locator('.problem').textContent(), 'changing.bin changed on disk since it was ' +
        'chosen, or went: the browser no longer reads it. Remove it and choose it again.', 'the message');
    equal(await result('changing.bin').locator('a[download]').count(), 0, 'no download offered');
});

// Tab (or Shift+Tab) until the element with the id has the focus.
async function tabTo(id, key = 'Tab') {
    for (let i = 0; i < 60; ++i) {
        if (await page.evaluate(id => document.activeElement && document.activeElement.id === id, id))
            return;
        await page.keyboard.press(key);
    }
    throw new Error('no focus on #' + id + ' by ' + key);
}

await check('the keyboard alone: choose a file, write a word, rescale', async () => {
    await open(fileUrl);
    const chooser = page.waitForEvent('filechooser');
    await tabTo('model-file');
    await page.keyboard.press('Space');
    await (await chooser).setFiles([models.cube]);
    await card('cube.bin').locator('.status').waitFor();
    await tabTo('multiply');
    await page.keyboard.press('Enter');
    await tabTo('words', 'Shift+Tab');
    await page.keyboard.press('Enter');
    await result('cube.bin').waitFor();
    sameRun(await shown(result('cube.bin')), native(models.cube, ['SX=2']), 'cube.bin');
});

await check('360 px wide: no sideways scrolling, light and dark; screenshots', async () => {
    await choose([models.cube, models.large]);
    await page.getByLabel('Words', { exact: true }).fill('SX=2 BZ=1 SQ=3');
    await press('Rescale');
    await page.getByLabel('Words', { exact: true }).fill('SX=2 BZ=1');
    await press('Rescale');
    await page.screenshot({ path: join(options.out, 'page.png'), fullPage: true });
    for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await page.setViewportSize({ width: 360, height: 740 });
        const wide = await page.evaluate(() => document.documentElement.scrollWidth);
        equal(wide <= 360, true, scheme + ' scheme: page width ' + wide + ' at 360 px');
        await page.screenshot({ path: join(options.out, `page-360-${scheme}-full.png`), fullPage: true });
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize({ width: 1000, height: 900 });
});

// The boxes of the elements named, each inside the viewport.
async function inView(labels, what) {
    const size = page.viewportSize();
    for (const [label, locator] of labels) {
        const box = await locator.boundingBox();
        equal(box !== null && box.x >= 0 && box.y >= 0 && box.x + box.width <= size.width + 0.5 &&
            box.y + box.height <= size.height + 0.5, true, what + ': ' + label + ' in view, ' + JSON.stringify(box));
    }
}

// Whatever is wider than its box scrolls, with a scroll bar that shows;
// nothing sticks out of the page.
async function nothingCut(what) {
    const cut = await page.evaluate(() => {
        const found = [];
        for (const e of document.querySelectorAll('pre, .table-box')) {
            const style = getComputedStyle(e);
            if (e.scrollWidth > e.clientWidth + 1 && !/auto|scroll/.test(style.overflowX))
                found.push(e.tagName + ' cut');
            if (e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5)
                found.push(e.tagName + ' beyond the page');
        }
        for (const e of document.querySelectorAll('table.bounds'))
            if (e.getBoundingClientRect().right > e.closest('.table-box').getBoundingClientRect().right + 0.5 &&
                e.closest('.table-box').scrollWidth <= e.closest('.table-box').clientWidth)
                found.push('a bounds table cut');
        return found;
    });
    equal(cut.join(', '), '', what + ': cut');
}

await check('the layout at 1280x800 and 360x740, light and dark: the controls in view, nothing cut; screenshots', async () => {
    const controls = [['Words', words()], ['Value', page.getByLabel('Value')],
        ['Multiply', page.getByRole('button', { name: 'Multiply' })], ['Rescale', page.getByRole('button', { name: 'Rescale' })]];
    for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await page.setViewportSize({ width: 1280, height: 800 });
        await choose([models.cube, models.large]);
        await inView(controls, scheme + ' 1280, a model loaded');
        await words().fill('SX=2 BZ=1');
        await settled();
        // The last result in view: the words and controls are still there.
        await result('large.bin').locator('img.views').scrollIntoViewIfNeeded();
        await inView(controls, scheme + ' 1280, the last result in view');
        await inView([['the views', result('large.bin').locator('img.views')]], scheme + ' 1280');
        await nothingCut(scheme + ' 1280');
        // The drawing is black on white: in the dark scheme it is turned.
        equal(await result('large.bin').locator('img.views').evaluate(i => getComputedStyle(i).filter),
            scheme === 'dark' ? 'invert(1) hue-rotate(180deg)' : 'none', scheme + ': the views follow the scheme');
        await page.screenshot({ path: join(options.out, `page-1280-${scheme}.png`) });
        await page.setViewportSize({ width: 360, height: 740 });
        await page.evaluate(() => window.scrollTo(0, 0));
        await inView(controls.slice(0, 3), scheme + ' 360, a model loaded');
        await nothingCut(scheme + ' 360');
        await page.screenshot({ path: join(options.out, `page-360-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });
    await page.setViewportSize({ width: 1000, height: 900 });
});

await check('the views\' text alternative gives the sizes before and after, as the drawing labels them', async () => {
    await choose([models.box]);
    equal(await card('box.bin').locator('img.views').getAttribute('alt'),
        'Top, front and side views of box.bin with its bounding box: model: 3 points, width 2, depth 4, height 1', 'on arrival');
    await words().fill('SX=2 BZ=3');
    await settled();
    equal(await result('box.bin').locator('img.views').getAttribute('alt'), 'Top, front and side views of box.bin ' +
        'before and after the rescale: before: 3 points, width 2, depth 4, height 1; after: 3 points, width 4, depth 4, height 3',
        'after a rescale');
});

await check('from file:// no request but the page\'s own, no refusal by the policy', async () => {
    const others = requests.filter(u => u !== fileUrl && !u.startsWith('blob:') && !u.startsWith('data:'));
    equal(others.join(' '), '', 'requests beyond the page');
    equal(consoleErrors.join(' | '), '', 'console errors and warnings');
});

await check('from a server on 127.0.0.1: one request, the page', async () => {
    const served = [];
    const server = createServer((req, res) => {
        served.push(req.method + ' ' + req.url);
        if (req.url === '/' + pageName) {
            res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
            res.end(readFileSync(pagePath));
        } else {
            res.writeHead(404);
            res.end();
        }
    });
    await new Promise(r => server.listen(0, '127.0.0.1', r));
    try {
        requests.length = 0;
        const url = `http://127.0.0.1:${server.address().port}/${pageName}`;
        await open(url);
        await page.getByLabel('Model file').setInputFiles([models.cube]);
        await page.getByLabel('Words', { exact: true }).fill('SX=2');
        await press('Rescale');
        sameRun(await shown(result('cube.bin')), native(models.cube, ['SX=2']), 'cube.bin');
        sameBytes(await downloaded(result('cube.bin').locator('a[download="cube.bin"]')),
            native(models.cube, ['SX=2']).bytes, 'downloaded');
        equal(served.join(', '), 'GET /' + pageName, 'requests the server saw');
        const others = requests.filter(u => u !== url && !u.startsWith('blob:') && !u.startsWith('data:'));
        equal(others.join(' '), '', 'requests beyond the page');
        equal(consoleErrors.join(' | '), '', 'console errors and warnings');
        // The policy itself refuses what a script in the page might ask
        // for: a fetch, an image, from the very server of the page.
        const probe = `http://127.0.0.1:${server.address().port}/probe`;
        const asked = await page.evaluate(probe => Promise.all([
            fetch(probe).then(() => 'fetched', () => 'refused'),
            new Promise(done => {
                const i = new Image();
                i.onload = () => done('loaded');
                i.onerror = () => done('refused');
                i.src = probe + '.png';
            }),
            new Promise(done => {
                try {
                    const w = new Worker(probe + '.js');
                    w.onerror = () => done('refused');
                    w.onmessage = () => done('ran');
                } catch (e) {
                    done('refused');
                }
            }),
        ]), probe);
        equal(asked.join(' '), 'refused refused refused', 'a fetch, an image and a worker not of the page');
        equal(served.join(', '), 'GET /' + pageName, 'requests the server saw after the probes');
        // Refused by the policy, before the browser's network (where the
        // route would have seen them), each with the policy's message.
        equal(routed.filter(u => u.startsWith(probe)).join(' '), '', 'probes that reached the network');
        equal(consoleErrors.filter(m => /violates the following Content Security Policy directive/.test(m)).length, 3,
            'refusals by the policy');
    } finally {
        server.close();
    }
});

await context.close();
rmSync(work, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
