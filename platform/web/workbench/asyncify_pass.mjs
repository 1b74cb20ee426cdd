/*
 * Binaryen's asyncify pass over the reader's linked program, for a browser
 * without JavaScript Promise Integration: every function that can reach
 * one of the waiting imports, or an indirect call (a dialog procedure, a
 * window's procedure), learns to unwind and rewind (asyncify.js is the
 * host's half). The build's worker runs it in the browser; tests/web/measure
 * runs it the same way in Node.js.
 *
 *   asyncifyPass(binaryen, wasm, ['page_wait', ...]) -> the new module's bytes
 *
 * binaryen: npm's, as its module gives it. The functions' names stay, for
 * a crash's report. Nothing is optimised after the pass: the program comes
 * out about twice its size (it is never downloaded), and binaryen's
 * clean-up passes would halve the growth but add as much time to each build
 * as the pass takes, for no speed that the browser's own compiler does not
 * find (tests/web/measure --workbench has the figures).
 */
export function asyncifyPass(binaryen, wasm, waitingImports) {
    const module = binaryen.readBinary(wasm); /* with the features that the linker wrote down */
    try {
        binaryen.setOptimizeLevel(0);
        binaryen.setShrinkLevel(0);
        binaryen.setDebugInfo(true);
        binaryen.setPassArgument('asyncify-imports', waitingImports.map((name) => 'env.' + name).join(','));
        module.runPasses(['asyncify']);
        return module.emitBinary();
    } finally {
        module.dispose();
    }
}
