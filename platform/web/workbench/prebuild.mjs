/*
 * The workbench's prebuilt part, made when the page is built, with the
 * compiler that the reader's browser runs (@yowasp/clang, in Node.js here):
 *
 *   prebuilt/layer.a          the dialog services and the page's front end
 *   prebuilt/src/*.o          the program's own objects, as shipped
 *   prebuilt/program_names.o  the program's names for the trace
 *   prebuilt/source_index.o   what the trace and the stepper read from the sources
 *   prebuilt/program_sources.o  the shipped sources built in (the reader's build
 *                             compiles this small table again once a file changes)
 *   prebuilt/resources.o      the shipped resource script, compiled
 *   prebuilt/rc.wasm          the project's resource compiler (tools/rc)
 *   prebuilt/ranquil.ico      the icon that the script names
 *   prebuilt/imports.txt      what the host supplies (wasm-ld's list)
 *   STAGED/host_calls.js      the page's side of the front end's calls:
 *                             the same JavaScript as the run-only page's
 *                             (the EM_JS bodies and unicode_browser.js)
 *   sources.json              the program's files and the headers that the
 *                             reader's build compiles against
 *
 * Usage: node prebuild.mjs SOURCE_ROOT OUT_DIR STAGED_DIR RANQUIL.RES IDENTIFIERS.INC SOURCES.INC
 * (STAGED_DIR: the scripts before they are bundled)
 */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import * as toolchain from './toolchain.mjs';

const LAYER_SOURCES = [
    'platform/core/button.cpp', 'platform/core/dialog.cpp', 'platform/core/edit.cpp',
    'platform/core/listbox.cpp', 'platform/core/menu.cpp', 'platform/core/module.cpp',
    'platform/core/msgbox.cpp', 'platform/core/paint.cpp', 'platform/core/trace.cpp',
    'platform/core/window.cpp',
    'platform/resources/resources.cpp', 'platform/resources/version_block.cpp',
    'platform/text/ansi_char.cpp', 'platform/text/codepage.cpp', 'platform/text/collation.cpp', 'platform/text/item_list.cpp',
    'platform/text/kernel.cpp', 'platform/text/unicode_browser.cpp',
    'platform/look/classic.cpp', 'platform/look/painter.cpp', 'platform/look/raster.cpp',
    'platform/access/description.cpp',
    'platform/web/main.cpp', 'platform/web/web_frontend.cpp', 'platform/web/canvas_surface.cpp',
    'platform/web/describe.cpp', 'platform/web/mirror.cpp', 'platform/web/trace_pane.cpp',
    'platform/web/stepper.cpp',
];
/* The front end's files whose EM_JS calls the host supplies. */
const CALL_SOURCES = ['platform/web/main.cpp', 'platform/web/web_frontend.cpp',
                      'platform/web/canvas_surface.cpp', 'platform/web/trace_pane.cpp',
                      'platform/web/stepper.cpp'];
const TEXT_LIBRARY = 'platform/text/unicode_browser.js';

/* Every header and source under a folder, as a tree of bytes. */
function readTree(dir, filter) {
    const tree = {};
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) {
            const sub = readTree(full, filter);
            if (Object.keys(sub).length) tree[entry.name] = sub;
        } else if (filter.test(entry.name)) {
            tree[entry.name] = new Uint8Array(fs.readFileSync(full));
        }
    }
    return tree;
}

/*
 * The EM_JS functions of a source, as [name, parameters, body, async]:
 * EM_JS(type, name, (parameters), { body }).
 */
