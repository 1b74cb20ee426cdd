/*
 * Runs a scenario file (tests/scenarios/FORMAT.md) against the page in
 * Chromium, as a person would: keys and typing through the browser's
 * keyboard, clicks, double-clicks and drags with its mouse, at the places
 * that the page reports for the controls (the edit box's characters and the
 * list's thumb too), the menu and the close box. What the
 * program shows is read from the page's own report of its windows (the
 * description that its screen reader mirror is built from), and every
 * expectation is polled until it holds or a few seconds pass.
 *
 * Steps marked native: run here too: the page runs our own implementation
 * of the dialog services, as the native program does. Only `expect sent`
 * is left out, since only the headless front end counts messages. Steps
 * marked web: run only here, wine: steps never.
 */
'use strict';

const fs = require('fs');

const EXPECT_TIMEOUT = 5000; /* generous: the suite runs beside others on a busy machine */
const EXIT_TIMEOUT = 10000;
const POLL = 20;

const CONTROLS = {
    IDOK: 1, IDCANCEL: 2, IDYES: 6, IDNO: 7,
    IDC_NAME: 100, IDC_ADD: 101, IDC_LIST: 102, IDC_SORT: 103,
    IDC_ASCENDING: 105, IDC_DESCENDING: 106, IDC_CASEINSENSITIVE: 107,
};

/* Key names of the format, as the browser's keyboard names them. */
const KEYS = {
    Enter: 'Enter', Escape: 'Escape', Tab: 'Tab', Space: 'Space', Backspace: 'Backspace',
    Delete: 'Delete', Insert: 'Insert', Home: 'Home', End: 'End', Left: 'ArrowLeft',
    Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown', PageUp: 'PageUp', PageDown: 'PageDown',
    Shift: 'Shift', Ctrl: 'Control', Alt: 'Alt',
};
for (let n = 1; n <= 12; n++) KEYS['F' + n] = 'F' + n;
for (const c of 'ABCDEFGHIJKLMNOPQRSTUVWXYZ') KEYS[c] = 'Key' + c;
for (const c of '0123456789') KEYS[c] = 'Digit' + c;

class StepFailed extends Error {
    constructor(expected, saw) {
        super('expected ' + expected + ', saw ' + saw);
    }
}
class BadStep extends Error {}

const DOUBLE_CLICK_MS = 600; // longer than the 500 ms between the clicks of a double-click

function tokenize(text) {
    const tokens = [];
    let i = 0;
    while (i < text.length) {
        const c = text[i];
        if (/\s/.test(c)) {
            i++;
        } else if (c === '"') {
            let value = '';
            i++;
            for (;;) {
                if (i >= text.length) throw new BadStep('a text has no closing quote');
                const d = text[i];
                if (d === '\\' && i + 1 < text.length) {
                    const e = text[i + 1];
                    if (!'n"\\'.includes(e)) throw new BadStep('an escape \\", \\\\ or \\n, saw \\' + e);
                    value += e === 'n' ? '\n' : e;
                    i += 2;
                } else if (d === '"') {
                    i++;
                    break;
                } else {
                    value += d;
                    i++;
                }
            }
            tokens.push({ text: value, quoted: true });
        } else {
            let start = i;
            while (i < text.length && !/\s/.test(text[i])) i++;
            tokens.push({ text: text.slice(start, i), quoted: false });
        }
    }
    return tokens;
}

const show = (v) => JSON.stringify(v);
const showAll = (list) => (list.length ? list.map(show).join(' ') : 'nothing');

/* The platform's MulDiv for the place's rounding. */
function unitsOf(px, base, per) {
    return Math.round((px * per) / base);
}

/*
 * The browser's clipboard is one for all its pages: a file that puts text
 * there or copies has it to itself until the file ends.
 */
class Clipboard {
    constructor() {
        this.owner = null;
        this.waiting = [];
    }
    async take(who) {
        while (this.owner !== null && this.owner !== who) {
            await new Promise((resolve) => this.waiting.push(resolve));
        }
        this.owner = who;
    }
    release(who) {
        if (this.owner !== who) return;
        this.owner = null;
        const next = this.waiting.shift();
        if (next) next();
    }
}
const CLIPBOARD_KEYS = /^(Ctrl\+[CVX]|Ctrl\+Insert|Shift\+Insert|Shift\+Delete)$/;

class Runner {
    constructor(page, log, clipboard) {
        this.page = page;
        this.log = log;
        this.clipboardLock = clipboard || new Clipboard();
    }

    state() {
        return this.page.evaluate(() => window.ranquil.state());
    }

