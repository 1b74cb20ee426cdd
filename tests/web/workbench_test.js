/*
 * The workbench in the system's Chromium or Firefox ($RANQUIL_BROWSER), with
 * the browser's real keys: the reader's edits made in the editor, built in
 * the page by the in-browser compiler and run there; the same files built natively; the same scenario
 * files passed by both. Then what a reader can get wrong: a compile error
 * (at its line, in the compiler's words), a program that crashes, and
 * links with edits (shown, never run unasked; a broken one refused). The
 * build and run in a browser without JavaScript Promise Integration
 * (taken from the page before it starts). And the source pane's stepper
 * in the reader's build, at a line that the edit moved.
 *
 *   node --test tests/web/workbench_test.js
 *     (the page from build/page or $RANQUIL_WEB_DIR; the native layer from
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

/* The edits of the tutorial, as a reader makes them: find, then type. */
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
    extended: [
        ['res/ranquil.rc', 'IDR_MAINMENU MENU', 'IDR_MAINMENU MENUEX'],
        ['res/ranquil.rc', 'MENUITEM SEPARATOR', 'MENUITEM "", 0, MFT_SEPARATOR'],
        ['res/ranquil.rc', 'IDD_MAIN DIALOG', 'IDD_MAIN DIALOGEX'],
    ],
};

/* The middle of the element that find(document) returns, clicked with the browser's mouse. */
async function clickOn(page, find, arg, what) {
    const r = await page.evaluate(new Function('arg', 'const el = (' + find + ')(document, arg);' +
        'if (!el) return null; el.scrollIntoView({ block: "nearest" }); const r = el.getBoundingClientRect();' +
        'return [r.left + r.width / 2, r.top + r.height / 2];'), arg);
    assert.ok(r, 'no ' + what + ' on the page');
    await page.mouse.click(r[0], r[1]);
}

/* A button by its text, as the reader sees it. */
function clickButton(page, text) {
    return clickOn(page, '(d, t) => [...d.querySelectorAll("button")].find((b) => b.textContent.trim() === t && !b.hidden)',
                   text, 'button "' + text + '"');
}

/* One of the stepper's buttons (the trace pane has a Pause of its own). */
function stepperButton(page, text) {
    return clickOn(page, '(d, t) => [...d.querySelectorAll(".stepper-tools button")].find((b) => b.textContent === t)',
                   text, 'the stepper\'s ' + text);
}

function clickTab(page, file) {
    return clickOn(page, '(d, f) => [...d.querySelectorAll("[role=tab]")].find((b) => b.textContent === f)',
                   file, 'tab ' + file);
}

function textOf(page, selector) {
    return page.evaluate((s) => document.querySelector(s).textContent, selector);
}

/* A page with the program running, and the workbench opened from it;
 * withoutJspi: as in a browser that lacks JavaScript Promise Integration. */
async function openPage(context, url, clear, withoutJspi) {
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (err) => problems.push(String(err)));
    if (withoutJspi) {
        await page.addInitScript(() => {
            delete WebAssembly.Suspending;
            delete WebAssembly.promising;
        });
    }
    await page.goto(url);
    if (clear) await page.evaluate(() => localStorage.clear());
    await page.waitForFunction(() => window.ranquil && window.ranquil.state().waiting);
    await clickButton(page, 'Change the program');
    await page.waitForFunction(() => window.ranquilWorkbench, null, { timeout: 30000 });
    return { page, problems };
}

/* A new page with the workbench open, and no edits kept from before. */
function openWorkbench(context, url, withoutJspi) {
    return openPage(context, url, true, withoutJspi);
}

/* The editor's selection, as text. */
function selectedText(page) {
    return page.evaluate(() => {
        const view = window.ranquilWorkbench.view;
        const r = view.state.selection.main;
        return view.state.sliceDoc(r.from, r.to);
    });
}

/* Waits until the file is the text given (but for the indentation the editor
 * adds after a new line), in the workbench and in the browser's storage. */
async function waitForKept(page, file, text) {
    await page.waitForFunction(([f, t]) => {
        const wb = window.ranquilWorkbench;
        const kept = JSON.parse(localStorage.getItem('ranquil.workbench.edits') || '{}');
        const now = wb.files[f];
        return now.replace(/\s+/g, '') === t.replace(/\s+/g, '') &&
            (now === wb.original[f] ? !(f in kept) : kept[f] === now);
    }, [file, text], { timeout: 10000 }).catch(() => {});
}

/* Opens a file's tab, finds the text with the editor's search and types over it.
 * Each key goes in once the place it is meant for has the focus: the browser
 * delivers keys to whatever has it when they arrive, and a loaded machine
 * lets the page fall behind the keys. */
