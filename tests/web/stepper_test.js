/*
 * The page's source pane and stepper, with the browser's own mouse and
 * keyboard: one Add stepped through, call by call (and one call stepped
 * over); a breakpoint on SortList's LB_INSERTSTRING, which stops at the
 * first move with the list drawn half sorted, and Continue, after which the
 * sort ends as it does without the stepper; a pause while the quit question
 * waits for its answer, the reader's input refused meanwhile; and the
 * stepper closed, which leaves no trace running.
 *
 *   node --test tests/web/stepper_test.js    (the page from build/page, or $RANQUIL_WEB_DIR;
 *                                             RANQUIL_BROWSER=firefox for Firefox)
 *
 * Only the page calls that both browsers' drivers offer are used (see browser.js).
 */
'use strict';

const assert = require('assert');
const { after, before, describe, it } = require('node:test');
const { openProgram, sharePage } = require('./browser');

const shared = sharePage(before, after);

/* The page's centre of an element, for a real click. */
async function centre(page, selector) {
    const point = await page.evaluate((s) => {
        const el = document.querySelector(s);
        if (!el) return null;
        el.scrollIntoView({ block: 'nearest' });
        const r = el.getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];
    }, selector);
    assert.ok(point, 'no ' + selector + ' on the page');
    return point;
}

async function click(page, selector) {
    const [x, y] = await centre(page, selector);
    await page.mouse.click(x, y);
}

/* The stepper's buttons, by their text. */
async function press(page, text) {
    const index = await page.evaluate((t) => [...document.querySelectorAll('.stepper-tools button')]
        .findIndex((b) => b.textContent === t), text);
    assert.ok(index >= 0, 'no button ' + text);
    await click(page, '.stepper-tools button:nth-child(' + (index + 1) + ')');
}

async function status(page) {
    return page.evaluate(() => document.querySelector('.stepper-status').textContent);
}

/* Where the program is held, or null while it runs. */
async function held(page) {
    return page.evaluate(() => {
        const s = window.ranquil.stepper;
        const p = s.stop ? s.stop.point : s.waiting;
        return p ? { file: p.file, line: p.line, text: p.text, kind: p.kind } : null;
    });
}

async function waitHeld(page) {
    await page.waitForFunction(() => window.ranquil.stepper.held(), null, { timeout: 15000 });
    return held(page);
}

