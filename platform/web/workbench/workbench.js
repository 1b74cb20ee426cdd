/*
 * The workbench: the program's sources in an editor beside the desktop,
 * built in the browser (build_worker.js) and run on the same page, on the
 * page's own front end (host.js), with its trace.
 *
 * The reader's edits are kept in the browser's storage as they are made,
 * so that a reload or a crash loses none. A link carries edits in the
 * page's address (#edits=...); opening one shows them, marked as changed,
 * and builds nothing until the reader asks. The reader's own edits are put
 * aside meanwhile and are a click away.
 */
import { EditorView, basicSetup } from 'codemirror';
import { EditorState, Compartment } from '@codemirror/state';
import { keymap } from '@codemirror/view';
import { cpp } from '@codemirror/lang-cpp';
import { StreamLanguage } from '@codemirror/language';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import * as toolchain from './toolchain.mjs';
import { resourceScript } from './rc_language.js';
import { HAS_JSPI } from './host.js';
import { ProgramRunner } from './program_runner.js';
import { encodeEdits, decodeEdits, MAX_LINK } from './share.js';

const FILES = toolchain.PROGRAM_SOURCES.concat(toolchain.PROGRAM_HEADERS, [toolchain.RESOURCE_SCRIPT]);
const STORE = 'ranquil.workbench.edits';
const PUT_ASIDE = 'ranquil.workbench.ownEdits';
const base = new URL('./', import.meta.url);

const STYLE = `
  /* The pane keeps its height whatever the length of the file shown: the
   * editor scrolls inside it, and its buttons stay where they are. Beside
   * the desktop it takes the side's height, with the trace pane's button
   * in view below it (and shares it with any pane opened there); under the
   * desktop, on a narrow screen, three quarters of the screen's height. */
  .workbench { display: flex; flex-direction: column; box-sizing: border-box;
               width: min(60em, 55vw); padding: 6px; gap: 6px; font: 13px system-ui, sans-serif; color: black; }
  #panes > section.workbench { flex: 1 1 0; height: auto; min-height: 0; }
  @media (max-width: 640px) {
    #panes > section.workbench { flex: 0 0 auto; width: auto; height: 75vh; }
  }
  .wb-tabs { display: flex; flex-wrap: wrap; gap: 2px; }
  .wb-tabs button { border: 1px solid #999; border-bottom: 0; background: #ddd; padding: 3px 8px; }
  .wb-tabs button[aria-selected="true"] { background: white; font-weight: bold; }
  .wb-tabs .changed::after { content: " \\2022"; color: #b00; }
  .wb-editor { flex: 1; min-height: 0; border: 1px solid #999; background: white; overflow: hidden; }
  .wb-editor .cm-editor { height: 100%; }
  .wb-editor .cm-scroller { font: 12px/1.4 "DejaVu Sans Mono", monospace; }
  .wb-tools { display: flex; flex-wrap: wrap; gap: 6px; align-items: center; }
  .wb-status, .wb-notice { margin: 0; min-height: 1.3em; }
  .wb-notice:empty { display: none; }
  .wb-messages { margin: 0; max-height: 12em; overflow: auto; padding: 0; list-style: none; }
  .wb-messages button { font: 12px "DejaVu Sans Mono", monospace; text-align: left; white-space: pre-wrap;
                        background: none; border: 0; padding: 2px 4px; width: 100%; cursor: pointer; }
  .wb-messages .error { color: #a00; } .wb-messages .warning { color: #840; }
  .wb-original { color: #444; }`;

const { element } = window.RanquilPane; /* the page's (page.js), as its other panes make theirs */

function megabytes(n) {
    return (n / 1e6).toFixed(1) + ' MB';
}

