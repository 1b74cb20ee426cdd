/*
 * The page as a window manager on any screen, in the browser that
 * $RANQUIL_BROWSER names (chromium or firefox): the dialogs laid out in the
 * desktop's base units at every devicePixelRatio, and again when the ratio
 * changes while the page is open; windows that stay within reach on small
 * and large screens, whatever is dragged, opened or resized; the caption's
 * minimize box; and the page's progress until its first frame.
 *
 *   RANQUIL_BROWSER=firefox node --test tests/web/window_test.js
 *   (the page from build/page, or $RANQUIL_WEB_DIR)
 */
'use strict';

const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { after, before, describe, it } = require('node:test');
const { ROOT, openProgram, setDeviceScaleFactor, sharePage } = require('./browser');

const shared = sharePage(before, after);

/* The templates' sizes in dialog units, from the resource script. */
function templateSize(name) {
    const rc = fs.readFileSync(path.join(ROOT, 'res', 'ranquil.rc'), 'latin1');
    const m = new RegExp('^' + name + '\\s+DIALOG(?:EX)?\\s+\\d+\\s*,\\s*\\d+\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)', 'm').exec(rc);
    assert.ok(m, name + ' in res/ranquil.rc');
    return [Number(m[1]), Number(m[2])];
}

/* The platform's rounding of dialog units to pixels. */
const toPixels = (units, base, per) => Math.floor((units * base + (per >> 1)) / per);

/* The desktop program's base units for Liberation Sans at 8 points, at 96
 * dots per inch times the ratio, as its font metrics program measures them. */
const DESKTOP_BASE_UNITS = [
    [1, [6, 13]], [1.25, [8, 15]], [1.5, [9, 19]], [1.75, [11, 23]],
    [2, [12, 25]], [2.5, [16, 31]], [3, [19, 36]],
];

const state = (page) => page.evaluate(() => window.ranquil.state());
const windowOf = (s, caption) => s.windows.find((w) => w.caption === caption);
const desktopSize = (page) => page.evaluate(() => window.ranquil.desktopSize());
const pointOf = (page, x, y) => page.evaluate(([x, y]) => window.ranquil.pointOf(x, y), [x, y]);