    /* Reads the state until check passes or the time is up. */
    async poll(check, timeout = EXPECT_TIMEOUT) {
        const deadline = Date.now() + timeout;
        for (;;) {
            const s = await this.state();
            try {
                if (!s.running && s.exitCode !== null) {
                    throw new StepFailed('the program running', 'it ended with exit code ' + s.exitCode);
                }
                check(s);
                return s;
            } catch (e) {
                if (!(e instanceof StepFailed) || Date.now() > deadline) throw e;
            }
            await new Promise((r) => setTimeout(r, POLL));
        }
    }

    /* Until the program waits for input again: what was given has been taken. */
    async settle() {
        await this.page.waitForFunction(() => {
            const s = window.ranquil.state();
            return s.waiting || !s.running;
        }, null, { timeout: 10000, polling: 10 });
    }

    static active(s) {
        return s.windows.find((w) => w.h === s.active) || null;
    }

    static control(s, name) {
        const w = Runner.active(s);
        if (!w) throw new StepFailed(name + ' in the active window', 'no window');
        const c = (w.controls || []).find((c) => c.id === CONTROLS[name]);
        if (!c) throw new StepFailed(name + ' in the active window', 'no such control in ' + show(w.caption));
        return { window: w, control: c };
    }

    static controlName(id) {
        for (const [name, n] of Object.entries(CONTROLS)) if (n === id) return name;
        return id < 0 ? 'nothing' : 'the control ' + id;
    }

    /* A page point of a point of the window's client area. */
    async clientPoint(w, x, y) {
        return this.page.evaluate(([x, y]) => window.ranquil.pointOf(x, y), [w.client[0] + x, w.client[1] + y]);
    }

    /* A press soon after a click at the same place would make a double-click of two steps.
     * The time between them is the page's, as its events carry it: on a busy machine an
     * event can reach the page late, so the wait is counted from when the page got the
     * last release, not from when it was sent. */
    async waitForSingle(point) {
        const last = this.lastClick;
        await this.page.evaluate(() => {
            if (window.ranquilTestLastUp !== undefined) return;
            window.ranquilTestLastUp = null;
            window.addEventListener('pointerup', (e) => { window.ranquilTestLastUp = e.timeStamp; }, true);
        });
        if (last && last.x === point[0] && last.y === point[1]) {
            await this.page.waitForFunction((ms) => window.ranquilTestLastUp === null ||
                                            performance.now() - window.ranquilTestLastUp >= ms,
                                            DOUBLE_CLICK_MS, { timeout: 10000, polling: 20 });
        }
        this.lastClick = { x: point[0], y: point[1] };
    }

    async clickAt(point, count = 1) {
        await this.waitForSingle(point);
        this.pointerPage = point;
        if (count === 2) await this.page.mouse.dblclick(point[0], point[1]);
        else await this.page.mouse.click(point[0], point[1]);
        await this.settle();
    }

    async key(combo) {
        if (CLIPBOARD_KEYS.test(combo) && this.clipboardLock.owner !== this) {
            await this.clipboardLock.take(this);
            /* A file starts with nothing on the clipboard, as on a fresh desktop. */
            await this.page.evaluate(() => navigator.clipboard.writeText(''));
        }
        const parts = combo.split('+').map((p) => {
            if (!(p in KEYS)) throw new BadStep('a key name, saw ' + show(combo));
            return KEYS[p];
        });
        await this.page.keyboard.press(parts.join('+'));
        await this.settle();
    }

    async menu(barText, itemText) {
        const s = await this.state();
        const w = Runner.active(s);
        if (!w) throw new StepFailed('a window with a menu', 'none');
        const bar = w.menu.items.find((m) => m.text === barText);
        if (!bar) throw new StepFailed('the menu ' + show(barText), 'menus ' + showAll(w.menu.items.map((m) => m.text)));
        const r = bar.rect;
        await this.clickAt(await this.clientPoint(w, r[0] + (r[2] >> 1), r[1] + (r[3] >> 1)));
        const opened = await this.poll((s) => {
            const a = Runner.active(s);
            if (!a || a.h !== w.h || a.menu.open < 0) throw new StepFailed('the pop-up ' + show(barText) + ' open', 'it closed');
        });
        const a = Runner.active(opened);
        const popup = a.menu.items[a.menu.open].popup || [];
        const item = popup.find((m) => !m.separator && m.text === itemText);
        if (!item) throw new StepFailed('the item ' + show(itemText), 'items ' + showAll(popup.map((m) => m.text)));
        const p = item.rect;
        await this.clickAt(await this.clientPoint(a, p[0] + (p[2] >> 1), p[1] + (p[3] >> 1)));
    }