class Workbench {
    constructor(page, shipped) {
        this.page = page;
        this.original = shipped.program;
        this.files = Object.assign({}, this.original);
        this.states = new Map();
        this.current = FILES[0];
        this.showingOriginal = false;
        this.buildId = 0;
        this.worker = null;
        this.loaded = null;
        this.readOnly = new Compartment();
        this.timings = { builds: [] };
        this.runner = new ProgramRunner(new URL('program_worker.js', base),
                                        new URL('../LiberationSans-Regular.ttf', base).href);

        const stored = this.readStore(STORE);
        if (stored) Object.assign(this.files, stored);
        this.makePane();
        this.openLink();
        /* A link pasted into the address of this page opens the same way. */
        window.addEventListener('hashchange', () => this.openLink());
    }

    readStore(key) {
        try {
            const value = JSON.parse(localStorage.getItem(key) || 'null');
            if (!value || typeof value !== 'object') return null;
            const files = {};
            for (const f of FILES) if (typeof value[f] === 'string') files[f] = value[f];
            return files;
        } catch (e) {
            return null;
        }
    }

    /* Only what differs from the original is kept. */
    changedFiles() {
        const changed = {};
        for (const f of FILES) if (this.files[f] !== this.original[f]) changed[f] = this.files[f];
        return changed;
    }

    save() {
        try {
            localStorage.setItem(STORE, JSON.stringify(this.changedFiles()));
        } catch (e) {
            this.say('The edits could not be kept in the browser\'s storage: ' + e.message);
        }
    }

    /* --- the pane ------------------------------------------------------- */

    makePane() {
        const style = element('style', { textContent: STYLE });
        this.tabs = element('div', { className: 'wb-tabs', role: 'tablist' });
        this.tabs.setAttribute('aria-label', 'The program\'s files');
        this.tabButtons = new Map();
        for (const f of FILES) {
            const b = element('button', { type: 'button', textContent: f, id: 'wb-tab-' + f.replace(/\W/g, '-') });
            b.setAttribute('role', 'tab');
            b.addEventListener('click', () => this.select(f));
            b.addEventListener('keydown', (e) => {
                const i = FILES.indexOf(f);
                const to = e.key === 'ArrowRight' ? FILES[(i + 1) % FILES.length]
                    : e.key === 'ArrowLeft' ? FILES[(i + FILES.length - 1) % FILES.length] : null;
                if (to) {
                    e.preventDefault();
                    this.select(to);
                    this.tabButtons.get(to).focus();
                }
            });
            this.tabButtons.set(f, b);
            this.tabs.append(b);
        }
        this.editorBox = element('div', { className: 'wb-editor' });
        this.editorBox.setAttribute('role', 'tabpanel');
        this.view = new EditorView({ parent: this.editorBox, state: this.stateOf(this.current) });

        const button = (text, action) => {
            const b = element('button', { type: 'button', textContent: text });
            b.addEventListener('click', action);
            return b;
        };
        this.buildButton = button('Build and run', () => this.buildAndRun());
        this.stopButton = button('Stop', () => this.stop());
        this.stopButton.disabled = true;
        this.originalButton = button('Show the original', () => this.toggleOriginal());
        this.originalButton.setAttribute('aria-pressed', 'false');
        this.resetButton = button('Reset to the original', () => this.reset());
        this.shareButton = button('Copy a link to these edits', () => this.share());
        this.ownButton = button('Back to my own edits', () => this.backToOwn());
        this.ownButton.hidden = !localStorage.getItem(PUT_ASIDE);
        const tools = element('div', { className: 'wb-tools' },
                              [this.buildButton, this.stopButton, this.originalButton, this.resetButton,
                               this.shareButton, this.ownButton]);
        this.status = element('p', { className: 'wb-status' });
        this.status.setAttribute('role', 'status');
        /* What became of a link, apart from the build's status, which the compiler's progress rewrites. */
        this.notice = element('p', { className: 'wb-notice' });
        this.notice.setAttribute('role', 'status');
        this.messages = element('ul', { className: 'wb-messages' });
        this.messages.setAttribute('aria-label', 'The compiler\'s messages');
        this.pane = element('section', { className: 'workbench' },
                            [style, this.tabs, this.editorBox, tools, this.notice, this.status, this.messages]);
        this.pane.setAttribute('aria-label', 'The program\'s sources');
        this.page.addPane(this.pane);
        this.page.panes.prepend(this.pane);
        this.select(this.current);
    }

