/*
 * The reader's build, off the page's main thread: clang and wasm-ld as
 * WebAssembly (@yowasp/clang), the layer prebuilt when the page was built
 * (prebuilt/), and only the reader's changed files compiled.
 *
 * The page's service worker keeps the compiler's files (and the
 * workbench's) in the browser's Cache Storage, so that the next visit
 * neither downloads them again nor needs the network.
 *
 * Where the browser lacks JavaScript Promise Integration (the page says so:
 * asyncify), the linked program goes through binaryen's asyncify pass, so
 * that it can wait for input all the same (asyncify.js is the host's half).
 * Binaryen (npm's, as WebAssembly) is fetched only then.
 *
 * Messages in:  { type: 'load', asyncify }
 *               { type: 'build', id, files: { path: text }, asyncify }
 * Messages out: { type: 'progress', done, total }   bytes of the download
 *               { type: 'loaded' } / { type: 'failed', message }
 *               { type: 'built', id, wasm, diagnostics, log, compiled, ms, asyncifyMs }
 */
import * as toolchain from './toolchain.mjs';
import { diagnosticsOf } from './diagnostics.js';
import { compileResources } from './rc.js';
import { SUSPENDING } from './host_calls.js';
import { asyncifyPass } from './asyncify_pass.mjs';

const base = new URL('./', self.location.href);

let clang = null;
let binaryen = null; /* a promise of the module, once asked for */
let sources = null; /* the shipped files: { program, headers } */
let prebuilt = null; /* path -> bytes */
const compiled = new Map(); /* path -> { text, object }: the reader's last compile of each file */

async function bytesOf(path) {
    const response = await fetch(new URL(path, base));
    if (!response.ok) throw new Error(path + ' could not be fetched (' + response.status + ')');
    return new Uint8Array(await response.arrayBuffer());
}

/* Binaryen, fetched and started once (about 15 MB, 2.6 MB compressed). */
function loadBinaryen() {
    if (!binaryen) binaryen = import('./binaryen.js').then((m) => m.default);
    return binaryen;
}

/* The program, through binaryen's asyncify pass, around the layer's waiting calls. */
async function asyncified(wasm) {
    return asyncifyPass(await loadBinaryen(), wasm, SUSPENDING);
}

async function load(asyncify) {
    if (asyncify) loadBinaryen().catch(() => { binaryen = null; }); /* beside the compiler; a failure shows at the build */
    if (clang) return;
    const bytes = bytesOf;
    const [module, sourceText, ...objects] = await Promise.all([
        import('./clang/bundle.js'),
        fetch(new URL('sources.json', base)).then((r) => r.text()),
        bytes('prebuilt/layer.a'), bytes('prebuilt/imports.txt'), bytes('prebuilt/program_names.o'),
        bytes('prebuilt/resources.o'), bytes('prebuilt/ranquil.ico'), bytes('prebuilt/source_index.o'),
        bytes('prebuilt/program_sources.o'),
        ...toolchain.PROGRAM_SOURCES.map((f) => bytes('prebuilt/' + f.replace(/\.cpp$/, '.o'))),
    ]);
    sources = JSON.parse(sourceText);
    prebuilt = {
        'prebuilt/layer.a': objects[0], 'prebuilt/imports.txt': objects[1],
        'prebuilt/program_names.o': objects[2], 'prebuilt/resources.o': objects[3],
        'prebuilt/ranquil.ico': objects[4], 'prebuilt/source_index.o': objects[5],
        'prebuilt/program_sources.o': objects[6],
    };
    toolchain.PROGRAM_SOURCES.forEach((f, i) => { prebuilt['prebuilt/' + f.replace(/\.cpp$/, '.o')] = objects[7 + i]; });
    /* The compiler itself: about 100 MB, the first time from the network. */
    await module.runLLVM(null, {}, {
        fetchProgress: ({ doneLength, totalLength }) =>
            self.postMessage({ type: 'progress', done: doneLength, total: totalLength }),
    });
    clang = module;
}

/* Runs clang (or clang++ for a link); its messages are collected in log. */
async function run(args, tree, log) {
    const decoder = new TextDecoder();
    const write = (b) => { if (b) log.push(decoder.decode(b)); };
    try {
        return { ok: true, files: await clang.runClang(args, tree, { stdout: write, stderr: write }) };
    } catch (e) {
        if (e && e.files !== undefined) return { ok: false, files: e.files };
        throw e;
    }
}