/* The program waits for input, not held, and the page has drawn a frame. */
async function settled(page) {
    await page.waitForFunction(() => window.ranquil.state().waiting && !window.ranquil.stepper.held());
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

async function toDialog(page) {
    const [x, y] = await page.evaluate(() => {
        const r = document.querySelector('#desktop').getBoundingClientRect();
        return [r.x + 4, r.y + r.height - 4];
    });
    await page.mouse.click(x, y);
}

async function mainWindow(page) {
    return page.evaluate(() => window.ranquil.state().windows.find((w) => w.caption === 'Ranquil!'));
}

/* A real click on a control of the main dialog (or of the question, when asked). */
async function clickControl(page, id, question) {
    const w = question ? await page.evaluate(() => window.ranquil.state().windows.find((k) => k.messageBox))
        : await mainWindow(page);
    const c = w.controls.find((k) => k.id === id);
    const p = await page.evaluate(([x, y]) => window.ranquil.pointOf(x, y),
                                  [w.client[0] + c.rect[0] + (c.rect[2] >> 1), w.client[1] + c.rect[1] + (c.rect[3] >> 1)]);
    await page.mouse.click(p[0], p[1]);
}

const IDC_LIST = 102;
const IDC_SORT = 103;
const IDNO = 7;

async function listItems(page) {
    const w = await mainWindow(page);
    return w.controls.find((c) => c.id === IDC_LIST).items;
}

async function add(page, name) {
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
}

/* The source pane opened with a real click, its files shown. */
async function openSource(page) {
    await click(page, '.stepper-toggle');
    try {
        await page.waitForFunction(() => document.querySelectorAll('.stepper-line').length > 20, null, { timeout: 10000 });
    } catch (error) {
        const seen = await page.evaluate(() => ({
            open: window.ranquil.stepper.open, sources: window.ranquil.stepper.sources.length,
            module: !!window.ranquil.stepper.module, toggle: document.querySelector('.stepper-toggle').getBoundingClientRect().toJSON(),
            rows: document.querySelectorAll('.stepper-line').length, status: document.querySelector('.stepper-status').textContent,
        }));
        error.message += ' ' + JSON.stringify(seen);
        throw error;
    }
}

async function chooseFile(page, name) {
    const index = await page.evaluate((n) => [...document.querySelectorAll('.stepper-files button')]
        .findIndex((b) => b.textContent === n), name);
    assert.ok(index >= 0, 'no tab for ' + name);
    await click(page, '#stepper-file-' + index);
}

/* The sort's loop, as src/sort_list.cpp runs it, on the names: its counts. */
function sortCounts(names, caseInsensitive) {
    const items = names.slice();
    const greater = (a, b) => (caseInsensitive ? a.toLowerCase() > b.toLowerCase() : a > b);
    let reads = 0, moves = 0;
    for (let i = items.length; i > 0; i--) {
        let carried = items[0];
        reads++;
        for (let j = 1; j < i; j++) {
            const compared = items[j];
            reads++;
            if (greater(carried, compared)) {
                items[j] = items[j - 1];
                items[j - 1] = compared;
                moves++;
            } else {
                carried = compared;
            }
        }
    }
    return { reads: reads, moves: moves, sorted: items };
}

describe('the stepper', () => {
    it('steps through one Add, call by call, and steps over a call', async () => {
        const { context, page, problems } = await openProgram(shared.browser, shared.served.url);
        try {
            /* Open from the program's start (the pane stays open for a new start), the
             * stepper knows every call in progress. */
            await openSource(page);
            await toDialog(page);
            await page.keyboard.press('Escape');
            await page.keyboard.press('Enter');
            await page.waitForFunction(() => !window.ranquil.state().running);
            await click(page, '#ended button');
            await page.waitForFunction(() => window.ranquil.state().waiting && window.ranquil.stepper.module &&
                                       document.querySelectorAll('.stepper-line').length > 20);
            await toDialog(page);
            await page.keyboard.type('Bob');
            await settled(page);

            /* Paused where the program waits: in DialogBoxParamA, src/main_dialog.cpp:26. */
            await press(page, 'Pause');
            let at = await waitHeld(page);
            assert.deepStrictEqual([at.kind, at.file, at.line], ['wait', 'src/main_dialog.cpp', 26]);
            assert.match(at.text, /^DialogBoxParamA\(/);
            assert.match(await status(page), /^Paused while the program waits for input, in DialogBoxParamA/);

            /* Step, then the reader's Enter: the program stops at each call, in order. */
            await press(page, 'Step');
            await toDialog(page);
            await page.keyboard.press('Enter');
            const visited = [];
            for (;;) {
                at = await waitHeld(page);
                visited.push(at.line + ' ' + at.text.replace(/\(.*/, ''));
                if (/WM_CTLCOLOR/.test(at.text) || visited.length > 40) break;
                await press(page, 'Step');
            }
            assert.deepStrictEqual(visited, [
                '30 MainDlgProc',            /* DM_GETDEFID, which no case handles */
                '64 MainDlgProc',            /* case IDC_ADD: */
                '65 GetDlgItemTextA',
                '66 SendDlgItemMessageA',
                '67 SetDlgItemTextA',
                '55 MainDlgProc',            /* EN_UPDATE, from inside SetDlgItemTextA: case IDC_NAME: */
                '59 SendDlgItemMessageA',
                '60 GetDlgItem',
                '60 EnableWindow',
                '55 MainDlgProc',            /* EN_CHANGE */
                '68 GetDlgItem',
                '68 SetFocus',
                '69 GetDlgItem',
                '69 EnableWindow',
                '118 MainDlgProc',           /* the repaint's first colour message: case WM_CTLCOLORDLG: */
            ]);
            /* The line held is the one marked in the source, and the trace's pending line. */
            const marked = await page.evaluate(() => [...document.querySelectorAll('.stepper-line.stopped')].map((r) => r.dataset.line));
            assert.deepStrictEqual(marked, ['118']);
            await press(page, 'Continue');
            await settled(page);
            assert.deepStrictEqual(await listItems(page), ['Bob']);

            /* Step over SetDlgItemTextA: what it sets off (EN_UPDATE to MainDlgProc) runs through. */
            await chooseFile(page, 'main_dialog.cpp');
            await click(page, '#stepper-line-67');
            assert.match(await status(page), /^Breakpoint set on src\/main_dialog.cpp, line 67\./);
            await toDialog(page);
            await add(page, 'Al');
            at = await waitHeld(page);
            assert.deepStrictEqual([at.line, at.text.replace(/\(.*/, '')], [67, 'SetDlgItemTextA']);
            await press(page, 'Step over');
            at = await waitHeld(page);
            assert.deepStrictEqual([at.line, at.text.replace(/\(.*/, '')], [68, 'GetDlgItem']);
            await click(page, '#stepper-line-67');
            await press(page, 'Continue');
            await settled(page);
            assert.deepStrictEqual(await listItems(page), ['Bob', 'Al']);
            assert.deepStrictEqual(problems, []);
        } finally {
            await context.close();
        }
    });

    it('stops at the first move of the sort with the list half sorted, and Continue ends it as without the stepper', async () => {
        const { context, page, problems } = await openProgram(shared.browser, shared.served.url);
        try {
            const names = ['Eve', 'dan', 'Cy', 'bob', 'Al', 'Fay'];
            await click(page, '.trace-toggle');
            await openSource(page);
            await toDialog(page);
            for (const name of names) await add(page, name);
            await settled(page);

            /* The breakpoint from the keyboard: the file's tab, then the line, Enter on it. */
            await chooseFile(page, 'sort_list.cpp');
            await click(page, '#stepper-line-1');
            await click(page, '#stepper-line-1'); /* set and cleared: the cursor is on line 1 */
            for (let k = 1; k < 54; k++) await page.keyboard.press('ArrowDown');
            await page.keyboard.press('Enter');
            const breakpoints = await page.evaluate(() => [...window.ranquil.stepper.breakpoints]);
            assert.deepStrictEqual(breakpoints, ['src/sort_list.cpp:54']);

            await toDialog(page);
            await clickControl(page, IDC_SORT);
            const at = await waitHeld(page);
            assert.deepStrictEqual([at.kind, at.file, at.line], ['stop', 'src/sort_list.cpp', 54]);
            /* The first move: "dan" (read at 1) moves up before "Eve", which was deleted from 1. */
            assert.strictEqual(at.text, 'SendDlgItemMessageA(IDD_MAIN#1, IDC_LIST, LB_INSERTSTRING, 0, "dan")');
            assert.match(await status(page), /Paused before SendDlgItemMessageA\(IDD_MAIN#1, IDC_LIST, LB_INSERTSTRING, 0, "dan"\) \(src\/sort_list.cpp, line 54\)/);
            /* The list drawn as it is now: the carried name deleted, not yet inserted. */
            assert.deepStrictEqual(await listItems(page), ['Eve', 'Cy', 'bob', 'Al', 'Fay']);
            const pending = await page.evaluate(() => document.querySelector('.trace-pending').textContent);
            assert.match(pending, /LB_INSERTSTRING, 0, "dan"\)/);

            /* The breakpoint cleared with a click, Continue: the sort ends as without the stepper. */
            await click(page, '#stepper-line-54');
            await press(page, 'Continue');
            await settled(page);
            const expected = sortCounts(names, true);
            assert.deepStrictEqual(await listItems(page), expected.sorted);
            await page.waitForFunction(() => document.querySelector('.trace-lines').textContent.includes('IDC_SORT, BN_CLICKED'));
            const lines = await page.evaluate(() => document.querySelector('.trace-lines').textContent.split('\n'));
            const sort = lines.slice(lines.findIndex((l) => l.includes('WM_COMMAND, IDC_SORT, BN_CLICKED')));
            const count = (what) => sort.filter((l) => l.includes('IDC_LIST, ' + what)).length;
            assert.strictEqual(count('LB_GETTEXT'), expected.reads);
            assert.strictEqual(count('LB_DELETESTRING'), expected.moves);
            assert.strictEqual(count('LB_INSERTSTRING'), expected.moves);
            assert.deepStrictEqual(problems, []);
        } finally {
            await context.close();
        }
    });

    it('pauses inside the quit question: the answer is refused, with the reason shown, until Continue', async () => {
        const { context, page, problems } = await openProgram(shared.browser, shared.served.url);
        try {
            await openSource(page);
            await toDialog(page);
            await page.keyboard.press('Escape');
            await page.waitForFunction(() => window.ranquil.state().windows.length === 2 && window.ranquil.state().waiting);
            await settled(page);

            await press(page, 'Pause');
            const at = await waitHeld(page);
            assert.deepStrictEqual([at.kind, at.file, at.line], ['wait', 'src/main_dialog.cpp', 96]);
            assert.strictEqual(at.text, 'MessageBoxA(IDD_MAIN#1, "Do you really want to quit?", "Confirm", MB_YESNO|MB_ICONQUESTION)');
            assert.deepStrictEqual(await page.evaluate(() => [...document.querySelectorAll('.stepper-line.stopped')].map((r) => r.dataset.line)), ['96']);

            /* The reader answers: refused, and the banner over the desktop says why. */
            const clickNo = () => clickControl(page, IDNO, true);
            await clickNo();
            const banner = await page.evaluate(() => {
                const b = document.querySelector('.stepper-held');
                return { hidden: b.hidden, refused: b.classList.contains('refused'), text: b.textContent };
            });
            assert.deepStrictEqual([banner.hidden, banner.refused], [false, true]);
            assert.match(banner.text, /refused until the program runs again/);
            assert.strictEqual((await page.evaluate(() => window.ranquil.state().windows.length)), 2, 'the question stays');

            /* Continue: the question takes its answer again. No keeps the program. */
            await press(page, 'Continue');
            assert.strictEqual(await page.evaluate(() => document.querySelector('.stepper-held').hidden), true);
            await clickNo();
            await page.waitForFunction(() => window.ranquil.state().windows.length === 1 && window.ranquil.state().running);
            assert.deepStrictEqual(problems, []);
        } finally {
            await context.close();
        }
    });

    it('is keyboard operable and labelled, and closed it leaves no trace running', async () => {
        const { context, page, problems } = await openProgram(shared.browser, shared.served.url);
        try {
            await openSource(page);
            const labels = await page.evaluate(() => ({
                section: document.querySelector('.stepper').getAttribute('aria-label'),
                toolbar: document.querySelector('.stepper-tools').getAttribute('aria-label'),
                live: document.querySelector('.stepper-status').getAttribute('aria-live'),
                code: document.querySelector('.stepper-code').getAttribute('aria-label'),
                tabs: [...document.querySelectorAll('.stepper-files [role=tab]')].length,
                option: document.querySelector('#stepper-line-26').getAttribute('aria-label'),
            }));
            assert.strictEqual(labels.section, 'Source and stepper');
            assert.strictEqual(labels.toolbar, 'Stepper');
            assert.strictEqual(labels.live, 'polite');
            assert.match(labels.code, /^src\/\w+\.(cpp|h): Enter or a click on a line sets or clears a breakpoint$/);
            assert.ok(labels.tabs >= 3);
            /* From the keyboard: Tab from the pane's toggle reaches Pause; Space pauses. */
            await page.evaluate(() => document.querySelector('.stepper-toggle').focus());
            await page.keyboard.press('Tab');
            assert.strictEqual(await page.evaluate(() => document.activeElement.textContent), 'Pause');
            await page.keyboard.press('Space');
            await waitHeld(page);
            assert.match(await status(page), /^Paused while the program waits for input/);
            await page.evaluate(() => document.querySelector('.stepper-tools button:nth-child(4)').focus());
            await page.keyboard.press('Enter');
            await settled(page);
            assert.match(await status(page), /^Running/);

            /* Closed (the trace pane closed too), no trace runs: the program pays nothing. */
            await click(page, '.stepper-toggle');
            assert.strictEqual(await page.evaluate(() => window.ranquil.stepper.open), false);
            assert.strictEqual(await page.evaluate(() => window.ranquil.module._ranquil_stepper_tracing()), 0);
            assert.deepStrictEqual(problems, []);
        } finally {
            await context.close();
        }
    });
});