    language(file) {
        return file.endsWith('.rc') ? StreamLanguage.define(resourceScript) : cpp();
    }

    stateOf(file) {
        let state = this.states.get(file);
        if (!state) {
            state = EditorState.create({
                doc: this.files[file],
                extensions: [
                    basicSetup, this.language(file), lintGutter(), this.readOnly.of([]),
                    EditorView.contentAttributes.of({ 'aria-label': file }),
                    keymap.of([{ key: 'Mod-Enter', run: () => { this.buildAndRun(); return true; } }]),
                    EditorView.updateListener.of((u) => {
                        if (u.docChanged && !this.showingOriginal) this.edited(file, u.state.doc.toString());
                    }),
                ],
            });
            this.states.set(file, state);
        }
        return state;
    }

    select(file) {
        if (!this.showingOriginal) this.states.set(this.current, this.view.state);
        this.showingOriginal = false;
        this.originalButton.setAttribute('aria-pressed', 'false');
        this.originalButton.textContent = 'Show the original';
        this.current = file;
        this.view.setState(this.stateOf(file));
        for (const [f, b] of this.tabButtons) {
            b.setAttribute('aria-selected', String(f === file));
            b.tabIndex = f === file ? 0 : -1;
        }
        this.editorBox.setAttribute('aria-labelledby', this.tabButtons.get(file).id);
        this.markChanged();
        this.showDiagnostics();
    }

    edited(file, text) {
        this.files[file] = text;
        this.markChanged();
        this.save();
    }

    markChanged() {
        for (const [f, b] of this.tabButtons) {
            const changed = this.files[f] !== this.original[f];
            b.classList.toggle('changed', changed);
            b.setAttribute('aria-label', f + (changed ? ', changed' : ''));
        }
        this.resetButton.disabled = this.files[this.current] === this.original[this.current];
    }

    /* The original of the file shown, read-only, in the editor's place; again for the edits. */
    toggleOriginal() {
        if (this.showingOriginal) {
            this.select(this.current);
            return;
        }
        this.states.set(this.current, this.view.state);
        this.showingOriginal = true;
        this.view.setState(EditorState.create({
            doc: this.original[this.current],
            extensions: [basicSetup, this.language(this.current), EditorState.readOnly.of(true),
                         EditorView.editable.of(false),
                         EditorView.contentAttributes.of({ 'aria-label': this.current + ', the original' })],
        }));
        this.originalButton.setAttribute('aria-pressed', 'true');
        this.originalButton.textContent = 'Back to the edits';
    }

    reset() {
        const file = this.current;
        this.files[file] = this.original[file];
        this.states.delete(file);
        this.showingOriginal = false;
        this.view.setState(this.stateOf(file));
        this.states.set(file, this.view.state);
        this.select(file);
        this.save();
        this.say(file + ' is the original again.');
    }

    say(text) {
        this.status.textContent = text;
    }

    tell(text) {
        this.notice.textContent = text;
    }

    /* --- the compiler ------------------------------------------------------ */

