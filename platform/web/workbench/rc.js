/*
 * The reader's resource script in the build's worker: preprocessed by clang
 * (-E, as the native build's ranquil-rc runs it), then compiled by the
 * project's own resource compiler, built for the browser as rc.wasm
 * (rc_entry.cpp). Its messages are the compiler's own, at file, line and
 * column.
 */
import { WASI, File, OpenFile, ConsoleStdout } from '@bjorn3/browser_wasi_shim';
import * as toolchain from './toolchain.mjs';

let compiler = null;

async function load(fetchBytes) {
    if (compiler) return compiler;
    const module = await WebAssembly.compile(await fetchBytes('prebuilt/rc.wasm'));
    const wasi = new WASI([], [], [new OpenFile(new File([])), ConsoleStdout.lineBuffered(() => {}),
                                   ConsoleStdout.lineBuffered((line) => console.warn(line))]);
    const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
    wasi.initialize(instance);
    compiler = instance.exports;
    return compiler;
}

function put(rc, bytes) {
    const at = rc.rc_buffer(bytes.length + 1);
    const heap = new Uint8Array(rc.memory.buffer);
    heap.set(bytes, at);
    heap[at + bytes.length] = 0;
    return at;
}

/* The .res bytes of the reader's script, or null (its messages are in log). */
export async function compileResources(tree, icon, log, run, fetchBytes) {
    const preprocessed = await run(toolchain.resourcePreprocessArgs(toolchain.RESOURCE_SCRIPT, 'obj/ranquil.rc.i'),
                                   tree, log);
    if (!preprocessed.ok) return null;
    const text = toolchain.getFile(preprocessed.files, 'obj/ranquil.rc.i');
    const rc = await load(fetchBytes);
    const encoder = new TextEncoder();
    const input = typeof text === 'string' ? encoder.encode(text) : text;
    const pointers = [put(rc, input), put(rc, encoder.encode(toolchain.RESOURCE_SCRIPT)), put(rc, icon),
                      put(rc, encoder.encode('ranquil.ico'))];
    const ok = rc.rc_run(pointers[0], input.length, pointers[1], pointers[2], icon.length, pointers[3]);
    pointers.forEach((p) => rc.rc_free(p));
    const heap = new Uint8Array(rc.memory.buffer);
    log.push(new TextDecoder().decode(heap.slice(rc.rc_messages(), rc.rc_messages() + rc.rc_messages_size())));
    return ok ? heap.slice(rc.rc_res(), rc.rc_res() + rc.rc_res_size()) : null;
}
