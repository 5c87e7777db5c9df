// SPDX-License-Identifier: MIT
// The page's worker: the same inline script, started from a Blob of its
// own text, runs here instead of the page. It takes the compiled programs
// once, then runs one program at a time for the page on the files it is
// given (Blobs, read by slices) and posts back what the run printed and
// left. A run is stopped only by the page ending the whole worker.
if (typeof document === 'undefined' && typeof FileReaderSync === 'function') {
    let programs = null;
    self.onmessage = e => {
        const m = e.data;
        if (m.programs !== undefined) {
            programs = m.programs;
            return;
        }
        const start = performance.now();
        const r = wasi.run(programs[m.program], [m.program, ...m.args], new Map(m.files));
        // How long the run took in here, for the benchmark.
        const ms = performance.now() - start;
        self.postMessage({ id: m.id, ms, status: r.status, stdout: r.stdout, stderr: r.stderr, files: [...r.files],
            trap: r.trap === null ? null : String(r.trap) }, [r.stdout.buffer, r.stderr.buffer]);
    };
}
