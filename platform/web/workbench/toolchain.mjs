/*
 * How the workbench's program is built, the same at the page's build (in
 * Node.js, prebuild.mjs) and in the reader's browser (build_worker.js): one
 * compiler (@yowasp/clang, clang and wasm-ld as WebAssembly, for
 * wasm32-wasi), one set of options, and the few files that the build makes
 * from the reader's own (the resources as bytes, the identifiers' table).
 *
 * The tree of files that the compiler sees is a nested object, as
 * runClang takes it: { src: { 'main_dialog.cpp': text }, platform: {...} }.
 */

/* The program's own files: what the reader edits, in the editor's order. */
export const PROGRAM_SOURCES = ['src/main_dialog.cpp', 'src/about_box.cpp', 'src/sort_list.cpp'];
export const PROGRAM_HEADERS = ['src/ranquil.h', 'src/resource_ids.h'];
export const RESOURCE_SCRIPT = 'res/ranquil.rc';

/* The layer's include folders, as the CMake targets give them. */
const INCLUDES = ['platform/web/workbench/include', 'platform/include', 'platform', 'platform/resources',
                  'platform/look', 'platform/program', 'platform/web', 'src', 'tools/rc'];

/* A null pointer, a function that falls off its end, or an index out of an
 * array's bounds traps at once (WebAssembly's memory starts at address 0,
 * so a null pointer would otherwise read and write whatever is there). */
const CHECKS = ['-fsanitize=null,return,unreachable,bounds', '-fsanitize-trap=all'];

export const COMPILE_OPTIONS = ['--target=wasm32-wasip1', '-std=c++17', '-Os', '-fno-exceptions', ...CHECKS,
                                '-Wall', '-Wextra',
                                '-fno-color-diagnostics'].concat(INCLUDES.map((d) => '-I' + d));

/* clang++ -c FILE -o OBJECT. */
export function compileArgs(file, object) {
    return ['clang++'].concat(COMPILE_OPTIONS, ['-c', file, '-o', object]);
}

/* What the page calls in the program: the trace pane's and the stepper's
 * functions, and the allocator for the texts of the page's events. */
const EXPORTS = ['ranquil_trace_take', 'ranquil_trace_held', 'ranquil_trace_start', 'ranquil_trace_stop',
                 'ranquil_trace_clear', 'ranquil_stepper_open', 'ranquil_stepper_go', 'ranquil_stepper_break',
                 'ranquil_stepper_where', 'ranquil_stepper_sources', 'malloc', 'free'];

/*
 * The link: the program's objects, the prebuilt layer, the imports that the
 * host supplies (the page's calls and the browser's text services, listed
 * in the file IMPORTS) and the exports that the page calls.
 */
export function linkArgs(objects, layer, imports, output) {
    return ['clang++', '--target=wasm32-wasip1', '-Os'].concat(objects, [layer,
        '-Wl,--allow-undefined-file=' + imports, '-Wl,-z,stack-size=1048576', '-o', output],
        EXPORTS.map((name) => '-Wl,--export=' + name));
}

/* The resource script's preprocessor, as the native build runs it for
 * ranquil-rc (C syntax, RC_INVOKED, our headers only). */
export function resourcePreprocessArgs(script, output) {
    return ['clang', '-E', '-xc', '-DRC_INVOKED', '-Iplatform/include', '-Isrc', '-Ires', '-nostdinc', script,
            '-o', output];
}

/* The resource compiler for the browser (tools/rc and its entry), built as a module of its own. */
export const RC_SOURCES = ['tools/rc/rc_compiler.cpp', 'tools/rc/rc_lexer.cpp', 'platform/text/ansi_char.cpp',
                           'platform/web/workbench/rc_entry.cpp'];

export function rcLinkArgs(objects, output) {
    return ['clang++', '--target=wasm32-wasip1', '-Os', '-mexec-model=reactor'].concat(objects, ['-o', output]);
}

/* The identifiers' table of resource_ids.h, as identifiers.cmake writes it. */
export function identifiersTable(header) {
    const kinds = { D: 'Dialog', C: 'Control', M: 'Command' };
    let table = '/* Made from resource_ids.h by the workbench; do not edit. */\n';
    for (const line of header.split('\n')) {
        const m = /^#define[ \t]+(ID([DCM])_[A-Za-z0-9_]+)[ \t]/.exec(line);
        if (m) table += 'IDENTIFIER(' + kinds[m[2]] + ', ' + m[1] + ')\n';
    }
    return table;
}

/* The program's sources built in, as sources.cmake writes them (the trace's places and the source pane). */
export function sourcesTable(files) {
    let table = "/* Made from the program's sources by the workbench; do not edit. */\n";
    for (const name of PROGRAM_SOURCES.concat(PROGRAM_HEADERS).sort()) {
        table += 'SOURCE("' + name + '", R"ranquil_source(' + files[name] + ')ranquil_source")\n';
    }
    return table;
}

/* The compiled resources as C++, as embed.cmake writes them (see embedded.h). */
export function embeddedResources(bytes) {
    let body = '';
    for (let i = 0; i < bytes.length; i++) {
        body += '0x' + bytes[i].toString(16).padStart(2, '0') + ',';
        if (i % 16 === 15) body += '\n    ';
    }
    return '// Generated from the compiled resource script; do not edit.\n' +
        '#include "embedded.h"\n\n' +
        'alignas(4) extern const unsigned char ranquil_resource_data[] = {\n    ' + body + '\n};\n' +
        'extern const size_t ranquil_resource_size = ' + bytes.length + ';\n';
}

/* A file of a tree, by its path; or undefined. */
export function getFile(tree, path) {
    let node = tree;
    for (const part of path.split('/')) {
        if (!node || typeof node !== 'object' || node instanceof Uint8Array) return undefined;
        node = node[part];
    }
    return node;
}

/* Puts a file into a tree at its path, making its folders. */
export function putFile(tree, path, content) {
    const parts = path.split('/');
    let node = tree;
    for (const part of parts.slice(0, -1)) {
        if (!node[part]) node[part] = {};
        node = node[part];
    }
    node[parts[parts.length - 1]] = content;
    return tree;
}
