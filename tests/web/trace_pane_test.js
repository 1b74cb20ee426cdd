/*
 * The page's trace pane, in the system's Chromium: opened, it shows the
 * trace as the program runs, the same lines as ranquil --trace (held here
 * against the Add command of docs/tour.md, which its own test keeps true to
 * the native program); paused, its lines stop and then follow; cleared, it
 * starts empty; closed, no trace runs; and it keeps its last 5,000 lines.
 *
 *   node --test tests/web/trace_pane_test.js    (the page from build/page, or $RANQUIL_WEB_DIR)
 */
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');
const { ROOT, openProgram, sharePage } = require('./browser');

/* The Add command's block in the tour: from its WM_COMMAND to its end. */
function tourAddBlock() {
    const tour = fs.readFileSync(path.join(ROOT, 'docs', 'tour.md'), 'utf8').split('\n');
    const first = tour.findIndex((l) => l.startsWith('  MainDlgProc(IDD_MAIN#1, WM_COMMAND, IDC_ADD,'));
    assert.ok(first >= 0, 'the tour shows the Add command');
    return tour.slice(first, tour.indexOf('  } = TRUE', first) + 1);
}

const shared = sharePage(before, after);

/* The pane's lines, as the reader copies them: all of its text selected. */
async function shown(page) {
    const text = await page.evaluate(() => {
        const range = document.createRange();
        range.selectNodeContents(document.querySelector('.trace-lines'));
        const selection = getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        const copied = selection.toString();
        selection.removeAllRanges();
        return copied;
    });
    return text ? text.replace(/\n$/, '').split('\n') : [];
}

/* A line that never comes fails with what the pane says and its last lines, so that the reason shows. */
async function waitForLine(page, part) {
    try {
        await page.waitForFunction((p) => document.querySelector('.trace-lines').textContent.includes(p), part);
    } catch (error) {
        const seen = await page.evaluate(() => ({
            status: document.querySelector('.trace-status').textContent,
            last: document.querySelector('.trace-lines').textContent.split('\n').slice(-8),
            state: window.ranquil.state().waiting,
        }));
        error.message += '\nwaiting for a line with ' + JSON.stringify(part) + '; the pane says ' +
            JSON.stringify(seen.status) + ', the program ' + (seen.state ? 'waits' : 'runs') +
            ', the last lines:\n' + seen.last.join('\n');
        throw error;
    }
}

