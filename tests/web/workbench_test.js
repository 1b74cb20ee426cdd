/*
 * The workbench in the system's Chromium, with the browser's real keys: the
 * reader's edits made in the editor, built in the page by the in-browser
 * compiler and run there; the same files built natively; the same scenario
 * files passed by both. Then what a reader can get wrong: a compile error
 * (at its line, in the compiler's words), a program that crashes, and
 * links with edits (shown, never run unasked; a broken one refused).
 *
 *   node --test tests/web/workbench_test.js
 *     (the page from build/web or $RANQUIL_WEB_DIR; the native layer from
 *      build/native or $RANQUIL_NATIVE_DIR)
 */
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { after, before, describe, it } = require('node:test');
const { ROOT, launch, servePage } = require('./browser');
const { runFile, Runner, tokenize } = require('./scenario');

const HERE = path.join(__dirname, 'workbench');
const NATIVE = process.env.RANQUIL_NATIVE_DIR || path.join(ROOT, 'build', 'native');
const BUILD_TIMEOUT = 240000; /* the first build fetches the compiler (about 100 MB) */

/* The three edits of the tutorial, as a reader makes them: find, then type. */
const EDITS = {
    question: [
        ['src/main_dialog.cpp', 'Do you want to delete this item', 'Delete this name for good?'],
    ],
    sort_turned: [
        ['src/sort_list.cpp', 'lstrcmpiA(buffer1, buffer2) > 0', 'lstrcmpiA(buffer1, buffer2) < 0'],
    ],
    new_button: [
        ['src/resource_ids.h', '#define IDC_CASEINSENSITIVE 107',
         '#define IDC_CASEINSENSITIVE 107\n#define IDC_CLEAR 108'],
        ['res/ranquil.rc', 'IDD_MAIN DIALOG 54, 51, 194, 155', 'IDD_MAIN DIALOG 54, 51, 194, 175'],
        ['res/ranquil.rc', 'BS_PUSHBUTTON | WS_TABSTOP, 104, 127, 76, 14',
         'BS_PUSHBUTTON | WS_TABSTOP, 104, 127, 76, 14\nCONTROL "&Remove all", IDC_CLEAR, "Button", ' +
         'BS_PUSHBUTTON | WS_TABSTOP, 5, 155, 76, 14'],
        ['src/main_dialog.cpp', 'case IDC_SORT:',
         'case IDC_CLEAR:\nSendDlgItemMessageA(hDlg, IDC_LIST, LB_RESETCONTENT, 0, 0);\nbreak;\n\ncase IDC_SORT:'],
    ],
};

/* A new page with the workbench open, and no edits kept from before. */
async function openWorkbench(context, url) {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (err) => problems.push(String(err)));
    await page.goto(url);
    await page.evaluate(() => localStorage.clear());
    await page.waitForFunction(() => window.ranquil && window.ranquil.state().waiting);
    await page.getByRole('button', { name: 'Change the program' }).click();
    await page.waitForFunction(() => window.ranquilWorkbench, null, { timeout: 30000 });
    return { page, problems };
}

/* Opens a file's tab, finds the text with the editor's search and types over it. */
async function replace(page, file, find, typed) {
    await page.getByRole('tab', { name: new RegExp('^' + file.replace(/\./g, '\\.')) }).click();
    await page.locator('.wb-editor .cm-content').click();
    await page.keyboard.press('Control+f');
    const field = page.locator('.cm-search input[name="search"]');
    await field.fill('');
    await field.pressSequentially(find);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    const selected = await page.evaluate(() => {
        const view = window.ranquilWorkbench.view;
        const r = view.state.selection.main;
        return view.state.sliceDoc(r.from, r.to);
    });
    assert.strictEqual(selected, find, 'the search found the text in ' + file);
    await page.keyboard.type(typed);
}

/* Build and run: resolves with the status line once the build is over. */
async function buildAndRun(page) {
    await page.getByRole('button', { name: 'Build and run' }).click();
    await page.waitForFunction(() => /runs\.$|failed|could not/.test(document.querySelector('.wb-status').textContent),
                               null, { timeout: BUILD_TIMEOUT });
    return page.textContent('.wb-status');
}

async function waitForProgram(page) {
    await page.waitForFunction(() => window.ranquil.state().windows.length > 0 && window.ranquil.state().waiting,
                               null, { timeout: 30000 });
}