async function build(files, asyncify) {
    const started = performance.now();
    const tree = {};
    for (const [path, text] of Object.entries(sources.headers)) toolchain.putFile(tree, path, text);
    for (const [path, text] of Object.entries(files)) toolchain.putFile(tree, path, text);
    for (const [path, b] of Object.entries(prebuilt)) {
        if (path.endsWith('.o') || path.endsWith('.a') || path.endsWith('.txt')) toolchain.putFile(tree, path, b);
    }
    const changedHeaders = toolchain.PROGRAM_HEADERS.some((h) => files[h] !== sources.program[h]);
    const log = [];
    const objects = [];
    const compiledNow = [];
    let ok = true;

    const compile = async (path, object) => {
        const key = JSON.stringify(toolchain.PROGRAM_HEADERS.map((h) => files[h])) + '\n' + tree_text(tree, path) +
            (path.endsWith('program_sources.cpp') ? tree_text(tree, 'platform/program/program_sources.inc') : '');
        const last = compiled.get(path);
        if (last && last.key === key) {
            toolchain.putFile(tree, object, last.object);
            return true;
        }
        const result = await run(toolchain.compileArgs(path, object), tree, log);
        compiledNow.push(path);
        if (!result.ok) return false;
        const bytes = toolchain.getFile(result.files, object);
        compiled.set(path, { key, object: bytes });
        toolchain.putFile(tree, object, bytes);
        return true;
    };

    for (const path of toolchain.PROGRAM_SOURCES) {
        const object = 'obj/' + path.replace(/\.cpp$/, '.o');
        if (!changedHeaders && files[path] === sources.program[path]) {
            objects.push('prebuilt/' + path.replace(/\.cpp$/, '.o'));
        } else {
            objects.push(object);
            ok = (await compile(path, object)) && ok;
        }
    }
    /* The program's names for the trace come from its headers. */
    if (changedHeaders) {
        toolchain.putFile(tree, 'platform/program/program_identifiers.inc',
                          toolchain.identifiersTable(files['src/resource_ids.h']));
        ok = (await compile('platform/program/program_names.cpp', 'obj/program_names.o')) && ok;
        objects.push('obj/program_names.o');
    } else {
        objects.push('prebuilt/program_names.o');
    }
    /* The program's sources built in, for the trace's places: the reader's, once changed.
     * Only their table is compiled again; what reads it is the shipped object. */
    objects.push('prebuilt/source_index.o');
    const sourcesChanged = toolchain.PROGRAM_SOURCES.concat(toolchain.PROGRAM_HEADERS)
        .some((f) => files[f] !== sources.program[f]);
    if (sourcesChanged) {
        toolchain.putFile(tree, 'platform/program/program_sources.inc', toolchain.sourcesTable(files));
        ok = (await compile('platform/program/program_sources.cpp', 'obj/program_sources.o')) && ok;
        objects.push('obj/program_sources.o');
    } else {
        objects.push('prebuilt/program_sources.o');
    }
    if (files[toolchain.RESOURCE_SCRIPT] !== sources.program[toolchain.RESOURCE_SCRIPT] || changedHeaders) {
        const res = await compileResources(tree, prebuilt['prebuilt/ranquil.ico'].slice(), log, run, bytesOf);
        if (res) {
            toolchain.putFile(tree, 'obj/embedded_resources.cpp', toolchain.embeddedResources(res));
            ok = (await compile('obj/embedded_resources.cpp', 'obj/resources.o')) && ok;
            objects.push('obj/resources.o');
        } else {
            ok = false;
        }
    } else {
        objects.push('prebuilt/resources.o');
    }
    let wasm = null;
    if (ok) {
        const linked = await run(toolchain.linkArgs(objects, 'prebuilt/layer.a', 'prebuilt/imports.txt', 'ranquil.wasm'),
                                 tree, log);
        if (linked.ok) wasm = toolchain.getFile(linked.files, 'ranquil.wasm');
    }
    let asyncifyMs = null;
    if (wasm && asyncify) {
        const passed = performance.now();
        wasm = await asyncified(wasm);
        asyncifyMs = performance.now() - passed;
    }
    const text = log.join('');
    return { wasm, log: text, diagnostics: diagnosticsOf(text), compiled: compiledNow,
             ms: performance.now() - started, asyncifyMs };
}

function tree_text(tree, path) {
    const f = toolchain.getFile(tree, path);
    return typeof f === 'string' ? f : new TextDecoder().decode(f);
}

self.onmessage = async (e) => {
    const m = e.data;
    try {
        if (m.type === 'load') {
            await load(m.asyncify);
            self.postMessage({ type: 'loaded' });
        } else if (m.type === 'build') {
            await load(m.asyncify);
            const result = await build(m.files, m.asyncify);
            self.postMessage(Object.assign({ type: 'built', id: m.id }, result),
                             result.wasm ? [result.wasm.buffer] : []);
        }
    } catch (error) {
        self.postMessage({ type: 'failed', id: m.id, message: String(error && error.message || error) });
    }
};