async function settled(page) {
    await page.waitForFunction(() => window.ranquil.state().waiting, null, { timeout: 10000 });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

/* The caption's part left of its boxes that is on the desktop: [left, right). */
function grip(w, d) {
    const c = w.captionRect;
    return [Math.max(c[0], 0), Math.min(Math.min(w.minimizeBox[0], w.closeBox[0]), d[0])];
}

/* Drags a window by its caption's grip, by dx, dy CSS pixels, or to the
 * browser's edge: held at the grip's end away from where it goes. */
async function dragCaption(page, w, dx, dy) {
    const c = w.captionRect;
    const [left, right] = grip(w, await desktopSize(page));
    const x = dx > 0 ? left + 2 : dx < 0 ? right - 3 : (left + right) >> 1;
    const from = await pointOf(page, x, c[1] + (c[3] >> 1));
    const view = page.viewportSize();
    const to = (f, d, size) => Math.max(0, Math.min(size - 1, f + d));
    await page.mouse.move(from[0], from[1]);
    await page.mouse.down();
    await page.mouse.move(to(from[0], dx / 2, view.width), to(from[1], dy / 2, view.height));
    await page.mouse.move(to(from[0], dx, view.width), to(from[1], dy, view.height));
    await page.mouse.up();
    await settled(page);
}

/* A point of the window's is reachable when the browser finds the window
 * there, the page scrolled to it if it is beyond the browser's view. */
async function reachable(page, w, x, y) {
    return page.evaluate(([x, y, h]) => {
        let [px, py] = window.ranquil.pointOf(x, y);
        if (px < 0 || py < 0 || px >= innerWidth || py >= innerHeight) {
            document.body.scrollBy(px - innerWidth / 2, py - innerHeight / 2);
            [px, py] = window.ranquil.pointOf(x, y);
        }
        const at = document.elementFromPoint(px, py);
        document.body.scrollTo(0, 0);
        return !!at && !!at.closest('.window') && at.closest('.window').dataset.handle === String(h);
    }, [x, y, w.h]);
}

async function assertWhollyReachable(page, w, what) {
    const d = await desktopSize(page);
    const o = w.outer;
    assert.ok(o[0] >= 0 && o[1] >= 0 && o[0] + o[2] <= d[0] && o[1] + o[3] <= d[1],
              what + ': the window ' + JSON.stringify(o) + ' within the desktop ' + JSON.stringify(d));
    for (const c of w.controls) {
        if (!c.visible || !c.rect[2]) continue;
        const x = w.client[0] + c.rect[0] + (c.rect[2] >> 1);
        const y = w.client[1] + c.rect[1] + (c.rect[3] >> 1);
        assert.ok(await reachable(page, w, x, y), what + ': control ' + c.id + ' ' + JSON.stringify(c.text) + ' under the pointer');
    }
}

/* A grip of the caption (two captions' height wide, beside its boxes) stands on the desktop and under the pointer. */
async function assertGrip(page, w, what) {
    const d = await desktopSize(page);
    const c = w.captionRect;
    const [left, right] = grip(w, d);
    assert.ok(right - left >= 2 * c[3], what + ': ' + (right - left) + ' pixels of the caption on the desktop');
    assert.ok(c[1] >= 0 && c[1] + c[3] <= d[1], what + ': the caption within the desktop\'s height');
    assert.ok(await reachable(page, w, (left + right) >> 1, c[1] + (c[3] >> 1)), what + ': the caption under the pointer');
}

/* Whether the browser shows a window's canvas as drawn, one backing pixel
 * on each device pixel, not resampled: in a screenshot of the page, in
 * device pixels, each pixel of the window is the canvas's own there, or
 * (where the browser's layout cannot place the canvas exactly, and a seam
 * of its tiles moves a row) the canvas's a pixel away; its outermost pixels
 * may blend into the desktop. A blurred window shows blends everywhere. */
async function assertShownAsDrawn(page, w, what) {
    /* Chromium's ratio, where the test set it through its own session, is
     * kept by a capture on that session (the page's screenshot resets it). */
    const shot = page.ranquilMetrics ? (await page.ranquilMetrics.send('Page.captureScreenshot', { format: 'png' })).data
                                     : Buffer.from(await page.screenshot()).toString('base64');
    const found = await page.evaluate(async ([h, png]) => {
        const canvas = document.querySelector('.window[data-handle="' + h + '"] canvas');
        const own = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const whole = document.createElement('canvas');
        whole.width = image.naturalWidth;
        whole.height = image.naturalHeight;
        const ctx = whole.getContext('2d');
        ctx.drawImage(image, 0, 0);
        const r = canvas.getBoundingClientRect();
        const x0 = Math.round(r.left * devicePixelRatio), y0 = Math.round(r.top * devicePixelRatio);
        const seen = ctx.getImageData(x0, y0, canvas.width, canvas.height).data;
        const [width, height] = [canvas.width, canvas.height];
        const same = (a, i, b, j) => a[i] === b[j] && a[i + 1] === b[j + 1] && a[i + 2] === b[j + 2];
        let exact = 0, blended = 0;
        for (let y = 0; y < height; y++) {
            for (let x = 0; x < width; x++) {
                const i = 4 * (y * width + x);
                if (same(seen, i, own, i)) {
                    exact++;
                    continue;
                }
                let near = false;
                for (let dy = -1; dy <= 1 && !near; dy++) {
                    for (let dx = -1; dx <= 1 && !near; dx++) {
                        const [u, v] = [x + dx, y + dy];
                        if (u >= 0 && v >= 0 && u < width && v < height) near = same(seen, i, own, 4 * (v * width + u));
                    }
                }
                if (!near && x > 0 && y > 0 && x < width - 1 && y < height - 1) blended++;
            }
        }
        return { exact: exact, blended: blended, of: width * height };
    }, [w.h, shot]);
    assert.strictEqual(found.blended, 0, what + ': ' + found.blended + ' of ' + found.of + ' pixels blended');
    assert.ok(found.exact > 0.9 * found.of, what + ': only ' + found.exact + ' of ' + found.of + ' pixels as drawn');
}

describe('the page on ' + (process.env.RANQUIL_BROWSER || 'chromium'), () => {
    it('lays the dialogs out in the desktop\'s base units at every devicePixelRatio', async () => {
        const [cx, cy] = templateSize('IDD_MAIN');
        for (const [ratio, base] of DESKTOP_BASE_UNITS) {
            const { context, page } = await openProgram(shared.browser, shared.served.url, { deviceScaleFactor: ratio });
            try {
                const s = await state(page);
                assert.strictEqual(s.dpr, ratio);
                const main = windowOf(s, 'Ranquil!');
                assert.deepStrictEqual(main.base, base, 'the base units at ' + ratio);
                assert.deepStrictEqual(main.client.slice(2), [toPixels(cx, base[0], 4), toPixels(cy, base[1], 8)],
                                       'the client area at ' + ratio);
                await settled(page);
                await assertShownAsDrawn(page, main, 'shown at ' + ratio);
            } finally {
                await context.close();
            }
        }
    });

    it('lays the windows out again, drawn at device pixels, when the ratio changes while the page is open', async () => {
        const [cx, cy] = templateSize('IDD_MAIN');
        const { context, page } = await openProgram(shared.browser, shared.served.url);
        try {
            await page.keyboard.type('kept');
            await page.keyboard.press('Enter');
            await page.keyboard.type('typed');
            await settled(page);
            const ratios = DESKTOP_BASE_UNITS.slice(1).concat([DESKTOP_BASE_UNITS[0]]);
            for (const [ratio, base] of ratios) {
                await setDeviceScaleFactor(context, page, ratio);
                await page.waitForFunction((r) => window.ranquil.state().dpr === r, ratio, { timeout: 10000 });
                await page.waitForFunction((b) => {
                    const w = window.ranquil.state().windows[0];
                    return w && w.base[0] === b[0] && w.base[1] === b[1];
                }, base, { timeout: 10000 });
                await settled(page);
                const s = await state(page);
                const main = windowOf(s, 'Ranquil!');
                assert.deepStrictEqual(main.client.slice(2), [toPixels(cx, base[0], 4), toPixels(cy, base[1], 8)],
                                       'the client area at ' + ratio);
                assert.deepStrictEqual(main.controls.find((c) => c.id === 102).items, ['kept']);
                assert.strictEqual(main.controls.find((c) => c.id === 100).text, 'typed');
                /* One backing pixel on each device pixel: drawn anew, not a picture scaled. */
                const canvas = await page.evaluate((h) => {
                    const c = document.querySelector('.window[data-handle="' + h + '"] canvas');
                    const r = c.getBoundingClientRect();
                    return { backing: [c.width, c.height], shown: [r.width * devicePixelRatio, r.height * devicePixelRatio] };
                }, main.h);
                assert.deepStrictEqual(canvas.backing, main.outer.slice(2), 'the canvas at ' + ratio);
                for (let i = 0; i < 2; i++) {
                    assert.ok(Math.abs(canvas.shown[i] - canvas.backing[i]) < 1, 'shown at its size at ' + ratio + ': ' + JSON.stringify(canvas));
                }
                await assertShownAsDrawn(page, main, 'redrawn at ' + ratio);
                await assertWhollyReachable(page, main, 'at ' + ratio);
            }
        } finally {
            await context.close();
        }
    });

    for (const [width, height] of [[320, 480], [375, 667], [1280, 800]]) {
        it('keeps every window within reach on a screen of ' + width + 'x' + height, async () => {
            const { context, page } = await openProgram(shared.browser, shared.served.url, { viewport: { width, height } });
            try {
                await settled(page);
                let main = windowOf(await state(page), 'Ranquil!');
                await assertWhollyReachable(page, main, 'the fresh dialog');

                /* Dragged past each edge, the caption keeps a grip; dragged back by it, the window is whole again. */
                for (const [dx, dy] of [[2 * width, 0], [0, 2 * height], [-2 * width, 0], [0, -2 * height]]) {
                    const before = main.outer;
                    await dragCaption(page, main, dx, dy);
                    main = windowOf(await state(page), 'Ranquil!');
                    assert.notDeepStrictEqual(main.outer, before, 'dragged by ' + dx + ', ' + dy + ': it moved');
                    await assertGrip(page, main, 'dragged by ' + dx + ', ' + dy);
                }
                const d = await desktopSize(page);
                const dpr = (await state(page)).dpr;
                await dragCaption(page, main, ((d[0] - main.outer[2]) / 2 - main.outer[0]) / dpr,
                                  ((d[1] - main.outer[3]) / 2 - main.outer[1]) / dpr);
                main = windowOf(await state(page), 'Ranquil!');
                await assertWhollyReachable(page, main, 'dragged back');

                /* The question opens over the dialog, and its buttons are within reach. */
                await page.keyboard.press('Escape');
                await settled(page);
                const question = (await state(page)).windows.find((w) => w.h !== main.h);
                assert.ok(question, 'the question opened');
                await assertWhollyReachable(page, question, 'the question');
                const no = question.controls.find((c) => /No/.test(c.text));
                const p = await pointOf(page, question.client[0] + no.rect[0] + (no.rect[2] >> 1), question.client[1] + no.rect[1] + (no.rect[3] >> 1));
                await page.mouse.click(p[0], p[1]);
                await settled(page);
                assert.strictEqual((await state(page)).windows.length, 1, 'No answered: the question closed');

                /* The trace pane opened, the browser narrowed and turned: the dialog moves into view. */
                await page.evaluate(() => document.querySelector('.trace-toggle').click());
                await settled(page);
                await page.setViewportSize({ width: Math.round(width * 0.8), height: height });
                await settled(page);
                await page.setViewportSize({ width: height, height: width });
                await settled(page);
                main = windowOf(await state(page), 'Ranquil!');
                const turned = await desktopSize(page);
                if (main.outer[2] <= turned[0] && main.outer[3] <= turned[1]) {
                    await assertWhollyReachable(page, main, 'turned, with the trace open');
                } else {
                    await assertGrip(page, main, 'turned, with the trace open');
                }
                await page.evaluate(() => document.querySelector('.trace-toggle').click());
                await settled(page);
            } finally {
                await context.close();
            }
        });
    }

    it('minimizes the dialog to a button on the desktop that brings it back', async () => {
        const { context, page } = await openProgram(shared.browser, shared.served.url);
        try {
            let main = windowOf(await state(page), 'Ranquil!');
            assert.ok(main.minimizeBox[2] > 0 && main.maximizeBox[2] > 0, 'both boxes, as the template\'s style asks');
            const box = (b) => pointOf(page, b[0] + (b[2] >> 1), b[1] + (b[3] >> 1));
            /* The maximize box is greyed: a click on it changes nothing. */
            let p = await box(main.maximizeBox);
            await page.mouse.click(p[0], p[1]);
            await settled(page);
            assert.deepStrictEqual(windowOf(await state(page), 'Ranquil!').outer, main.outer);
            p = await box(main.minimizeBox);
            await page.mouse.click(p[0], p[1]);
            await settled(page);
            main = windowOf(await state(page), 'Ranquil!');
            assert.strictEqual(main.minimized, true);
            assert.ok(await page.evaluate((h) => document.querySelector('.window[data-handle="' + h + '"]').hidden, main.h),
                      'the window is put away');
            const tile = await page.evaluate(() => {
                const b = document.querySelector('#tray button');
                const r = b.getBoundingClientRect();
                return { text: b.textContent, x: r.left + r.width / 2, y: r.top + r.height / 2 };
            });
            assert.strictEqual(tile.text, 'Ranquil!');
            await page.mouse.click(tile.x, tile.y);
            await settled(page);
            main = windowOf(await state(page), 'Ranquil!');
            assert.strictEqual(main.minimized, false);
            assert.strictEqual(await page.evaluate(() => document.querySelectorAll('#tray button').length), 0);
            await page.keyboard.type('back');
            await settled(page);
            assert.strictEqual(windowOf(await state(page), 'Ranquil!').controls.find((c) => c.id === 100).text, 'back',
                               'the keys reach the dialog again');
        } finally {
            await context.close();
        }
    });

    it('says it is loading, with the bytes come so far, until the first frame', async () => {
        /* Between the browser and the page: the program's file held halfway until the test has looked. */
        let release;
        const halfway = new Promise((resolve) => { release = resolve; });
        let sentHalf;
        const half = new Promise((resolve) => { sentHalf = resolve; });
        const upstream = new URL(shared.served.url);
        const proxy = http.createServer((req, res) => {
            const forward = http.request({ host: upstream.hostname, port: upstream.port, path: req.url, method: req.method,
                                           headers: { 'accept-encoding': 'identity' } }, (answer) => {
                res.writeHead(answer.statusCode, answer.headers);
                if (!req.url.endsWith('.wasm')) {
                    answer.pipe(res);
                    return;
                }
                const parts = [];
                answer.on('data', (part) => parts.push(part));
                answer.on('end', async () => {
                    const body = Buffer.concat(parts);
                    res.write(body.subarray(0, body.length >> 1));
                    sentHalf();
                    await halfway;
                    res.end(body.subarray(body.length >> 1));
                });
            });
            forward.end();
        });
        await new Promise((resolve) => proxy.listen(0, '127.0.0.1', resolve));
        const context = await shared.browser.newContext({ viewport: { width: 800, height: 600 } });
        try {
            const page = await context.newPage();
            const loaded = page.goto('http://127.0.0.1:' + proxy.address().port + '/');
            await half;
            await page.waitForFunction(() => {
                const box = document.getElementById('loading');
                return box && !box.hidden && /KB$/.test(box.querySelector('p').textContent) &&
                       box.querySelector('progress').value > 0;
            }, null, { timeout: 10000 });
            const seen = await page.evaluate(() => ({
                text: document.querySelector('#loading p').textContent,
                value: document.querySelector('#loading progress').value,
            }));
            const m = /Loading Ranquil… ([\d,]+) of ([\d,]+) KB$/.exec(seen.text);
            assert.ok(m, 'the progress in words: ' + seen.text);
            const [come, total] = [Number(m[1].replace(/,/g, '')), Number(m[2].replace(/,/g, ''))];
            assert.ok(come > 0 && come < total, seen.text);
            assert.ok(seen.value > 0 && seen.value < 100, 'the bar: ' + seen.value);
            release();
            await loaded;
            await page.waitForFunction(() => window.ranquil && window.ranquil.state().timings.firstPaint !== null &&
                                             document.getElementById('loading').hidden, null, { timeout: 30000 });
        } finally {
            release();
            await context.close();
            proxy.close();
        }
    });
});
