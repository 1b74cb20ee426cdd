/*
 * The system's browsers and the page served for them: what the browser tests
 * share. Chromium is driven by playwright-core, Firefox (Debian's
 * firefox-esr) by puppeteer-core over WebDriver BiDi; neither package brings
 * a browser of its own. launch() starts the one that $RANQUIL_BROWSER names
 * (chromium, the default, or firefox), or the one given to it, and gives
 * back the same few calls for either: newContext(), then newPage(), and on a
 * page goto, evaluate, waitForFunction, keyboard, mouse, screenshot,
 * setViewportSize and on('pageerror') as Playwright spells them.
 */
'use strict';

const fs = require('fs');
const path = require('path');
const { serve } = require('./serve');

const ROOT = path.join(__dirname, '..', '..');
const BROWSERS = ['chromium', 'firefox'];

function loadModule(name) {
    try {
        return require(path.join(ROOT, 'node_modules', name));
    } catch (e) {
        throw new Error(name + ' is missing: run npm ci in the project folder');
    }
}

/* The first of names that is a program on the PATH. */
function findOnPath(names) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of names) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch (e) {
                /* not here */
            }
        }
    }
    return null;
}

/* chromium from $RANQUIL_CHROMIUM or the PATH. */
function findChromium() {
    if (process.env.RANQUIL_CHROMIUM) return process.env.RANQUIL_CHROMIUM;
    const found = findOnPath(['chromium', 'chromium-browser']);
    if (found) return found;
    throw new Error('chromium was not found on the PATH (install the package chromium, or set RANQUIL_CHROMIUM)');
}

/* firefox-esr from $RANQUIL_FIREFOX or the PATH. */
function findFirefox() {
    if (process.env.RANQUIL_FIREFOX) return process.env.RANQUIL_FIREFOX;
    const found = findOnPath(['firefox-esr', 'firefox']);
    if (found) return found;
    throw new Error('firefox-esr was not found on the PATH (install the package firefox-esr, or set RANQUIL_FIREFOX)');
}

/* The browser a run uses: the one asked for, else $RANQUIL_BROWSER, else chromium. */
function browserName(asked) {
    const name = (asked || process.env.RANQUIL_BROWSER || 'chromium').toLowerCase();
    if (!BROWSERS.includes(name)) {
        throw new Error('no such browser: ' + name + ' (the tests drive ' + BROWSERS.join(' or ') + ')');
    }
    return name;
}

/* Without a network to reach, Chromium is told not to try. */
async function launchChromium() {
    const { chromium } = loadModule('playwright-core');
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--disable-default-apps',
                  '--disable-extensions', '--font-render-hinting=none'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: args });
    browser.ranquilName = 'chromium';
    return browser;
}

/* Playwright's key names that puppeteer spells otherwise. */
const PUPPETEER_KEYS = { ControlOrMeta: 'Control', Space: ' ' };

/* A puppeteer page with the calls of a Playwright page that the tests make. */
class FirefoxPage {
    constructor(page, viewport) {
        this.raw = page;
        this.viewport = viewport;
        const keyName = (k) => PUPPETEER_KEYS[k] || k;
        this.keyboard = {
            /* "Control+Shift+Home": the modifiers held around the last key. */
            press: async (combo) => {
                const parts = combo.split(/\+(?=.)/).map(keyName);
                const key = parts.pop();
                for (const m of parts) await page.keyboard.down(m);
                await page.keyboard.press(key);
                for (const m of parts.reverse()) await page.keyboard.up(m);
            },
            down: (key) => page.keyboard.down(keyName(key)),
            up: (key) => page.keyboard.up(keyName(key)),
            type: (text) => page.keyboard.type(text),
            insertText: (text) => page.keyboard.sendCharacter(text),
        };
        this.mouse = {
            move: (x, y, options) => page.mouse.move(x, y, options),
            down: (options) => page.mouse.down(options),
            up: (options) => page.mouse.up(options),
            click: (x, y, options) => page.mouse.click(x, y, options),
            dblclick: (x, y, options) => page.mouse.click(x, y, Object.assign({ count: 2 }, options)),
            wheel: (dx, dy) => page.mouse.wheel({ deltaX: dx, deltaY: dy }),
        };
    }
    goto(url) { return this.raw.goto(url); }
    /* A script run in each document of the page before its own. */
    addInitScript(fn) { return this.raw.evaluateOnNewDocument(fn); }
    evaluate(fn, arg) { return this.raw.evaluate(fn, arg); }
    waitForFunction(fn, arg, options = {}) {
        const o = { timeout: options.timeout === undefined ? 30000 : options.timeout };
        if (options.polling !== undefined) o.polling = options.polling;
        return this.raw.waitForFunction(fn, o, arg);
    }
    screenshot(options = {}) { return this.raw.screenshot(options); }
    on(event, listener) { this.raw.on(event, listener); }
    viewportSize() { return { width: this.viewport.width, height: this.viewport.height }; }
    async setViewportSize(size) {
        this.viewport = Object.assign({}, this.viewport, size);
        await this.raw.setViewport(this.viewport);
    }
    /* Firefox's own: another devicePixelRatio for a page that is open. */
    async setDeviceScaleFactor(ratio) {
        this.viewport = Object.assign({}, this.viewport, { deviceScaleFactor: ratio });
        await this.raw.setViewport(this.viewport);
    }
    close() { return this.raw.close(); }
}