    async close() {
        const s = await this.state();
        const w = Runner.active(s);
        if (!w) throw new StepFailed('a window to close', 'none');
        const b = w.closeBox;
        if (!b || b[2] <= 0) throw new StepFailed('a close box', 'none');
        const point = await this.page.evaluate(([x, y]) => window.ranquil.pointOf(x, y), [b[0] + (b[2] >> 1), b[1] + (b[3] >> 1)]);
        await this.clickAt(point);
    }

    async clipboard(text) {
        await this.clipboardLock.take(this);
        await this.page.evaluate((t) => navigator.clipboard.writeText(t), text);
    }

    /* The page point of a click, press or move (the tokens after the verb),
     * and the client point it stands for, as [page, {h, x, y}]. */
    async point(tokens) {
        const words = tokens.filter((t) => !t.quoted).map((t) => t.text);
        const texts = tokens.filter((t) => t.quoted).map((t) => t.text);
        const s = await this.state();
        const at = async (w, x, y) => [await this.clientPoint(w, x, y), { h: w.h, x, y }];
        if (words.length === 1 && words[0] === 'menu' && !tokens[0].quoted && (texts.length === 1 || texts.length === 2)) {
            const w = Runner.active(s);
            if (!w) throw new StepFailed('a window with a menu', 'none');
            const index = w.menu.items.findIndex((m) => m.text === texts[0]);
            if (index < 0) throw new StepFailed('the menu ' + show(texts[0]), 'menus ' + showAll(w.menu.items.map((m) => m.text)));
            let r = w.menu.items[index].rect;
            if (texts.length === 2) {
                if (w.menu.open !== index) throw new StepFailed('the pop-up ' + show(texts[0]) + ' open', 'it closed');
                const popup = w.menu.items[index].popup || [];
                const item = popup.find((m) => !m.separator && m.text === texts[1]);
                if (!item) throw new StepFailed('the item ' + show(texts[1]), 'items ' + showAll(popup.map((m) => m.text)));
                r = item.rect;
            }
            return at(w, r[0] + (r[2] >> 1), r[1] + (r[3] >> 1));
        }
        if (texts.length) throw new BadStep('a point: ID, ID item N, ID thumb, ID char N, below ID, above ID or menu');
        if (words.length === 2 && (words[0] === 'below' || words[0] === 'above')) {
            if (!(words[1] in CONTROLS)) throw new BadStep('a control identifier, not ' + words[1]);
            const { window: w, control: c } = Runner.control(s, words[1]);
            const r = c.rect;
            const x = this.pointer && this.pointer.h === w.h ? this.pointer.x : r[0] + (r[2] >> 1);
            return at(w, x, words[0] === 'below' ? r[1] + r[3] + 4 : r[1] - 5);
        }
        if (!words.length || !(words[0] in CONTROLS)) throw new BadStep('a control identifier, not ' + (words[0] || 'nothing'));
        const { window: w, control: c } = Runner.control(s, words[0]);
        if (!c.visible) throw new StepFailed('the control ' + words[0] + ' shown', 'it hidden');
        if (words.length === 1) {
            const r = c.rect;
            return at(w, r[0] + (r[2] >> 1), r[1] + (r[3] >> 1));
        }
        if (words.length === 2 && words[1] === 'thumb') {
            const t = c.thumb;
            if (!t || t[3] <= 0) throw new StepFailed('a scroll bar', 'none');
            return at(w, t[0] + (t[2] >> 1), t[1] + (t[3] >> 1));
        }
        if (words.length === 3 && words[1] === 'item') {
            if (words[0] !== 'IDC_LIST') throw new BadStep('only IDC_LIST has items');
            const row = Number(words[2]);
            if (!Number.isInteger(row) || row < 0 || row >= c.rows) {
                throw new StepFailed('a shown item ' + words[2], c.rows + ' rows');
            }
            const r = c.itemsRect;
            return at(w, r[0] + 4, r[1] + row * c.itemHeight + (c.itemHeight >> 1));
        }
        if (words.length === 3 && words[1] === 'char') {
            if (!c.caretX) throw new BadStep('only an edit box has characters');
            const n = Number(words[2]);
            if (!Number.isInteger(n) || n < 0 || n >= c.caretX.length) {
                throw new StepFailed('a character ' + words[2], String(c.caretX.length - 1));
            }
            /* The pixel's left edge, not its middle: a browser that rounds the
             * pointer to whole pixels would put it past the middle of a
             * narrow character. */
            return at(w, c.caretX[n] - 0.5, c.rect[1] + (c.rect[3] >> 1));
        }
        throw new BadStep('a point: ID, ID item N, ID thumb, ID char N, below ID, above ID or menu');
    }

