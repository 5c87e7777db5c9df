// SPDX-License-Identifier: MIT
// Runs a WASI build of kaldofen (or of another of its programs) under
// node's node:wasi as a console would run the native one:
//
//   node wasi_runner.mjs kaldofen.wasm FILENAME [S?=?|B?=?]...
//
// The words after the module are the program's own (its name first is
// "kaldofen"). The directory of the first word, the model file's, is
// opened to the program under the same name as typed, so that the file
// opens by that name and the messages show it as typed; nothing else of
// the machine is. The three standard streams are the runner's own
// descriptors, and the runner ends with the program's status as a POSIX
// shell shows it (exit(-1) is 255). A trap ends it with 134, a shell's
// status for an abort, after its message on the standard error.
//
// node marks node:wasi experimental and says so on the standard error at
// its first use: the warning is kept out of the program's standard error.

const warn = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
    const type = typeof rest[0] === 'string' ? rest[0] : rest[0]?.type;
    if (type !== 'ExperimentalWarning')
        warn.call(process, warning, ...rest);
};

const { readFileSync, statSync } = await import('node:fs');
const { basename, dirname } = await import('node:path');
const { WASI } = await import('node:wasi');

const [modulePath, ...words] = process.argv.slice(2);
if (modulePath === undefined) {
    process.stderr.write('usage: node wasi_runner.mjs PROGRAM.wasm [WORD]...\n');
    process.exit(2);
}

const preopens = {};
if (words.length > 0) {
    const dir = dirname(words[0]);
    try {
        if (statSync(dir).isDirectory())
            preopens[dir] = dir;
    } catch {
        // no such directory: the program's open fails as it would natively
    }
}

const wasi = new WASI({
    version: 'preview1',
    args: [basename(modulePath, '.wasm'), ...words],
    env: {},
    preopens,
    stdin: 0,
    stdout: 1,
    stderr: 2,
    returnOnExit: true,
});

try {
    const module = await WebAssembly.compile(readFileSync(modulePath));
    const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
    process.exitCode = wasi.start(instance) & 0xff;
} catch (e) {
    process.stderr.write(`wasi_runner: ${modulePath}: ${e.message}\n`);
    process.exitCode = 134;
}