/* A puppeteer browser context with the calls of a Playwright one. Contexts
 * are made and closed one at a time: Firefox's remote agent can lose a tab
 * that it makes while another context closes (pages side by side do this). */
class FirefoxContext {
    constructor(context, options, serial) {
        this.raw = context;
        this.options = options;
        this.serial = serial;
    }
    async newPage() {
        const v = this.options.viewport || { width: 800, height: 600 };
        const viewport = { width: v.width, height: v.height, deviceScaleFactor: this.options.deviceScaleFactor || 1 };
        const page = await this.serial(() => this.raw.newPage());
        await page.setViewport(viewport);
        return new FirefoxPage(page, viewport);
    }
    /* Firefox lets a page of the loopback address use the clipboard as it is. */
    async grantPermissions() {}
    close() { return this.serial(() => this.raw.close()); }
}

async function launchFirefox() {
    const puppeteer = loadModule('puppeteer-core');
    const browser = await puppeteer.launch({
        browser: 'firefox', headless: true, executablePath: findFirefox(),
        extraPrefsFirefox: {
            // No network: nothing to update, report or fetch.
            'app.update.enabled': false, 'browser.safebrowsing.malware.enabled': false,
            'browser.safebrowsing.phishing.enabled': false, 'datareporting.policy.dataSubmissionEnabled': false,
            'network.captive-portal-service.enabled': false, 'network.connectivity-service.enabled': false,
            // The clipboard's read and write without a prompt.
            'dom.events.asyncClipboard.readText': true, 'dom.events.testing.asyncClipboard': true,
        },
    });
    let queue = Promise.resolve();
    const serial = (step) => {
        const done = queue.then(step);
        queue = done.catch(() => {});
        return done;
    };
    return {
        ranquilName: 'firefox',
        raw: browser,
        newContext: async (options = {}) =>
            new FirefoxContext(await serial(() => browser.createBrowserContext()), options, serial),
        version: () => browser.version(),
        close: () => browser.close(),
    };
}

/* One browser for a whole run: options.browser, else $RANQUIL_BROWSER, else chromium. */
async function launch(options = {}) {
    return browserName(options.browser) === 'firefox' ? launchFirefox() : launchChromium();
}

/* The web build's page (its folder, build/page), served on a free port of the loopback interface;
 * log(name, ...) hears of each file sent (serve.js). */
async function servePage(dir, log = null) {
    const pageDir = dir || process.env.RANQUIL_WEB_DIR || path.join(ROOT, 'build', 'page');
    for (const name of ['index.html', 'ranquil.js', 'ranquil.wasm']) {
        if (!fs.existsSync(path.join(pageDir, name))) {
            throw new Error('the page is not built: ' + path.join(pageDir, name) +
                            ' is missing (cmake --preset web && cmake --build --preset web)');
        }
    }
    const server = await serve(pageDir, 0, log);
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

/* Another devicePixelRatio for a page that is open, as zooming or another
 * screen gives it: Firefox's viewport, or Chromium's device metrics. */
async function setDeviceScaleFactor(context, page, ratio) {
    if (page.setDeviceScaleFactor) {
        await page.setDeviceScaleFactor(ratio);
        return;
    }
    /* The override lasts as long as its session: one for the page, kept open.
     * Chromium looks at its media queries again on a resize, which a zoom
     * brings and the override alone does not: a pixel narrower, then back. */
    const size = page.viewportSize();
    if (!page.ranquilMetrics) page.ranquilMetrics = await context.newCDPSession(page);
    for (const width of [size.width - 1, size.width]) {
        await page.ranquilMetrics.send('Emulation.setDeviceMetricsOverride',
                                       { width: width, height: size.height, deviceScaleFactor: ratio, mobile: false });
    }
}

/* One browser and one served page for the tests of a file (node:test's
 * before and after): shared.browser and shared.served.url once started. */
function sharePage(before, after, options = {}) {
    const shared = {};
    before(async () => {
        shared.served = await servePage();
        shared.browser = await launch(options);
    });
    after(async () => {
        if (shared.browser) await shared.browser.close();
        if (shared.served) shared.served.server.close();
    });
    return shared;
}

module.exports = { ROOT, BROWSERS, launch, browserName, servePage, openProgram, setDeviceScaleFactor, findChromium,
                   findFirefox, sharePage };
