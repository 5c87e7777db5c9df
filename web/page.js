// SPDX-License-Identifier: MIT
// The page: model files chosen or dropped, each reported by the program on
// arrival and drawn by kaldofen-preview; the words, which the controls only
// write; their result as they are typed, one run of the program on each
// file, on a copy (Rescale runs at once). Every
// text, number, picture and word the page shows comes from one of the two
// programs (kaldofen and kaldofen-preview, as WebAssembly); the page reads
// nothing of a model file itself.
// The programs run in a worker (worker.js) made from this same inline
// script, so that the page stays one file and never freezes: the page
// compiles them once and posts them to it, and cancels a run by ending the
// worker and posting them to a new one. The worker reads the chosen files
// by slices, and a rescaled copy is a Blob of the original's slices with
// what the program wrote spliced in.
// build_page.mjs puts MODULES (the two programs in base64), wasi.js and
// worker.js before this.

if (typeof document !== 'undefined') (() => {
    const $ = id => document.getElementById(id);
    const decoder = new TextDecoder();
    const programs = {};   // name -> compiled module
    const files = [];      // { name, file, card, own }, in the order of their cards
    let cards = 0, fileKeys = 0;
    // The worker's source: this very script, taken while it runs.
    const workerUrl = URL.createObjectURL(new Blob([document.currentScript.textContent], { type: 'text/javascript' }));
    let worker = null, jobs = 0;
    const pending = new Map();   // job -> { resolve, reject }

    class Cancelled extends Error {}
    // Set by Cancel until the page is no longer busy (cancelRuns).
    let cancelling = false;

    function failAll(e) {
        for (const p of pending.values())
            p.reject(e);
        pending.clear();
    }

    function startWorker() {
        const mine = new Worker(workerUrl);
        let answered = false;
        worker = mine;
        worker.onmessage = e => {
            answered = true;
            const p = pending.get(e.data.id);
            pending.delete(e.data.id);
            if (p !== undefined)
                p.resolve(e.data);
        };
        worker.onerror = e => {
            e.preventDefault();
            failAll(new Error('the programs\u2019 worker stopped: ' + e.message));
            mine.terminate();
            // One that never answered would fail again: no endless restarts.
            if (answered)
                startWorker();
            else
                $('state').textContent = 'The programs could not start: ' + e.message;
        };
        worker.postMessage({ programs });
    }

    // The one way a run ends early: the worker ends, every run waiting on
    // it is cancelled, and a new worker takes the programs.
    // A job of several runs (a file after another) may be between two of
    // them when Cancel comes: the runs it would start next are cancelled
    // too, until the page is no longer busy.
    function cancelRuns() {
        cancelling = true;
        worker.terminate();
        failAll(new Cancelled('cancelled'));
        startWorker();
    }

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

    // What a run printed, as the page uses it.
    function runOf(r) {
        return {
            status: r.status,
            stdout: decoder.decode(r.stdout),
            stdoutBytes: r.stdout,
            stderr: decoder.decode(r.stderr),
            trap: r.trap,
        };
    }

    // One run of a program, in the worker, on a folder holding the named
    // files (name -> Blob). keys: for each chosen file in it, its key, so
    // that the worker reads it once for many runs; then: a second run, on
    // what the first left, when it ends with status 0.
    async function run(program, args, folder, { keys = [], then = null } = {}) {
        if (cancelling)
            throw new Cancelled('cancelled');
        const id = ++jobs;
        $('working-what').textContent = [program, ...args].join(' ');
        const r = await new Promise((resolve, reject) => {
            pending.set(id, { resolve, reject });
            worker.postMessage({ id, program, args, files: [...folder], keys, then });
        });
        return { ...runOf(r), files: new Map(r.files), ms: r.ms, then: r.then === null ? null : runOf(r.then) };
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
    function boundsTable(report, caption) {
        const rows = [];
        for (const line of report.split('\n')) {
            const m = /^\t(.+) <= ([xyz]) <= (.+)$/.exec(line);
            if (m)
                rows.push(el('tr', {}, el('th', { scope: 'row' }, m[2]), el('td', {}, m[1].trim()), el('td', {}, m[3].trim())));
        }
        if (rows.length === 0)
            return null;
        return el('div', { class: 'table-box' }, el('table', { class: 'bounds' },
            el('caption', {}, caption),
            el('thead', {}, el('tr', {}, el('th', { scope: 'col' }, 'axis'), el('th', { scope: 'col' }, 'min'),
                el('th', { scope: 'col' }, 'max'))),
            el('tbody', {}, ...rows)));
    }

    // The drawing's own words for the sizes, in its order: for each copy
    // drawn, its title ("before: 8 points") and its width, depth and height
    // as labelled in the views, each once.
    function drawnSizes(svg) {
        const copies = [];
        const found = /<g [^>]*data-role="[^"]*"|<text class="title"[^>]*>([^<]*)<|class="extent"[^>]*data-axis="(.)"[^>]*>([^<]*)</g;
        for (let m; (m = found.exec(svg)) !== null;) {
            if (m[0].startsWith('<g '))
                copies.push({ title: '', sizes: new Map() });
            else if (copies.length > 0 && m[1] !== undefined)
                copies[copies.length - 1].title = m[1];
            else if (copies.length > 0 && !copies[copies.length - 1].sizes.has(m[2]))
                copies[copies.length - 1].sizes.set(m[2], m[3]);
        }
        return copies.map(c => [c.title, ...c.sizes.values()].filter(t => t !== '').join(', ')).join('; ');
    }

    // The three views by kaldofen-preview, or what it said instead; their
    // text alternative says what they show, the sizes too.
    async function views(args, folder, alt, keys) {
        const r = await run('kaldofen-preview', args, folder, { keys });
        if (r.status !== 0)
            return el('p', { class: 'no-views' }, 'No views: ' + (r.stderr.trim() || statusText(r)));
        const sizes = drawnSizes(r.stdout);
        if (sizes !== '')
            alt += ': ' + sizes;
        return el('img', {
            class: 'views', alt,
            src: 'data:image/svg+xml;base64,' + base64Of(new TextEncoder().encode(r.stdout)),
        });
    }

    function commandLine(f) {
        return ['kaldofen', f.name, ...wordsOf($('words').value), ...wordsOf(f.own.value)].join(' ');
    }

    // The counts on screen follow the cards: the files loaded, and those
    // that could not be read.
    function showState() {
        const loaded = files.length, refused = $('files').querySelectorAll('li.refused').length;
        let state = loaded === 0 ? 'Ready: no file yet.' : loaded === 1 ? '1 file' : loaded + ' files';
        if (refused > 0)
            state = (loaded === 0 ? 'No file loaded' : state) + '; ' + refused + ' could not be read.';
        $('state').textContent = state;
        // The picker names what is loaded, not what was chosen last.
        const picked = new DataTransfer();
        for (const f of files)
            if (f.file instanceof File)
                picked.items.add(f.file);
        $('model-file').files = picked.files;
    }

    // Each word of a field as kaldofen's own reader takes it
    // (kaldofen-preview --words): a word read in part or without a number
    // is flagged beside the field before any run; the words go to the
    // program as typed.
    async function readings(words) {
        if (words.length === 0)
            return { lines: [], fault: '' };
        const r = await run('kaldofen-preview', ['--words', ...words], new Map());
        if (r.status !== 0)
            return { lines: [], fault: r.stderr.trim() || statusText(r) };
        const lines = r.stdout.split('\n').filter(l => l !== '').map(l => {
            const [items, read, rest] = l.split('\t');
            return { items: Number(items), read, rest };
        });
        return { lines, fault: '' };
    }

    async function flagWords(input, note) {
        const words = wordsOf(input.value);
        let lines, fault;
        try {
            ({ lines, fault } = await readings(words));
        } catch (e) {
            if (e instanceof Cancelled)
                return;
            throw e;
        }
        if (wordsOf(input.value).join(' ') !== words.join(' '))
            return;   // typed on meanwhile: the later call flags
        const flags = [];
        lines.forEach((l, i) => {
            if (l.items === 3 && l.rest !== '')
                flags.push('\u201c' + words[i] + '\u201d is read as \u201c' + l.read + '\u201d');
            else if (l.items < 3)
                flags.push('\u201c' + words[i] + '\u201d is read without a number: kaldofen rejects it');
        });
        if (fault !== '')
            flags.push('these words end kaldofen\u2019s run: ' + fault);
        note.textContent = flags.join('; ');
        input.setAttribute('aria-invalid', flags.length === 0 ? 'false' : 'true');
    }

    // A result belongs to the words and files it was made with: once
    // either changes, it says so.
    function markOutOfDate() {
        for (const result of $('output').querySelectorAll('article.result:not(.stale)')) {
            result.classList.add('stale');
            result.querySelector('h3').after(el('p', { class: 'stale-note' },
                'Out of date: the words or files changed since this run; the new result follows.'));
        }
        if ($('output').querySelector('article.result'))
            $('output-state').textContent = 'Out of date: the result of the words and files on screen follows.';
    }

    function wordsChanged() {
        showCommands();
        scheduleUpdate();
    }

    function showCommands() {
        for (const f of files)
            f.card.querySelector('.command code').textContent = commandLine(f);
    }

    function removeCard(card, f) {
        const cards = [...$('files').children];
        const at = cards.indexOf(card);
        const next = cards[at + 1] || cards[at - 1];
        if (f !== null) {
            files.splice(files.indexOf(f), 1);
            const result = $('output').querySelector(`article.result[data-name="${CSS.escape(f.name)}"]`);
            if (result !== null)
                result.remove();
        }
        card.remove();
        if (!$('output').querySelector('article.result')) {
            $('output-state').textContent = '';
            $('output-empty').hidden = false;
        }
        showState();
        // The focus stays among the cards, or goes back to the picker.
        (next ? next.querySelector('button.remove') : $('model-file')).focus();
    }

    function removeButton(name, card, f) {
        const remove = el('button', { type: 'button', class: 'remove' }, 'Remove ' + name);
        remove.addEventListener('click', () => removeCard(card, f));
        return el('p', {}, remove);
    }

    function replaceCard(name) {
        const old = files.findIndex(f => f.name === name);
        if (old >= 0)
            removeCard(files[old].card, files[old]);
        const refused = $('files').querySelector(`li.refused[data-name="${CSS.escape(name)}"]`);
        if (refused !== null)
            removeCard(refused, null);
    }

    // A card for what could not be read, with why and what to do.
    function refuseFile(name, why) {
        replaceCard(name);
        const card = el('li', { class: 'file refused', 'data-name': name });
        card.append(el('h3', {}, name), el('p', { class: 'problem', role: 'alert' }, why));
        card.append(removeButton(name, card, null));
        $('files').append(card);
    }

    async function addFile(file) {
        const name = file.name;
        replaceCard(name);
        const card = el('li', { class: 'file', 'data-name': name });
        card.append(el('h3', {}, name), el('p', { class: 'size' }, file.size + ' bytes'));
        const ownId = 'own-' + ++cards;
        const own = el('input', { type: 'text', id: ownId, class: 'own-words', spellcheck: 'false', autocapitalize: 'off',
            'aria-describedby': ownId + '-note' });
        const ownNote = el('p', { id: ownId + '-note', class: 'note', role: 'status' });
        card.append(el('p', { class: 'field' }, el('label', { for: ownId }, 'Own words for ' + name), own), ownNote);
        card.append(el('p', { class: 'command' }, 'Runs ', el('code', {})));
        const f = { name, file, card, own, key: ++fileKeys };
        own.addEventListener('input', () => {
            wordsChanged();
            shown(flagWords(own, ownNote));
        });
        const report = await run('kaldofen', [name], new Map([[name, file]]), { keys: [[name, f.key]] });
        f.report = report.stdout;
        card.append(el('h4', {}, 'Report'), printed(report, name));
        const table = boundsTable(report.stdout, 'Bounds of ' + name);
        if (table !== null)
            card.append(table);
        const placeholder = el('p', { class: 'views-pending' }, report.status === 0 ? 'Drawing the views\u2026' : '');
        card.append(placeholder, removeButton(name, card, f));
        files.push(f);
        $('files').append(card);
        showCommands();
        scheduleUpdate();
        if (report.status === 0)
            placeholder.replaceWith(await views([name], new Map([[name, file]]),
                'Top, front and side views of ' + name + ' with its bounding box', [[name, f.key]]));
        else
            placeholder.remove();
    }

    // Why the browser gave no bytes for what was chosen or dropped.
    function unreadable(entry, e) {
        if (entry.folder)
            return 'A folder, not a model file: choose or drop the model files in it.';
        return 'The browser would not read this file (' + (e && e.name || e) + '): it may have been moved, ' +
            'changed or be a folder; choose it again.';
    }

    // Whether the browser still reads the file: a folder, or a file
    // changed on disk since it was chosen, gives an error instead of bytes.
    async function readable(file) {
        try {
            await file.slice(0, 1).arrayBuffer();
            return null;
        } catch (e) {
            return e;
        }
    }

    // Every entry gets its card, read or not, and the others go on. The
    // files are never read whole: the programs read what they need.
    async function addFiles(entries) {
        try {
            for (const entry of entries) {
                const problem = entry.folder ? 'folder' : await readable(entry.file);
                if (problem !== null)
                    refuseFile(entry.file.name, unreadable(entry, problem));
                else
                    await addFile(entry.file);
            }
        } catch (e) {
            if (!(e instanceof Cancelled))
                throw e;
        } finally {
            showState();
        }
    }

    // A Value the controls write only when kaldofen reads it whole: what
    // it would read otherwise, and what to write instead, beside the field.
    async function value() {
        const v = $('value').value.trim();
        const note = $('value-note');
        const refuse = why => {
            note.textContent = why;
            $('value').setAttribute('aria-invalid', 'true');
            return null;
        };
        if (v === '')
            return refuse('Write a number first, such as 2 or 0.5.');
        const { lines, fault } = await readings(['SX=' + v]);
        if (fault !== '')
            return refuse('\u201c' + v + '\u201d ends kaldofen\u2019s run: ' + fault);
        const l = lines[0];
        if (l.items === 3 && l.rest === '') {
            note.textContent = '';
            $('value').setAttribute('aria-invalid', 'false');
            return v;
        }
        let instead = 'write a decimal number with a full stop, such as 2.5';
        if (/^[+-]?[0-9]*,[0-9]+$/.test(v)) {
            const dotted = v.replace(',', '.');
            const r = await readings(['SX=' + dotted]);
            if (r.lines.length === 1 && r.lines[0].rest === '')
                instead = 'write ' + dotted;
        }
        const read = l.items === 3 ? 'kaldofen reads it as ' + l.read.slice(3) : 'kaldofen reads no number in it';
        return refuse('\u201c' + v + '\u201d is not a number kaldofen reads whole (' + read + '): ' + instead + '.');
    }

    // The controls write words and nothing else: the program decides.
    function appendWord(input, word) {
        input.value = [...wordsOf(input.value), word].join(' ');
        wordsChanged();
    }

    async function axisWord(operation) {
        const v = await value();
        if (v !== null)
            appendWord($('words'), operation + $('axis').value + '=' + v);
    }

    // What the last line a program printed says, for a note.
    function lastLine(r) {
        return (r.stderr.trim() || r.stdout.trim()).split('\n').pop() || statusText(r);
    }

    // The SA= word that makes the largest extent of the result W: for
    // each file, kaldofen-preview's fit to what kaldofen makes of the file
    // with the words before it (run on a copy). With one file it goes into
    // the words; with several into each file's own, where each file has its
    // own extent.
    async function proportional() {
        if (files.length === 0) {
            $('controls-note').textContent = 'Choose a model file first.';
            return;
        }
        const w = await value();
        if (w === null)
            return;
        const note = [];
        for (const f of [...files]) {
            const before = [...wordsOf($('words').value), ...wordsOf(f.own.value)];
            let after = f.file;
            if (before.length > 0) {
                const r = await run('kaldofen', [f.name, ...before], new Map([[f.name, f.file]]), { keys: [[f.name, f.key]] });
                if (r.status !== 0) {
                    note.push(f.name + ': the words before end with ' + statusText(r) + ': ' + lastLine(r));
                    continue;
                }
                after = r.files.get(f.name);
            }
            const r = await run('kaldofen-preview', ['--fit', w, f.name], new Map([[f.name, after]]));
            const word = r.stdout.trim();
            if (r.status !== 0 || word === '') {
                note.push(f.name + ': ' + lastLine(r));
                continue;
            }
            appendWord(files.length === 1 ? $('words') : f.own, word);
        }
        $('controls-note').textContent = note.join(' ');
    }

    let downloads = [];

    function plyName(name) {
        return /\.bin$/i.test(name) ? name.replace(/\.bin$/i, '.ply') : name + '.ply';
    }

    // A link to a copy; a copy made of the chosen file's slices is given
    // only while that file still reads as it did when chosen.
    function download(blob, name, text, source) {
        const url = URL.createObjectURL(new Blob([blob], { type: 'application/octet-stream' }));
        const a = el('a', { href: url, download: name, class: 'download' }, text);
        let checked = false;
        a.addEventListener('click', e => {
            if (checked) {
                checked = false;
                return;
            }
            e.preventDefault();
            shown(readable(source).then(problem => {
                if (problem === null) {
                    checked = true;
                    a.click();
                } else {
                    gone(a, source);
                }
            }));
        });
        return a;
    }

    // A link whose bytes a program makes when it is taken (the PLY): no
    // run for a download nobody asks for.
    function lazyDownload(name, text, source, make) {
        const a = el('a', { href: '#', download: name, class: 'download' }, text);
        let made = false;
        a.addEventListener('click', e => {
            if (made)
                return;
            e.preventDefault();
            shown(busyWith(async () => {
                if (await readable(source) !== null)
                    return gone(a, source);
                let bytes;
                try {
                    bytes = await make();
                } catch (problem) {
                    return a.replaceWith(el('span', { class: 'problem' }, problem.message));
                }
                a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
                downloads.push(a.href);
                made = true;
                a.click();
            }));
        });
        return a;
    }

    function changedOnDisk(name) {
        return name + ' changed on disk since it was chosen, or went: the browser no longer reads it. ' +
            'Remove it and choose it again.';
    }

    function gone(link, source) {
        const p = el('p', { class: 'problem', role: 'alert' }, changedOnDisk(source.name));
        link.parentNode.replaceWith(p);
    }

    // The result follows the words and files on screen: each change
    // marks what is shown out of date and, after a pause in typing, runs
    // the programs again on copies (the chosen files are never written, so
    // there is nothing to lose); Rescale runs at once. A later change
    // supersedes a run under way, whose result is never shown.
    let generation = 0, updateTimer = null;

    class Superseded extends Error {}

    function scheduleUpdate() {
        ++generation;
        markOutOfDate();
        clearTimeout(updateTimer);
        document.documentElement.dataset.pending = 'yes';
        updateTimer = setTimeout(() => {
            updateTimer = null;
            document.documentElement.dataset.pending = 'no';
            shown(busyWith(() => update(false)));
        }, 150);
    }

    function runNow() {
        clearTimeout(updateTimer);
        updateTimer = null;
        document.documentElement.dataset.pending = 'no';
        ++generation;
        shown(busyWith(() => update(true)));
    }

    function anyWords() {
        return wordsOf($('words').value).length > 0 || files.some(f => wordsOf(f.own.value).length > 0);
    }

    async function update(explicit) {
        const mine = generation;
        const current = () => {
            if (mine !== generation)
                throw new Superseded('superseded');
        };
        try {
            if (!explicit && !anyWords()) {
                showResults([], '');
                return;
            }
            const made = [], statuses = [];
            for (const f of [...files]) {
                made.push(await resultFor(f, current));
                statuses.push(made[made.length - 1].dataset.status);
            }
            current();
            showResults(made, files.length === 0 ? 'Choose a model file first.'
                : 'Ran ' + files.length + (files.length === 1 ? ' file' : ' files') + ': status ' + statuses.join(', ') + '.');
            for (const result of made)
                if (result.drawViews)
                    await result.drawViews();
        } catch (e) {
            if (e instanceof Superseded)
                return;
            if (!(e instanceof Cancelled))
                throw e;
            showResults([], 'Cancelled: nothing was run to the end.');
        }
    }

    // The results on screen, all replaced at once: never a mix of old
    // and new.
    function showResults(made, state) {
        // A file removed while its result was being made has none.
        made = made.filter(a => files.includes(a.file));
        for (const url of downloads)
            URL.revokeObjectURL(url);
        downloads = made.flatMap(a => a.urls || []);
        for (const old of $('output').querySelectorAll('article'))
            old.remove();
        $('output').append(...made);
        $('output-empty').hidden = made.length !== 0;
        $('output-state').textContent = state;
    }

    // One file's result: the run's output and status; on status 0 the
    // bounds before and after side by side, the downloads and the views.
    async function resultFor(f, current) {
        const words = [...wordsOf($('words').value), ...wordsOf(f.own.value)];
        const start = performance.now();
        // The rescale, and the report of the copy it leaves, in one job.
        const r = await run('kaldofen', [f.name, ...words], new Map([[f.name, f.file]]),
            { keys: [[f.name, f.key]], then: words.length > 0 ? { program: 'kaldofen', args: [f.name] } : null });
        current();
        // How long the program's run took, for the benchmark: seen from
        // here, and in the worker.
        const took = (performance.now() - start).toFixed(1);
        const status = r.status === null ? 'stopped' : String(r.status);
        const result = el('article', { class: 'result', 'data-name': f.name, 'data-run-ms': took,
            'data-worker-ms': r.ms.toFixed(1), 'data-status': status,
            'aria-label': 'Result for ' + f.name },
            el('h3', {}, f.name), el('p', { class: 'command' }, el('code', {}, ['kaldofen', f.name, ...words].join(' '))),
            printed(r, 'the run on ' + f.name));
        result.urls = [];
        result.file = f;
        if (r.status !== 0)
            return result;
        if (words.length === 0) {
            result.append(el('p', {}, 'A report: the file is unchanged, there is nothing to download.'));
            return result;
        }
        if (await readable(f.file) !== null) {
            result.append(el('p', { class: 'problem', role: 'alert' }, changedOnDisk(f.name)));
            return result;
        }
        const after = r.files.get(f.name);
        const report = r.then;
        const pair = el('div', { class: 'bounds-pair' });
        for (const [table, text] of [[f.report, 'Before'], [report.stdout, 'After']]) {
            const t = boundsTable(table, text + ': ' + f.name);
            if (t !== null)
                pair.append(t);
        }
        result.append(pair);
        const rescaled = download(after, f.name, 'Download ' + f.name + ' (rescaled)', f.file);
        const ply = lazyDownload(plyName(f.name), 'Download ' + plyName(f.name) + ' (PLY)', f.file, async () => {
            const made = await run('kaldofen-preview', ['--ply', '--binary', f.name], new Map([[f.name, after]]));
            if (made.status !== 0)
                throw new Error('No PLY: ' + made.stderr.trim());
            return made.stdoutBytes;
        });
        result.urls.push(rescaled.href);
        result.append(el('p', { class: 'downloads' }, rescaled, ' ', ply));
        // The numbers first, the views after them: the drawing of a large
        // model costs more than its run.
        const placeholder = el('p', { class: 'views-pending' }, 'Drawing the views\u2026');
        result.append(placeholder);
        result.drawViews = async () => {
            const img = await views(['--before', 'before/' + f.name, f.name],
                new Map([['before/' + f.name, f.file], [f.name, after]]),
                'Top, front and side views of ' + f.name + ' before and after the rescale', [['before/' + f.name, f.key]]);
            current();
            placeholder.replaceWith(img);
        };
        return result;
    }

    // While the programs work: the page says so (aria-busy, and past
    // 100 ms a progress bar, what runs and Cancel), and the controls that
    // would start another run wait. The focus comes back where it was.
    const starters = ['rescale', 'multiply', 'fit', 'proportional', 'model-file'];
    let busy = 0, busyTimer = null, busyFocus = null;

    function setBusy(on) {
        for (const id of ['files', 'output'])
            $(id).setAttribute('aria-busy', on ? 'true' : 'false');
        document.documentElement.dataset.busy = on ? 'yes' : 'no';
        for (const id of starters)
            $(id).disabled = on;
        clearTimeout(busyTimer);
        if (on) {
            busyFocus = document.activeElement;
            busyTimer = setTimeout(() => { $('working').hidden = false; }, 100);
        } else {
            cancelling = false;
            $('working').hidden = true;
            if ((document.activeElement === null || document.activeElement === document.body) && busyFocus !== null &&
                busyFocus.isConnected)
                busyFocus.focus();
        }
    }

    async function busyWith(job) {
        if (++busy === 1)
            setBusy(true);
        try {
            return await job();
        } catch (e) {
            if (!(e instanceof Cancelled))
                throw e;
        } finally {
            if (--busy === 0)
                setBusy(false);
        }
    }

    // What was dropped, each with whether it is a folder: the entries say,
    // and only while the drop's event lasts.
    function droppedEntries(transfer) {
        const folders = [];
        for (const item of transfer.items) {
            if (item.kind !== 'file')
                continue;
            const entry = typeof item.webkitGetAsEntry === 'function' ? item.webkitGetAsEntry() : null;
            folders.push(entry !== null && entry.isDirectory);
        }
        return [...transfer.files].map((file, i) => ({ file, folder: folders[i] === true }));
    }

    // A failure the page did not foresee still shows, in the status line.
    function shown(promise) {
        promise.catch(e => {
            $('state').textContent = 'Something went wrong: ' + e;
        });
    }

    function wire() {
        $('model-file').addEventListener('change', e => {
            const chosen = [...e.target.files].map(file => ({ file, folder: false }));
            shown(busyWith(() => addFiles(chosen)));
        });
        const drop = document.body;
        drop.addEventListener('dragover', e => {
            e.preventDefault();
            $('drop').classList.add('over');
        });
        drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
        drop.addEventListener('drop', e => {
            e.preventDefault();
            $('drop').classList.remove('over');
            const dropped = droppedEntries(e.dataTransfer);
            shown(busyWith(() => addFiles(dropped)));
        });
        $('words').addEventListener('input', () => {
            wordsChanged();
            shown(flagWords($('words'), $('words-note')));
        });
        $('value').addEventListener('input', () => {
            $('value-note').textContent = '';
            $('value').removeAttribute('aria-invalid');
        });
        $('multiply').addEventListener('click', () => shown(busyWith(() => axisWord('S'))));
        $('fit').addEventListener('click', () => shown(busyWith(() => axisWord('B'))));
        $('mirror').addEventListener('click', () => appendWord($('words'), 'S' + $('axis').value + '=-1'));
        $('proportional').addEventListener('click', () => shown(busyWith(proportional)));
        $('cancel').addEventListener('click', cancelRuns);
        $('clear').addEventListener('click', () => {
            $('words').value = '';
            for (const f of files)
                f.own.value = '';
            $('words-note').textContent = '';
            wordsChanged();
        });
        $('run').addEventListener('submit', e => {
            e.preventDefault();
            if (!$('rescale').disabled)
                runNow();
        });
    }

    async function start() {
        wire();
        for (const [name, base64] of Object.entries(MODULES))
            programs[name] = await WebAssembly.compile(bytesOf(base64));
        startWorker();
        document.documentElement.dataset.busy = 'no';
        document.documentElement.dataset.pending = 'no';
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
