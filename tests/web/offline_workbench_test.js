/*
 * The workbench without a network, in the system's Chromium or Firefox
 * ($RANQUIL_BROWSER): opened once online, it comes with the compiler
 * compressed (the progress counts the unpacked bytes, to the compiler's
 * whole size) and its service worker keeps it; then, with the server gone,
 * a reload opens it again with the reader's edit kept, and Build and run
 * compiles the edit and runs it.
 *
 *   node --test tests/web/offline_workbench_test.js   (the page from build/page or $RANQUIL_WEB_DIR)
 */
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');
const { ROOT, launch } = require('./browser');
const { stoppableServer, waitForCaches, waitForWorker, groupsOf } = require('./offline');

const PAGE = process.env.RANQUIL_WEB_DIR || path.join(ROOT, 'build', 'page');
const BUILD_TIMEOUT = 240000; /* the first build fetches the compiler (about 100 MB) */

async function openWorkbench(page) {
    await page.waitForFunction(() => window.ranquil && window.ranquil.state().waiting, null, { timeout: 30000 });
    await page.evaluate(() => [...document.querySelectorAll('button')]
        .find((b) => b.textContent === 'Change the program').click());
    await page.waitForFunction(() => window.ranquilWorkbench, null, { timeout: 30000 });
}

describe('the workbench offline', () => {
    let browser;
    let server;
    const sent = new Map(); /* file -> { bytes, encoding } as the server last sent it */

    before(async () => {
        server = await stoppableServer(PAGE);
        server.log = (name, bytes, size, encoding) => sent.set(name, { bytes, encoding });
        browser = await launch();
    });
    after(async () => {
        if (browser) await browser.close();
        if (server) server.close();
    });

    it('opened once, builds and runs the reader\'s edit with the server gone', async () => {
        const groups = groupsOf(fs.readFileSync(path.join(PAGE, 'service_worker.js'), 'utf8'));
        const compiler = Object.keys(groups.compiler.files);
        const unpacked = compiler.filter((f) => f.endsWith('.wasm') || f.endsWith('.tar'))
            .reduce((sum, f) => sum + fs.statSync(path.join(PAGE, f)).size, 0);
        const sources = JSON.parse(fs.readFileSync(path.join(PAGE, 'workbench', 'sources.json'), 'utf8'));
        const edited = sources.program['src/main_dialog.cpp'].replace('Do you want to delete this item',
                                                                       'Gone for good, even offline?');

        const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
        const page = await context.newPage();
        const problems = [];
        page.on('pageerror', (err) => problems.push(String(err)));
        await page.goto(server.url);
        await waitForWorker(page);
        await page.evaluate((text) => localStorage.setItem('ranquil.workbench.edits',
                                                           JSON.stringify({ 'src/main_dialog.cpp': text })), edited);
        await openWorkbench(page);
        await page.waitForFunction(() => /The compiler is ready/.test(document.querySelector('.wb-status').textContent),
                                   null, { timeout: BUILD_TIMEOUT });
        /* It came compressed, and the progress counted its unpacked bytes, all of them. */
        const core = sent.get('workbench/clang/llvm.core.wasm');
        assert.strictEqual(core.encoding, 'gzip');
        assert.strictEqual(core.bytes, fs.statSync(path.join(PAGE, 'workbench/clang/llvm.core.wasm.gz')).size);
        assert.deepStrictEqual(await page.evaluate(() => window.ranquilWorkbench.progress),
                               { done: unpacked, total: unpacked });
        /* Kept: every file of the workbench and its compiler. */
        await waitForCaches(page, (c) => [groups.workbench, groups.compiler].every((g) =>
            c[g.cache] && c[g.cache].length === Object.keys(g.files).length), 'the workbench\'s files kept', 60000,
            [groups.workbench.cache, groups.compiler.cache]);
        await page.close();

        await server.stop();
        const offline = await context.newPage();
        offline.on('pageerror', (err) => problems.push(String(err)));
        await offline.goto(server.url);
        await openWorkbench(offline);
        assert.strictEqual(await offline.evaluate(() => window.ranquilWorkbench.files['src/main_dialog.cpp']), edited,
                           'the reader\'s edit is kept');
        await offline.evaluate(() => [...document.querySelectorAll('button')]
            .find((b) => b.textContent === 'Build and run').click());
        await offline.waitForFunction(() => /runs\.$|failed|could not/.test(document.querySelector('.wb-status').textContent),
                                      null, { timeout: BUILD_TIMEOUT });
        const status = await offline.evaluate(() => document.querySelector('.wb-status').textContent);
        assert.match(status, /the program runs\.$/, status);
        assert.deepStrictEqual(await offline.evaluate(() => window.ranquilWorkbench.timings.builds[0].compiled),
                               ['src/main_dialog.cpp', 'platform/program/program_sources.cpp']);
        await offline.waitForFunction(() => window.ranquil.state().windows.length > 0 && window.ranquil.state().waiting,
                                      null, { timeout: 30000 });
        assert.deepStrictEqual(problems, []);
        await offline.close();
        await context.close();
        await server.start();
    });
});