    load() {
        if (this.loaded) return this.loaded;
        this.worker = new Worker(new URL('build_worker.js', base), { type: 'module' });
        this.pending = new Map();
        this.loaded = new Promise((resolve, reject) => {
            this.worker.onmessage = (e) => {
                const m = e.data;
                if (m.type === 'progress') {
                    /* Every 5 MB or so: a screen reader reads each change of the status. */
                    const step = 5e6;
                    if (!this.progress || Math.floor(m.done / step) !== Math.floor(this.progress.done / step) ||
                        m.done === m.total) {
                        this.say('Fetching the compiler: ' + megabytes(m.done) + ' of ' + megabytes(m.total) + '.');
                    }
                    this.progress = { done: m.done, total: m.total };
                } else if (m.type === 'loaded') {
                    this.say('The compiler is ready.');
                    resolve();
                } else if (m.type === 'failed' && m.id === undefined) {
                    reject(new Error(m.message));
                } else if (this.pending.has(m.id)) {
                    this.pending.get(m.id)(m);
                    this.pending.delete(m.id);
                }
            };
            this.worker.onerror = (e) => reject(new Error(e.message || 'the compiler could not start'));
        });
        this.loaded.catch((e) => {
            this.say('The compiler could not be loaded: ' + e.message);
            this.loaded = null;
        });
        this.worker.postMessage({ type: 'load' });
        return this.loaded;
    }

    async build() {
        await this.load();
        const id = ++this.buildId;
        return new Promise((resolve) => {
            this.pending.set(id, resolve);
            this.worker.postMessage({ type: 'build', id, files: Object.assign({}, this.files) });
        });
    }

    async buildAndRun() {
        if (!HAS_JSPI) {
            this.say('This browser cannot run the program built here: it lacks JavaScript Promise Integration.');
            return;
        }
        this.buildButton.disabled = true;
        const pressed = performance.now();
        this.say('Building…');
        try {
            const result = await this.build();
            if (result.type === 'failed') throw new Error(result.message);
            this.diagnostics = result.diagnostics;
            this.showDiagnostics();
            this.showMessages(result);
            if (!result.wasm) {
                this.say('The build failed: ' + this.countOf(result.diagnostics) + '.');
                return;
            }
            const module = await WebAssembly.compile(result.wasm);
            const built = performance.now();
            this.say('Built in ' + ((built - pressed) / 1000).toFixed(1) + ' s' +
                     (result.diagnostics.length ? ', with ' + this.countOf(result.diagnostics) : '') +
                     '; the program runs.');
            this.run(module, pressed, result);
        } catch (e) {
            this.say('The build could not run: ' + e.message);
        } finally {
            this.buildButton.disabled = false;
        }
    }

    countOf(diagnostics) {
        const errors = diagnostics.filter((d) => d.severity === 'error').length;
        const warnings = diagnostics.filter((d) => d.severity === 'warning').length;
        const parts = [];
        if (errors) parts.push(errors + (errors === 1 ? ' error' : ' errors'));
        if (warnings) parts.push(warnings + (warnings === 1 ? ' warning' : ' warnings'));
        return parts.join(' and ') || 'no message';
    }

    run(module, pressed, result) {
        /* From the press of Build to the changed program's first frame (tests/web/measure). */
        const timing = { compiled: result.compiled, buildMs: result.ms, frameMs: null };
        this.timings.builds.push(timing);
        this.page.timings.firstPaint = null;
        const hook = () => {
            if (timing.frameMs === null && this.page.timings.firstPaint !== null) {
                timing.frameMs = this.page.timings.firstPaint - pressed;
                this.page.hooks.idle.splice(this.page.hooks.idle.indexOf(hook), 1);
            }
        };
        this.page.hooks.idle.push(hook);
        this.stopButton.disabled = false;
        this.page.startWith(async (page) => {
            try {
                return await this.runner.run(module, page);
            } catch (e) {
                const where = (e.frames || []).find((f) => !/^(abort|__|std::)/.test(f.name));
                throw new Error('it crashed (' + e.message + ')' + (where ? ' in ' + where.name : '') + '.');
            } finally {
                this.stopButton.disabled = !this.runner.running;
            }
        });
    }

    /* The program runs in a worker of its own: Stop ends it wherever it is. */
    stop() {
        if (this.runner.stop()) this.page.failed('stopped by the reader.');
        this.stopButton.disabled = true;
        this.say('The program was stopped.');
    }