function emJsFunctions(source) {
    const found = [];
    const start = /EM_(ASYNC_)?JS\(\s*[^,]+,\s*(\w+),\s*\(([^)]*)\),\s*\{/g;
    let m;
    while ((m = start.exec(source))) {
        let depth = 1;
        let i = start.lastIndex;
        for (; i < source.length && depth > 0; i++) {
            if (source[i] === '{') depth++;
            else if (source[i] === '}') depth--;
        }
        const body = source.slice(start.lastIndex, i - 1);
        const params = m[3].split(',').map((p) => p.trim()).filter(Boolean)
            .map((p) => /(\w+)\s*$/.exec(p)[1]);
        found.push([m[2], params, body, !!m[1]]);
        start.lastIndex = i;
    }
    return found;
}

function hostCalls(root) {
    const functions = CALL_SOURCES.flatMap((f) => emJsFunctions(fs.readFileSync(path.join(root, f), 'utf8')));
    const library = fs.readFileSync(path.join(root, TEXT_LIBRARY), 'utf8');
    let out = '// Made from the front end\'s EM_JS calls and ' + path.basename(TEXT_LIBRARY) +
        ' by prebuild.mjs; do not edit.\n' +
        'export const SUSPENDING = ' + JSON.stringify(functions.filter((f) => f[3]).map((f) => f[0])) + ';\n' +
        'export function makeCalls(Module, rt) {\n' +
        '    let HEAP8, HEAPU8, HEAP16, HEAPU16, HEAP32, HEAPU32;\n' +
        '    const refresh = () => { if (!HEAPU8 || HEAPU8.buffer !== rt.memory().buffer) {\n' +
        '        const b = rt.memory().buffer; HEAP8 = new Int8Array(b); HEAPU8 = new Uint8Array(b);\n' +
        '        HEAP16 = new Int16Array(b); HEAPU16 = new Uint16Array(b); HEAP32 = new Int32Array(b);\n' +
        '        HEAPU32 = new Uint32Array(b); } };\n' +
        '    const { UTF8ToString, lengthBytesUTF8, stringToUTF8, _malloc } = rt;\n' +
        '    const LibraryManager = { library: {} };\n' +
        '    const mergeInto = (target, entries) => Object.assign(target, entries);\n' +
        library + '\n' +
        '    const RanquilText = LibraryManager.library.$RanquilText;\n' +
        '    const calls = {};\n' +
        '    for (const [name, f] of Object.entries(LibraryManager.library)) {\n' +
        '        if (name[0] !== \'$\' && typeof f === \'function\') calls[name] = (...a) => { refresh(); return f(...a); };\n' +
        '    }\n';
    for (const [name, params, body, async] of functions) {
        out += '    calls.' + name + ' = ' + (async ? 'async ' : '') + 'function (' + params.join(', ') +
            ') { refresh();\n' + body + '\n    };\n';
    }
    out += '    return calls;\n}\n';
    const imports = functions.map((f) => f[0]).concat(
        [...library.matchAll(/^\s{4}(ranquil_\w+):\s*function/gm)].map((m) => m[1]));
    return { js: out, imports: imports.join('\n') + '\n' };
}

/* Compiles some files in a worker thread of its own: one compiler each. */
async function compileInWorker(files, jobs) {
    const { runClang } = await import('@yowasp/clang');
    const out = {};
    for (const [file, object] of jobs) {
        try {
            const result = await runClang(toolchain.compileArgs(file, object), files,
                                          { fetchProgress: () => {}, stderr: (b) => b && process.stderr.write(b) });
            out[object] = toolchain.getFile(result, object);
        } catch (e) {
            throw new Error('compiling ' + file + ' failed' + (e.code !== undefined ? ' (exit ' + e.code + ')' : ': ' + e.message));
        }
    }
    return out;
}

if (!isMainThread) {
    compileInWorker(workerData.files, workerData.jobs).then(
        (out) => parentPort.postMessage({ out }),
        (e) => parentPort.postMessage({ error: e.message }));
} else {
    const [root, outDir, stagedDir, resFile, idsFile, sourcesFile] = process.argv.slice(2);
    if (!sourcesFile) {
        console.error('usage: node prebuild.mjs SOURCE_ROOT OUT_DIR STAGED_DIR RANQUIL.RES IDENTIFIERS.INC SOURCES.INC');
        process.exit(2);
    }
    const files = {
        platform: readTree(path.join(root, 'platform'), /\.(h|inc|cpp)$/),
        src: readTree(path.join(root, 'src'), /\.(h|cpp)$/),
        tools: { rc: readTree(path.join(root, 'tools', 'rc'), /\.(h|cpp)$/) },
    };
    toolchain.putFile(files, 'platform/program/program_identifiers.inc', new Uint8Array(fs.readFileSync(idsFile)));
    toolchain.putFile(files, 'platform/program/program_sources.inc', new Uint8Array(fs.readFileSync(sourcesFile)));
    const res = new Uint8Array(fs.readFileSync(resFile));
    toolchain.putFile(files, 'platform/resources/embedded_resources.cpp',
                      new TextEncoder().encode(toolchain.embeddedResources(res)));

    const jobs = LAYER_SOURCES.map((f) => [f, 'obj/' + f.replace(/\.cpp$/, '.o')]);
    jobs.push(['platform/program/program_names.cpp', 'obj/program_names.o']);
    jobs.push(['platform/program/source_index.cpp', 'obj/source_index.o']);
    jobs.push(['platform/program/program_sources.cpp', 'obj/program_sources.o']);
    jobs.push(['platform/resources/embedded_resources.cpp', 'obj/resources.o']);
    for (const f of toolchain.PROGRAM_SOURCES) jobs.push([f, 'obj/' + f.replace(/\.cpp$/, '.o')]);
    const rcObjects = toolchain.RC_SOURCES.map((f) => 'obj/rc/' + path.basename(f, '.cpp') + '.o');
    toolchain.RC_SOURCES.forEach((f, i) => jobs.push([f, rcObjects[i]]));

    /* A few compilers side by side (each holds its own copy of clang). */
    const lanes = Math.max(1, Math.min(Number(process.env.RANQUIL_PREBUILD_JOBS) || 4, os.cpus().length));
    const share = Array.from({ length: lanes }, () => []);
    jobs.forEach((j, i) => share[i % lanes].push(j));
    const started = Date.now();
    const results = await Promise.all(share.map((part) => new Promise((resolve, reject) => {
        const w = new Worker(new URL(import.meta.url), { workerData: { files, jobs: part } });
        w.on('message', (m) => (m.error ? reject(new Error(m.error)) : resolve(m.out)));
        w.on('error', reject);
    }))).catch((e) => {
        console.error(e.message);
        process.exit(1);
    });
    const objects = Object.assign({}, ...results);

    const { runLLVM, runClang } = await import('@yowasp/clang');
    const layerObjects = LAYER_SOURCES.map((f) => 'obj/' + f.replace(/\.cpp$/, '.o'));
    const archiveTree = {};
    for (const o of layerObjects) toolchain.putFile(archiveTree, o, objects[o]);
    const archived = await runLLVM(['ar', 'rcs', 'layer.a'].concat(layerObjects), archiveTree,
                                   { fetchProgress: () => {} });

    const rcTree = {};
    for (const o of rcObjects) toolchain.putFile(rcTree, o, objects[o]);
    const rcLinked = await runClang(toolchain.rcLinkArgs(rcObjects, 'rc.wasm'), rcTree, { fetchProgress: () => {} });

    const prebuilt = path.join(outDir, 'prebuilt');
    fs.mkdirSync(path.join(prebuilt, 'src'), { recursive: true });
    fs.writeFileSync(path.join(prebuilt, 'layer.a'), archived['layer.a']);
    fs.writeFileSync(path.join(prebuilt, 'program_names.o'), objects['obj/program_names.o']);
    fs.writeFileSync(path.join(prebuilt, 'source_index.o'), objects['obj/source_index.o']);
    fs.writeFileSync(path.join(prebuilt, 'program_sources.o'), objects['obj/program_sources.o']);
    fs.writeFileSync(path.join(prebuilt, 'resources.o'), objects['obj/resources.o']);
    fs.writeFileSync(path.join(prebuilt, 'rc.wasm'), rcLinked['rc.wasm']);
    fs.copyFileSync(path.join(root, 'res', 'ranquil.ico'), path.join(prebuilt, 'ranquil.ico'));
    for (const f of toolchain.PROGRAM_SOURCES) {
        fs.writeFileSync(path.join(prebuilt, f.replace(/\.cpp$/, '.o')), objects['obj/' + f.replace(/\.cpp$/, '.o')]);
    }
    const calls = hostCalls(root);
    fs.writeFileSync(path.join(prebuilt, 'imports.txt'), calls.imports);
    fs.mkdirSync(stagedDir, { recursive: true });
    fs.writeFileSync(path.join(stagedDir, 'host_calls.js'), calls.js);

    /* The reader's files, and what their build reads besides. */
    const text = (f) => fs.readFileSync(path.join(root, f), 'utf8');
    const headers = {};
    const addHeaders = (dir) => {
        for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
            const f = dir + '/' + entry.name;
            if (entry.isDirectory()) addHeaders(f);
            else if (/\.(h|inc)$/.test(entry.name)) headers[f] = text(f);
        }
    };
    for (const dir of ['platform/include', 'platform/core', 'platform/resources', 'platform/text',
                       'platform/program', 'platform/web/workbench/include']) addHeaders(dir);
    headers['platform/program/program_names.cpp'] = text('platform/program/program_names.cpp');
    headers['platform/program/program_sources.cpp'] = text('platform/program/program_sources.cpp');
    const program = {};
    for (const f of toolchain.PROGRAM_SOURCES.concat(toolchain.PROGRAM_HEADERS, [toolchain.RESOURCE_SCRIPT])) {
        program[f] = text(f);
    }
    fs.writeFileSync(path.join(outDir, 'sources.json'), JSON.stringify({ program, headers }));
    console.log('workbench: prebuilt ' + jobs.length + ' files in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
}
