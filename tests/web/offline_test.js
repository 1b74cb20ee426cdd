/*
 * The page without a network, in the system's Chromium or Firefox
 * ($RANQUIL_BROWSER): after a first visit its service worker keeps the
 * page's files (and nothing else), the page loads and runs with the server
 * gone, and a new build on the server replaces the kept one at the next
 * visit online, never mixed with it; the compiler that the workbench kept
 * before there was a service worker is taken over. And the workbench's compressed
 * copies, the compiler's among them: each unpacks to its file.
 *
 *   node --test tests/web/offline_test.js   (the page from build/page or $RANQUIL_WEB_DIR)
 */
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { after, before, describe, it } = require('node:test');
const { ROOT, launch } = require('./browser');
const { stoppableServer, cachesOf, waitForCaches, waitForWorker, groupsOf } = require('./offline');

const PAGE = process.env.RANQUIL_WEB_DIR || path.join(ROOT, 'build', 'page');

function sha256(bytes) {
    return crypto.createHash('sha256').update(bytes).digest('hex');
}

/* The page running, with the loading box gone. */
function waitForProgram(page) {
    return page.waitForFunction(() => window.ranquil && window.ranquil.state().windows.length > 0 &&
                                window.ranquil.state().waiting && document.querySelector('#loading').hidden,
                                null, { timeout: 30000 });
}

/* Another build of the page in folder dir, as the next build would write
 * it: page.js changed, the build's name and the page's cache with it. */
function writeNewBuild(dir) {
    const read = (name) => fs.readFileSync(path.join(dir, name), 'utf8');
    const write = (name, text) => {
        fs.writeFileSync(path.join(dir, name), text);
        fs.rmSync(path.join(dir, name + '.gz'), { force: true });
    };
    let worker = read('service_worker.js');
    const groups = groupsOf(worker);
    const oldBuild = /const BUILD = '([0-9a-f]+)'/.exec(worker)[1];
    const newBuild = 'feedfacefeedface';
    const newCache = 'ranquil-page-' + newBuild;

    const script = read('page.js') + '\nwindow.ranquilNewBuild = true;\n';
    write('page.js', script);
    const index = read('index.html').replace(oldBuild, newBuild);
    write('index.html', index);
    worker = worker.replace("'" + oldBuild + "'", "'" + newBuild + "'")
        .replace(groups.page.cache, newCache)
        .replace(groups.page.files['page.js'], sha256(script))
        .replace(groups.page.files['index.html'], sha256(index));
    write('service_worker.js', worker);
    return { oldCache: groups.page.cache, newCache };
}

