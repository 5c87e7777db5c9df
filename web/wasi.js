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
    const ERRNO = { success: 0, acces: 2, badf: 8, exist: 20, inval: 28, isdir: 31, noent: 44, nosys: 52, notdir: 54, spipe: 70 };
    const FILETYPE = { character_device: 2, directory: 3, regular_file: 4 };
    const OFLAGS = { creat: 1, directory: 2, excl: 4, trunc: 8 };
    const WHENCE = [0, 1, 2];   // set, cur, end
    const ALL_RIGHTS = 0x1fffffffn;
    const MODEL_DEVICE = 1n, CONSOLE_DEVICE = 2n, CONSOLE_INODE = 1n;
    const PREOPEN_FD = 3;

    // A file of the folder: its bytes (a buffer that grows) and its inode.
    class MemFile {
        // A copy of the bytes: the run never changes what it was given.
        constructor(bytes, ino) {
            this.data = bytes.slice();
            this.size = bytes.length;
            this.ino = ino;
        }
        // The run's own buffer, not copied again: nothing uses it after.
        bytes() { return this.data.subarray(0, this.size); }
        reserve(end) {
            if (end <= this.data.length)
                return;
            const grown = new Uint8Array(Math.max(end, this.data.length * 2));
            grown.set(this.data.subarray(0, this.size));
            this.data = grown;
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
    // name) in a folder holding the given files (name -> Uint8Array). The
    // result: the status as a shell shows it (0 to 255), the standard
    // output and error as bytes, the files as the run left them, and the
    // error when the module trapped (a crash, status null).
    function run(module, args, files) {
        let nextIno = 100n;
        const folder = new Map();
        for (const [name, bytes] of files)
            folder.set(name, new MemFile(bytes, nextIno++));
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
                    file = new MemFile(new Uint8Array(0), nextIno++);
                    folder.set(name, file);
                } else if (oflags & OFLAGS.excl) {
                    return ERRNO.exist;
                }
                if (oflags & OFLAGS.directory)
                    return ERRNO.notdir;
                if (oflags & OFLAGS.trunc)
                    file.size = 0;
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
                        const n = Math.max(0, Math.min(len, d.file.size - d.position));
                        u8().set(d.file.data.subarray(d.position, d.position + n), ptr);
                        d.position += n;
                        total += n;
                        if (n < len)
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
                        d.file.reserve(d.position + len);
                        d.file.data.set(u8().subarray(ptr, ptr + len), d.position);
                        d.position += len;
                        d.file.size = Math.max(d.file.size, d.position);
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
            left.set(name, file.bytes());
        return { status, stdout: joined(stdout), stderr: joined(stderr), files: left, trap };
    }

    return { run };
})();
