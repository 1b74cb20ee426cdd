/*
 * The system's Chromium, driven by playwright-core (no browser of its own),
 * and the page served for it: what the browser tests share.
 */
'use strict';

const fs = require('fs');
const path = require('path');
const { serve } = require('./serve');

const ROOT = path.join(__dirname, '..', '..');

function loadPlaywright() {
    try {
        return require(path.join(ROOT, 'node_modules', 'playwright-core'));
    } catch (e) {
        throw new Error('playwright-core is missing: run npm ci in the project folder');
    }
}

/* chromium from $RANQUIL_CHROMIUM or the PATH. */
function findChromium() {
    if (process.env.RANQUIL_CHROMIUM) return process.env.RANQUIL_CHROMIUM;
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch (e) {
                /* not here */
            }
        }
    }
    throw new Error('chromium was not found on the PATH (install the package chromium, or set RANQUIL_CHROMIUM)');
}

/* One browser for a whole run; without a network to reach, it is told not to try. */
async function launch() {
    const { chromium } = loadPlaywright();
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--disable-default-apps',
                  '--disable-extensions', '--font-render-hinting=none'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    return chromium.launch({ executablePath: findChromium(), headless: true, args: args });
}

/* The web build's page, served on a free port of the loopback interface. */
async function servePage(dir) {
    const pageDir = dir || process.env.RANQUIL_WEB_DIR || path.join(ROOT, 'build', 'web');
    for (const name of ['index.html', 'ranquil.js', 'ranquil.wasm']) {
        if (!fs.existsSync(path.join(pageDir, name))) {
            throw new Error('the page is not built: ' + path.join(pageDir, name) +
                            ' is missing (cmake --preset web && cmake --build --preset web)');
        }
    }
    const server = await serve(pageDir);
    return { server: server, url: 'http://127.0.0.1:' + server.address().port + '/' };
}

/* A page of its own for one run of the program, started and waiting for input. */
async function openProgram(browser, url, options = {}) {
    const context = await browser.newContext(Object.assign({ viewport: { width: 800, height: 600 } }, options));
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: url.replace(/\/$/, '') });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (err) => problems.push(String(err)));
    await page.goto(url);
    await page.waitForFunction(() => window.ranquil && window.ranquil.state().windows.length > 0 &&
                                     window.ranquil.state().waiting, null, { timeout: 30000 });
    return { context: context, page: page, problems: problems };
}

/* One browser and one served page for the tests of a file (node:test's
 * before and after): shared.browser and shared.served.url once started. */
function sharePage(before, after) {
    const shared = {};
    before(async () => {
        shared.served = await servePage();
        shared.browser = await launch();
    });
    after(async () => {
        if (shared.browser) await shared.browser.close();
        if (shared.served) shared.served.server.close();
    });
    return shared;
}

module.exports = { ROOT, launch, servePage, openProgram, findChromium, sharePage };
