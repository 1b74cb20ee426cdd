/*
 * The reader's program (wasm32-wasi, built in the browser) on the page's
 * own front end: the page (RanquilPage in page.js) is the same object that
 * the run-only page's program calls, and the calls are the same JavaScript
 * (host_calls.js, made from the front end's sources when the page is
 * built). The system interface (WASI) comes from @bjorn3/browser_wasi_shim.
 *
 * The program's modal loops wait inside the layer (page_wait): JavaScript
 * Promise Integration suspends the program there while the page waits for
 * input, so the program needs no transformation. Where the browser lacks
 * it, the build has put binaryen's asyncify pass over the program, and the
 * same calls wait through asyncify.js instead; the module says which.
 */
import { WASI, File, OpenFile, ConsoleStdout, WASIProcExit } from '@bjorn3/browser_wasi_shim';
import { makeCalls, SUSPENDING } from './host_calls.js';
import { Asyncify, isAsyncified } from './asyncify.js';

export const HAS_JSPI = typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

/* The POSIX locale of the reader's language, as emscripten gives it to the run-only page. */
function localeName() {
    const language = (navigator.languages && navigator.languages[0]) || navigator.language || 'C';
    return language.replace('-', '_') + '.UTF-8';
}

/* What a trap says, and where: the innermost function of the program's own. */
export function describeCrash(error) {
    const message = error && error.message ? error.message : String(error);
    /* Chromium: "at NAME (wasm://...:wasm-function[N]:0xOFFSET)";
     * Firefox: "NAME@URL line 1 > WebAssembly.compile:wasm-function[N]:0xOFFSET". */
    const frames = String((error && error.stack) || '').split('\n')
        .map((line) => /^\s*(?:at )?(.*?)(?: \(|@).*wasm-function\[(\d+)\]:(0x[0-9a-f]+)\)?\s*$/.exec(line))
        .filter(Boolean)
        .map((m) => ({ name: (m[1] || 'function ' + m[2]).replace(/^.*\.wasm\./, ''), offset: parseInt(m[3], 16) }));
    return { message, frames };
}

/* The few helpers of emscripten's runtime that the calls use, on a WASI instance. */
export function makeRuntime(getInstance) {
    const decoder = new TextDecoder();
    const encoder = new TextEncoder();
    const memory = () => getInstance().exports.memory;
    const bytes = () => new Uint8Array(memory().buffer);
    return {
        memory,
        UTF8ToString(pointer, length) {
            if (!pointer) return '';
            const heap = bytes();
            let end = pointer;
            const limit = length === undefined ? heap.length : pointer + length;
            while (end < limit && heap[end]) end++;
            return decoder.decode(heap.subarray(pointer, end));
        },
        lengthBytesUTF8: (text) => encoder.encode(text).length,
        stringToUTF8(text, pointer, size) {
            const encoded = encoder.encode(text).subarray(0, Math.max(0, size - 1));
            bytes().set(encoded, pointer);
            bytes()[pointer + encoded.length] = 0;
        },
        _malloc: (size) => getInstance().exports.malloc(size),
    };
}

/*
 * Runs the program on the page until it ends. Resolves with the exit code;
 * rejects with the trap of a program that crashed (after the page has been
 * told, through onCrash).
 */
export async function runProgram(wasmModule, page, options = {}) {
    const asyncify = isAsyncified(wasmModule) ? new Asyncify() : null;
    if (!asyncify && !HAS_JSPI) throw new Error('This browser cannot suspend WebAssembly (JavaScript Promise Integration).');
    let instance = null;
    const rt = makeRuntime(() => instance);
    /* Module: what the calls and the trace pane know the program by. */
    const Module = { page };
    const calls = makeCalls(Module, rt);
    for (const name of SUSPENDING) {
        calls[name] = asyncify ? asyncify.wrap(calls[name]) : new WebAssembly.Suspending(calls[name]);
    }

    const wasi = new WASI(['ranquil'], ['LANG=' + localeName()], [
        new OpenFile(new File([])),
        ConsoleStdout.lineBuffered((line) => console.log(line)),
        ConsoleStdout.lineBuffered((line) => console.warn(line)),
    ]);
    instance = await WebAssembly.instantiate(wasmModule, { env: calls, wasi_snapshot_preview1: wasi.wasiImport });
    for (const name of Object.keys(instance.exports)) {
        if (/^ranquil_(trace|stepper)_/.test(name)) Module['_' + name] = instance.exports[name];
    }
    if (options.onModule) options.onModule(Module);
    wasi.inst = instance;
    let start;
    if (asyncify) {
        asyncify.start(instance);
        start = () => asyncify.run(instance.exports._start);
    } else {
        start = WebAssembly.promising(instance.exports._start);
    }
    try {
        await start();
        return 0;
    } catch (e) {
        if (e instanceof WASIProcExit) return e.code;
        throw e;
    }
}
