/*
 * The page's own parts, in the system's Chromium: what it shows at device
 * pixels, the window manager's work (captions, dragging, the About box's
 * place), composed characters, the clipboard, the mirror for screen readers
 * as Chromium's accessibility tree holds it, the end of the program and its
 * start again, and the size of the page's files.
 *
 *   node --test tests/web/page_test.js    (the page from build/page, or $RANQUIL_WEB_DIR)
 */
'use strict';

const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { after, before, describe, it } = require('node:test');
const { launch, servePage, openProgram } = require('./browser');

const DESKTOP = [58, 110, 165];
const WHITE = [255, 255, 255];
const BLACK = [0, 0, 0];
const SHADOW = [128, 128, 128];
const DARK_SHADOW = [64, 64, 64];
const ACTIVE_CAPTION = [10, 36, 106];
const INACTIVE_CAPTION = [128, 128, 128];

const IDC_NAME = 100;
const IDC_ADD = 101;

/* An 8-bit RGB or RGBA PNG, as the browser's screenshots are. */
function decodePng(buffer) {
    let offset = 8;
    let width = 0;
    let height = 0;
    let channels = 0;
    const data = [];
    while (offset < buffer.length) {
        const length = buffer.readUInt32BE(offset);
        const type = buffer.toString('ascii', offset + 4, offset + 8);
        const body = buffer.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            assert.strictEqual(body[8], 8, 'an 8-bit image');
            assert.strictEqual(body[12], 0, 'not interlaced');
            channels = { 2: 3, 6: 4 }[body[9]];
        } else if (type === 'IDAT') {
            data.push(body);
        }
        offset += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const pixels = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? pixels[y * stride + x - channels] : 0;
            const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
            let v = line[x];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            pixels[y * stride + x] = v & 255;
        }
    }
    return {
        width: width,
        height: height,
        at(x, y) {
            const i = y * stride + x * channels;
            return [pixels[i], pixels[i + 1], pixels[i + 2]];
        },
    };
}

let browser;
let served;

before(async () => {
    served = await servePage();
    browser = await launch();
});

after(async () => {
    if (browser) await browser.close();
    if (served) served.server.close();
});

async function state(page) {
    return page.evaluate(() => window.ranquil.state());
}

function windowOf(s, caption) {
    return s.windows.find((w) => w.caption === caption);
}

function control(w, id) {
    return w.controls.find((c) => c.id === id);
}

/* The page point of a device pixel of the desktop. */
function pointOf(page, x, y) {
    return page.evaluate(([x, y]) => window.ranquil.pointOf(x, y), [x, y]);
}

async function clickControl(page, w, id) {
    const c = control(w, id);
    const p = await pointOf(page, w.client[0] + c.rect[0] + (c.rect[2] >> 1), w.client[1] + c.rect[1] + (c.rect[3] >> 1));
    await page.mouse.click(p[0], p[1]);
}

async function openAbout(page) {
    const s = await state(page);
    const main = windowOf(s, 'Ranquil!');
    const bar = main.menu.items[0];
    let p = await pointOf(page, main.client[0] + bar.rect[0] + 4, main.client[1] + bar.rect[1] + (bar.rect[3] >> 1));
    await page.mouse.click(p[0], p[1]);
    const open = windowOf(await state(page), 'Ranquil!');
    const item = open.menu.items[0].popup[0];
    p = await pointOf(page, main.client[0] + item.rect[0] + 8, main.client[1] + item.rect[1] + (item.rect[3] >> 1));
    await page.mouse.click(p[0], p[1]);
    const about = windowOf(await state(page), 'About this program');
    assert.ok(about, 'the About box opened');
    return about;
}

