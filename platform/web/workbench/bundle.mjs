/*
 * Bundles the workbench's scripts (the page's, the build's worker, the program's worker) with esbuild (npm, pinned):
 *   node bundle.mjs SOURCE_DIR OUT_DIR
 * The compiler (clang/bundle.js) stays a file of its own, loaded by the
 * worker when the reader first opens the editor; so does binaryen,
 * loaded only in a browser without JavaScript Promise Integration, which
 * changes only with its package and is bundled on its own:
 *   node bundle.mjs --binaryen OUT_DIR    OUT_DIR/binaryen.js
 */
import * as esbuild from 'esbuild';
import path from 'node:path';

const [sourceDir, outDir] = process.argv.slice(2);
const common = { bundle: true, format: 'esm', minify: true, logLevel: 'warning', target: ['es2022'] };
if (sourceDir === '--binaryen') {
    /* npm's binaryen, with its WebAssembly inside; what it imports only under Node.js stays out. */
    await esbuild.build(Object.assign({}, common, {
        stdin: { contents: "export { default } from 'binaryen';", resolveDir: process.cwd() },
        outfile: path.join(outDir, 'binaryen.js'), external: ['node:*'],
    }));
} else {
    await esbuild.build(Object.assign({}, common, {
        entryPoints: [path.join(sourceDir, 'workbench.js')], outfile: path.join(outDir, 'workbench.js'),
    }));
    await esbuild.build(Object.assign({}, common, {
        entryPoints: [path.join(sourceDir, 'build_worker.js')], outfile: path.join(outDir, 'build_worker.js'),
        external: ['./clang/bundle.js', './binaryen.js'],
    }));
    await esbuild.build(Object.assign({}, common, {
        entryPoints: [path.join(sourceDir, 'program_worker.js')], outfile: path.join(outDir, 'program_worker.js'),
    }));
}