/* The program has taken every key and waits again, and the pane has had a frame to show what came. */
async function settled(page) {
    await page.waitForFunction(() => window.ranquil.state().waiting);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

/* The keys back to the dialog, as a reader gives them: a click on the desktop. */
async function toDialog(page) {
    const box = await page.locator('#desktop').boundingBox();
    await page.mouse.click(box.x + 4, box.y + box.height - 4);
}

async function add(page, name) {
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
}

describe('the trace pane', () => {
    it('shows the Add command as the native trace does, pauses, clears, and traces nothing closed', async () => {
        const { context, page, problems } = await openProgram(shared.browser, shared.served.url);
        try {
            const show = page.getByRole('button', { name: 'Show the trace' });
            assert.ok(!(await page.locator('.trace-lines').isVisible()), 'closed at first');
            await show.click();
            await waitForLine(page, '# the trace starts here (program)');

            /* The program's last lines come as it ends; open, the pane traces the next run from its start.
             * (A click on the pane's buttons leaves the keys with the dialog.) */
            await page.keyboard.press('Escape');
            await page.keyboard.press('Enter');
            await page.getByRole('button', { name: 'Start it again' }).click();
            await page.waitForFunction(() => window.ranquil.state().waiting && window.ranquil.state().windows.length === 1);
            await settled(page);
            let lines = await shown(page);
            const end = lines.indexOf('MainDlgProc(IDD_MAIN#1, WM_DESTROY, 0, 0) = TRUE  // src/main_dialog.cpp:30, case 114');
            assert.ok(end > 0, 'the end of the first run: ' + lines.slice(0, 30).join('\n'));
            assert.strictEqual(lines[end + 1],
                               'DialogBoxParamA(HINSTANCE, MAKEINTRESOURCE(IDD_MAIN), NULL, MainDlgProc, 0) {  // src/main_dialog.cpp:26');

            await add(page, 'Bob');
            await waitForLine(page, '    EnableWindow(IDC_SORT#12, TRUE) = TRUE');
            lines = await shown(page);
            const expected = tourAddBlock();
            const first = lines.indexOf(expected[0]);
            assert.ok(first >= 0, 'the Add command is traced');
            assert.deepStrictEqual(lines.slice(first, first + expected.length), expected);

            /* Paused (from the keyboard: the pane's buttons keep it), the lines stop;
             * going on, the ones made meanwhile follow. */
            await page.locator('.trace button', { hasText: 'Pause' }).focus();
            await page.keyboard.press('Space');
            await settled(page);
            assert.strictEqual(await page.evaluate(() => document.activeElement.textContent), 'Pause');
            assert.strictEqual(await page.locator('.trace button', { hasText: 'Pause' }).getAttribute('aria-pressed'), 'true');
            const before = await shown(page);
            await toDialog(page);
            await add(page, 'Al');
            await settled(page);
            assert.deepStrictEqual(await shown(page), before, 'nothing new while paused');
            assert.match(await page.locator('.trace-status').textContent(), /Paused: [1-9][\d,]* new lines wait\./);
            await page.getByRole('button', { name: 'Pause' }).click();
            await waitForLine(page, 'LB_ADDSTRING, 0, "Al") = 1');
            assert.deepStrictEqual((await shown(page)).slice(0, before.length), before);

            /* Cleared, the pane starts again from nothing. */
            await page.getByRole('button', { name: 'Clear' }).click();
            assert.deepStrictEqual(await shown(page), []);
            await add(page, 'Cy');
            await waitForLine(page, 'LB_ADDSTRING, 0, "Cy") = 2');
            const afterClear = await shown(page);
            assert.ok(!afterClear.some((l) => l.includes('"Al"') || l.includes('"Bob"')), 'only what came after');
            assert.match(afterClear[0], /^  MainDlgProc\(IDD_MAIN#1, WM_COMMAND, IDC_NAME, EN_UPDATE, /);

            /* Closed, no trace runs: opened again, its note follows the lines of before. */
            await page.getByRole('button', { name: 'Hide the trace' }).click();
            await toDialog(page);
            await add(page, 'Di');
            await settled(page);
            await show.click();
            await waitForLine(page, '# the trace starts here');
            const reopened = await shown(page);
            assert.deepStrictEqual(reopened.slice(0, afterClear.length), afterClear);
            assert.deepStrictEqual(reopened.slice(afterClear.length),
                                   ['# the trace starts here (program): windows are numbered from here on']);
            assert.deepStrictEqual(problems, []);
        } finally {
            await context.close();
        }
    });

    it('keeps the last 5,000 lines, whole, and says how many went before them', async () => {
        const { context, page, problems } = await openProgram(shared.browser, shared.served.url);
        try {
            await page.getByRole('button', { name: 'Show the trace' }).click();
            await page.locator('.trace-filter').selectOption('all');
            const status = page.locator('.trace-status');
            const dropped = async () => Number((/([\d,]+) earlier lines dropped/.exec(await status.textContent()) || [0, '0'])[1].replace(/,/g, ''));
            const wholeLines = async () => {
                const lines = await shown(page);
                assert.strictEqual(lines.length, 5000);
                /* Each a call, the end of one, or a note. */
                for (const line of lines) assert.match(line, /^(  )*(\} = |# |[A-Za-z]\w*\()/);
                return lines;
            };
            /* Paused, the program holds the newest 5,000 lines and lets the older go. */
            await page.getByRole('button', { name: 'Pause' }).click();
            await toDialog(page);
            let n = 0;
            while (!/Paused: 5,000 new lines wait/.test(await status.textContent()) && n < 100) {
                await add(page, 'name ' + ++n);
                await settled(page);
            }
            await add(page, 'name ' + ++n);
            await settled(page);
            await page.getByRole('button', { name: 'Pause' }).click();
            await waitForLine(page, 'LB_ADDSTRING, 0, "name ' + n + '")');
            await settled(page);
            const first = await wholeLines();
            assert.ok(await dropped() > 0);
            /* Shown, the oldest lines make room for new ones. */
            const before = await dropped();
            await toDialog(page);
            await add(page, 'last');
            await waitForLine(page, 'LB_ADDSTRING, 0, "last")');
            /* Enter's release reaches the program after its press, on a busy machine
             * in a batch of its own: the lines and the count of those dropped are
             * read once every key is taken and shown, so that the two agree. */
            await settled(page);
            const lines = await wholeLines();
            const gone = (await dropped()) - before;
            assert.ok(gone > 0);
            assert.deepStrictEqual(lines.slice(0, 5000 - gone), first.slice(gone));
            assert.deepStrictEqual(problems, []);
        } finally {
            await context.close();
        }
    });
});