describe('the page', () => {
    for (const dpr of [1, 1.5, 2]) {
        it('shows the classic look at whole device pixels, devicePixelRatio ' + dpr, async () => {
            const { context, page } = await openProgram(browser, served.url, { deviceScaleFactor: dpr });
            try {
                const s = await state(page);
                assert.strictEqual(s.dpr, dpr);
                const main = windowOf(s, 'Ranquil!');
                const edit = control(main, IDC_NAME);
                const add = control(main, IDC_ADD);
                const shot = decodePng(await page.screenshot());
                const at = (x, y) => shot.at(x, y);
                const cx = main.client[0];
                const cy = main.client[1];
                const line = Math.max(1, Math.round(dpr)); /* a one-pixel line of the look, in device pixels */
                assert.strictEqual(shot.width, Math.round(800 * dpr), 'the screenshot is in device pixels');
                assert.deepStrictEqual(at(main.outer[0] + main.outer[2] + 3, main.outer[1] + 3), DESKTOP, 'the desktop beside the window');
                const caption = main.captionRect;
                assert.deepStrictEqual(at(Math.min(main.minimizeBox[0], main.closeBox[0]) - 4 * line, caption[1] + (caption[3] >> 1)), ACTIVE_CAPTION, 'the active caption');
                /* The edit box's sunken edge: the outer ring's shade on each of its device pixels, then the inner one's. */
                const middle = cy + edit.rect[1] + (edit.rect[3] >> 1);
                for (let i = 0; i < line; i++) {
                    assert.deepStrictEqual(at(cx + edit.rect[0] + i, middle), SHADOW, 'the edit box\'s outer ring, pixel ' + i);
                    assert.deepStrictEqual(at(cx + edit.rect[0] + line + i, middle), DARK_SHADOW, 'the edit box\'s inner ring, pixel ' + i);
                }
                assert.deepStrictEqual(at(cx + edit.rect[0] + edit.rect[2] - 4 * line, middle), WHITE, 'inside the edit box');
                assert.deepStrictEqual(at(cx + add.rect[0], cy + add.rect[1] + (add.rect[3] >> 1)), BLACK, 'the default button\'s frame');

                /* A modal box: its caption active, its owner's not. */
                const about = await openAbout(page);
                const shot2 = decodePng(await page.screenshot());
                const ac = about.captionRect;
                assert.deepStrictEqual(shot2.at(Math.min(about.minimizeBox[0], about.closeBox[0]) - 4 * line, ac[1] + (ac[3] >> 1)), ACTIVE_CAPTION, 'the About box\'s caption');
                assert.deepStrictEqual(shot2.at(Math.min(main.minimizeBox[0], main.closeBox[0]) - 4 * line, caption[1] + (caption[3] >> 1)), INACTIVE_CAPTION, 'the main dialog\'s caption while the box is open');
            } finally {
                await context.close();
            }
        });
    }

    it('drags a window by its caption, and the About box opens at its place from it', async () => {
        const { context, page } = await openProgram(browser, served.url);
        try {
            const before = windowOf(await state(page), 'Ranquil!');
            const c = before.captionRect;
            const start = await pointOf(page, c[0] + 30, c[1] + (c[3] >> 1));
            await page.mouse.move(start[0], start[1]);
            await page.mouse.down();
            await page.mouse.move(start[0] + 60, start[1] + 40, { steps: 4 });
            await page.mouse.up();
            const moved = windowOf(await state(page), 'Ranquil!');
            assert.deepStrictEqual([moved.client[0] - before.client[0], moved.client[1] - before.client[1]], [60, 40]);
            const about = await openAbout(page);
            const dx = Math.round(((about.client[0] - moved.client[0]) * 4) / moved.base[0]);
            const dy = Math.round(((about.client[1] - moved.client[1]) * 8) / moved.base[1]);
            assert.deepStrictEqual([dx, dy], [80, 71], 'the About box from the main dialog, in dialog units');

            /* The owner does not move while its box is open; a caption stays on the page. */
            await page.mouse.move(start[0] + 61, start[1] + 41);
            await page.mouse.down();
            await page.mouse.move(start[0] + 200, start[1] + 200, { steps: 2 });
            await page.mouse.up();
            assert.deepStrictEqual(windowOf(await state(page), 'Ranquil!').client, moved.client);
            const box = windowOf(await state(page), 'About this program');
            const b = box.captionRect;
            const grab = await pointOf(page, b[0] + 20, b[1] + (b[3] >> 1));
            await page.mouse.move(grab[0], grab[1]);
            await page.mouse.down();
            await page.mouse.move(grab[0], -50, { steps: 3 });
            await page.mouse.up();
            assert.strictEqual(windowOf(await state(page), 'About this program').outer[1], 0, 'the frame\'s top at the page\'s top');
        } finally {
            await context.close();
        }
    });

    it('scrolls the list under the pointer with the wheel', async () => {
        const { context, page } = await openProgram(browser, served.url);
        try {
            for (let i = 0; i < 12; i++) {
                await page.keyboard.type('name ' + i);
                await page.keyboard.press('Enter');
            }
            const main = windowOf(await state(page), 'Ranquil!');
            const list = control(main, 102);
            assert.strictEqual(list.top, 0);
            const p = await pointOf(page, main.client[0] + list.itemsRect[0] + 8, main.client[1] + list.itemsRect[1] + 8);
            await page.mouse.move(p[0], p[1]);
            await page.mouse.wheel(0, 100);
            await page.waitForFunction(() => window.ranquil.state().windows[0].controls.find((c) => c.id === 102).top > 0);
            await page.mouse.wheel(0, -100);
            await page.waitForFunction(() => window.ranquil.state().windows[0].controls.find((c) => c.id === 102).top === 0);
        } finally {
            await context.close();
        }
    });

    it('takes composed characters and an input method\'s text, and copies to the browser\'s clipboard', async () => {
        const { context, page } = await openProgram(browser, served.url);
        try {
            const cdp = await context.newCDPSession(page);
            await page.keyboard.type('ab');
            /* A dead key, then the letter: the composition ends with the composed character. */
            await cdp.send('Input.imeSetComposition', { text: '\u00b4', selectionStart: 1, selectionEnd: 1 });
            await cdp.send('Input.insertText', { text: '\u00e9' });
            await page.keyboard.insertText('\u00fc');
            const main = windowOf(await state(page), 'Ranquil!');
            assert.strictEqual(control(main, IDC_NAME).text, 'ab\u00e9\u00fc');

            await page.keyboard.press('Home');
            await page.keyboard.press('Shift+End');
            await page.keyboard.press('Control+C');
            assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), 'ab\u00e9\u00fc');
            await page.keyboard.press('Control+X');
            assert.strictEqual(control(windowOf(await state(page), 'Ranquil!'), IDC_NAME).text, '');
            await page.evaluate(() => navigator.clipboard.writeText('pasted'));
            await page.keyboard.press('Control+V');
            assert.strictEqual(control(windowOf(await state(page), 'Ranquil!'), IDC_NAME).text, 'pasted');
        } finally {
            await context.close();
        }
    });

    it('mirrors every control for screen readers, focus included', async () => {
        const { context, page } = await openProgram(browser, served.url);
        try {
            const cdp = await context.newCDPSession(page);
            const tree = async () => {
                const { nodes } = await cdp.send('Accessibility.getFullAXTree');
                const live = nodes.filter((n) => !n.ignored);
                const prop = (n, name) => {
                    const p = (n.properties || []).find((x) => x.name === name);
                    return p ? p.value : undefined;
                };
                const find = (role, name) => live.find((n) => n.role && n.role.value === role && n.name && n.name.value === name);
                /* What has the keyboard: the control itself has the browser's focus. */
                const focused = live.filter((n) => n.role.value !== 'RootWebArea' && prop(n, 'focused') && prop(n, 'focused').value);
                assert.strictEqual(focused.length, 1, 'one node has the focus');
                return { find, prop, focused: focused[0] };
            };
            let t = await tree();
            const expectNode = (role, name, states = {}) => {
                const n = t.find(role, name);
                assert.ok(n, 'a ' + role + ' ' + JSON.stringify(name));
                for (const [key, value] of Object.entries(states)) {
                    const p = t.prop(n, key);
                    assert.strictEqual(p ? String(p.value) : undefined, value, role + ' ' + name + ' ' + key);
                }
                return n;
            };
            expectNode('dialog', 'Ranquil!');
            expectNode('menuitem', 'Menu', { keyshortcuts: 'Alt+M', expanded: 'false' });
            expectNode('textbox', 'Enter a new name:', { keyshortcuts: 'Alt+E' });
            expectNode('button', 'Add Name to List', { disabled: 'true' });
            expectNode('radiogroup', 'Sort order');
            expectNode('radio', 'ascending', { checked: 'true' });
            expectNode('radio', 'descending', { checked: 'false' });
            expectNode('checkbox', 'case insensitive', { checked: 'true' });
            expectNode('listbox', 'Sorter, empty');
            assert.strictEqual(t.focused.role.value, 'textbox');
            assert.strictEqual(t.focused.name.value, 'Enter a new name:');

            await page.keyboard.type('Zoe');
            await page.keyboard.press('Enter');
            await page.keyboard.type('Al');
            await page.keyboard.press('Tab');
            t = await tree();
            assert.strictEqual(t.focused.name.value, 'Add Name to List', 'the focus follows Tab');
            expectNode('button', 'Add Name to List', { disabled: undefined });
            expectNode('option', 'Zoe', { selected: 'false' });
            expectNode('textbox', 'Enter a new name:').value.value === 'Al' || assert.fail('the edit box\'s text');

            /* A screen reader's click on a mirrored button presses it, as the user's click would. */
            await page.evaluate(() => document.querySelector('[role=button][aria-label="Add Name to List"]').click());
            await page.waitForFunction(() => window.ranquil.state().windows[0].controls.find((c) => c.id === 102).items.length === 2);
            assert.deepStrictEqual(control(windowOf(await state(page), 'Ranquil!'), 102).items, ['Zoe', 'Al']);

            await page.keyboard.press('Alt+D');
            t = await tree();
            expectNode('radio', 'descending', { checked: 'true' });
            assert.strictEqual(t.focused.name.value, 'descending');

            await openAbout(page);
            t = await tree();
            const about = expectNode('dialog', 'About this program', { modal: 'true' });
            assert.strictEqual(about.description && about.description.value, 'Ranquil!, Quorvane, Sample Application');
            assert.strictEqual(t.focused.role.value, 'button');
            assert.strictEqual(t.focused.name.value, 'OK');
            await page.keyboard.press('Escape');

            await page.keyboard.press('Escape');
            t = await tree();
            const question = expectNode('dialog', 'Confirm', { modal: 'true' });
            assert.strictEqual(question.description && question.description.value, 'Do you really want to quit?',
                               'the question described by its text');
            assert.strictEqual(t.focused.name.value, 'Yes', 'the question starts on its default button');
        } finally {
            await context.close();
        }
    });

    it('says that the program has ended, with its exit code, and starts it again', async () => {
        const { context, page } = await openProgram(browser, served.url);
        try {
            await page.keyboard.type('gone');
            await page.keyboard.press('Enter');
            await page.keyboard.press('Escape');
            await page.keyboard.press('Enter');
            await page.waitForFunction(() => window.ranquil.state().exitCode !== null);
            const ended = page.locator('#ended');
            assert.ok(await ended.isVisible());
            assert.match(await ended.innerText(), /The program has ended, with exit code 1\./);
            assert.strictEqual((await state(page)).windows.length, 0);
            await page.getByRole('button', { name: 'Start it again' }).click();
            await page.waitForFunction(() => window.ranquil.state().waiting && window.ranquil.state().windows.length === 1);
            assert.ok(!(await ended.isVisible()));
            const main = windowOf(await state(page), 'Ranquil!');
            assert.deepStrictEqual(control(main, 102).items, [], 'a fresh start: the list is empty');
            await page.keyboard.type('again');
            assert.strictEqual(control(windowOf(await state(page), 'Ranquil!'), IDC_NAME).text, 'again', 'keys reach the new run');
            await clickControl(page, windowOf(await state(page), 'Ranquil!'), IDC_ADD);
            assert.deepStrictEqual(control(windowOf(await state(page), 'Ranquil!'), 102).items, ['again']);
        } finally {
            await context.close();
        }
    });

    it('is a folder of static files alone, under 1 MB together, each also compressed and sent so', async () => {
        const dir = process.env.RANQUIL_WEB_DIR || path.join(__dirname, '..', '..', 'build', 'page');
        /* The workbench's folder (its editor and compiler) loads only when the reader opens it;
         * of it the page loads its button alone, which counts. */
        const names = fs.readdirSync(dir).filter((f) => f !== 'workbench');
        const files = names.filter((f) => !f.endsWith('.gz'));
        for (const f of ['index.html', 'page.js', 'font.js', 'trace_pane.js', 'stepper.js', 'ranquil.js', 'ranquil.wasm', 'LiberationSans-Regular.ttf', 'LiberationSans-LICENSE.txt']) {
            assert.ok(files.includes(f), f + ' in the page\'s folder');
        }
        for (const f of names) {
            assert.ok(fs.statSync(path.join(dir, f)).isFile() && /\.(html|js|wasm|ttf|txt)(\.gz)?$/.test(f),
                      'only the page\'s own files, no folder and nothing of the build: ' + f);
        }
        let total = 0;
        for (const f of files) {
            const data = fs.readFileSync(path.join(dir, f));
            total += data.length;
            assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(dir, f + '.gz'))).equals(data), f + '.gz holds ' + f);
        }
        total += fs.statSync(path.join(dir, 'workbench', 'open.js')).size;
        assert.ok(total < 1024 * 1024, 'the page\'s files: ' + total + ' bytes');

        const get = (name, encoding) => new Promise((resolve, reject) => {
            http.get(served.url + name, { headers: encoding ? { 'Accept-Encoding': encoding } : {} }, (res) => {
                const parts = [];
                res.on('data', (p) => parts.push(p));
                res.on('end', () => resolve({ headers: res.headers, body: Buffer.concat(parts) }));
            }).on('error', reject);
        });
        const packed = await get('ranquil.wasm', 'gzip, deflate, br');
        assert.strictEqual(packed.headers['content-encoding'], 'gzip');
        assert.ok(packed.body.equals(fs.readFileSync(path.join(dir, 'ranquil.wasm.gz'))));
        for (const encoding of [null, 'gzip;q=0', 'br']) {
            const plain = await get('ranquil.wasm', encoding);
            assert.strictEqual(plain.headers['content-encoding'], undefined, 'sent as it is for ' + encoding);
            assert.ok(plain.body.equals(fs.readFileSync(path.join(dir, 'ranquil.wasm'))));
        }
        for (const name of ['ranquil.wasm.gz', '.hidden.js', '..%2Fweb%2Fbuild.ninja', 'CMakeCache.txt']) {
            assert.strictEqual((await get(name, 'gzip')).headers['content-type'], 'text/plain', name + ' is not served');
        }
    });
});
