// SPDX-License-Identifier: MIT
// The page's worker: the same inline script, started from a Blob of its
// own text, runs here instead of the page. It takes the compiled programs
// once, then runs one program at a time for the page on the files it is
// given (Blobs, read by slices) and posts back what the run printed and
// left; a second run may follow on the files the first left (the report
// of a rescaled copy), when the first ended with status 0. A run is
// stopped only by the page ending the whole worker.
if (typeof document === 'undefined' && typeof FileReaderSync === 'function') {
    let programs = null;
    // The last bytes read of the few chosen files run on last, by the
    // page's key for each: a file is read once as the words change.
    const kept = new Map();
    const keptAt = key => {
        const k = kept.get(key) || { ahead: null };
        kept.delete(key);
        kept.set(key, k);
        while (kept.size > 4)
            kept.delete(kept.keys().next().value);
        return k;
    };
    const printed = r => ({ status: r.status, stdout: r.stdout, stderr: r.stderr,
        trap: r.trap === null ? null : String(r.trap) });
    self.onmessage = e => {
        const m = e.data;
        if (m.programs !== undefined) {
            programs = m.programs;
            return;
        }
        const start = performance.now();
        const r = wasi.run(programs[m.program], [m.program, ...m.args], new Map(m.files),
            new Map((m.keys || []).map(([name, key]) => [name, keptAt(key)])));
        let then = null;
        if (m.then && r.status === 0)
            then = printed(wasi.run(programs[m.then.program], [m.then.program, ...m.then.args], r.folder));
        // How long the run took in here, for the benchmark.
        const ms = performance.now() - start;
        const buffers = [r.stdout.buffer, r.stderr.buffer, ...(then ? [then.stdout.buffer, then.stderr.buffer] : [])];
        self.postMessage({ id: m.id, ms, ...printed(r), files: [...r.files], then }, buffers);
    };
}
