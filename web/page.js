// SPDX-License-Identifier: MIT
// The page: model files chosen or dropped, each reported by the program on
// arrival and drawn by kaldofen-preview; the words, which the controls only
// write; Rescale, one run of the program on each file, on a copy. Every
// text, number, picture and word the page shows comes from one of the two
// programs (kaldofen and kaldofen-preview, as WebAssembly); the page reads
// nothing of a model file itself.
// build_page.mjs puts MODULES (the two programs in base64) and wasi.js
// before this.

(() => {
    const $ = id => document.getElementById(id);
    const decoder = new TextDecoder();
    const programs = {};   // name -> compiled module
    const files = [];      // { name, bytes, card, own }
    let cards = 0;

    function bytesOf(base64) {
        const s = atob(base64);
        const out = new Uint8Array(s.length);
        for (let i = 0; i < s.length; ++i)
            out[i] = s.charCodeAt(i);
        return out;
    }

    function base64Of(bytes) {
        let s = '';
        for (let i = 0; i < bytes.length; i += 0x8000)
            s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(s);
    }

    // The command line's words: split at runs of blanks, as a shell splits
    // an unquoted line (its default field separators: space, tab, line feed).
    function wordsOf(line) {
        return line.split(/[ \t\n]+/).filter(w => w !== '');
    }

    function el(tag, attributes, ...children) {
        const e = document.createElement(tag);
        for (const [k, v] of Object.entries(attributes || {}))
            e.setAttribute(k, v);
        for (const c of children)
            e.append(c);
        return e;
    }

    // One run of a program on a folder holding the named files.
    function run(program, args, folder) {
        const r = wasi.run(programs[program], [program, ...args], folder);
        return {
            status: r.status,
            stdout: decoder.decode(r.stdout),
            stdoutBytes: r.stdout,
            stderr: decoder.decode(r.stderr),
            files: r.files,
            trap: r.trap,
        };
    }

    function statusText(r) {
        return r.status === null ? 'the program stopped: ' + r.trap : 'status ' + r.status;
    }

    // What a run printed, each stream on its own, exactly as printed.
    function printed(r, what) {
        const box = el('div', { class: 'printed' });
        box.append(el('p', { class: 'status', 'data-status': r.status === null ? 'trap' : String(r.status) },
            statusText(r)));
        box.append(el('pre', { class: 'stdout', tabindex: '0', 'aria-label': 'Standard output of ' + what }, r.stdout));
        if (r.stderr !== '')
            box.append(el('pre', { class: 'stderr', tabindex: '0', 'aria-label': 'Standard error of ' + what }, r.stderr));
        return box;
    }

    // The bounds of a report as a table, from the lines the program printed.
    function boundsTable(report, name) {
        const rows = [];
        for (const line of report.split('\n')) {
            const m = /^\t(.+) <= ([xyz]) <= (.+)$/.exec(line);
            if (m)
                rows.push(el('tr', {}, el('th', { scope: 'row' }, m[2]), el('td', {}, m[1].trim()), el('td', {}, m[3].trim())));
        }
        if (rows.length === 0)
            return null;
        return el('div', { class: 'table-box' }, el('table', { class: 'bounds' },
            el('caption', {}, 'Bounds of ' + name),
            el('thead', {}, el('tr', {}, el('th', { scope: 'col' }, 'axis'), el('th', { scope: 'col' }, 'min'),
                el('th', { scope: 'col' }, 'max'))),
            el('tbody', {}, ...rows)));
    }

    // The three views by kaldofen-preview, or what it said instead.
    function views(args, folder, alt) {
        const r = run('kaldofen-preview', args, folder);
        if (r.status !== 0)
            return el('p', { class: 'no-views' }, 'No views: ' + (r.stderr.trim() || statusText(r)));
        return el('img', {
            class: 'views', alt,
            src: 'data:image/svg+xml;base64,' + base64Of(new TextEncoder().encode(r.stdout)),
        });
    }

    function commandLine(f) {
        return ['kaldofen', f.name, ...wordsOf($('words').value), ...wordsOf(f.own.value)].join(' ');
    }

    function showCommands() {
        for (const f of files)
            f.card.querySelector('.command code').textContent = commandLine(f);
    }

    function addFile(name, bytes) {
        const old = files.findIndex(f => f.name === name);
        if (old >= 0) {
            files[old].card.remove();
            files.splice(old, 1);
        }
        const card = el('li', { class: 'file', 'data-name': name });
        card.append(el('h3', {}, name), el('p', { class: 'size' }, bytes.length + ' bytes'));
        const ownId = 'own-' + ++cards;
        const own = el('input', { type: 'text', id: ownId, class: 'own-words', spellcheck: 'false', autocapitalize: 'off' });
        card.append(el('p', { class: 'field' }, el('label', { for: ownId }, 'Own words for ' + name), own));
        card.append(el('p', { class: 'command' }, 'Runs ', el('code', {})));
        const remove = el('button', { type: 'button', class: 'remove' }, 'Remove ' + name);
        const f = { name, bytes, card, own };
        own.addEventListener('input', showCommands);
        remove.addEventListener('click', () => {
            files.splice(files.indexOf(f), 1);
            card.remove();
        });
        const report = run('kaldofen', [name], new Map([[name, bytes]]));
        card.append(el('h4', {}, 'Report'), printed(report, name));
        const table = boundsTable(report.stdout, name);
        if (table !== null)
            card.append(table);
        if (report.status === 0)
            card.append(views([name], new Map([[name, bytes]]), 'Top, front and side views of ' + name + ' with its bounding box'));
        card.append(el('p', {}, remove));
        files.push(f);
        $('files').append(card);
        showCommands();
    }

    async function addFiles(list) {
        for (const file of list)
            addFile(file.name, new Uint8Array(await file.arrayBuffer()));
        $('state').textContent = files.length === 1 ? '1 file' : files.length + ' files';
    }

    // The controls write words and nothing else: the program decides.
    function appendWord(input, word) {
        input.value = [...wordsOf(input.value), word].join(' ');
        showCommands();
    }

    function axisWord(operation, value) {
        appendWord($('words'), operation + $('axis').value + '=' + value);
    }

    function value() {
        return $('value').value.trim();
    }

    // The SA= word that fits the largest extent to W, kaldofen-preview's
    // for each file: into the words with one file, into each file's own
    // words with several, where each file has its own extent.
    function proportional() {
        const note = [];
        for (const f of files) {
            const r = run('kaldofen-preview', ['--fit', value(), f.name], new Map([[f.name, f.bytes]]));
            const word = r.stdout.trim();
            if (r.status !== 0 || word === '') {
                // Its last line says why; before it may stand its usage.
                note.push(f.name + ': ' + (r.stderr.trim().split('\n').pop() || statusText(r)));
                continue;
            }
            appendWord(files.length === 1 ? $('words') : f.own, word);
        }
        $('controls-note').textContent = files.length === 0 ? 'Choose a model file first.' : note.join(' ');
    }

    let downloads = [];

    function plyName(name) {
        return /\.bin$/i.test(name) ? name.replace(/\.bin$/i, '.ply') : name + '.ply';
    }

    function download(bytes, name, text) {
        const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
        downloads.push(url);
        return el('a', { href: url, download: name, class: 'download' }, text);
    }

    function rescale() {
        for (const url of downloads)
            URL.revokeObjectURL(url);
        downloads = [];
        const out = $('output');
        for (const old of out.querySelectorAll('article'))
            old.remove();
        $('output-empty').hidden = files.length !== 0;
        const statuses = [];
        for (const f of files) {
            const words = [...wordsOf($('words').value), ...wordsOf(f.own.value)];
            const start = performance.now();
            const r = run('kaldofen', [f.name, ...words], new Map([[f.name, f.bytes]]));
            // How long the program's run took, for the benchmark.
            const took = (performance.now() - start).toFixed(1);
            const result = el('article', { class: 'result', 'data-name': f.name, 'data-run-ms': took,
                'aria-label': 'Result for ' + f.name },
                el('h3', {}, f.name), el('p', { class: 'command' }, el('code', {}, ['kaldofen', f.name, ...words].join(' '))),
                printed(r, 'the run on ' + f.name));
            if (r.status === 0 && words.length > 0) {
                const after = r.files.get(f.name);
                const links = el('p', { class: 'downloads' },
                    download(after, f.name, 'Download ' + f.name + ' (rescaled)'));
                const ply = run('kaldofen-preview', ['--ply', '--binary', f.name], new Map([[f.name, after]]));
                if (ply.status === 0)
                    links.append(' ', download(ply.stdoutBytes, plyName(f.name), 'Download ' + plyName(f.name) + ' (PLY)'));
                else
                    links.append(' ', el('span', {}, 'No PLY: ' + ply.stderr.trim()));
                result.append(links);
                result.append(views(['--before', 'before/' + f.name, f.name],
                    new Map([['before/' + f.name, f.bytes], [f.name, after]]),
                    'Top, front and side views of ' + f.name + ' before and after the rescale'));
            } else if (r.status === 0) {
                result.append(el('p', {}, 'A report: the file is unchanged, there is nothing to download.'));
            }
            out.append(result);
            statuses.push(r.status === null ? 'stopped' : String(r.status));
        }
        $('output-state').textContent = files.length === 0 ? 'Choose a model file first.'
            : 'Ran ' + files.length + (files.length === 1 ? ' file' : ' files') + ': status ' + statuses.join(', ') + '.';
    }

    function wire() {
        $('model-file').addEventListener('change', e => addFiles(e.target.files).then(() => { e.target.value = ''; }));
        const drop = document.body;
        drop.addEventListener('dragover', e => {
            e.preventDefault();
            $('drop').classList.add('over');
        });
        drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
        drop.addEventListener('drop', e => {
            e.preventDefault();
            $('drop').classList.remove('over');
            addFiles(e.dataTransfer.files);
        });
        $('words').addEventListener('input', showCommands);
        $('multiply').addEventListener('click', () => axisWord('S', value()));
        $('fit').addEventListener('click', () => axisWord('B', value()));
        $('mirror').addEventListener('click', () => axisWord('S', '-1'));
        $('proportional').addEventListener('click', proportional);
        $('clear').addEventListener('click', () => {
            $('words').value = '';
            for (const f of files)
                f.own.value = '';
            showCommands();
        });
        $('run').addEventListener('submit', e => {
            e.preventDefault();
            rescale();
        });
    }

    async function start() {
        wire();
        for (const [name, base64] of Object.entries(MODULES))
            programs[name] = await WebAssembly.compile(bytesOf(base64));
        $('model-file').disabled = false;
        $('rescale').disabled = false;
        $('state').textContent = 'Ready: no file yet.';
        window.kaldofenReadyAt = performance.now();
        document.documentElement.dataset.ready = 'yes';
    }

    start().catch(e => {
        $('state').textContent = 'The program could not start: ' + e;
    });
})();