    async moveTo(tokens) {
        const [page, client] = await this.point(tokens);
        /* A pointer that stays where it is moves nothing, as on a desktop. */
        const at = this.pointerPage;
        if (!at || at[0] !== page[0] || at[1] !== page[1]) await this.page.mouse.move(page[0], page[1]);
        this.pointer = client;
        this.pointerPage = page;
        return page;
    }

    async click(tokens) {
        const [page, client] = await this.point(tokens);
        this.pointer = client;
        await this.clickAt(page);
    }

    async dblclick(words) {
        if (words.length !== 3 || words[0] !== 'IDC_LIST' || words[1] !== 'item') throw new BadStep('dblclick IDC_LIST item N');
        const [page, client] = await this.point(words.map((text) => ({ text, quoted: false })));
        this.pointer = client;
        await this.clickAt(page, 2);
    }

    async expect(tokens) {
        const what = tokens[0] ? tokens[0].text : '';
        const args = tokens.slice(1);
        const words = args.filter((t) => !t.quoted).map((t) => t.text);
        const texts = args.filter((t) => t.quoted).map((t) => t.text);
        const names = () => {
            if (!words.length) throw new BadStep('no control named');
            for (const w of words) if (!(w in CONTROLS)) throw new BadStep('a control identifier, not ' + w);
            return words;
        };
        let check;
        switch (what) {
        case 'window':
            check = (s) => {
                const a = Runner.active(s);
                if (!a || a.caption !== texts[0]) throw new StepFailed('the active window ' + show(texts[0]), a ? show(a.caption) : 'no window');
            };
            break;
        case 'windows':
            check = (s) => {
                const have = s.windows.map((w) => w.caption);
                if (show(have) !== show(texts)) throw new StepFailed('the windows ' + showAll(texts), showAll(have));
            };
            break;
        case 'message':
            check = (s) => {
                const a = Runner.active(s);
                if (!a || !a.messageBox) throw new StepFailed('a message box saying ' + show(texts[0]), a ? 'the window ' + show(a.caption) : 'no window');
                if (a.message !== texts[0]) throw new StepFailed('a message box saying ' + show(texts[0]), show(a.message));
            };
            break;
        case 'focus': {
            const [name] = names();
            check = (s) => {
                const { window: w } = Runner.control(s, name);
                const focused = w.controls.find((c) => c.focused);
                const have = focused ? focused.id : -1;
                if (have !== CONTROLS[name]) throw new StepFailed('the focus on ' + name, 'it on ' + Runner.controlName(have));
            };
            break;
        }
        case 'enabled':
        case 'disabled':
        case 'checked':
        case 'unchecked': {
            const list = names();
            check = (s) => {
                for (const name of list) {
                    const { control: c } = Runner.control(s, name);
                    const enabledKind = what === 'enabled' || what === 'disabled';
                    const state = enabledKind ? c.enabled : !!c.checked;
                    const yes = enabledKind ? 'enabled' : 'checked';
                    const no = enabledKind ? 'disabled' : 'unchecked';
                    if (state !== (what === yes)) throw new StepFailed(name + ' ' + what, 'it ' + (state ? yes : no));
                }
            };
            break;
        }
        case 'text': {
            const [name] = names();
            check = (s) => {
                const { control: c } = Runner.control(s, name);
                if (c.text !== texts[0]) throw new StepFailed(name + ' showing ' + show(texts[0]), show(c.text));
            };
            break;
        }
        case 'list':
            check = (s) => {
                const { control: c } = Runner.control(s, 'IDC_LIST');
                if (show(c.items) !== show(texts)) throw new StepFailed('the list ' + showAll(texts), showAll(c.items));
            };
            break;
        case 'selection': {
            const want = words[0] === 'none' ? -1 : Number(words[0]);
            if (!Number.isInteger(want)) throw new BadStep('a selected item number or none');
            check = (s) => {
                const { control: c } = Runner.control(s, 'IDC_LIST');
                if (c.selection !== want) throw new StepFailed('the selection ' + words[0], c.selection < 0 ? 'none' : String(c.selection));
            };
            break;
        }
        case 'place': {
            const [x, y] = words.map(Number);
            const caption = texts[0];
            check = (s) => {
                const w = [...s.windows].reverse().find((w) => w.caption === caption);
                if (!w) throw new StepFailed(show(caption) + ' at ' + x + ', ' + y, 'no such window');
                const owner = s.windows.find((o) => o.h === w.owner);
                const base = (owner || w).base;
                const px = w.client[0] - (owner ? owner.client[0] : 0);
                const py = w.client[1] - (owner ? owner.client[1] : 0);
                const ux = unitsOf(px, base[0], 4);
                const uy = unitsOf(py, base[1], 8);
                if (ux !== x || uy !== y) throw new StepFailed(show(caption) + ' at ' + x + ', ' + y, ux + ', ' + uy);
            };
            break;
        }
        case 'exit': {
            const code = Number(words[0]);
            const deadline = Date.now() + EXIT_TIMEOUT;
            for (;;) {
                const s = await this.state();
                if (!s.running && s.exitCode !== null) {
                    if (s.exitCode !== code) throw new StepFailed('exit code ' + code, 'exit code ' + s.exitCode);
                    return;
                }
                if (Date.now() > deadline) throw new StepFailed('exit code ' + code, 'the program still running');
                await new Promise((r) => setTimeout(r, POLL));
            }
        }
        case 'sent':
            return; /* only the headless front end counts messages */
        default:
            throw new BadStep('an expectation of the scenario format');
        }
        await this.poll(check);
    }

