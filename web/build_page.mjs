#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Makes the page: one HTML file holding its style, its script and the
// programs (kaldofen and kaldofen-preview as WebAssembly, in base64), with
// a Content-Security-Policy that lets the page run its own script and
// compile its own modules and make no request at all. The same inputs give
// the same bytes.
//
//   node web/build_page.mjs --version V --kaldofen K.wasm --preview P.wasm -o OUT.html
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function usage(status) {
    (status === 0 ? process.stdout : process.stderr).write(
        'usage: node build_page.mjs --version V --kaldofen K.wasm --preview P.wasm -o OUT.html\n');
    process.exit(status);
}

const options = {};
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; ++i) {
    const name = { '--version': 'version', '--kaldofen': 'kaldofen', '--preview': 'preview', '-o': 'out' }[argv[i]];
    if (argv[i] === '-h' || argv[i] === '--help')
        usage(0);
    if (name === undefined || i + 1 >= argv.length)
        usage(2);
    options[name] = argv[++i];
}
for (const name of ['version', 'kaldofen', 'preview', 'out'])
    if (options[name] === undefined)
        usage(2);

const source = name => readFileSync(join(here, name), 'utf8');
const modules = {
    kaldofen: readFileSync(options.kaldofen).toString('base64'),
    'kaldofen-preview': readFileSync(options.preview).toString('base64'),
};
const script = '\n\'use strict\';\nconst MODULES = ' + JSON.stringify(modules) + ';\n' + source('wasi.js') + source('worker.js') + source('page.js');
const style = '\n' + source('style.css');
if (/<\/(script|style)/i.test(script + style))
    throw new Error('a closing tag inside the inline script or style');
const hash = text => "'sha256-" + createHash('sha256').update(text, 'utf8').digest('base64') + "'";
// default-src 'none': no fetch, no connection, no frame, no font, no
// form target. The script and the style run by their hashes;
// 'wasm-unsafe-eval' lets the script compile the modules it carries and
// nothing else be evaluated; a worker only from a blob: URL (the page's
// own script, which runs the programs off the page's thread: from file://
// chromium allows no other, and takes no hash for a worker); images only
// from the page itself (the views, as data: URLs, and the empty icon that
// keeps the browser from asking a server for one).
const policy = ["default-src 'none'", "script-src " + hash(script) + " 'wasm-unsafe-eval'", 'worker-src blob:',
    "style-src " + hash(style), 'img-src data:', "base-uri 'none'", "form-action 'none'"].join('; ');
const page = source('page.html')
    .replace(/<!-- The page's frame;[^]*?-->\n/, '')
    .replaceAll('@VERSION@', options.version)
    .replace('@POLICY@', () => policy)
    .replace('@STYLE@', () => style)
    .replace('@SCRIPT@', () => script);
writeFileSync(options.out, page);