    showMessages(result) {
        this.messages.replaceChildren();
        for (const d of result.diagnostics) {
            const b = element('button', { type: 'button', className: d.severity, textContent: d.text });
            b.addEventListener('click', () => this.goTo(d));
            this.messages.append(element('li', {}, [b]));
        }
        if (!result.diagnostics.length && !result.wasm && result.log) {
            this.messages.append(element('li', {}, [element('pre', { textContent: result.log })]));
        }
    }

    goTo(d) {
        if (!FILES.includes(d.file)) return;
        this.select(d.file);
        const doc = this.view.state.doc;
        const line = doc.line(Math.min(Math.max(d.line, 1), doc.lines));
        const at = Math.min(line.from + Math.max(d.column - 1, 0), line.to);
        this.view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
        this.view.focus();
    }

    /* The messages at their lines in the file shown. */
    showDiagnostics() {
        if (this.showingOriginal || !this.view) return;
        const doc = this.view.state.doc;
        const here = (this.diagnostics || []).filter((d) => d.file === this.current && d.line <= doc.lines);
        this.view.dispatch(setDiagnostics(this.view.state, here.map((d) => {
            const line = doc.line(Math.max(d.line, 1));
            const from = Math.min(line.from + Math.max(d.column - 1, 0), line.to);
            return { from, to: Math.min(Math.max(from + 1, line.to), line.to), severity: d.severity, message: d.text };
        })));
    }

    /* --- links ------------------------------------------------------------ */

    async share() {
        const changed = this.changedFiles();
        if (!Object.keys(changed).length) {
            this.tell('Nothing is changed: a link would show the original.');
            return;
        }
        const encoded = await encodeEdits(changed);
        if (encoded.length > MAX_LINK) {
            this.tell('These edits are too large for a link (' + encoded.length + ' characters; at most ' + MAX_LINK + ').');
            return;
        }
        const url = new URL(location.href);
        url.hash = 'edits=' + encoded;
        history.replaceState(null, '', url);
        try {
            await navigator.clipboard.writeText(url.href);
            this.tell('The link is in the page\'s address, and copied.');
        } catch (e) {
            this.tell('The link is in the page\'s address.');
        }
    }

    async openLink() {
        const m = /^#edits=(.*)$/.exec(location.hash);
        if (!m) return;
        let edits;
        try {
            edits = await decodeEdits(m[1], FILES);
        } catch (e) {
            this.tell('The link\'s edits cannot be opened (' + e.message + '); your own edits are as they were.');
            return;
        }
        /* The reader's own edits go aside, whole, until the reader takes them back. */
        const own = this.changedFiles();
        if (Object.keys(own).length && !localStorage.getItem(PUT_ASIDE)) {
            localStorage.setItem(PUT_ASIDE, JSON.stringify(own));
        }
        this.replaceAll(Object.assign({}, this.original, edits));
        this.ownButton.hidden = !localStorage.getItem(PUT_ASIDE);
        this.tell('The link\'s edits are open, marked as changed: nothing runs until you press Build and run.');
    }

    backToOwn() {
        const own = this.readStore(PUT_ASIDE) || {};
        this.replaceAll(Object.assign({}, this.original, own));
        localStorage.removeItem(PUT_ASIDE);
        this.ownButton.hidden = true;
        const url = new URL(location.href);
        url.hash = '';
        history.replaceState(null, '', url);
        this.tell('Your own edits are back.');
    }

    replaceAll(files) {
        this.files = files;
        this.states.clear();
        this.showingOriginal = false;
        this.view.setState(this.stateOf(this.current));
        this.select(this.current);
        this.save();
    }
}

/* Opens the workbench on the page: the sources first, the compiler at once behind them. */
export async function openWorkbench(page) {
    const shipped = await (await fetch(new URL('sources.json', base))).json();
    const bench = new Workbench(page, shipped);
    window.ranquilWorkbench = bench;
    bench.load().catch(() => {});
    return bench;
}