    async step(tokens) {
        const head = tokens[0].text;
        const rest = tokens.slice(1);
        const words = rest.filter((t) => !t.quoted).map((t) => t.text);
        const texts = rest.filter((t) => t.quoted).map((t) => t.text);
        if (head !== 'expect') {
            const s = await this.state();
            if (!s.running) throw new StepFailed('the program running', 'it ended with exit code ' + s.exitCode);
        }
        switch (head) {
        case 'expect':
            if (!rest.length) throw new BadStep('expect what?');
            return this.expect(rest);
        case 'type':
            if (texts.length !== 1) throw new BadStep('type "text"');
            await this.page.keyboard.type(texts[0]);
            return this.settle();
        case 'key': {
            let times = 1;
            if (words.length === 2) {
                if (!/^x\d+$/.test(words[1])) throw new BadStep('a repeat count xN');
                times = Number(words[1].slice(1));
            }
            for (let i = 0; i < times; i++) await this.key(words[0]);
            return undefined;
        }
        case 'click':
            return this.click(rest);
        case 'dblclick':
            return this.dblclick(words);
        case 'press':
            await this.waitForSingle(await this.moveTo(rest));
            await this.page.mouse.down();
            return this.settle();
        case 'move':
            await this.moveTo(rest);
            return this.settle();
        case 'release':
            if (rest.length) throw new BadStep('release alone');
            await this.page.mouse.up();
            return this.settle();
        case 'menu':
            return this.menu(texts[0], texts[1]);
        case 'close':
            return this.close();
        case 'clipboard':
            return this.clipboard(texts[0]);
        default:
            throw new BadStep('a step of the scenario format');
        }
    }
}

/* The steps of a file that run against the page: [line number, step text]. */
function stepsOf(file) {
    const steps = [];
    fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
        let text = line.replace(/\r$/, '').trim();
        if (!text || text.startsWith('#') || text.startsWith('wine:')) return;
        if (text.startsWith('native:')) {
            text = text.slice('native:'.length).trim();
            if (/^expect\s+sent\b/.test(text)) return;
        } else if (text.startsWith('web:')) {
            text = text.slice('web:'.length).trim();
        }
        steps.push([i + 1, text]);
    });
    return steps;
}

/* Runs one file in a page of its own; returns 0 (passed) or 1, and its output. */
async function runFile(page, file, name, clipboard) {
    const lines = [];
    const log = (s) => lines.push(s);
    const runner = new Runner(page, log, clipboard);
    try {
        return await runSteps(runner, file, name, lines);
    } finally {
        runner.clipboardLock.release(runner);
    }
}

async function runSteps(runner, file, name, lines) {
    const log = runner.log;
    let steps;
    try {
        steps = stepsOf(file);
    } catch (e) {
        log(name + ': cannot be read');
        return { code: 2, output: lines };
    }
    for (const [number, text] of steps) {
        log(number + ': ' + text);
        try {
            await runner.step(tokenize(text));
        } catch (e) {
            if (e instanceof StepFailed) log(name + ':' + number + ': ' + text + ': ' + e.message);
            else if (e instanceof BadStep) log(name + ':' + number + ': ' + text + ': cannot run this step: ' + e.message);
            else log(name + ':' + number + ': ' + text + ': ' + (e && e.message ? e.message.split('\n')[0] : String(e)));
            return { code: 1, output: lines };
        }
    }
    log('passed');
    return { code: 0, output: lines };
}

module.exports = { runFile, stepsOf, tokenize, Runner, Clipboard };