/* The workbench's files, written out as a tree of src/ and res/ (the icon beside the script). */
async function writeTree(page, dir) {
    const files = await page.evaluate(() => window.ranquilWorkbench.files);
    for (const [name, text] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
        fs.writeFileSync(path.join(dir, name), text);
    }
    fs.copyFileSync(path.join(ROOT, 'res', 'ranquil.ico'), path.join(dir, 'res', 'ranquil.ico'));
}

describe('the workbench', () => {
    let served;
    let browser;
    let context;
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ranquil-workbench-'));

    before(async () => {
        served = await servePage();
        browser = await launch();
        /* One profile for all: the compiler is fetched once and kept (Cache Storage). */
        context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    });
    after(async () => {
        if (browser) await browser.close();
        if (served) served.server.close();
        fs.rmSync(work, { recursive: true, force: true });
    });

    for (const [name, edits] of Object.entries(EDITS)) {
        it('builds and runs the edit "' + name + '" in the page, and natively, passing ' + name + '.scn on both', async () => {
            const { page, problems } = await openWorkbench(context, served.url);
            for (const [file, find, typed] of edits) await replace(page, file, find, typed);
            const status = await buildAndRun(page);
            assert.match(status, /the program runs\.$/, 'the build: ' + status + '\n' +
                         (await page.textContent('.wb-messages')));
            await waitForProgram(page);
            const scenario = path.join(HERE, name + '.scn');
            const inPage = await runFile(page, scenario, name + '.scn (page)');
            assert.strictEqual(inPage.code, 0, inPage.output.join('\n'));

            const tree = path.join(work, name);
            await writeTree(page, tree);
            const runner = path.join(work, name + '-scenario');
            execFileSync(path.join(HERE, 'native-build'), [NATIVE, tree, runner], { stdio: 'pipe' });
            const native = execFileSync(runner, [scenario], { encoding: 'utf8' });
            assert.match(native, /passed\n$/, native);

            /* Back to the original, file by file, for the next edit. */
            for (const file of new Set(edits.map((e) => e[0]))) {
                await page.getByRole('tab', { name: new RegExp('^' + file.replace(/\./g, '\\.')) }).click();
                await page.getByRole('button', { name: 'Reset to the original' }).click();
            }
            assert.deepStrictEqual(await page.evaluate(() => window.ranquilWorkbench.changedFiles()), {});
            assert.deepStrictEqual(problems, []);
            await page.close();
        });
    }

    it('builds the shipped program unchanged, which passes the shared scenario files', async () => {
        const { page } = await openWorkbench(context, served.url);
        const status = await buildAndRun(page);
        assert.match(status, /the program runs\.$/);
        assert.deepStrictEqual(await page.evaluate(() => window.ranquilWorkbench.timings.builds[0].compiled), [],
                               'nothing was compiled: the shipped objects were linked');
        for (const name of ['start.scn', 'menu_keys.scn', 'sort_orders.scn', 'delete.scn', 'quit_escape.scn']) {
            if (name !== 'start.scn') {
                await page.getByRole('button', { name: 'Build and run' }).click();
                await page.waitForFunction(() => /runs\.$/.test(document.querySelector('.wb-status').textContent));
            }
            await waitForProgram(page);
            const result = await runFile(page, path.join(ROOT, 'tests', 'scenarios', name), name);
            assert.strictEqual(result.code, 0, result.output.join('\n'));
        }
        await page.close();
    });

    it('shows a compile error at its line, in the compiler\'s words, and keeps the edits across a reload', async () => {
        const { page } = await openWorkbench(context, served.url);
        await replace(page, 'src/about_box.cpp', 'void ShowAboutBox(HWND hDlg)', 'void ShowAboutBox(HWND hDlg) oops');
        const status = await buildAndRun(page);
        assert.match(status, /The build failed: 1 error/);
        const message = await page.textContent('.wb-messages');
        assert.match(message, /src\/about_box\.cpp:\d+:\d+: error: /);
        /* The editor marks the line. */
        await page.waitForSelector('.wb-editor .cm-lintRange-error');
        const tab = page.getByRole('tab', { name: 'src/about_box.cpp, changed' });
        assert.strictEqual(await tab.count(), 1, 'the tab says the file is changed');

        await page.reload();
        await page.waitForFunction(() => window.ranquil && window.ranquil.state().waiting);
        await page.getByRole('button', { name: 'Change the program' }).click();
        await page.waitForFunction(() => window.ranquilWorkbench);
        const kept = await page.evaluate(() => window.ranquilWorkbench.files['src/about_box.cpp']);
        assert.match(kept, /ShowAboutBox\(HWND hDlg\) oops/);
        await page.getByRole('tab', { name: /^src\/about_box\.cpp/ }).click();
        await page.getByRole('button', { name: 'Reset to the original' }).click();
        await page.close();
    });

    it('says where a program crashed, and the page goes on: the next build runs', async () => {
        const { page } = await openWorkbench(context, served.url);
        await replace(page, 'src/main_dialog.cpp', 'ShowAboutBox(hDlg);', '*(char *)GetDlgItem(hDlg, 999) = 0; /* no such control */');
        assert.match(await buildAndRun(page), /the program runs\.$/);
        await waitForProgram(page);
        await new Runner(page, () => {}).step(tokenize('menu "&Menu" "&About..."'));
        await page.waitForFunction(() => !document.querySelector('#ended').hidden);
        const said = await page.textContent('#ended p');
        assert.match(said, /crashed/);
        assert.match(said, /MainDlgProc/);
        await page.getByRole('button', { name: 'Reset to the original' }).click();
        assert.match(await buildAndRun(page), /the program runs\.$/);
        await waitForProgram(page);
        await page.close();
    });

    it('stops a program that never ends, and the page answers meanwhile', async () => {
        const { page } = await openWorkbench(context, served.url);
        await replace(page, 'src/main_dialog.cpp', 'case IDC_ADD:', 'case IDC_ADD:\nwhile (IsWindow(hDlg)) {} /* forever */');
        assert.match(await buildAndRun(page), /the program runs\.$/);
        await waitForProgram(page);
        await page.keyboard.type('x');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !window.ranquil.state().waiting);
        /* The page's thread is free: the editor takes keys while the program loops. */
        await page.locator('.wb-editor .cm-content').click();
        await page.keyboard.press('Control+End');
        await page.keyboard.type('\n// still here');
        assert.match(await page.evaluate(() => window.ranquilWorkbench.files['src/main_dialog.cpp']), /still here$/);
        await page.getByRole('button', { name: 'Stop' }).click();
        await page.waitForFunction(() => !document.querySelector('#ended').hidden);
        assert.match(await page.textContent('#ended p'), /stopped by the reader/);
        await page.getByRole('button', { name: 'Reset to the original' }).click();
        assert.match(await buildAndRun(page), /the program runs\.$/);
        await waitForProgram(page);
        await page.close();
    });

    it('opens a link\'s edits marked as changed, runs nothing, and refuses a broken link', async () => {
        const { page } = await openWorkbench(context, served.url);
        await replace(page, 'src/main_dialog.cpp', 'Do you want to delete this item', 'Gone for good?');
        await page.getByRole('button', { name: 'Copy a link to these edits' }).click();
        await page.waitForFunction(() => /^#edits=/.test(location.hash));
        const link = page.url();
        await page.getByRole('button', { name: 'Reset to the original' }).click();
        /* The reader's own edit of another file, put aside while the link's are open. */
        await replace(page, 'src/about_box.cpp', 'void ShowAboutBox(HWND hDlg)', 'void ShowAboutBox(HWND hDlg) /* mine */');

        const other = await context.newPage();
        await other.goto(link);
        await other.waitForFunction(() => window.ranquilWorkbench &&
                                    /nothing runs/.test(document.querySelector('.wb-status').textContent));
        assert.strictEqual(await other.getByRole('tab', { name: 'src/main_dialog.cpp, changed' }).count(), 1);
        const builds = await other.evaluate(() => window.ranquilWorkbench.timings.builds.length);
        assert.strictEqual(builds, 0, 'nothing was built');
        await other.getByRole('button', { name: 'Back to my own edits' }).click();
        const own = await other.evaluate(() => window.ranquilWorkbench.changedFiles());
        assert.deepStrictEqual(Object.keys(own), ['src/about_box.cpp']);

        await other.close();

        for (const broken of ['#edits=%%%', '#edits=AAAA', '#edits=' + 'A'.repeat(40000)]) {
            const tab = await context.newPage();
            await tab.goto(served.url + broken);
            await tab.waitForFunction(() => window.ranquilWorkbench &&
                                      /cannot be opened/.test(document.querySelector('.wb-status').textContent));
            const still = await tab.evaluate(() => window.ranquilWorkbench.changedFiles());
            assert.deepStrictEqual(Object.keys(still), ['src/about_box.cpp'], 'the reader\'s edits stay: ' + broken);
            await tab.close();
        }
        await page.close();
    });
});
