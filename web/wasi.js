// SPDX-License-Identifier: MIT
// The page's own WASI layer: one run of a command module, as one process
// in a folder of in-memory files, with the calls the programs make and no
// others (any other answers ENOSYS). Each model file is a regular file of
// its own identity (device 1, an inode of its own), and the three
// standard streams are one console (a character device, device 2, inode
// 1), as in a terminal: the program's check that its standard output is
// not the model file sees what it would see there.

'use strict';

const wasi = (() => {
    const ERRNO = { success: 0, acces: 2, badf: 8, exist: 20, inval: 28, io: 29, isdir: 31, noent: 44, nosys: 52, notdir: 54, spipe: 70 };
    const FILETYPE = { character_device: 2, directory: 3, regular_file: 4 };
    const OFLAGS = { creat: 1, directory: 2, excl: 4, trunc: 8 };
    const WHENCE = [0, 1, 2];   // set, cur, end
    const ALL_RIGHTS = 0x1fffffffn;
    const MODEL_DEVICE = 1n, CONSOLE_DEVICE = 2n, CONSOLE_INODE = 1n;
    const PREOPEN_FD = 3;

    // Bytes read ahead from a chosen file at each read of it: the programs
    // read in small pieces, and each read of a File has its own cost.
    const READ_AHEAD = 1 << 22;

    // A file of the folder: the Blob it was given (a chosen File, or a copy
    // an earlier run made) read by slices on demand, never whole, and the
    // ranges this run wrote kept beside it, in order and apart. What the
    // run leaves is a Blob of the given one's slices with those ranges
    // spliced in: memory in proportion to what the program reads and
    // writes, not to the file.
    // The last bytes read from a blob may be kept for the next run on the
    // same blob (kept.ahead), so that runs as the words change read the
    // chosen file once.
    class SliceFile {
        constructor(blob, ino, kept = { ahead: null }) {
            this.blob = blob;
            this.size = blob.size;
            this.ino = ino;
            this.written = [];   // { at, data, length }: sorted, apart
            this.kept = kept;    // kept.ahead: { at, data }, the last bytes read from the blob
        }
        // The blob's bytes [at, end), end within the blob; a File that
        // can no longer be read throws (its read is EIO to the program).
        blobBytes(at, end) {
            const a = this.kept.ahead;
            if (a === null || at < a.at || end > a.at + a.data.length) {
                const to = Math.min(this.blob.size, Math.max(end, at + READ_AHEAD));
                const data = new Uint8Array(new FileReaderSync().readAsArrayBuffer(this.blob.slice(at, to)));
                if (data.length !== to - at)
                    throw new Error('a short read');
                this.kept.ahead = { at, data };
            }
            const { at: from, data } = this.kept.ahead;
            return data.subarray(at - from, end - from);
        }
        // Up to length bytes at position, as the file now stands.
        read(position, length) {
            const n = Math.max(0, Math.min(length, this.size - position));
            const out = new Uint8Array(n);
            const end = position + n;
            if (position < this.blob.size)
                out.set(this.blobBytes(position, Math.min(end, this.blob.size)));
            for (const w of this.written) {
                const from = Math.max(position, w.at), to = Math.min(end, w.at + w.length);
                if (from < to)
                    out.set(w.data.subarray(from - w.at, to - w.at), from - position);
            }
            return out;
        }
        // The bytes at position; a range that meets or touches earlier ones
        // joins them, so that the ranges stay few and apart.
        write(position, bytes) {
            const end = position + bytes.length;
            const meets = this.written.filter(w => w.at <= end && position <= w.at + w.length);
            if (meets.length === 1 && meets[0].at <= position) {
                // Most writes carry on from the last: grow its buffer in place.
                const w = meets[0];
                if (end - w.at > w.data.length) {
                    const grown = new Uint8Array(Math.max(end - w.at, 2 * w.data.length));
                    grown.set(w.data.subarray(0, w.length));
                    w.data = grown;
                }
                w.data.set(bytes, position - w.at);
                w.length = Math.max(w.length, end - w.at);
            } else {
                let lo = position, hi = end;
                for (const w of meets) {
                    lo = Math.min(lo, w.at);
                    hi = Math.max(hi, w.at + w.length);
                }
                const data = new Uint8Array(hi - lo);
                for (const w of meets)
                    data.set(w.data.subarray(0, w.length), w.at - lo);
                data.set(bytes, position - lo);
                this.written = this.written.filter(w => !meets.includes(w));
                this.written.push({ at: lo, data, length: hi - lo });
                this.written.sort((a, b) => a.at - b.at);
            }
            this.size = Math.max(this.size, end);
        }
        truncate() {
            this.blob = new Blob([]);
            this.size = 0;
            this.written = [];
            this.kept = { ahead: null };
        }
        // The file as the run left it: the given blob's slices, the written
        // ranges between them, zeros where the file grew past both.
        result() {
            const parts = [];
            let at = 0;
            const fill = to => {
                if (at < Math.min(to, this.blob.size))
                    parts.push(this.blob.slice(at, Math.min(to, this.blob.size)));
                if (to > Math.max(at, this.blob.size))
                    parts.push(new Uint8Array(to - Math.max(at, this.blob.size)));
                at = to;
            };
            for (const w of this.written) {
                fill(w.at);
                parts.push(w.data.slice(0, w.length));
                at = w.at + w.length;
            }
            fill(this.size);
            return new Blob(parts);
        }
    }

    class Exit {
        constructor(code) { this.code = code; }
    }

    // Chunks of one output stream, joined at the end.
    function joined(chunks) {
        const n = chunks.reduce((s, c) => s + c.length, 0);
        const out = new Uint8Array(n);
        let at = 0;
        for (const c of chunks) {
            out.set(c, at);
            at += c.length;
        }
        return out;
    }

    // Runs the compiled module with the words args (args[0] the program's
    // name) in a folder holding the given files (name -> Blob, or a file
    // of an earlier run's folder, taken as that run left it), in a worker
    // (the files are read with FileReaderSync); kept (name -> { ahead })
    // holds the last bytes read of the blobs that have them. The result:
    // the status as a shell shows it (0 to 255), the standard output and
    // error as bytes, the files as the run left them (name -> Blob), its
    // folder, and the error when the module trapped (a crash, status null).
    function run(module, args, files, kept = new Map()) {
        let nextIno = 100n;
        const folder = new Map();
        for (const [name, blob] of files)
            folder.set(name, blob instanceof SliceFile ? blob : new SliceFile(blob, nextIno++, kept.get(name)));
        const stdout = [], stderr = [];
        // Open descriptors: the console three times, the folder, then files.
        const fds = new Map([
            [0, { kind: 'console', stream: null }],
            [1, { kind: 'console', stream: stdout }],
            [2, { kind: 'console', stream: stderr }],
            [PREOPEN_FD, { kind: 'folder' }],
        ]);
        const encoder = new TextEncoder();
        const argBytes = args.map(a => encoder.encode(a + '\0'));
        let memory = null;
        const view = () => new DataView(memory.buffer);
        const u8 = () => new Uint8Array(memory.buffer);
        const text = (ptr, len) => new TextDecoder().decode(u8().slice(ptr, ptr + len));

        function fileOf(fd) {
            const d = fds.get(fd);
            return d !== undefined && d.kind === 'file' ? d : null;
        }

        function filestat(ptr, dev, ino, type, size) {
            const v = view();
            v.setBigUint64(ptr, dev, true);
            v.setBigUint64(ptr + 8, ino, true);
            v.setUint8(ptr + 16, type);
            v.setBigUint64(ptr + 24, 1n, true);
            v.setBigUint64(ptr + 32, BigInt(size), true);
            v.setBigUint64(ptr + 40, 0n, true);
            v.setBigUint64(ptr + 48, 0n, true);
            v.setBigUint64(ptr + 56, 0n, true);
        }

        function statOf(d, ptr) {
            if (d.kind === 'console')
                filestat(ptr, CONSOLE_DEVICE, CONSOLE_INODE, FILETYPE.character_device, 0);
            else if (d.kind === 'folder')
                filestat(ptr, MODEL_DEVICE, 2n, FILETYPE.directory, 0);
            else
                filestat(ptr, MODEL_DEVICE, d.file.ino, FILETYPE.regular_file, d.file.size);
        }

        // Each buffer of a list of (pointer, length) pairs, in order.
        function* buffers(iovs, count) {
            const v = view();
            for (let i = 0; i < count; ++i)
                yield [v.getUint32(iovs + 8 * i, true), v.getUint32(iovs + 8 * i + 4, true)];
        }

        const calls = {
            args_sizes_get(countPtr, sizePtr) {
                view().setUint32(countPtr, argBytes.length, true);
                view().setUint32(sizePtr, argBytes.reduce((s, a) => s + a.length, 0), true);
                return ERRNO.success;
            },
            args_get(argvPtr, bufPtr) {
                let at = bufPtr;
                argBytes.forEach((a, i) => {
                    view().setUint32(argvPtr + 4 * i, at, true);
                    u8().set(a, at);
                    at += a.length;
                });
                return ERRNO.success;
            },
            environ_sizes_get(countPtr, sizePtr) {
                view().setUint32(countPtr, 0, true);
                view().setUint32(sizePtr, 0, true);
                return ERRNO.success;
            },
            environ_get() { return ERRNO.success; },
            clock_time_get(id, precision, timePtr) {
                view().setBigUint64(timePtr, BigInt(Math.round(performance.now() * 1e6)), true);
                return ERRNO.success;
            },
            random_get(ptr, len) {
                crypto.getRandomValues(u8().subarray(ptr, ptr + len));
                return ERRNO.success;
            },
            fd_prestat_get(fd, ptr) {
                if (fd !== PREOPEN_FD)
                    return ERRNO.badf;
                view().setUint8(ptr, 0);
                view().setUint32(ptr + 4, 1, true);
                return ERRNO.success;
            },
            fd_prestat_dir_name(fd, ptr, len) {
                if (fd !== PREOPEN_FD)
                    return ERRNO.badf;
                u8().set(encoder.encode('.').subarray(0, len), ptr);
                return ERRNO.success;
            },
            fd_fdstat_get(fd, ptr) {
                const d = fds.get(fd);
                if (d === undefined)
                    return ERRNO.badf;
                const type = d.kind === 'console' ? FILETYPE.character_device
                    : d.kind === 'folder' ? FILETYPE.directory : FILETYPE.regular_file;
                const v = view();
                v.setUint8(ptr, type);
                v.setUint16(ptr + 2, 0, true);
                v.setBigUint64(ptr + 8, ALL_RIGHTS, true);
                v.setBigUint64(ptr + 16, ALL_RIGHTS, true);
                return ERRNO.success;
            },
            fd_fdstat_set_flags(fd) { return fds.has(fd) ? ERRNO.success : ERRNO.badf; },
            fd_filestat_get(fd, ptr) {
                const d = fds.get(fd);
                if (d === undefined)
                    return ERRNO.badf;
                statOf(d, ptr);
                return ERRNO.success;
            },
            path_filestat_get(fd, flags, pathPtr, pathLen, ptr) {
                if (fd !== PREOPEN_FD)
                    return ERRNO.badf;
                const file = folder.get(text(pathPtr, pathLen));
                if (file === undefined)
                    return ERRNO.noent;
                statOf({ kind: 'file', file }, ptr);
                return ERRNO.success;
            },
            path_open(fd, dirflags, pathPtr, pathLen, oflags, rightsBase, rightsInheriting, fdflags, fdPtr) {
                if (fd !== PREOPEN_FD)
                    return ERRNO.badf;
                const name = text(pathPtr, pathLen);
                if (name === '.' || name === '')
                    return oflags & OFLAGS.creat ? ERRNO.isdir : ERRNO.acces;
                let file = folder.get(name);
                if (file === undefined) {
                    if (!(oflags & OFLAGS.creat))
                        return ERRNO.noent;
                    file = new SliceFile(new Blob([]), nextIno++);
                    folder.set(name, file);
                } else if (oflags & OFLAGS.excl) {
                    return ERRNO.exist;
                }
                if (oflags & OFLAGS.directory)
                    return ERRNO.notdir;
                if (oflags & OFLAGS.trunc)
                    file.truncate();
                let n = 4;
                while (fds.has(n))
                    ++n;
                fds.set(n, { kind: 'file', file, position: 0, append: (fdflags & 1) !== 0 });
                view().setUint32(fdPtr, n, true);
                return ERRNO.success;
            },
            fd_close(fd) {
                if (!fds.has(fd) || fd === PREOPEN_FD)
                    return ERRNO.badf;
                fds.delete(fd);
                return ERRNO.success;
            },
            fd_seek(fd, offset, whence, resultPtr) {
                const d = fileOf(fd);
                if (d === null)
                    return fds.has(fd) ? ERRNO.spipe : ERRNO.badf;
                if (!WHENCE.includes(whence))
                    return ERRNO.inval;
                const base = [0, d.position, d.file.size][whence];
                const to = BigInt(base) + BigInt(offset);
                if (to < 0n || to > BigInt(Number.MAX_SAFE_INTEGER))
                    return ERRNO.inval;
                d.position = Number(to);
                view().setBigUint64(resultPtr, to, true);
                return ERRNO.success;
            },
            fd_tell(fd, resultPtr) {
                const d = fileOf(fd);
                if (d === null)
                    return fds.has(fd) ? ERRNO.spipe : ERRNO.badf;
                view().setBigUint64(resultPtr, BigInt(d.position), true);
                return ERRNO.success;
            },
            fd_read(fd, iovs, count, nreadPtr) {
                const d = fds.get(fd);
                if (d === undefined)
                    return ERRNO.badf;
                let total = 0;
                if (d.kind === 'file') {
                    for (const [ptr, len] of buffers(iovs, count)) {
                        let got;
                        try {
                            got = d.file.read(d.position, len);
                        } catch (e) {
                            // The chosen file changed or went: the program's
                            // "can't read file".
                            return ERRNO.io;
                        }
                        u8().set(got, ptr);
                        d.position += got.length;
                        total += got.length;
                        if (got.length < len)
                            break;
                    }
                } else if (d.kind === 'folder') {
                    return ERRNO.isdir;
                }
                view().setUint32(nreadPtr, total, true);   // the console's input is at its end
                return ERRNO.success;
            },
            fd_write(fd, iovs, count, nwrittenPtr) {
                const d = fds.get(fd);
                if (d === undefined)
                    return ERRNO.badf;
                if (d.kind === 'folder')
                    return ERRNO.isdir;
                let total = 0;
                for (const [ptr, len] of buffers(iovs, count)) {
                    if (d.kind === 'console') {
                        if (d.stream !== null)
                            d.stream.push(u8().slice(ptr, ptr + len));
                    } else {
                        if (d.append)
                            d.position = d.file.size;
                        d.file.write(d.position, u8().subarray(ptr, ptr + len));
                        d.position += len;
                    }
                    total += len;
                }
                view().setUint32(nwrittenPtr, total, true);
                return ERRNO.success;
            },
            fd_sync(fd) { return fds.has(fd) ? ERRNO.success : ERRNO.badf; },
            fd_datasync(fd) { return fds.has(fd) ? ERRNO.success : ERRNO.badf; },
            proc_exit(code) { throw new Exit(code); },
        };

        const imports = {};
        for (const imp of WebAssembly.Module.imports(module)) {
            if (imp.kind !== 'function')
                continue;
            imports[imp.module] = imports[imp.module] || {};
            imports[imp.module][imp.name] = calls[imp.name] || (() => ERRNO.nosys);
        }
        const instance = new WebAssembly.Instance(module, imports);
        memory = instance.exports.memory;
        let status = 0, trap = null;
        try {
            instance.exports._start();
        } catch (e) {
            if (e instanceof Exit)
                status = (e.code >>> 0) & 255;   // -1 is 255, as a shell shows it
            else {
                status = null;
                trap = e;
            }
        }
        const left = new Map();
        for (const [name, file] of folder)
            left.set(name, file.result());
        return { status, stdout: joined(stdout), stderr: joined(stderr), files: left, folder, trap };
    }

    return { run };
})();