async function replace(page, file, find, typed) {
    await clickTab(page, file);
    await clickOn(page, '(d) => d.querySelector(".wb-editor .cm-line")', null, 'editor');
    await page.waitForFunction(() => window.ranquilWorkbench.view.hasFocus);
    await page.keyboard.press('Control+f');
    await page.waitForFunction(() => document.activeElement && document.activeElement.name === 'search' &&
                               window.ranquilWorkbench.view.dom.contains(document.activeElement));
    await page.keyboard.press('Control+a');
    await page.keyboard.type(find);
    await page.waitForFunction((t) => document.activeElement.name === 'search' && document.activeElement.value === t,
                               find);
    await page.keyboard.press('Enter');
    /* The match is selected once the search has gone through the document. */
    await page.waitForFunction((t) => {
        const view = window.ranquilWorkbench.view;
        const r = view.state.selection.main;
        return view.state.sliceDoc(r.from, r.to) === t;
    }, find, { timeout: 10000 }).catch(() => {});
    assert.strictEqual(await selectedText(page), find, 'the search found the text in ' + file);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.ranquilWorkbench.view.hasFocus &&
                               !window.ranquilWorkbench.view.dom.querySelector('.cm-search'));
    assert.strictEqual(await selectedText(page), find, 'the match is still selected in ' + file);
    const before = await page.evaluate((f) => window.ranquilWorkbench.files[f], file);
    await page.keyboard.type(typed);
    /* What was typed is in the file and kept in the browser's storage before anything reads them. */
    const expected = before.replace(find, typed);
    await waitForKept(page, file, expected);
    const now = await page.evaluate((f) => window.ranquilWorkbench.files[f], file);
    assert.strictEqual(now.replace(/\s+/g, ''), expected.replace(/\s+/g, ''),
                       'the typed text replaced the match in ' + file);
}

/* Build and run: resolves with the status line once the build is over. */
async function buildAndRun(page) {
    await clickButton(page, 'Build and run');
    await page.waitForFunction(() => /runs\.$|failed|could not/.test(document.querySelector('.wb-status').textContent),
                               null, { timeout: BUILD_TIMEOUT });
    return textOf(page, '.wb-status');
}

async function waitForProgram(page) {
    await page.waitForFunction(() => window.ranquil.state().windows.length > 0 && window.ranquil.state().waiting,
                               null, { timeout: 30000 });
}

function changedTabs(page) {
    return page.evaluate(() => [...document.querySelectorAll('[role=tab]')]
        .filter((t) => /, changed$/.test(t.getAttribute('aria-label'))).map((t) => t.textContent));
}

/* A null pointer written in the About command: built (the status as given), run, and crashed;
 * the page says so, and in which function. */
async function crashInAbout(page, status) {
    await replace(page, 'src/main_dialog.cpp', 'ShowAboutBox(hDlg);', '*(char *)GetDlgItem(hDlg, 999) = 0; /* no such control */');
    assert.match(await buildAndRun(page), status);
    await waitForProgram(page);
    await new Runner(page, () => {}).step(tokenize('menu "&Menu" "&About..."'));
    await page.waitForFunction(() => !document.querySelector('#ended').hidden);
    const said = await textOf(page, '#ended p');
    assert.match(said, /crashed/);
    assert.match(said, /MainDlgProc/);
}

/* A loop without end in the Add command: built (the status as given), run, and set looping. */
async function loopInAdd(page, status) {
    await replace(page, 'src/main_dialog.cpp', 'case IDC_ADD:', 'case IDC_ADD:\nwhile (IsWindow(hDlg)) {} /* forever */');
    assert.match(await buildAndRun(page), status);
    await waitForProgram(page);
    await page.keyboard.type('x');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !window.ranquil.state().waiting);
}