describe('the page offline', () => {
    let browser;
    let server;
    let context;
    let groups;
    /* A copy of the page's own files, for a new build to be written over; the workbench is the build's. */
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ranquil-offline-'));

    before(async () => {
        for (const name of fs.readdirSync(PAGE)) {
            if (name === 'workbench') fs.symlinkSync(path.join(PAGE, name), path.join(dir, name));
            else fs.copyFileSync(path.join(PAGE, name), path.join(dir, name));
        }
        groups = groupsOf(fs.readFileSync(path.join(dir, 'service_worker.js'), 'utf8'));
        server = await stoppableServer(dir);
        browser = await launch();
        context = await browser.newContext({ viewport: { width: 800, height: 600 } });
    });
    after(async () => {
        if (browser) await browser.close();
        if (server) server.close();
        fs.rmSync(dir, { recursive: true, force: true });
    });

    it('keeps the page\'s files, and nothing else, and loads and runs with the server gone', async () => {
        const page = await context.newPage();
        const problems = [];
        page.on('pageerror', (err) => problems.push(String(err)));
        await page.goto(server.url);
        await waitForProgram(page);
        await waitForWorker(page);
        /* Nothing of the workbench until it is opened; nothing asked with a query. */
        await page.evaluate(() => fetch('page.js?x=1').then((r) => r.text()));
        const kept = await cachesOf(page);
        assert.deepStrictEqual(kept, { [groups.page.cache]: Object.keys(groups.page.files).sort() });

        await server.stop();
        await page.goto(server.url);
        await waitForProgram(page);
        assert.ok(await page.evaluate(() => [...document.querySelectorAll('button')]
            .some((b) => b.textContent === 'Change the program')), 'the workbench\'s button is there');
        /* It runs: a name typed and added. */
        await page.keyboard.type('Offline');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => JSON.stringify(window.ranquil.state()).includes('"Offline"'));
        assert.deepStrictEqual(problems, []);
        await page.close();
        await server.start();
    });

    it('takes a new build from the server at the next visit, whole, and keeps it in place of the old', async () => {
        const { oldCache, newCache } = writeNewBuild(dir);
        const page = await context.newPage();
        await page.goto(server.url);
        await waitForProgram(page);
        assert.strictEqual(await page.evaluate(() => window.ranquilNewBuild), true,
                           'the old worker gave the new build\'s index.html its own page.js');
        const kept = await waitForCaches(page, (c) => newCache in c && !(oldCache in c), 'the new build\'s cache',
                                         60000, [newCache]);
        assert.deepStrictEqual(Object.keys(kept), [newCache]);
        assert.deepStrictEqual(kept[newCache], Object.keys(groups.page.files).sort());

        await server.stop();
        await page.goto(server.url);
        await waitForProgram(page);
        assert.strictEqual(await page.evaluate(() => window.ranquilNewBuild), true, 'offline, the new build');
        await page.close();
        await server.start();
    });

    it('takes over the compiler that the workbench kept before there was a service worker, unfetched', async () => {
        const fresh = await browser.newContext({ viewport: { width: 800, height: 600 } });
        const page = await fresh.newPage();
        /* A page of the origin that registers nothing: the cache as the workbench's worker left it. */
        await page.goto(server.url + 'LiberationSans-LICENSE.txt');
        const kept = Object.keys(groups.compiler.files).filter((f) => !f.endsWith('.js'));
        await page.evaluate(async (files) => {
            const cache = await caches.open('ranquil-workbench-1');
            for (const f of files) await cache.put(f, await fetch(f));
        }, kept);
        const fetched = [];
        server.log = (name) => fetched.push(name);
        await page.goto(server.url);
        await waitForWorker(page);
        const now = await waitForCaches(page, (c) => (c[groups.compiler.cache] || []).length === kept.length + 1,
                                        'the compiler\'s cache', 120000, [groups.compiler.cache]);
        assert.ok(!('ranquil-workbench-1' in now), 'the old cache is gone');
        assert.deepStrictEqual(fetched.filter((f) => kept.includes(f)), [], 'nothing of the kept compiler fetched again');
        server.log = null;
        await fresh.close();
    });
});

/* The page's own files have theirs checked with the page (page_test.js). */
describe('the workbench\'s compressed copies', () => {
    it('has NAME.gz beside each file of the workbench, the compiler\'s among them, each unpacking to its file', () => {
        const files = [];
        const walk = (d) => {
            for (const e of fs.readdirSync(d, { withFileTypes: true })) {
                const p = path.join(d, e.name);
                if (e.isDirectory()) walk(p);
                else if (!e.name.endsWith('.gz')) files.push(p);
            }
        };
        walk(path.join(PAGE, 'workbench'));
        assert.ok(files.some((f) => f.endsWith(path.join('clang', 'llvm.core.wasm'))), 'the compiler is in the page');
        for (const file of files) {
            const packed = file + '.gz';
            assert.ok(fs.existsSync(packed), path.relative(PAGE, packed) + ' is written');
            assert.ok(zlib.gunzipSync(fs.readFileSync(packed)).equals(fs.readFileSync(file)),
                      path.relative(PAGE, packed) + ' unpacks to its file');
        }
    });
});