/* Stop ends the program, and the page says so. */
async function stop(page) {
    await clickButton(page, 'Stop');
    await page.waitForFunction(() => !document.querySelector('#ended').hidden);
    assert.match(await textOf(page, '#ended p'), /stopped by the reader/);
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
    const sent = []; /* the names of the files that the server sent */
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ranquil-workbench-'));

    before(async () => {
        served = await servePage(null, (name) => sent.push(name));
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
                         (await textOf(page, '.wb-messages')));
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
                await clickTab(page, file);
                await clickButton(page, 'Reset to the original');
                await waitForKept(page, file, await page.evaluate((f) => window.ranquilWorkbench.original[f], file));
            }
            assert.deepStrictEqual(await page.evaluate(() => window.ranquilWorkbench.changedFiles()), {});
            assert.deepStrictEqual(await page.evaluate(() => localStorage.getItem('ranquil.workbench.edits')), '{}');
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
        assert.ok(sent.includes('workbench/clang/bundle.js') && !sent.includes('workbench/binaryen.js'),
                  'with JavaScript Promise Integration, binaryen is not fetched');
        for (const name of ['start.scn', 'menu_keys.scn', 'sort_orders.scn', 'delete.scn', 'quit_escape.scn']) {
            if (name !== 'start.scn') {
                /* Built again (from the shipped objects), and started afresh for the next file. */
                const builds = await page.evaluate(() => window.ranquilWorkbench.timings.builds.length);
                await clickButton(page, 'Build and run');
                await page.waitForFunction((n) => window.ranquilWorkbench.timings.builds.length > n, builds);
            }
            await waitForProgram(page);
            const result = await runFile(page, path.join(ROOT, 'tests', 'scenarios', name), name);
            assert.strictEqual(result.code, 0, result.output.join('\n'));
        }
        await page.close();
    });

    it('keeps its buttons in one place whatever the file shown, beside the desktop and under it', async () => {
        const { page } = await openWorkbench(context, served.url);
        for (const [width, height] of [[1280, 800], [375, 667]]) {
            await page.setViewportSize({ width, height });
            const places = new Set();
            for (const file of ['src/resource_ids.h', 'src/main_dialog.cpp', 'res/ranquil.rc']) {
                await clickTab(page, file);
                /* After the editor has measured the file: two frames. */
                const place = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() =>
                    requestAnimationFrame(() => {
                        const b = [...document.querySelectorAll('.wb-tools button')]
                            .find((e) => e.textContent === 'Build and run');
                        b.scrollIntoView({ block: 'nearest' });
                        const r = b.getBoundingClientRect();
                        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
                        done({ hit: hit === b, at: Math.round(r.top + window.scrollY),
                               pane: Math.round(document.querySelector('.workbench').getBoundingClientRect().height) });
                    }))));
                assert.ok(place.hit, 'Build and run can be clicked with ' + file + ' shown at ' + width + 'x' + height);
                assert.ok(place.pane <= height, 'the pane is at most the screen\'s height at ' + width + 'x' + height);
                places.add(place.at);
            }
            assert.strictEqual(places.size, 1, 'Build and run stays in one place at ' + width + 'x' + height);
        }
        await page.setViewportSize({ width: 1280, height: 800 });
        await page.close();
    });

    it('shows a compile error at its line, in the compiler\'s words, and keeps the edits across a reload', async () => {
        const { page } = await openWorkbench(context, served.url);
        await replace(page, 'src/about_box.cpp', 'void ShowAboutBox(HWND hDlg)', 'void ShowAboutBox(HWND hDlg) oops');
        const status = await buildAndRun(page);
        assert.match(status, /The build failed: 1 error/);
        const message = await textOf(page, '.wb-messages');
        assert.match(message, /src\/about_box\.cpp:\d+:\d+: error: /);
        /* The editor marks the line. */
        await page.waitForFunction(() => document.querySelector('.wb-editor .cm-lintRange-error'));
        assert.deepStrictEqual(await changedTabs(page), ['src/about_box.cpp'], 'the tab says the file is changed');
        await page.close();

        /* A reload (a new page) finds the edit kept. */
        const again = (await openPage(context, served.url, false)).page;
        const kept = await again.evaluate(() => window.ranquilWorkbench.files['src/about_box.cpp']);
        assert.match(kept, /ShowAboutBox\(HWND hDlg\) oops/);
        assert.deepStrictEqual(await changedTabs(again), ['src/about_box.cpp']);
        await clickTab(again, 'src/about_box.cpp');
        await clickButton(again, 'Reset to the original');
        await again.close();
    });

    it('says where a program crashed, and the page goes on: the next build runs', async () => {
        const { page } = await openWorkbench(context, served.url);
        await crashInAbout(page, /the program runs\.$/);
        await clickButton(page, 'Reset to the original');
        assert.match(await buildAndRun(page), /the program runs\.$/);
        await waitForProgram(page);
        await page.close();
    });

    it('stops a program that never ends, and the page answers meanwhile', async () => {
        const { page } = await openWorkbench(context, served.url);
        await loopInAdd(page, /the program runs\.$/);
        /* The page's thread is free: the editor takes keys while the program loops. */
        await clickOn(page, '(d) => d.querySelector(".wb-editor .cm-line")', null, 'editor');
        await page.keyboard.press('Control+End');
        await page.keyboard.type('\n// still here');
        assert.match(await page.evaluate(() => window.ranquilWorkbench.files['src/main_dialog.cpp']), /still here$/);
        await stop(page);
        await clickButton(page, 'Reset to the original');
        assert.match(await buildAndRun(page), /the program runs\.$/);
        await waitForProgram(page);
        await page.close();
    });

    /* As in a browser without JavaScript Promise Integration: the page loses it before it starts,
     * so the build puts the asyncify pass over the program, and the program waits through it. */
    const WITHOUT_JSPI = /without JavaScript Promise Integration, which this browser lacks\); the program runs\.$/;

    it('builds and runs the program without JavaScript Promise Integration: the shipped one with its trace, ' +
       'and an edit', async () => {
        const { page, problems } = await openWorkbench(context, served.url, true);
        assert.strictEqual(await page.evaluate(() => typeof WebAssembly.Suspending), 'undefined');
        await clickButton(page, 'Show the trace');
        let status = await buildAndRun(page);
        assert.match(status, WITHOUT_JSPI, status);
        assert.ok(sent.includes('workbench/binaryen.js'), 'binaryen was fetched');
        await waitForProgram(page);
        const shipped = await runFile(page, path.join(ROOT, 'tests', 'scenarios', 'delete.scn'), 'delete.scn');
        assert.strictEqual(shipped.code, 0, shipped.output.join('\n'));
        /* The built program's calls in the trace pane, the question's among them. */
        await page.waitForFunction(() => /MessageBoxA\(/.test(document.querySelector('.trace-lines').textContent));

        for (const [file, find, typed] of EDITS.question) await replace(page, file, find, typed);
        status = await buildAndRun(page);
        assert.match(status, WITHOUT_JSPI, status);
        await waitForProgram(page);
        const edited = await runFile(page, path.join(HERE, 'question.scn'), 'question.scn');
        assert.strictEqual(edited.code, 0, edited.output.join('\n'));
        assert.deepStrictEqual(problems, []);
        await page.close();
    });

    it('without JavaScript Promise Integration, says where a program crashed, and Stop ends one that ' +
       'never ends', async () => {
        const { page } = await openWorkbench(context, served.url, true);
        await crashInAbout(page, WITHOUT_JSPI);
        await clickButton(page, 'Reset to the original');
        await loopInAdd(page, WITHOUT_JSPI);
        await stop(page);
        await page.close();
    });

    it('opens a link\'s edits marked as changed, runs nothing, and refuses a broken link', async () => {
        const { page } = await openWorkbench(context, served.url);
        await replace(page, 'src/main_dialog.cpp', 'Do you want to delete this item', 'Gone for good?');
        await clickButton(page, 'Copy a link to these edits');
        await page.waitForFunction(() => /^#edits=/.test(location.hash));
        const link = await page.evaluate(() => location.href);
        await clickButton(page, 'Reset to the original');
        /* The reader's own edit of another file, put aside while the link's are open. */
        await replace(page, 'src/about_box.cpp', 'void ShowAboutBox(HWND hDlg)', 'void ShowAboutBox(HWND hDlg) /* mine */');

        const other = await context.newPage();
        await other.goto(link);
        await other.waitForFunction(() => window.ranquilWorkbench &&
                                    /nothing runs/.test(document.querySelector('.wb-notice').textContent));
        assert.deepStrictEqual(await changedTabs(other), ['src/main_dialog.cpp']);
        const builds = await other.evaluate(() => window.ranquilWorkbench.timings.builds.length);
        assert.strictEqual(builds, 0, 'nothing was built');
        await clickButton(other, 'Back to my own edits');
        const own = await other.evaluate(() => window.ranquilWorkbench.changedFiles());
        assert.deepStrictEqual(Object.keys(own), ['src/about_box.cpp']);

        await other.close();

        for (const broken of ['#edits=%%%', '#edits=AAAA', '#edits=' + 'A'.repeat(40000)]) {
            const tab = await context.newPage();
            await tab.goto(served.url + broken);
            await tab.waitForFunction(() => window.ranquilWorkbench &&
                                      /cannot be opened/.test(document.querySelector('.wb-notice').textContent));
            const still = await tab.evaluate(() => window.ranquilWorkbench.changedFiles());
            assert.deepStrictEqual(Object.keys(still), ['src/about_box.cpp'], 'the reader\'s edits stay: ' + broken);
            await tab.close();
        }
        await page.close();
    });

    it('steps through the reader\'s own build: its files in the source pane, a breakpoint on a line ' +
       'that the edit moved, Step, Continue, Pause, Step over, and Stop while held', async () => {
        const { page, problems } = await openWorkbench(context, served.url);
        try {
            /* A line before the Add command's body: every line of it moves down by one. */
            await replace(page, 'src/main_dialog.cpp', 'case IDC_ADD:', 'case IDC_ADD:\n/* the name typed goes to the list */');
            assert.match(await buildAndRun(page), /the program runs\.$/);
            await waitForProgram(page);
            await clickOn(page, '(d) => d.querySelector(".stepper-toggle")', null, 'the source\'s button');
            await page.waitForFunction(() => /the name typed goes to the list/.test(
                (document.querySelector('#stepper-line-65') || {}).textContent));
            const line67 = await textOf(page, '#stepper-line-67');
            assert.match(line67, /^67\s+SendDlgItemMessageA\(hDlg, IDC_LIST, LB_ADDSTRING/, 'the reader\'s line 67');
            await clickOn(page, '(d) => d.querySelector("#stepper-line-67")', null, 'line 67');
            await page.waitForFunction(() => document.querySelector('#stepper-line-67').classList.contains('breakpoint'));

            /* A name added: the program stops at the reader's line 67, its windows held. */
            await clickOn(page, '(d) => d.querySelector("#desktop")', null, 'the desktop'); /* the keys to the dialog */
            await page.waitForFunction(() => window.ranquil.hasKeys());
            await page.keyboard.type('Ada');
            await page.keyboard.press('Enter');
            const held = async () => {
                await page.waitForFunction(() => window.ranquil.stepper.stop, null, { timeout: 15000 });
                return page.evaluate(() => {
                    const p = window.ranquil.stepper.stop.point;
                    return { file: p.file, line: p.line, text: p.text,
                             marked: [...document.querySelectorAll('.stepper-line.stopped')].map((r) => r.dataset.line) };
                });
            };
            let at = await held();
            assert.deepStrictEqual([at.file, at.line, at.marked], ['src/main_dialog.cpp', 67, ['67']]);
            assert.match(at.text, /LB_ADDSTRING/);
            assert.match(await textOf(page, '.stepper-status'), /main_dialog\.cpp, line 67/);

            /* Step: on to the reader's next line. */
            await stepperButton(page, 'Step');
            await page.waitForFunction(() => window.ranquil.stepper.stop && window.ranquil.stepper.stop.point.line !== 67,
                                       null, { timeout: 15000 });
            at = await held();
            assert.deepStrictEqual([at.line, at.marked], [68, ['68']]);
            assert.match(at.text, /SetDlgItemTextA/);

            /* Continue: the name is added, and the program waits for input again. */
            await stepperButton(page, 'Continue');
            await page.waitForFunction(() => !window.ranquil.stepper.held() && window.ranquil.state().waiting &&
                window.ranquil.state().windows[0].controls.some((c) => (c.items || []).includes('Ada')),
                                       null, { timeout: 15000 });

            /* Pause where the program waits: a click on its window is refused; Continue. */
            await stepperButton(page, 'Pause');
            await page.waitForFunction(() => window.ranquil.stepper.waiting);
            await clickOn(page, '(d) => d.querySelector(".window canvas")', null, 'the main window');
            await page.waitForFunction(() => document.querySelector('.stepper-held.refused:not([hidden])'));
            await stepperButton(page, 'Continue');

            /* Held at the breakpoint again, Step over, then Stop ends the program, and the stepper lets go. */
            await clickOn(page, '(d) => d.querySelector("#desktop")', null, 'the desktop');
            await page.waitForFunction(() => window.ranquil.hasKeys() && !window.ranquil.stepper.held());
            await page.keyboard.type('Bo');
            await page.keyboard.press('Enter');
            at = await held();
            assert.strictEqual(at.line, 67);
            await stepperButton(page, 'Step over');
            await page.waitForFunction(() => window.ranquil.stepper.stop && window.ranquil.stepper.stop.point.line !== 67,
                                       null, { timeout: 15000 });
            assert.strictEqual((await held()).line, 68);
            await stop(page);
            await page.waitForFunction(() => !window.ranquil.stepper.held() &&
                                       document.querySelector('.stepper-held').hidden &&
                                       document.querySelector('.stepper-status').textContent === 'The program is not running.');
            assert.deepStrictEqual(problems, []);
        } finally {
            /* The stepper's pane and breakpoint are kept in the browser's storage: not for the other cases. */
            await page.evaluate(() => localStorage.removeItem('ranquil.stepper')).catch(() => {});
            await page.close();
        }
    });
});
